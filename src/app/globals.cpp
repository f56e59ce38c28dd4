/*
 * Defines the handles and text buffers that varek.h declares for the whole shell.
 */
#include "app/varek.h"

HAB hab;
HWND hwndFrame;
HWND hwndHelp;
CHAR szCaption[CCHTEXT];
CHAR szScratch[CCHTEXT];
CHAR szCurrentFile[CCHTEXT];

HMTX hmtxFlags;
HMTX hmtxDispatch;
HMTX hmtxEdit;
HMTX hmtxTex;
HMTX hmtxPreview;
HMTX hmtxPrint;
HMTX hmtxPrescan;

HQUEUE hqTerm;
