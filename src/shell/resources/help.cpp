// SPDX-License-Identifier: GPL-2.0-or-later
// The help table: for each window its subtable and extended-help panel, and
// for each subtable the panels of its items. The panels are in VAREK.HLP.
#include "resources/ids.h"
#include "resources/tables.h"

namespace {

// Maps windows and their items to help panels in two steps. The single help table gives for each
// window a subtable id and the panel of its extended help; the subtable with that id then gives a
// panel for each item. The dialogs use their template id for both window and subtable, while the
// main window, 1111, uses subtable 1. An id in the middle column therefore needs a matching row in
// aHelpSubtables.
const HELPTABLEENTRYDEF aMainHelpTable[] = {
    { ID_MAINFRAME, ID_MAINHELPSUBTABLE, 2100 },
    { IDD_ABOUT, IDD_ABOUT, 2200 },
    { IDD_ARGUMENTS, IDD_ARGUMENTS, 2300 },
    { IDD_EDITOR, IDD_EDITOR, 2400 },
    { IDD_FILE, IDD_FILE, 2500 },
    { IDD_PRINTER, IDD_PRINTER, 2600 },
    { IDD_TEXOPTIONS, IDD_TEXOPTIONS, 2700 },
    { IDD_PROGRAMS, IDD_PROGRAMS, 2800 },
};

// Item 206 and the buttons other than the format pair have no panel.
const HELPSUBITEMDEF aMainFrameItems[] = {
    { IDM_HELP, 2102 },
    { SC_HELPEXTENDED, 2104 },
    { SC_HELPINDEX, 2105 },
    { SC_HELPKEYS, 2106 },
    { IDM_ABOUT, 2109 },
    { IDM_FILE, 2110 },
    { IDM_SELECT, 2111 },
    { IDM_END, 2112 },
    { IDM_SETTINGS, 2117 },
    { IDM_EDITOR, 2113 },
    { IDM_PROGRAMS, 2114 },
    { IDM_ARGUMENTS, 2115 },
    { IDM_SAVESETTINGS, 2116 },
    { IDM_OPTIONS, 2118 },
    { IDM_TEXOPTIONS, 2119 },
    { IDM_PRINTER, 2120 },
    { IDM_UPDATEPREVIEW, 2123 },
    { IDM_DRAGDROP, 2126 },
    { IDM_RESTART, 2125 },
    { IDM_MINMAX, 2124 },
    { IDB_FORMATTEX, 2121 },
    { IDB_FORMATLATEX, 2122 },
};

// This array and the six below hold a single item, whose panel repeats the extended-help panel of
// the same dialog in aMainHelpTable, here 2200. Change both numbers together.
const HELPSUBITEMDEF aAboutItems[] = { { SC_HELPEXTENDED, 2200 } };
const HELPSUBITEMDEF aFileItems[] = { { SC_HELPEXTENDED, 2500 } };
const HELPSUBITEMDEF aEditorItems[] = { { SC_HELPEXTENDED, 2400 } };
const HELPSUBITEMDEF aProgramsItems[] = { { SC_HELPEXTENDED, 2800 } };
const HELPSUBITEMDEF aArgumentsItems[] = { { SC_HELPEXTENDED, 2300 } };
const HELPSUBITEMDEF aPrinterItems[] = { { SC_HELPEXTENDED, 2600 } };
const HELPSUBITEMDEF aTexOptionsItems[] = { { SC_HELPEXTENDED, 2700 } };

// The items argument must be the array itself, not a pointer to it, or sizeof would yield a wrong
// count.
#define SUBTABLE(id, items)                                                                                            \
    {                                                                                                                  \
        id, items, sizeof items / sizeof items[0]                                                                      \
    }

} // namespace

// Stands outside the unnamed namespace because res.cpp refers to it by name; the arrays it points
// to can stay private to this file.
const HELPTABLEDEF aHelpTables[] = {
    { ID_HELPTABLE, aMainHelpTable, sizeof aMainHelpTable / sizeof aMainHelpTable[0] },
};
const USHORT cHelpTables = sizeof aHelpTables / sizeof aHelpTables[0];

// The ids here are the middle column of aMainHelpTable. ID_MAINHELPSUBTABLE and ID_HELPTABLE are
// both 1 without a clash, as they are kept in separate tables.
const HELPSUBTABLEDEF aHelpSubtables[] = {
    SUBTABLE(ID_MAINHELPSUBTABLE, aMainFrameItems),
    SUBTABLE(IDD_ABOUT, aAboutItems),
    SUBTABLE(IDD_FILE, aFileItems),
    SUBTABLE(IDD_EDITOR, aEditorItems),
    SUBTABLE(IDD_PROGRAMS, aProgramsItems),
    SUBTABLE(IDD_ARGUMENTS, aArgumentsItems),
    SUBTABLE(IDD_PRINTER, aPrinterItems),
    SUBTABLE(IDD_TEXOPTIONS, aTexOptionsItems),
};
const USHORT cHelpSubtables = sizeof aHelpSubtables / sizeof aHelpSubtables[0];
