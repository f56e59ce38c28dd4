// SPDX-License-Identifier: GPL-2.0-or-later
// The two ways other platform services plug into the PM core: the help
// manager watches help requests, and the X11 service puts other programs'
// top-level windows into the window table.
#pragma once

#include <os2/pm.h>

#include <functional>
#include <memory>

namespace os2::pm {

// Sees WM_HELP, and WM_SYSCOMMAND with SC_HELPINDEX, SC_HELPEXTENDED or
// SC_HELPKEYS, when such a message reaches the default procedure of a frame
// or dialog (hwnd). WM_HELP comes from BS_HELP buttons (mp1: the button's id,
// SHORT1FROMMP(mp2) CMDSRC_PUSHBUTTON) and from F1 pressed anywhere in a frame
// or dialog (mp1: the id of the window with the focus, SHORT1FROMMP(mp2)
// CMDSRC_ACCELERATOR). Returns true when it handled the message; the result
// is then the message's result. Runs on the GUI thread.
using HelpHook = std::function<bool(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& result)>;

// Installs the hook, replacing any earlier one; an empty function removes it.
void setHelpHook(HelpHook hook);

// Another program's top-level window, as the window table holds it.
class ForeignWindow {
public:
    virtual ~ForeignWindow() = default;

    // WinPostMsg (and WinSendMsg) to the window's handle, or to its client
    // handle. May be called on any thread, also while the window is being
    // released; returns false when the message could not be delivered.
    virtual bool post(ULONG msg, MPARAM mp1, MPARAM mp2) = 0;
};

// Gives the window a handle. WinWindowFromID(handle, FID_CLIENT) is the same
// handle, so a drop posted to the client reaches post() too. Any thread.
HWND registerForeignWindow(std::unique_ptr<ForeignWindow> window);

// Takes the handle out of the table; the window is destroyed once no post()
// runs on it any more. Any thread.
void releaseForeignWindow(HWND hwnd);

} // namespace os2::pm
