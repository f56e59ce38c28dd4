// SPDX-License-Identifier: GPL-2.0-or-later
// A program's own library that links Xlib without a toolkit, as image
// libraries do for one format: no sign that the program has windows.
#include <X11/Xlib.h>

int libraryCall(int, char**)
{
    return XFree(nullptr);
}
