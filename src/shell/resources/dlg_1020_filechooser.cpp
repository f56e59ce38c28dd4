// SPDX-License-Identifier: GPL-2.0-or-later
// Template 1020: the file chooser.
#include "resources/controls.h"
#include "resources/dlgstyles.h"
#include "resources/ids.h"
#include "resources/tables.h"

// Describes the file chooser: a name field, the current directory, two lists side by side and
// three buttons, all children of one frame. The colours and the font are kept apart from the rows,
// which point to them and give their number. A parameter holds either a number or a string, and
// the unused one stays 0 or null.
static const RESPRESPARAM ppFileName[] = {
    { PP_FONTNAMESIZE, 0, "8.Helv" },
    { PP_FOREGROUNDCOLOR, RGB_BLACK, nullptr },
};

static const RESPRESPARAM ppDirectory[] = {
    { PP_FOREGROUNDCOLOR, RGB_BLACK, nullptr },
};

// The four captions share the id 999, so code cannot tell them apart by id. Only a control with an
// id of its own can be looked up.
const DLGTITEM aFileChooserDialogItems[] = {
    { 11, WC_FRAME, "Choose file", DLGFRAME_STYLE, 12, 10, 264, 182, IDD_FILE, DLGFRAME_FLAGS, nullptr, 0 },
    { 0, WC_STATIC, "Filename:", STY_TEXT, 15, 160, 48, 8, 999, 0, nullptr, 0 },
    { 0, WC_ENTRYFIELD, "", STY_ENTRY, 83, 160, 160, 8, IDE_FILENAME, 0, ppFileName, 2 },
    { 0, WC_STATIC, "Directory:", STY_TEXT, 16, 139, 55, 9, 999, 0, nullptr, 0 },
    { 0, WC_STATIC, "", STY_TEXT, 85, 139, 164, 9, IDT_DIRECTORY, 0, ppDirectory, 1 },
    { 0, WC_STATIC, "Files:", STY_TEXT, 15, 121, 60, 10, 999, 0, nullptr, 0 },
    { 0, WC_LISTBOX, nullptr, STY_LISTBOX, 19, 40, 105, 83, IDL_FILES, 0, nullptr, 0 },
    { 0, WC_STATIC, "Subdirectories:", STY_TEXT, 137, 121, 69, 10, 999, 0, nullptr, 0 },
    { 0, WC_LISTBOX, nullptr, STY_LISTBOX, 141, 40, 105, 83, IDL_DIRECTORIES, 0, nullptr, 0 },
    { 0, WC_BUTTON, "OK", STY_OKBUTTON | WS_GROUP, 27, 12, 50, 16, DID_OK, 0, nullptr, 0 },
    { 0, WC_BUTTON, "Cancel", STY_BUTTON, 103, 12, 50, 16, DID_CANCEL, 0, nullptr, 0 },
    { 0, WC_BUTTON, "Help", STY_HELPBUTTON, 179, 12, 50, 16, IDB_FILEHELP, 0, nullptr, 0 },
};
const USHORT cFileChooserDialogItems = sizeof aFileChooserDialogItems / sizeof aFileChooserDialogItems[0];
