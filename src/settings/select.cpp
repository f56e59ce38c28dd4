/*
 * Puts the current file's name into the frame title and enables each prescanner button only while
 * that file has its extension.
 */
#include "settings/select.h"

#include <stdio.h>
#include <string.h>

#include "app/varek.h"
#include "jobs/template.h"
#include "resources/ids.h"

VOID SelectFile(HWND hwnd, MPARAM mp2)
{
    CHAR szTitle[CCHMESSAGE];

    // Choosing another file comes with the file chooser.
    if (SHORT1FROMMP(mp2) != ID_REFRESH)
        return;

    WinLoadString(hab, NULLHANDLE, IDS_TITLE, sizeof szTitle, szTitle);
    size_t cch = strlen(szTitle);
    // The size passed is what remains behind the prefix, so a long name is cut at the buffer's
    // end.
    snprintf(szTitle + cch, sizeof szTitle - cch, "%s", szCurrentFile);
    WinSetWindowText(hwndFrame, szTitle);

    WinEnableWindow(WinWindowFromID(hwnd, IDB_MORVIL), HasExtension(szCurrentFile, ".MOR"));
    WinEnableWindow(WinWindowFromID(hwnd, IDB_SABREL), HasExtension(szCurrentFile, ".SAB"));
}
