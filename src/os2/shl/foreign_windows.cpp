// SPDX-License-Identifier: GPL-2.0-or-later
#include "shl/foreign_windows.h"
#include "base/processwide.h"

#include "drg/xdnd_drop.h"
#include "pm/hooks.h"
#include "ses/sessions.h"

#include <os2/drg.h>
#include <os2/pm.h>

#include <set>

namespace os2::shl {
namespace {

// What PM messages do to another program's window: minimize, restore and
// the drop of a file; it ignores anything else, as a window would.
class X11Window : public pm::ForeignWindow {
public:
    explicit X11Window(x11::WindowId id)
        : id_(id)
    {
    }

    bool post(ULONG msg, MPARAM mp1, MPARAM) override
    {
        x11::Desktop* desktop = x11::Desktop::shared();
        switch (msg) {
        case WM_SYSCOMMAND:
            // False means the command could not be carried out; a system command other than the
            // two below counts as handled and returns true.
            if (!desktop)
                return false;
            switch (SHORT1FROMMP(mp1)) {
            case SC_MINIMIZE:
                return desktop->iconify(id_);
            case SC_RESTORE:
                return desktop->restore(id_);
            }
            return true;
        case DM_DROP:
            return drg::dropOnX11Window(id_, static_cast<PDRAGINFO>(PVOIDFROMMP(mp1)));
        }
        return true;
    }

private:
    x11::WindowId id_;
};

} // namespace

std::vector<ForeignWindows::Known> ForeignWindows::update(const std::vector<x11::ClientWindow>& windows)
{
    // The lock is held through the session lookup below, so the session table's lock is taken
    // inside this one; code holding that lock must not call update.
    std::lock_guard lock(mutex_);
    std::set<x11::WindowId> present;
    for (const auto& window : windows)
        present.insert(window.id);
    // Windows that are gone give up their handles before new ones are registered, and the map then
    // holds only windows from the present list.
    for (auto it = known_.begin(); it != known_.end();) {
        if (present.contains(it->first)) {
            ++it;
        } else {
            pm::releaseForeignWindow(it->second.hwnd);
            it = known_.erase(it);
        }
    }
    std::vector<Known> out;
    for (const auto& window : windows) {
        auto [it, added] = known_.try_emplace(window.id, Known { NULLHANDLE, 0 });
        // Only a window seen for the first time is registered and looked up. If windows A and B
        // are known and the list is now B, C, then A is released, B keeps its handle and C gets a
        // new one. A window without a known process keeps session 0.
        if (added) {
            it->second.hwnd = pm::registerForeignWindow(std::make_unique<X11Window>(window.id));
            if (window.pid > 0)
                it->second.session = ses::sessionOfProcess(static_cast<pid_t>(window.pid));
        }
        out.push_back(it->second);
    }
    return out;
}

} // namespace os2::shl
