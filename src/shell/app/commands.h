// SPDX-License-Identifier: GPL-2.0-or-later
// The job commands of the main window.
#pragma once

#include <os2/os2.h>

// Edit, TeX, Preview, Print and the two prescanners (101 to 104, 110, 111).
// usRequest is the high word of mp1: non-zero with Preview is the drop
// refresh request after a TeX run.
MRESULT JobCommand(HWND hwndClient, USHORT usCommand, USHORT usRequest);
