// SPDX-License-Identifier: GPL-2.0-or-later
// Kernel services: semaphores, threads, memory, process information,
// drives and files, program types.
#pragma once

#include "base.h"

// Mutex semaphores.
#define SEM_IMMEDIATE_RETURN 0UL
#define SEM_INDEFINITE_WAIT ((ULONG)-1)
#define DC_SEM_SHARED 0x01

APIRET APIENTRY DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL fState);
APIRET APIENTRY DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout);
APIRET APIENTRY DosReleaseMutexSem(HMTX hmtx);
APIRET APIENTRY DosCloseMutexSem(HMTX hmtx);

// Threads.
typedef VOID(APIENTRY* PFNTHREAD)(ULONG);
#define CREATE_READY 0
#define STACK_SPARSE 0
#define STACK_COMMITTED 2

APIRET APIENTRY DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG param, ULONG flag, ULONG cbStack);
APIRET APIENTRY DosSleep(ULONG msec);

// Process information.
typedef struct _TIB2 {
    ULONG tib2_ultid;
    ULONG tib2_ulpri;
} TIB2, *PTIB2;

typedef struct _TIB {
    PVOID tib_pexchain;
    PVOID tib_pstack;
    PVOID tib_pstacklimit;
    PTIB2 tib_ptib2;
    ULONG tib_version;
    ULONG tib_ordinal;
} TIB, *PTIB;

typedef struct _PIB {
    ULONG pib_ulpid;
    ULONG pib_ulppid;
    ULONG pib_hmte;
    PCHAR pib_pchcmd;
    PCHAR pib_pchenv;
    ULONG pib_flstatus;
    ULONG pib_ultype;
} PIB, *PPIB;

APIRET APIENTRY DosGetInfoBlocks(PTIB* pptib, PPIB* pppib);

// Memory handed out by the platform (queue elements).
APIRET APIENTRY DosFreeMem(PVOID pb);

// Drives and current directories. Drive numbers: 1 = A ... 26 = Z, 0 for the
// current drive where a call takes one.
APIRET APIENTRY DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical);
APIRET APIENTRY DosSetDefaultDisk(ULONG disknum);
APIRET APIENTRY DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf);
APIRET APIENTRY DosSetCurrentDir(PCSZ pszDir);

// Linux paths where they enter the shell: a file named on the command line
// or typed where a program is asked for. Not an OS/2 call: OS/2 hands such
// names over as its own drive paths already. The path, absolute or relative
// to the working directory, becomes its drive path in CP850; a name that
// begins with a drive letter and a colon, or holds a "\", is a drive path
// already and is only converted. ERROR_PATH_NOT_FOUND when no drive holds it, ERROR_INVALID_NAME
// when CP850 cannot write it, ERROR_BUFFER_OVERFLOW when it does not fit.
// After a failure the buffer holds the name as far as CP850 can show it ("?"
// for the rest), for a message.
#define TLP_UTF8 0 // the path is UTF-8, as the command line gives it
#define TLP_CP850 1 // the path is CP850, as the user typed it
APIRET APIENTRY DosTranslateLinuxPath(PCSZ pszPath, ULONG flCodePage, PSZ pszDrivePath, ULONG cbDrivePath);

// The first program of that name (CP850) in the directories of the search
// path that the environment variable names, as a drive path. Only
// SEARCH_ENVIRONMENT is known: Linux's PATH lists Linux directories,
// separated by ":", and a program there is an executable regular file.
// ERROR_FILE_NOT_FOUND when no directory holds it, ERROR_ENVVAR_NOT_FOUND
// without the variable, ERROR_PATH_NOT_FOUND when no drive holds the one
// found.
#define SEARCH_ENVIRONMENT 0x0002
APIRET APIENTRY DosSearchPath(ULONG flSearch, PCSZ pszPathOrName, PCSZ pszFilename, PBYTE pBuf, ULONG cbBuf);

// File attributes.
#define FILE_NORMAL 0x0000
#define FILE_READONLY 0x0001
#define FILE_HIDDEN 0x0002
#define FILE_SYSTEM 0x0004
#define FILE_DIRECTORY 0x0010
// Attributes an entry must have to be found, beside those it may have.
#define MUST_HAVE_DIRECTORY 0x1000

// File search.
#define HDIR_SYSTEM ((HDIR)1)
#define FIL_STANDARD 1
// The platform's own level: FILEFINDBUF3 with the name and the directory,
// system and hidden attributes only (no sizes, times or FILE_READONLY, unless
// the search must have FILE_READONLY), which a listing of names gets without
// looking up every entry.
#define FIL_NAMESONLY 0x0101
#define CCHMAXPATHCOMP 256

typedef struct _FDATE {
    USHORT day : 5;
    USHORT month : 4;
    USHORT year : 7; // since 1980
} FDATE, *PFDATE;

typedef struct _FTIME {
    USHORT twosecs : 5;
    USHORT minutes : 6;
    USHORT hours : 5;
} FTIME, *PFTIME;

typedef struct _FILEFINDBUF3 {
    ULONG oNextEntryOffset; // 0 in the last entry of a call
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    UCHAR cchName;
    CHAR achName[CCHMAXPATHCOMP];
} FILEFINDBUF3, *PFILEFINDBUF3;

APIRET APIENTRY DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
    PULONG pcFileNames, ULONG ulInfoLevel);
APIRET APIENTRY DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames);
APIRET APIENTRY DosFindClose(HDIR hDir);

// Reading a file: only existing regular files, opened to be read.
#define FILE_OPENED 0x0001
#define OPEN_ACTION_FAIL_IF_NEW 0x0000
#define OPEN_ACTION_OPEN_IF_EXISTS 0x0001
#define OPEN_ACCESS_READONLY 0x0000
#define OPEN_SHARE_DENYNONE 0x0040
APIRET APIENTRY DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
    ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop2);
APIRET APIENTRY DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
APIRET APIENTRY DosClose(HFILE hFile);

// Program types.
#define FAPPTYP_NOTSPEC 0x0000
#define FAPPTYP_WINDOWCOMPAT 0x0002 // a text program in a window
#define FAPPTYP_WINDOWAPI 0x0003 // a PM program
#define FAPPTYP_EXETYPE 0x0003
#define FAPPTYP_DOS 0x0020

APIRET APIENTRY DosQueryAppType(PCSZ pszName, PULONG pFlags);
