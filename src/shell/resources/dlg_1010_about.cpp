// SPDX-License-Identifier: GPL-2.0-or-later
// Template 1010: the product information. The texts are filled in from
// the string table when the dialog opens.
#include "resources/controls.h"
#include "resources/dlgstyles.h"
#include "resources/ids.h"
#include "resources/tables.h"

const DLGTITEM aAboutDialogItems[] = {
    { 7, WC_FRAME, "", DLGFRAME_STYLE, 8, 19, 219, 138, IDD_ABOUT, FCF_TITLEBAR, nullptr, 0 },
    { 0, WC_STATIC, "#1", STY_ICON, 15, 109, 20, 16, IDI_ABOUTICON, 0, nullptr, 0 },
    { 0, WC_STATIC, "Text", STY_TEXTCENTER, 38, 109, 144, 8, IDS_ABOUTVERSION, 0, nullptr, 0 },
    { 0, WC_STATIC, "Text", STY_TEXT, 28, 77, 164, 8, IDS_ABOUTLINE1, 0, nullptr, 0 },
    { 0, WC_STATIC, "Text", STY_TEXT, 28, 64, 164, 8, IDS_ABOUTLINE2, 0, nullptr, 0 },
    { 0, WC_STATIC, "Text", STY_TEXT, 28, 51, 164, 8, IDS_ABOUTLINE3, 0, nullptr, 0 },
    { 0, WC_STATIC, "Text", STY_TEXTCENTER, 28, 33, 164, 8, IDS_COPYRIGHT, 0, nullptr, 0 },
    // Its id is DID_CANCEL, so that Esc closes the dialog too.
    { 0, WC_BUTTON, "OK", STY_OKBUTTON, 87, 8, 38, 13, DID_CANCEL, 0, nullptr, 0 },
};
const USHORT cAboutDialogItems = sizeof aAboutDialogItems / sizeof aAboutDialogItems[0];
