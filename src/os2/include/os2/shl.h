// SPDX-License-Identifier: GPL-2.0-or-later
// The switch list: the desktop's top-level windows, the shell's own frames
// with FCF_TASKLIST first, then every other program's window.
#pragma once

#include "base.h"

#define MAXNAMEL 60

typedef struct _SWCNTRL {
    HWND hwnd;
    HWND hwndIcon;
    LHANDLE hprog;
    PID idProcess;
    ULONG idSession;
    ULONG uchVisibility;
    ULONG fbJump;
    CHAR szSwtitle[MAXNAMEL + 4];
    ULONG bProgType;
} SWCNTRL, *PSWCNTRL;

typedef struct _SWENTRY {
    HSWITCH hswitch;
    SWCNTRL swctl;
} SWENTRY, *PSWENTRY;

typedef struct _SWBLOCK {
    ULONG cswentry;
    SWENTRY aswentry[1];
} SWBLOCK, *PSWBLOCK;

static_assert(sizeof(SWENTRY) == 100, "the shell sizes switch-list blocks by hand");

// With a null block: the number of entries. Otherwise fills as many entries
// as the block's size holds and returns their number. On the PM thread.
ULONG APIENTRY WinQuerySwitchList(HAB hab, PSWBLOCK pswblk, ULONG usDataLength);
