// SPDX-License-Identifier: GPL-2.0-or-later
// Resources of an executable (module 0), as C++ tables.
//
// Every program that uses the PM resource calls links one definition of
// ExeResources: the shell its own, each test program the tables it needs.
// Texts are CP850, like the rest of the shell's texts.
#pragma once

#include "base.h"

// A presentation parameter of a template item: a colour (ulValue) or a
// text such as a font name ("8.Helv").
struct RESPRESPARAM {
    ULONG id;
    ULONG ulValue;
    PCSZ pszValue;
};

// One window of a dialog template. A template is a flat list in creation
// order: item 0 is the dialog (or frame) window, and each item's cChildren
// counts the items directly below it in the tree, which follow it.
struct DLGTITEM {
    USHORT cChildren;
    PCSZ pszClass; // WC_FRAME, WC_BUTTON, ... or a registered class name
    PCSZ pszText; // nullptr: no text
    ULONG flStyle;
    SHORT x, y, cx, cy; // dialog units, y from the bottom of the parent
    USHORT id;
    ULONG flCreateFlags; // FCF_* of a frame item, else 0
    const RESPRESPARAM* pPresParams;
    USHORT cPresParams;
};

struct DLGTEMPLATEDEF {
    USHORT id;
    const DLGTITEM* pItems;
    USHORT cItems;
};

// A menu item; a submenu holder points at its items.
struct MENUITEMDEF {
    USHORT afStyle; // MIS_*
    USHORT afAttribute; // MIA_*
    USHORT id;
    PCSZ pszText; // '~' marks the mnemonic, '\t' starts the key text
    const MENUITEMDEF* pSubmenu;
    USHORT cSubmenu;
};

struct MENUDEF {
    USHORT id;
    const MENUITEMDEF* pItems;
    USHORT cItems;
};

struct ACCELDEF {
    USHORT fs; // AF_*
    USHORT key; // a character (AF_CHAR) or a VK_* code (AF_VIRTUALKEY)
    USHORT cmd;
};

struct ACCELTABLEDEF {
    USHORT id;
    const ACCELDEF* pAccels;
    USHORT cAccels;
};

struct STRINGDEF {
    USHORT id;
    PCSZ psz;
};

// Help table entry: a window, its subtable and its extended-help panel.
struct HELPTABLEENTRYDEF {
    USHORT idAppWindow;
    USHORT idSubtable;
    USHORT idExtPanel;
};

struct HELPTABLEDEF {
    USHORT id;
    const HELPTABLEENTRYDEF* pEntries;
    USHORT cEntries;
};

// Help subtable entry: a control or menu item and its panel.
struct HELPSUBITEMDEF {
    USHORT idItem;
    USHORT idPanel;
};

struct HELPSUBTABLEDEF {
    USHORT id;
    const HELPSUBITEMDEF* pItems;
    USHORT cItems;
};

// One picture of an icon: a PNG image of the given size.
struct ICONIMAGEDEF {
    USHORT cx, cy;
    const BYTE* pbPng;
    ULONG cbPng;
};

struct POINTERDEF {
    USHORT id;
    const ICONIMAGEDEF* pImages;
    USHORT cImages;
};

struct RESOURCEMODULE {
    const STRINGDEF* pStrings;
    USHORT cStrings;
    const DLGTEMPLATEDEF* pDialogs;
    USHORT cDialogs;
    const MENUDEF* pMenus;
    USHORT cMenus;
    const ACCELTABLEDEF* pAccelTables;
    USHORT cAccelTables;
    const HELPTABLEDEF* pHelpTables;
    USHORT cHelpTables;
    const HELPSUBTABLEDEF* pHelpSubtables;
    USHORT cHelpSubtables;
    const POINTERDEF* pPointers;
    USHORT cPointers;
};

extern const RESOURCEMODULE ExeResources;
