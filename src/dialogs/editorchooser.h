// The editor chooser: picks, adds or deletes an editor of the editor list.
#pragma once

#include <os2/os2.h>

// Controls of template 1030.
#define IDB_EDITORHELP 101
#define IDB_DELETEEDITOR 102
#define IDC_EDITOR 103

MRESULT EXPENTRY EditorChooserDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
