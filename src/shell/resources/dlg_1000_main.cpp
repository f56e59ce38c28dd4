// SPDX-License-Identifier: GPL-2.0-or-later
// The main window: a frame holding a client of the shell's own class, which
// holds every control. Dialog units, y from the bottom of the parent.
#include "resources/ids.h"
#include "resources/tables.h"

namespace {

// Lays out the main window as a flat list that stands for a tree. The first number of a row tells
// how many of the rows after it are its children: the frame owns 1, the client, and the client
// owns the 15 controls that follow. The styles and the frame's colour come first because those
// rows use them.
const ULONG PUSHBUTTON = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
const ULONG STATUSFIELD = WS_VISIBLE | SS_TEXT | DT_CENTER;
// Checking one automatic radio button unchecks the others of its group, which starts at the
// WS_GROUP of the box before them.
const ULONG RADIOBUTTON = WS_VISIBLE | BS_AUTORADIOBUTTON;

const RESPRESPARAM aFramePresParams[] = {
    { PP_BACKGROUNDCOLOR, RGB_WHITE, nullptr },
};

} // namespace

// The client has no size of its own, since a frame fits its FID_CLIENT child into the space it has
// left. A status field starts where its button ends: Edit at 9, 44 wide, puts IDT_EDIT at 53. Move
// both together.
const DLGTITEM aMainWindowItems[] = {
    { 1, WC_FRAME, nullptr, 0, 0, 0, 437, 42, ID_MAINFRAME,
        FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_MINBUTTON | FCF_BORDER | FCF_SHELLPOSITION | FCF_TASKLIST | FCF_ICON
            | FCF_ACCELTABLE,
        aFramePresParams, 1 },
    { 15, "VAREK", nullptr, WS_VISIBLE, 0, 0, 0, 0, FID_CLIENT, 0, nullptr, 0 },
    { 0, WC_BUTTON, "~Edit", PUSHBUTTON, 9, 16, 44, 10, IDB_EDIT, 0, nullptr, 0 },
    { 0, WC_BUTTON, "~TeX", PUSHBUTTON, 81, 16, 44, 10, IDB_TEX, 0, nullptr, 0 },
    { 0, WC_BUTTON, "Pre~view", PUSHBUTTON, 153, 16, 44, 10, IDB_PREVIEW, 0, nullptr, 0 },
    { 0, WC_BUTTON, "~Print", PUSHBUTTON, 228, 16, 44, 10, IDB_PRINT, 0, nullptr, 0 },
    { 0, WC_STATIC, "", STATUSFIELD, 53, 17, 16, 9, IDT_EDIT, 0, nullptr, 0 },
    { 0, WC_STATIC, "", STATUSFIELD, 125, 17, 16, 9, IDT_TEX, 0, nullptr, 0 },
    { 0, WC_STATIC, "", STATUSFIELD, 197, 17, 16, 9, IDT_PREVIEW, 0, nullptr, 0 },
    { 0, WC_STATIC, "", STATUSFIELD, 272, 17, 16, 9, IDT_PRINT, 0, nullptr, 0 },
    { 0, WC_STATIC, "TeX-format", WS_VISIBLE | WS_GROUP | SS_GROUPBOX, 296, 3, 90, 23, IDG_FORMAT, 0, nullptr, 0 },
    { 0, WC_BUTTON, "Te~X", RADIOBUTTON, 304, 7, 39, 10, IDB_FORMATTEX, 0, nullptr, 0 },
    { 0, WC_BUTTON, "~LaTeX", RADIOBUTTON, 340, 7, 39, 10, IDB_FORMATLATEX, 0, nullptr, 0 },
    { 0, WC_BUTTON, "End  F3", PUSHBUTTON, 9, 1, 128, 12, IDB_END, 0, nullptr, 0 },
    { 0, WC_BUTTON, "Help  F1", PUSHBUTTON | BS_HELP, 153, 1, 128, 12, IDB_HELP, 0, nullptr, 0 },
    { 0, WC_BUTTON, "Mo~r", WS_VISIBLE | BS_PUSHBUTTON, 392, 3, 39, 10, IDB_MORVIL, 0, nullptr, 0 },
    { 0, WC_BUTTON, "~SAB", WS_VISIBLE | BS_PUSHBUTTON, 392, 17, 39, 10, IDB_SABREL, 0, nullptr, 0 },
};
// Follows the array by itself, 17 now, but the client's 15 does not.
const USHORT cMainWindowItems = sizeof aMainWindowItems / sizeof aMainWindowItems[0];
