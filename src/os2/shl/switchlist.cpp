// WinQuerySwitchList: the shell's own frames with FCF_TASKLIST, then the
// top-level windows of every other program on the X display.
#include "cp850/cp850.h"
#include "pm/frame.h"
#include "pm/window.h"
#include "ses/sessions.h"
#include "shl/foreign_windows.h"
#include "x11/desktop.h"

#include <os2/pm.h>
#include <os2/shl.h>

#include <unistd.h>

#include <cstring>

namespace {

// A title in CP850, a character that CP850 cannot write shown as '?'.
std::string titleInCp850(std::string_view utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        size_t length = 1;
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        out += os2::cp850::fromUtf8(utf8.substr(i, length)).value_or("?");
        i += length;
    }
    return out;
}

struct Entry {
    HWND hwnd;
    PID pid;
    ULONG session;
    std::string title; // CP850
};

std::vector<Entry> collectEntries()
{
    std::vector<Entry> entries;
    auto& table = os2::pm::WindowTable::instance();
    for (HWND hwnd : table.handles()) {
        os2::pm::Window* window = table.find(hwnd);
        auto* frame = window ? window->extraAs<os2::pm::FrameExtra>() : nullptr;
        if (!frame || !(frame->createFlags & FCF_TASKLIST))
            continue;
        CHAR title[MAXNAMEL + 4] = "";
        WinQueryWindowText(hwnd, sizeof title, title);
        entries.push_back({ hwnd, static_cast<PID>(getpid()), 0, title });
    }

    os2::x11::Desktop* desktop = os2::x11::Desktop::shared();
    if (!desktop)
        return entries;
    std::vector<os2::x11::ClientWindow> windows;
    // The shell's own windows are on the desktop too; they are listed above.
    for (auto& window : desktop->clientWindows())
        if (window.pid != getpid())
            windows.push_back(std::move(window));
    std::vector<os2::x11::WindowId> ids;
    for (const auto& window : windows)
        ids.push_back(window.id);
    std::vector<HWND> handles = os2::shl::ForeignWindows::instance().update(ids);
    for (size_t i = 0; i < windows.size(); ++i) {
        const auto& window = windows[i];
        ULONG session = window.pid > 0 ? os2::ses::sessionOfProcess(static_cast<pid_t>(window.pid)) : 0;
        entries.push_back({ handles[i], static_cast<PID>(window.pid), session, titleInCp850(window.title) });
    }
    return entries;
}

} // namespace

ULONG APIENTRY WinQuerySwitchList(HAB, PSWBLOCK pswblk, ULONG usDataLength)
{
    std::vector<Entry> entries = collectEntries();
    if (!pswblk)
        return static_cast<ULONG>(entries.size());
    if (usDataLength < sizeof(ULONG))
        return 0;
    size_t room = (usDataLength - sizeof(ULONG)) / sizeof(SWENTRY);
    size_t count = std::min(room, entries.size());
    pswblk->cswentry = static_cast<ULONG>(count);
    // The block holds as many entries as its size says, not one.
    PSWENTRY first = pswblk->aswentry;
    for (size_t i = 0; i < count; ++i) {
        SWENTRY& e = first[i];
        std::memset(&e, 0, sizeof e);
        e.hswitch = entries[i].hwnd;
        e.swctl.hwnd = entries[i].hwnd;
        e.swctl.idProcess = entries[i].pid;
        e.swctl.idSession = entries[i].session;
        std::strncpy(e.swctl.szSwtitle, entries[i].title.c_str(), sizeof e.swctl.szSwtitle - 1);
    }
    return static_cast<ULONG>(count);
}
