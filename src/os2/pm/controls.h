// SPDX-License-Identifier: GPL-2.0-or-later
// The built-in control classes: window procedures and their widgets.
#pragma once

#include "pm/window.h"

namespace os2::pm {

MRESULT EXPENTRY ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void makeButton(Window& window, QWidget* parent);

MRESULT EXPENTRY StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void makeStatic(Window& window, QWidget* parent);

MRESULT EXPENTRY MenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

MRESULT EXPENTRY EntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void makeEntryField(Window& window, QWidget* parent);

MRESULT EXPENTRY ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void makeListBox(Window& window, QWidget* parent);

MRESULT EXPENTRY ComboBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void makeComboBox(Window& window, QWidget* parent);

// Sends a WM_CONTROL notification to the control's owner.
void notifyOwner(const Window& control, USHORT code);

} // namespace os2::pm
