// SPDX-License-Identifier: GPL-2.0-or-later
// How the shell tells the user: the status marks beside the job buttons, the
// OS/2 error report, the check that a program name has a drive, the message
// box styles, the menu items' attributes and the dialogs' help.
#pragma once

#include <os2/os2.h>

// Sets the status mark beside a job's button (IDT_EDIT to IDT_PRINT) to the
// text idMark: IDS_NOTRUNNING "-", IDS_RUNNING "x" or IDS_OUTOFDATE "!".
// Every mark is written here.
VOID SetMark(USHORT idStatus, ULONG idMark);

// Shows an OS/2 return code (its low 16 bits) with the reporting site's line
// and module; returns the box's answer, or code when it is 0 and nothing is
// shown.
ULONG ReportOs2Error(ULONG code, ULONG line, PCSZ pszFile);
// The report at this line; a module that reports defines MODULE, the name
// its reports carry.
#define REPORT(code) ReportOs2Error((code), __LINE__, MODULE)

// TRUE when the program name begins with a drive; otherwise it beeps (empty
// name) or says so, and returns FALSE.
BOOL CheckDrive(PCSZ pszName);

// The four forms of a menu item's attribute change, sent to the frame's menu.
enum MenuAction { MENU_CHECK, MENU_UNCHECK, MENU_ENABLE, MENU_DISABLE };
VOID SetMenuItem(USHORT idItem, MenuAction action);

// A dialog's creation parameter is the address of the help instance handle;
// without a help instance the dialog simply has no help.
VOID AssociateDialogHelp(HWND hwndDialog, MPARAM mpCreateParams);

// The message box styles of the shell.
#define BOX_ERROR (MB_OK | MB_ICONHAND | MB_MOVEABLE)
#define BOX_WARNING (MB_OK | MB_ICONEXCLAMATION | MB_MOVEABLE)
#define BOX_INFO (MB_ENTER | MB_ICONASTERISK | MB_MOVEABLE)
#define BOX_QUESTION (MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2 | MB_MOVEABLE)
