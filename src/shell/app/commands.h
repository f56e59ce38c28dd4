// SPDX-License-Identifier: GPL-2.0-or-later
// The job commands of the main window.
#pragma once

#include <os2/os2.h>

// Edit, TeX, Preview, Print and the two prescanners (101 to 104, 110, 111).
MRESULT JobCommand(HWND hwndClient, USHORT usCommand);
// WM_REFRESHPREVIEW: a running previewer reloads the DVI file of the last
// TeX run; it never starts a previewer.
VOID RefreshPreview(VOID);
