// SPDX-License-Identifier: GPL-2.0-or-later
// Frames and dialogs: the top-level windows of the PM core.
#pragma once

#include "pm/window.h"

#include <QColor>

namespace os2::pm {

struct FrameExtra : WindowExtra {
    ULONG createFlags = 0; // FCF_*
    HWND client = NULLHANDLE;
    HWND menu = NULLHANDLE;
    HACCEL accel = NULLHANDLE;
    bool dialog = false; // made from a template with a dialog procedure
    // A dialog run by WinDlgBox: its loop ends once dismissed.
    bool dismissed = false;
    ULONG result = 0;
};

// The window procedure of WC_FRAME.
MRESULT EXPENTRY FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Makes a frame's top-level widget.
void createFrameWidget(Window& frame, QWidget* ownerWidget, ULONG createFlags);

// Offers a help request to the help hook; true when it took it.
bool offerToHelpHook(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& result);

// The window that gets a frame's commands: its client, or the frame itself.
HWND commandTarget(HWND frame);

} // namespace os2::pm
