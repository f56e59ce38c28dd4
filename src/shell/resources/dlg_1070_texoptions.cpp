// SPDX-License-Identifier: GPL-2.0-or-later
// Template 1070: the TeX options.
#include "resources/controls.h"
#include "resources/dlgstyles.h"
#include "resources/ids.h"
#include "resources/tables.h"

// Lays out the choice between two TeX variants as radio buttons and, independent of it, a check
// box for PDF output; TexOptionsDlgProc sets their state and reads it back. The frame's leading 6
// counts the rows after it.
const DLGTITEM aTexOptionsDialogItems[] = {
    { 6, WC_FRAME, "TeX - Options", DLGFRAME_STYLE, 9, 16, 95, 84, IDD_TEXOPTIONS, DLGFRAME_FLAGS, nullptr, 0 },
    { 0, WC_STATIC, nullptr, STY_FRAMELINE, 15, 44, 63, 33, 256, 0, nullptr, 0 },
    { 0, WC_BUTTON, "~TeX", STY_RADIO, 27, 63, 32, 10, IDB_VARIANTTEX, 0, nullptr, 0 },
    { 0, WC_BUTTON, "~BigTeX", STY_RADIO, 27, 48, 45, 10, IDB_VARIANTBIGTEX, 0, nullptr, 0 },
    { 0, WC_BUTTON, "~PDF output", STY_CHECKBOX, 15, 26, 63, 10, IDB_OUTPUTPDF, 0, nullptr, 0 },
    { 0, WC_BUTTON, "OK", STY_OKBUTTON, 6, 4, 40, 13, DID_OK, 0, nullptr, 0 },
    { 0, WC_BUTTON, "Help", STY_HELPBUTTON, 51, 4, 40, 13, IDB_TEXOPTIONSHELP, 0, nullptr, 0 },
};
// Gives 7, one more than the frame row's own count, because the frame is a row too.
const USHORT cTexOptionsDialogItems = sizeof aTexOptionsDialogItems / sizeof aTexOptionsDialogItems[0];
