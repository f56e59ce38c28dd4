// SPDX-License-Identifier: GPL-2.0-or-later
// The settings dialogs: program files, arguments, printer choice and TeX
// options. Each takes the address of the help instance handle as its
// creation parameter.
#pragma once

#include <os2/os2.h>

#include "resources/controls.h" // the controls of templates 1040 to 1070

MRESULT EXPENTRY ProgramsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY ArgumentsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY PrinterDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY TexOptionsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
