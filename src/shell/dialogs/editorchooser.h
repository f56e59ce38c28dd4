// SPDX-License-Identifier: GPL-2.0-or-later
// The editor chooser: picks, adds or deletes an editor of the editor list.
#pragma once

#include <os2/os2.h>

#include "resources/controls.h" // the controls of template 1030

MRESULT EXPENTRY EditorChooserDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
