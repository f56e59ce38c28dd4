// SPDX-License-Identifier: GPL-2.0-or-later
// Other programs' top-level windows as PM handles, kept in step with the
// desktop each time the switch list is read.
#pragma once

#include "x11/desktop.h"

#include <os2/base.h>

#include <map>
#include <mutex>
#include <vector>

namespace os2::shl {

class ForeignWindows {
public:
    struct Known {
        HWND hwnd;
        USHORT session; // the session of ours whose process made it, or 0
    };

    // The handles and sessions of the given windows, in their order: a
    // window keeps its handle while it stays on the desktop, and windows that
    // are gone lose theirs. A window's session is looked up when it is first
    // seen: its process can neither join nor leave a session's process tree.
    std::vector<Known> update(const std::vector<x11::ClientWindow>& windows);

private:
    std::mutex mutex_;
    std::map<x11::WindowId, Known> known_;
};

} // namespace os2::shl
