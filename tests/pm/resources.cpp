// SPDX-License-Identifier: GPL-2.0-or-later
// The test program's own resources: a main window like the shell's, a
// menu, an accelerator table, strings and an icon.
#include "pm/pmtest.h"

namespace {

// The closing 1 in the frame row of kMainItems is the length of this array, so a parameter added
// here has to be counted there too.
const RESPRESPARAM kWhite[] = { { PP_BACKGROUNDCOLOR, RGB_WHITE, nullptr } };

// A row's leading number counts its children: the frame has 1, the client, and the client has 9,
// the buttons and statics that follow. Adding or removing a control means changing the client's 9,
// or the rows describe a different tree. Ids 101, 108 and 110 are also targets in kAccels.
const DLGTITEM kMainItems[] = {
    { 1, WC_FRAME, nullptr, FS_NOBYTEALIGN | FS_BORDER | WS_CLIPSIBLINGS | WS_SAVEBITS, 0, 0, 437, 42, ID_MAINFRAME,
        0x0000CE17, kWhite, 1 },
    { 9, CLIENT_CLASS, nullptr, WS_VISIBLE, 0, 0, 0, 0, FID_CLIENT, 0, nullptr, 0 },
    { 0, WC_BUTTON, "~Edit", 0x80020000, 9, 16, 44, 10, 101, 0, nullptr, 0 },
    { 0, WC_BUTTON, "~TeX", 0x80020000, 81, 16, 44, 10, 102, 0, nullptr, 0 },
    { 0, WC_STATIC, "", 0x80000101, 53, 17, 16, 9, 112, 0, nullptr, 0 },
    { 0, WC_STATIC, "TeX-format", 0x80010002, 296, 3, 90, 23, 261, 0, nullptr, 0 },
    { 0, WC_BUTTON, "Te~X", 0x80000004, 304, 7, 39, 10, 108, 0, nullptr, 0 },
    { 0, WC_BUTTON, "~LaTeX", 0x80000004, 340, 7, 39, 10, 109, 0, nullptr, 0 },
    { 0, WC_BUTTON, "End  F3", 0x80020000, 9, 1, 128, 12, 107, 0, nullptr, 0 },
    { 0, WC_BUTTON, "Help  F1", 0x80020100, 153, 1, 128, 12, 105, 0, nullptr, 0 },
    { 0, WC_BUTTON, "Mo~r", 0x80000000, 392, 3, 39, 10, 110, 0, nullptr, 0 },
};

// The text after a tab is a label; the keys are bound in kAccels, where F4 gives 208 and F3 gives
// 203. A new id or key has to be entered in both tables.
const MENUITEMDEF kFileItems[] = {
    { MIS_TEXT, 0, 208, "~Select...\tF4", nullptr, 0 },
    { MIS_SEPARATOR, 0, 0, nullptr, nullptr, 0 },
    { MIS_TEXT, 0, 203, "~End \tF3", nullptr, 0 },
};
const MENUITEMDEF kUpdateItems[] = {
    { MIS_TEXT, 0, 223, "by ~Drag&Drop", nullptr, 0 },
    { MIS_TEXT, 0, 222, "by ~restart", nullptr, 0 },
};
const MENUITEMDEF kOptionItems[] = {
    { MIS_TEXT, 0, 217, "~TeX...", nullptr, 0 },
    { MIS_TEXT | MIS_SUBMENU, 0, 220, "~update Preview", kUpdateItems, 2 },
    { MIS_TEXT, 0, 221, "~min/max Previewer", nullptr, 0 },
};
// MIS_SYSCOMMAND makes the first item send WM_SYSCOMMAND, while 205 arrives as an ordinary
// WM_COMMAND.
const MENUITEMDEF kHelpItems[] = {
    { MIS_SYSCOMMAND, 0, SC_HELPINDEX, "Help ~index...", nullptr, 0 },
    { MIS_TEXT, 0, 205, "~Product information", nullptr, 0 },
};
// The closing 3, 3 and 2 are the lengths of the submenu arrays, written by hand, so they must
// follow when an item is added or removed.
const MENUITEMDEF kBarItems[] = {
    { MIS_TEXT | MIS_SUBMENU, 0, 207, "~File", kFileItems, 3 },
    { MIS_TEXT | MIS_SUBMENU, 0, 210, "~Options", kOptionItems, 3 },
    { MIS_TEXT | MIS_SUBMENU, 0, 204, "~Help", kHelpItems, 2 },
};
const MENUDEF kMenus[] = { { ID_MENU, kBarItems, 3 } };

// Commands 203 and 208 belong to menu items, 101, 108 and 110 to buttons of the main window, so
// the greying tests can try both kinds.
const ACCELDEF kAccels[] = {
    { AF_VIRTUALKEY, VK_F3, 203 },
    { AF_VIRTUALKEY, VK_F4, 208 },
    { AF_CHAR | AF_CONTROL, 'x', 108 },
    { AF_CHAR | AF_CONTROL, 'e', 101 },
    { AF_CHAR | AF_CONTROL, 'r', 110 },
};
// The fixture in the accelerator tests loads the table by this id, 1; the 5 is the length of
// kAccels.
const ACCELTABLEDEF kAccelTables[] = { { 1, kAccels, 5 } };

// In the last string the escape ends at the r, which is no hexadecimal digit. A letter from a to f
// there would be read as part of the escape and would need a split literal.
const STRINGDEF kStrings[] = {
    { 303, "VAREK" }, { 310, "x" },
    { 350, "         There are still active sessions!\r\r         Do you want to terminate Varek? \r " },
    { 360, "Z\x81rich" }, // CP850: u with diaeresis
};

const BYTE kIconPng[] = { 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0xf3, 0xff, 0x61, 0x00,
    0x00, 0x00, 0x19, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x38, 0x21, 0x27, 0xf7, 0x9f, 0x12, 0xcc, 0x30, 0x6a,
    0xc0, 0xa8, 0x01, 0xa3, 0x06, 0x0c, 0x17, 0x03, 0x00, 0x06, 0xda, 0x03, 0x1f, 0x06, 0x0b, 0x49, 0xbd, 0x00, 0x00,
    0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82 };
const ICONIMAGEDEF kIconImages[] = { { 16, 16, kIconPng, sizeof kIconPng } };
// The id 1 is what the static with the text "#1" in the test dialog refers to.
const POINTERDEF kPointers[] = { { 1, kIconImages, 1 } };

} // namespace

