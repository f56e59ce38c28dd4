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
    static ForeignWindows& instance();

    // The handles of the given windows, in their order: a window keeps its
    // handle while it stays on the desktop, and windows that are gone lose theirs.
    std::vector<HWND> update(const std::vector<x11::WindowId>& windows);

private:
    std::mutex mutex_;
    std::map<x11::WindowId, HWND> handles_;
};

} // namespace os2::shl
