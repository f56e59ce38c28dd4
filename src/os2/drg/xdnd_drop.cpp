// SPDX-License-Identifier: GPL-2.0-or-later
#include "drg/xdnd_drop.h"
#include "base/processwide.h"

#include "cp850/cp850.h"
#include "dos/drivepath.h"
#include "drg/draginfo.h"
#include "trace/trace.h"
#include "x11/drag_source.h"

#include <os2/errors.h>
#include <os2/pm.h>

namespace os2::drg {
namespace {

// Drops the file that a DRAGINFO names on an X11 window and tells the item's window how it went.
// dropOnX11Window first copies the item and its strings, then turns the OS/2 path into a file URI
// and starts the drop. The answer comes through a callback, which reports it with endConversation;
// a path that cannot be converted is reported the same way, with no drop started.
void endConversation(HWND hwndItem, ULONG itemId, bool success)
{
    WinPostMsg(hwndItem, DM_ENDCONVERSATION, MPFROMLONG(itemId),
        MPFROMLONG(success ? DMFL_TARGETSUCCESSFUL : DMFL_TARGETFAIL));
}

} // namespace

bool dropOnX11Window(x11::WindowId target, PDRAGINFO info)
{
    auto item = processWide<DragInfos>().item(info, 0);
    if (!item)
        return false;
    std::string path = processWide<DragInfos>().string(item->hstrContainerName).value_or("");
    // The container gets a separator only when it lacks one: "C:\DOCS" and "A.TXT" give
    // "C:\DOCS\A.TXT". An empty container adds nothing.
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    path += processWide<DragInfos>().string(item->hstrSourceName).value_or("");

    HWND hwndItem = item->hwndItem;
    ULONG itemId = item->ulItemID;
    Result<std::string> linuxPath = dos::toLinuxPath(path);
    if (!linuxPath) {
        trace::Event(trace::Channel::drop)
            .text("op", "post")
            .number("xid", static_cast<long long>(target))
            .text("file", cp850::toUtf8(path))
            .number("error", linuxPath.error())
            .write();
        endConversation(hwndItem, itemId, false);
        // True means that the conversation has been answered, here with a failure.
        return true;
    }
    std::string uri = x11::fileUri(*linuxPath);
    trace::Event(trace::Channel::drop)
        .text("op", "post")
        .number("xid", static_cast<long long>(target))
        .text("uri", uri)
        .write();
    // Captured by value: the callback needs neither this frame nor the DRAGINFO.
    x11::DragSource::shared().drop(target, uri, [=](const x11::DropResult& result) {
        trace::Event(trace::Channel::drop)
            .text("op", "answer")
            .number("xid", static_cast<long long>(target))
            .text("result", x11::outcomeName(result.outcome))
            .flag("success", result.success)
            .write();
        endConversation(hwndItem, itemId, result.success);
    });
    return true;
}

} // namespace os2::drg
