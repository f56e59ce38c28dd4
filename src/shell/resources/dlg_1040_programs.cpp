// SPDX-License-Identifier: GPL-2.0-or-later
// Template 1040: the program file names.
#include "resources/controls.h"
#include "resources/dlgstyles.h"
#include "resources/ids.h"
#include "resources/tables.h"

// Describes the dialog for the six program paths, with the captions listed first and the entry
// fields after them in the same order. Nothing but position ties a caption to its field: rows are
// 18 units apart, and a field sits 1 below its caption, as 124 and 123 for TeX. The field ids are
// not one run, for 105 is the help button and the printer has 106, so a loop over them must step
// over it.
const DLGTITEM aProgramsDialogItems[] = {
    { 17, WC_FRAME, "Program-filenames", DLGFRAME_STYLE, 9, -11, 317, 182, IDD_PROGRAMS, DLGFRAME_FLAGS, nullptr, 0 },
    { 0, WC_STATIC, "A fully qualified filename must be specified for each program!", STY_TEXTWRAP, 9, 151, 187, 20,
        262, 0, nullptr, 0 },
    { 0, WC_STATIC, " Program-filenames", STY_GROUPBOX, 11, 25, 297, 122, 256, 0, nullptr, 0 },
    { 0, WC_STATIC, "TeX:", STY_TEXT, 21, 124, 40, 8, 258, 0, nullptr, 0 },
    { 0, WC_STATIC, "BigTeX:", STY_TEXT, 21, 106, 40, 8, 264, 0, nullptr, 0 },
    { 0, WC_STATIC, "Preview:", STY_TEXT, 21, 88, 40, 8, 259, 0, nullptr, 0 },
    { 0, WC_STATIC, "Print:", STY_TEXT, 21, 70, 40, 8, 257, 0, nullptr, 0 },
    { 0, WC_STATIC, "Morvil:", STY_TEXT, 21, 52, 40, 8, 260, 0, nullptr, 0 },
    { 0, WC_STATIC, "Sabrel:", STY_TEXT, 21, 34, 40, 8, 261, 0, nullptr, 0 },
    { 0, WC_ENTRYFIELD, "", STY_ENTRY, 68, 123, 229, 8, IDE_TEXPROGRAM, 0, nullptr, 0 },
    { 0, WC_ENTRYFIELD, "", STY_ENTRY, 68, 105, 229, 8, IDE_BIGTEXPROGRAM, 0, nullptr, 0 },
    { 0, WC_ENTRYFIELD, "", STY_ENTRY, 68, 87, 229, 8, IDE_PREVIEWERPROGRAM, 0, nullptr, 0 },
    { 0, WC_ENTRYFIELD, "", STY_ENTRY, 68, 69, 229, 8, IDE_PRINTERPROGRAM, 0, nullptr, 0 },
    { 0, WC_ENTRYFIELD, "", STY_ENTRY, 68, 51, 229, 8, IDE_MORVILPROGRAM, 0, nullptr, 0 },
    { 0, WC_ENTRYFIELD, "", STY_ENTRY, 68, 33, 229, 8, IDE_SABRELPROGRAM, 0, nullptr, 0 },
    { 0, WC_BUTTON, "OK", STY_OKBUTTON, 24, 4, 65, 13, DID_OK, 0, nullptr, 0 },
    { 0, WC_BUTTON, "Cancel", STY_BUTTON, 127, 4, 65, 13, DID_CANCEL, 0, nullptr, 0 },
    { 0, WC_BUTTON, "Help", STY_HELPBUTTON, 231, 4, 64, 13, IDB_PROGRAMSHELP, 0, nullptr, 0 },
};
// Another program adds two rows, caption and field. This count follows, but the frame's 17 must be
// raised to 19 by hand.
const USHORT cProgramsDialogItems = sizeof aProgramsDialogItems / sizeof aProgramsDialogItems[0];
