// SPDX-License-Identifier: GPL-2.0-or-later
// The help manager's entry points. A help instance is a PM object window,
// so that a program can send it HM_DISPLAY_HELP; the PM core hands it the
// help requests that reach a frame's or dialog's default procedure, and the
// association says which instance answers them.
#include "base/processwide.h"
#include "hlp/help_instance.h"
#include "hlp/library_search.h"
#include "pm/hooks.h"
#include "pm/queue.h"
#include "pm/window.h"
#include "trace/trace.h"

#include <os2/os2.h>

#include <map>
#include <memory>

namespace os2::hlp {
namespace {

constexpr const char* kInstanceClass = "#HelpInstance";

struct Manager {
    std::map<HWND, std::unique_ptr<HelpInstance>> instances;
    std::map<HWND, HWND> associations; // a frame or dialog, and its instance
};

HelpInstance* instanceOf(HWND hwndHelp)
{
    auto found = processWide<Manager>().instances.find(hwndHelp);
    return found == processWide<Manager>().instances.end() ? nullptr : found->second.get();
}

USHORT idOf(HWND hwnd)
{
    pm::Window* window = processWide<pm::WindowTable>().find(hwnd);
    return window ? window->id : 0;
}

// The associated window a request in hwnd belongs to: hwnd itself, or the
// nearest window above it (by owner, else parent) that has an instance.
HWND associatedWindow(HWND hwnd, HelpInstance*& instance)
{
    for (int depth = 0; hwnd && depth < 64; ++depth) {
        pm::Window* window = processWide<pm::WindowTable>().find(hwnd);
        if (!window)
            return NULLHANDLE;
        auto found = processWide<Manager>().associations.find(hwnd);
        if (found != processWide<Manager>().associations.end() && (instance = instanceOf(found->second)))
            return hwnd;
        hwnd = window->owner ? window->owner : window->parent;
    }
    return NULLHANDLE;
}

// The help manager's questions go to the window's client when it is a
// frame with one, as the program's own messages do.
MRESULT ask(HWND app, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    HWND client = WinWindowFromID(app, FID_CLIENT);
    return WinSendMsg(client ? client : app, msg, mp1, mp2);
}

bool onHelpRequest(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& result)
{
    HelpInstance* instance = nullptr;
    HWND app = associatedWindow(hwnd, instance);
    if (!app)
        return false;
    USHORT appId = idOf(app);
    result = 0;
    if (msg == WM_HELP) {
        USHORT item = SHORT1FROMMP(mp1);
        bool fromMenu = SHORT1FROMMP(mp2) == CMDSRC_MENU;
        SHORT context = fromMenu ? HLPM_MENU : item == appId ? HLPM_FRAME : HLPM_WINDOW;
        instance->help(appId, item, fromMenu, [&] {
            return LONGFROMMR(ask(app, HM_HELPSUBITEM_NOT_FOUND, MPFROMSHORT(context), MPFROM2SHORT(appId, item)))
                != FALSE;
        });
        return true;
    }
    switch (SHORT1FROMMP(mp1)) {
    case SC_HELPEXTENDED:
        instance->extendedHelp(appId);
        return true;
    case SC_HELPINDEX:
        instance->index();
        return true;
    case SC_HELPKEYS:
        instance->keysHelp(appId, SHORT1FROMMR(ask(app, HM_QUERY_KEYS_HELP, 0, 0)));
        return true;
    }
    return false;
}

MRESULT EXPENTRY HelpInstanceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg != HM_DISPLAY_HELP)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    HelpInstance* instance = instanceOf(hwnd);
    if (!instance)
        return MRFROMLONG(TRUE);
    if (LONGFROMMP(mp1) == 0)
        instance->usingHelp();
    else if (LONGFROMMP(mp2) == HM_RESOURCEID)
        instance->displayPanel(SHORT1FROMMP(mp1));
    else
        return MRFROMLONG(TRUE);
    return 0;
}

} // namespace
} // namespace os2::hlp

using namespace os2;

HWND APIENTRY WinCreateHelpInstance(HAB, PHELPINIT phinitHMInitStructure)
{
    if (!phinitHMInitStructure)
        return NULLHANDLE;
    HELPINIT& init = *phinitHMInitStructure;
    ULONG code = 0;
    std::unique_ptr<hlp::HelpInstance> instance
        = hlp::HelpInstance::create(init, ExeResources, hlp::librarySearchPath(), code);
    // ulReturnCode is the second field: present whenever cb reaches past it.
    if (init.cb >= 8)
        init.ulReturnCode = code;
    if (!instance)
        return NULLHANDLE;
    // An object window: it has no widget, only its procedure.
    auto record = std::make_unique<pm::Window>();
    record->className = hlp::kInstanceClass;
    record->proc = hlp::HelpInstanceProc;
    record->parent = HWND_OBJECT;
    record->queue = pm::currentQueue();
    HWND hwnd = processWide<pm::WindowTable>().add(std::move(record)).hwnd;
    processWide<hlp::Manager>().instances.emplace(hwnd, std::move(instance));
    pm::setHelpHook(hlp::onHelpRequest);
    return hwnd;
}

BOOL APIENTRY WinDestroyHelpInstance(HWND hwndHelpInstance)
{
    hlp::Manager& manager = processWide<hlp::Manager>();
    if (manager.instances.erase(hwndHelpInstance) == 0)
        return FALSE;
    std::erase_if(manager.associations, [&](const auto& entry) { return entry.second == hwndHelpInstance; });
    WinDestroyWindow(hwndHelpInstance);
    trace::Event(trace::Channel::help).text("op", "destroy").write();
    return TRUE;
}

BOOL APIENTRY WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp)
{
    hlp::Manager& manager = processWide<hlp::Manager>();
    // Windows that have gone since they were associated are forgotten here.
    std::erase_if(
        manager.associations, [](const auto& entry) { return !processWide<pm::WindowTable>().find(entry.first); });
    if (!processWide<pm::WindowTable>().find(hwndApp))
        return FALSE;
    if (hwndHelpInstance == NULLHANDLE) {
        manager.associations.erase(hwndApp);
        return TRUE;
    }
    if (!hlp::instanceOf(hwndHelpInstance))
        return FALSE;
    manager.associations[hwndApp] = hwndHelpInstance;
    trace::Event(trace::Channel::help).text("op", "associate").number("window", hlp::idOf(hwndApp)).write();
    return TRUE;
}
