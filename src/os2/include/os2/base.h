// SPDX-License-Identifier: GPL-2.0-or-later
// Basic types and parameter macros of the OS/2 interfaces.
//
// Integers keep their OS/2 widths (ULONG is 32 bits), so records that the
// shell sizes by hand keep their sizes. Handles are 32-bit values; message
// parameters and results are pointer-sized.
#pragma once

#include <cstddef>
#include <cstdint>

typedef char CHAR;
typedef unsigned char UCHAR;
typedef uint8_t BYTE;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef ULONG BOOL;
typedef ULONG APIRET;
typedef void VOID;

typedef CHAR* PCHAR;
typedef UCHAR* PUCHAR;
typedef BYTE* PBYTE;
typedef SHORT* PSHORT;
typedef USHORT* PUSHORT;
typedef LONG* PLONG;
typedef ULONG* PULONG;
typedef BOOL* PBOOL;
typedef void* PVOID;
typedef PVOID* PPVOID;
typedef CHAR* PSZ;
typedef const CHAR* PCSZ;

typedef ULONG LHANDLE;
typedef LHANDLE HAB;
typedef LHANDLE HMQ;
typedef LHANDLE HWND;
typedef LHANDLE HMODULE;
typedef LHANDLE HPOINTER;
typedef LHANDLE HACCEL;
typedef LHANDLE HMTX;
typedef LHANDLE HQUEUE;
typedef LHANDLE HSTR;
typedef LHANDLE HINI;
typedef LHANDLE HDIR;
typedef LHANDLE HFILE;
typedef LHANDLE HSWITCH;
typedef ULONG PID;
typedef ULONG TID;
typedef HWND* PHWND;
typedef HMTX* PHMTX;
typedef HQUEUE* PHQUEUE;
typedef HDIR* PHDIR;
typedef HFILE* PHFILE;
typedef PID* PPID;
typedef TID* PTID;

typedef void* MPARAM;
typedef void* MRESULT;
typedef ULONG ERRORID;

#define APIENTRY
#define EXPENTRY

#define FALSE 0
#define TRUE 1
#define NULLHANDLE ((LHANDLE)0)

#define MAKEULONG(l, h) ((ULONG)(((USHORT)(l)) | (((ULONG)(USHORT)(h)) << 16)))
#define MAKELONG(l, h) ((LONG)MAKEULONG(l, h))
#define LOUSHORT(l) ((USHORT)(0xFFFF & (ULONG)(l)))
#define HIUSHORT(l) ((USHORT)(((ULONG)(l) >> 16) & 0xFFFF))

// Message parameters carry a 32-bit value in their low half.
#define MPVOID ((MPARAM)0)
#define MPFROMP(p) ((MPARAM)(p))
#define MPFROMHWND(h) ((MPARAM)(uintptr_t)(ULONG)(h))
#define MPFROMCHAR(c) ((MPARAM)(uintptr_t)(USHORT)(c))
#define MPFROMSHORT(s) ((MPARAM)(uintptr_t)(USHORT)(s))
#define MPFROM2SHORT(s1, s2) ((MPARAM)(uintptr_t)MAKEULONG(s1, s2))
#define MPFROMLONG(l) ((MPARAM)(uintptr_t)(ULONG)(l))

#define PVOIDFROMMP(mp) ((PVOID)(mp))
#define HWNDFROMMP(mp) ((HWND)(uintptr_t)(mp))
#define CHAR1FROMMP(mp) ((UCHAR)(0xFF & (uintptr_t)(mp)))
#define SHORT1FROMMP(mp) ((USHORT)(0xFFFF & (uintptr_t)(mp)))
#define SHORT2FROMMP(mp) ((USHORT)(((uintptr_t)(mp) >> 16) & 0xFFFF))
// A list box item index with a 16-bit value beside it (LM_QUERYITEMTEXT's
// length). OS/2's list boxes stop at 32,767 items and take the index in the
// low word; the platform's hold more, so the whole index also goes in the
// upper half of the pointer-sized parameter, marked by its top bit.
#define MPFROMITEMINDEX(i, s2)                                                                                         \
    ((MPARAM)(((uintptr_t)1 << 63) | ((uintptr_t)(0x7FFFFFFF & (ULONG)(i)) << 32) | MAKEULONG((USHORT)(i), s2)))
#define LONGFROMMP(mp) ((ULONG)(uintptr_t)(mp))

#define MRFROMP(p) ((MRESULT)(p))
#define MRFROMSHORT(s) ((MRESULT)(uintptr_t)(USHORT)(s))
#define MRFROM2SHORT(s1, s2) ((MRESULT)(uintptr_t)MAKEULONG(s1, s2))
#define MRFROMLONG(l) ((MRESULT)(uintptr_t)(ULONG)(l))
#define PVOIDFROMMR(mr) ((PVOID)(mr))
#define SHORT1FROMMR(mr) ((USHORT)(0xFFFF & (uintptr_t)(mr)))
#define SHORT2FROMMR(mr) ((USHORT)(((uintptr_t)(mr) >> 16) & 0xFFFF))
#define LONGFROMMR(mr) ((ULONG)(uintptr_t)(mr))

typedef struct _POINTL {
    LONG x;
    LONG y;
} POINTL, *PPOINTL;

typedef struct _RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
} RECTL, *PRECTL;
