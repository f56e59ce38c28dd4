// The built-in control classes: window procedures and their widgets.
#pragma once

#include "pm/window.h"

namespace os2::pm {

MRESULT EXPENTRY ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void makeButton(Window& window, QWidget* parent);

MRESULT EXPENTRY StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void makeStatic(Window& window, QWidget* parent);

MRESULT EXPENTRY MenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Sends a WM_CONTROL notification to the control's owner.
void notifyOwner(const Window& control, USHORT code);

} // namespace os2::pm
