// SPDX-License-Identifier: GPL-2.0-or-later
// The session manager: child sessions that run other programs, brought to the
// foreground and stopped by their session ids.
#pragma once

#include "base.h"

// STARTDATA.Related
#define SSF_RELATED_CHILD 1
// STARTDATA.FgBg
#define SSF_FGBG_FORE 0
#define SSF_FGBG_BACK 1
// STARTDATA.TraceOpt
#define SSF_TRACEOPT_NONE 0
// STARTDATA.InheritOpt
#define SSF_INHERTOPT_PARENT 1
// STARTDATA.SessionType
#define SSF_TYPE_DEFAULT 0
#define SSF_TYPE_WINDOWEDVDM 7

// The caller says in Length how much of the record it filled, counted as the
// fields' sizes on OS/2 with 32-bit pointers: 24 bytes reach TermQ, 30 reach
// InheritOpt, 32 SessionType. Fields beyond Length are not read.
typedef struct _STARTDATA {
    USHORT Length;
    USHORT Related;
    USHORT FgBg;
    USHORT TraceOpt;
    PSZ PgmTitle;
    PSZ PgmName;
    PBYTE PgmInputs;
    PBYTE TermQ;
    PBYTE Environment;
    USHORT InheritOpt;
    USHORT SessionType;
} STARTDATA, *PSTARTDATA;

// DosStopSession's scope: the one session named.
#define STOP_SESSION_SPECIFIED 0

// Starts the program as a session of its own; a child session's end writes
// its id and result code (two USHORTs) into the queue named in TermQ. Session
// ids are never 0 and do not come back while an end may still be unread.
APIRET APIENTRY DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid);
// Brings the session's window to the front; 0 is the caller's own session.
APIRET APIENTRY DosSelectSession(ULONG idSession);
// Ends the session; its end still reaches its termination queue.
APIRET APIENTRY DosStopSession(ULONG scope, ULONG idSession);
