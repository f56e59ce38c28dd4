// SPDX-License-Identifier: GPL-2.0-or-later
// Direct manipulation: the records of a drop and the string handles in them.
#pragma once

#include "base.h"

#define DM_ENDCONVERSATION 0x032B
#define DM_DROP 0x032F

// Operations a dragged item allows, and the one a drop asks for.
#define DO_COPYABLE 0x0001
#define DO_MOVEABLE 0x0002
#define DO_DEFAULT 0xBFFE

// DRAGITEM's fsControl.
#define DC_REMOVEABLEMEDIA 0x0020

// mp2 of DM_ENDCONVERSATION.
#define DMFL_TARGETSUCCESSFUL 0x0001
#define DMFL_TARGETFAIL 0x0002

typedef struct _DRAGITEM {
    HWND hwndItem;
    ULONG ulItemID;
    HSTR hstrType;
    HSTR hstrRMF;
    HSTR hstrContainerName;
    HSTR hstrSourceName;
    HSTR hstrTargetName;
    SHORT cxOffset;
    SHORT cyOffset;
    USHORT fsControl;
    USHORT fsSupportedOps;
} DRAGITEM, *PDRAGITEM;

static_assert(sizeof(DRAGITEM) == 36, "the shell passes the size of a DRAGITEM by hand");

// The items follow the record in the same block.
typedef struct _DRAGINFO {
    ULONG cbDraginfo;
    USHORT cbDragitem;
    USHORT usOperation;
    HWND hwndSource;
    SHORT xDrop;
    SHORT yDrop;
    USHORT cditem;
    USHORT usReserved;
} DRAGINFO, *PDRAGINFO;

// A DRAGINFO for that many items, or NULL.
PDRAGINFO APIENTRY DrgAllocDraginfo(ULONG cditem);
BOOL APIENTRY DrgFreeDraginfo(PDRAGINFO pdinfo);
// Copies the item (cbBuffer bytes, sizeof(DRAGITEM)) into place iItem.
BOOL APIENTRY DrgSetDragitem(PDRAGINFO pdinfo, PDRAGITEM pditem, ULONG cbBuffer, ULONG iItem);

// String handles live until the process ends; the same text may have several.
HSTR APIENTRY DrgAddStrHandle(PCSZ psz);
// Copies at most cbBuffer - 1 characters and the terminator; returns the
// number of characters copied, 0 for an unknown handle.
ULONG APIENTRY DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer);
