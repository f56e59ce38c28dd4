// SPDX-License-Identifier: GPL-2.0-or-later
// The action bar of the main window. "~" marks the mnemonic, "\t" sets the
// key name apart; the three help manager items send WM_SYSCOMMAND.
#include "resources/ids.h"
#include "resources/tables.h"

namespace {

// Builds the action bar as a tree of constant arrays. Four macros fill the rows, and a submenu row
// carries a pointer to its items and their number. Since that number comes from sizeof, the arrays
// are defined from the innermost outwards: the preview choices, the pull-downs, then the bar. Only
// aMenus and its count leave the file, to be gathered in res.cpp.
#define ITEM(id, text)                                                                                                 \
    {                                                                                                                  \
        MIS_TEXT, 0, id, text, nullptr, 0                                                                              \
    }
#define SEPARATOR                                                                                                      \
    {                                                                                                                  \
        MIS_SEPARATOR, 0, 0, nullptr, nullptr, 0                                                                       \
    }
// The items argument has to be an array already defined above, because its length is taken with
// sizeof; aUpdatePreviewItems, for example, gives 2.
#define SUBMENU(id, text, items)                                                                                       \
    {                                                                                                                  \
        MIS_TEXT | MIS_SUBMENU, 0, id, text, items, sizeof items / sizeof items[0]                                     \
    }
#define SYSCOMMAND(id, text)                                                                                           \
    {                                                                                                                  \
        MIS_SYSCOMMAND, 0, id, text, nullptr, 0                                                                        \
    }

// The text after the tab is only shown; the key itself works through an accelerator table.
const MENUITEMDEF aFileItems[] = {
    ITEM(IDM_SELECT, "~Select...\tF4"),
    SEPARATOR,
    ITEM(IDM_END, "~End \tF3"),
};

// The first three items lead to dialogs that change the settings in memory; Save settings is a
// separate step that keeps them.
const MENUITEMDEF aSettingsItems[] = {
    ITEM(IDM_EDITOR, "~Editor..."),
    ITEM(IDM_PROGRAMS, "~Programs..."),
    ITEM(IDM_ARGUMENTS, "~Arguments for programs..."),
    SEPARATOR,
    ITEM(IDM_SAVESETTINGS, "~Save settings"),
};

// LoadSettings checks Drag&Drop when previewUpdate is 1 and restart when it is 2; with 0 neither
// is checked.
const MENUITEMDEF aUpdatePreviewItems[] = {
    ITEM(IDM_DRAGDROP, "by ~Drag&Drop"),
    ITEM(IDM_RESTART, "by ~restart"),
};

// LoadSettings unchecks and disables the min/max item when the previewer is updated by restart.
const MENUITEMDEF aOptionsItems[] = {
    ITEM(IDM_TEXOPTIONS, "~TeX..."),
    ITEM(IDM_PRINTER, "~Printer..."),
    SEPARATOR,
    SUBMENU(IDM_UPDATEPREVIEW, "~update Preview", aUpdatePreviewItems),
    ITEM(IDM_MINMAX, "~min/max Previewer"),
};

// Using help is a plain item and so arrives as WM_COMMAND, unlike its three neighbours.
const MENUITEMDEF aHelpItems[] = {
    SYSCOMMAND(SC_HELPINDEX, "Help ~index..."),
    SYSCOMMAND(SC_HELPEXTENDED, "~General help..."),
    ITEM(IDM_USINGHELP, "~Using help..."),
    SYSCOMMAND(SC_HELPKEYS, "~Keys help..."),
    SEPARATOR,
    ITEM(IDM_ABOUT, "~Product information"),
};

// The submenu ids are also keys in aMainFrameItems of help.cpp, where they select the help panel
// of each pull-down.
const MENUITEMDEF aActionBar[] = {
    SUBMENU(IDM_FILE, "~File", aFileItems),
    SUBMENU(IDM_SETTINGS, "~Settings", aSettingsItems),
    SUBMENU(IDM_OPTIONS, "~Options", aOptionsItems),
    SUBMENU(IDM_HELP, "~Help", aHelpItems),
};

} // namespace

const MENUDEF aMenus[] = {
    { ID_MAINMENU, aActionBar, sizeof aActionBar / sizeof aActionBar[0] },
};
const USHORT cMenus = sizeof aMenus / sizeof aMenus[0];
