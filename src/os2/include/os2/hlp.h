// SPDX-License-Identifier: GPL-2.0-or-later
// The help manager: help instances, their association with windows, and the
// messages through which a program and the help manager talk.
#pragma once

#include "base.h"

// The help table is always named as a resource of a module, in the form
// MAKEULONG(id, 0xFFFF), so the field holds that 32-bit value.
typedef ULONG PHELPTABLE;

// The record is read by its OS/2 layout: cb says which fields the caller has
// filled (44 bytes: all of them, up to the library name), whatever
// sizeof(HELPINIT) is here.
typedef struct _HELPINIT {
    ULONG cb;
    ULONG ulReturnCode; // set by WinCreateHelpInstance: 0 or an HMERR_* value
    PSZ pszTutorialName;
    PHELPTABLE phtHelpTable;
    HMODULE hmodHelpTableModule;
    HMODULE hmodAccelActionBarModule;
    ULONG idAccelTable;
    ULONG idActionBar;
    PSZ pszHelpWindowTitle;
    ULONG fShowPanelId;
    PSZ pszHelpLibraryName;
} HELPINIT, *PHELPINIT;

#define CMIC_HIDE_PANEL_ID 0x0000
#define CMIC_SHOW_PANEL_ID 0x0001

// Messages to the help instance.
#define HM_DISPLAY_HELP 546 // mp1 0: how to use help; else mp1 a panel id, mp2 HM_RESOURCEID

// Messages from the help manager to the active window (to its client, when
// it is a frame with one).
#define HM_HELPSUBITEM_NOT_FOUND 559 // mp1 HLPM_*, mp2 (window id, item id); FALSE: show extended help
#define HM_QUERY_KEYS_HELP 560 // answer: the panel id of the keys help

#define HM_RESOURCEID 0

// Where a help request came from (mp1 of HM_HELPSUBITEM_NOT_FOUND).
#define HLPM_FRAME (-1)
#define HLPM_WINDOW (-2)
#define HLPM_MENU (-3)

// Values of ulReturnCode when WinCreateHelpInstance gives no instance.
#define HMERR_NO_LIBRARY 0x1001 // no help library of that name was found
#define HMERR_DAMAGED_LIBRARY 0x1002 // the library was found but cannot be read
#define HMERR_HELPTABLE_NOT_FOUND 0x1003 // the help table is not a resource of the program
#define HMERR_INVALID_INIT 0x1004 // the HELPINIT record is too short or names no library

HWND APIENTRY WinCreateHelpInstance(HAB hab, PHELPINIT phinitHMInitStructure);
BOOL APIENTRY WinDestroyHelpInstance(HWND hwndHelpInstance);
// hwndHelpInstance 0 dissociates hwndApp from its help instance.
BOOL APIENTRY WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp);