#define DLGSTYLE (FS_DLGBORDER | FS_NOBYTEALIGN | WS_CLIPSIBLINGS | WS_SAVEBITS | WS_VISIBLE)
#define ENTRY (ES_LEFT | ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_VISIBLE)
// Rows add their own alignment or wrapping to this, such as DT_RIGHT or DT_WORDBREAK.
#define TEXT (SS_TEXT | WS_GROUP | WS_VISIBLE)

// The entry field's row counts these two parameters, and its test checks their effect: a size of 8
// points and black text.
const RESPRESPARAM kHelv[] = { { PP_FONTNAMESIZE, 0, "8.Helv" }, { PP_FOREGROUNDCOLOR, RGB_BLACK, nullptr } };

// A dialog with one of every control the shell's dialogs use.
const DLGTITEM kTestDialogItems[] = {
    { 13, WC_FRAME, "Test dialog", DLGSTYLE, 10, 10, 300, 170, ID_TESTDIALOG, FCF_TITLEBAR | FCF_SYSMENU, nullptr, 0 },
    { 0, WC_STATIC, "A fully qualified filename must be specified for each program!", TEXT | DT_WORDBREAK, 9, 145, 120,
        20, 262, 0, nullptr, 0 },
    { 0, WC_STATIC, "C:\\TEX\\TEX.EXE", TEXT | DT_RIGHT, 140, 155, 150, 8, 263, 0, nullptr, 0 },
    { 0, WC_ENTRYFIELD, "", ENTRY, 10, 130, 150, 8, ID_ENTRY, 0, kHelv, 2 },
    { 0, WC_LISTBOX, nullptr, LS_HORZSCROLL | WS_TABSTOP | WS_VISIBLE, 10, 60, 100, 60, ID_LIST, 0, nullptr, 0 },
    { 0, WC_COMBOBOX, "Editor", CBS_SIMPLE | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 120, 60, 170, 60, ID_COMBO, 0, nullptr,
        0 },
    { 0, WC_STATIC, nullptr, SS_FGNDFRAME | WS_GROUP | WS_VISIBLE, 10, 25, 120, 30, 264, 0, nullptr, 0 },
    { 0, WC_BUTTON, "(Printer~1)", BS_AUTORADIOBUTTON | WS_VISIBLE, 15, 40, 60, 10, ID_RADIO1, 0, nullptr, 0 },
    { 0, WC_BUTTON, "(Printer~2)", BS_AUTORADIOBUTTON | WS_VISIBLE, 15, 28, 60, 10, ID_RADIO2, 0, nullptr, 0 },
    { 0, WC_STATIC, "#1", SS_ICON | WS_GROUP | WS_VISIBLE, 150, 30, 20, 16, 265, 0, nullptr, 0 },
    { 0, WC_BUTTON, "OK", BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE, 10, 4, 60, 13, DID_OK, 0, nullptr, 0 },
    { 0, WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 100, 4, 60, 13, DID_CANCEL, 0, nullptr, 0 },
    { 0, WC_BUTTON, "Help", BS_PUSHBUTTON | BS_HELP | BS_NOPOINTERFOCUS | WS_TABSTOP | WS_VISIBLE, 190, 4, 60, 13,
        ID_HELPBUTTON, 0, nullptr, 0 },
};

// A small dialog opened from inside another.
const DLGTITEM kInnerDialogItems[] = {
    { 1, WC_FRAME, "Inner", DLGSTYLE, 20, 20, 100, 40, ID_INNERDIALOG, FCF_TITLEBAR | FCF_SYSMENU, nullptr, 0 },
    { 0, WC_BUTTON, "OK", BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE, 20, 4, 60, 13, DID_OK, 0, nullptr, 0 },
};

// The first field is the id a dialog is loaded by. Lengths come from std::size, so this table
// needs no change when rows are added to an item array.
const DLGTEMPLATEDEF kDialogs[] = {
    { ID_MAINFRAME_TEMPLATE, kMainItems, std::size(kMainItems) },
    { ID_TESTDIALOG, kTestDialogItems, std::size(kTestDialogItems) },
    { ID_INNERDIALOG, kInnerDialogItems, std::size(kInnerDialogItems) },
};

// The initialisers go by position, an array and then its length, so the two pairs of nullptr and 0
// must stay to keep kPointers in its own place.
const RESOURCEMODULE ExeResources = {
    kStrings,
    std::size(kStrings),
    kDialogs,
    std::size(kDialogs),
    kMenus,
    std::size(kMenus),
    kAccelTables,
    std::size(kAccelTables),
    nullptr,
    0,
    nullptr,
    0,
    kPointers,
    std::size(kPointers),
};
