// The five job slots and the operations that start, select and stop the
// tools' sessions.
#pragma once

#include "app/varek.h"

// Failure-site codes of the job operations.
#define JOB_OK 0
#define JOB_ERR_APPTYPE 1
#define JOB_ERR_START 2
#define JOB_ERR_THREAD 3
#define JOB_ERR_BUSY 4
#define JOB_ERR_QUEUE 5
#define JOB_ERR_SESSION 6
#define JOB_STOPPED 7
#define JOB_ERR_NOFILE 8
#define JOB_ERR_NODRIVE 9
#define JOB_ERR_TOOLONG 10 // a parameter string or file name would not fit its buffer

USHORT PrepareEdit(PSZ pszProgram, PSZ pszFile);
USHORT PrepareTex(PSZ pszProgram, PSZ pszTemplate, PSZ pszFile);
USHORT PreparePreview(PSZ pszProgram, PSZ pszTemplate, PSZ pszFile);
USHORT PreparePrint(PSZ pszProgram, PSZ pszTemplate, PSZ pszFile);
USHORT PreparePrescan(PSZ pszProgram, PSZ pszTemplate, PSZ pszFile);

USHORT SelectOrStopEdit(USHORT idSession);
USHORT SelectOrStopTex(USHORT idSession);
USHORT SelectOrStopPreview(USHORT idSession);
USHORT SelectOrStopPrint(USHORT idSession);
USHORT SelectOrStopPrescan(USHORT idSession);

// Makes sure the termination queue exists and copies its name into
// pszName (CCHTEXT bytes); JOB_OK or JOB_ERR_QUEUE.
USHORT EnsureTermQueue(PSZ pszName);
VOID APIENTRY TermMonitorThread(ULONG ulUnused);
