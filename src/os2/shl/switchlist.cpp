// SPDX-License-Identifier: GPL-2.0-or-later
// WinQuerySwitchList: the shell's own frames with FCF_TASKLIST, then the
// top-level windows of every other program on the X display.
#include "shl/switchlist.h"
#include "base/processwide.h"

#include "cp850/cp850.h"
#include "pm/frame.h"
#include "pm/window.h"
#include "qt/application.h"
#include "shl/foreign_windows.h"
#include "trace/trace.h"
#include "x11/desktop.h"
#include "x11/wayland.h"

#include <os2/pm.h>
#include <os2/shl.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QThread>

#include <unistd.h>

#include <cstring>

namespace {

// A title in CP850, a character that CP850 cannot write shown as '?'.
std::string titleInCp850(std::string_view utf8)
{
    // Walks the text one UTF-8 character at a time, taking the length from the lead byte: 0xC3
    // begins a two-byte character, 0xE2 a three-byte one. A stray continuation byte (0x80 to 0xBF)
    // counts as one byte, and substr shortens a sequence cut off at the end of the text.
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

// One line of the switch list before it is copied into the caller's block; both kinds of window
// are brought into this form.
struct Entry {
    HWND hwnd;
    PID pid;
    ULONG session;
    std::string title; // CP850
    os2::x11::WindowId xid; // 0 for the shell's own frames
};

// The shell's frames that the task list shows, in the window table's order.
std::vector<os2::pm::Window*> taskListFrames()
{
    std::vector<os2::pm::Window*> frames;
    auto& table = os2::processWide<os2::pm::WindowTable>();
    for (HWND hwnd : table.handles()) {
        // The handles were listed beforehand, so each is looked up again and a null result is
        // skipped.
        os2::pm::Window* window = table.find(hwnd);
        auto* frame = window ? window->extraAs<os2::pm::FrameExtra>() : nullptr;
        if (frame && (frame->createFlags & FCF_TASKLIST))
            frames.push_back(window);
    }
    return frames;
}

// Reads the desktop's windows afresh on each call and pairs them with their PM handles and
// sessions. Without a desktop the list is empty, and the user is told why if XWayland is what is
// missing.
std::vector<Entry> otherProgramsEntries()
{
    std::vector<Entry> entries;
    os2::x11::Desktop* desktop = os2::x11::Desktop::shared();
    if (!desktop) {
        if (os2::x11::withoutXWayland())
            os2::shl::sayOtherWindowsUnreachable();
        return entries;
    }
    std::vector<os2::x11::ClientWindow> windows;
    // The shell's own windows are on the desktop too; they are listed apart.
    for (auto& window : desktop->clientWindows())
        if (window.pid != getpid())
            windows.push_back(std::move(window));
    // The result has one element for each window in the same order, so the loop below can pair
    // them by index.
    auto known = os2::processWide<os2::shl::ForeignWindows>().update(windows);
    for (size_t i = 0; i < windows.size(); ++i) {
        const auto& window = windows[i];
        entries.push_back(
            { known[i].hwnd, static_cast<PID>(window.pid), known[i].session, titleInCp850(window.title), window.id });
    }
    return entries;
}

// The shell's own frames come first, with session 0 and no X window id; the other programs'
// windows follow in desktop order.
std::vector<Entry> collectEntries()
{
    std::vector<Entry> entries;
    for (os2::pm::Window* frame : taskListFrames()) {
        CHAR title[MAXNAMEL + 4] = "";
        WinQueryWindowText(frame->hwnd, sizeof title, title);
        entries.push_back({ frame->hwnd, static_cast<PID>(getpid()), 0, title, 0 });
    }
    for (Entry& entry : otherProgramsEntries())
        entries.push_back(std::move(entry));
    return entries;
}

// Also false while no application object exists, so callers may ask before Qt has started.
bool onGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

namespace os2::shl {

x11::WindowId windowOfSession(USHORT session)
{
    // Windows outside any session carry 0 here, so only a nonzero id picks out a session.
    for (const Entry& entry : otherProgramsEntries())
        if (entry.session == session)
            return entry.xid;
    return 0;
}

x11::WindowId ownFrame()
{
    // winId() is an X window id only under Qt's xcb platform, and widgets may be touched only on
    // the GUI thread.
    if (!onGuiThread() || QGuiApplication::platformName() != u"xcb"_qs)
        return 0;
    for (pm::Window* frame : taskListFrames())
        if (frame->widget && frame->widget->isVisible())
            return static_cast<x11::WindowId>(frame->widget->winId());
    return 0;
}

void sayOtherWindowsUnreachable()
{
    static bool said = false;
    // A call from another thread returns before the flag is set, so it does not use up the one
    // notice.
    if (said || !onGuiThread())
        return;
    said = true;
    const char* text = "This desktop runs Wayland without XWayland, where no program may reach another "
                       "program's window.\nThe tools run as usual, but a running tool is not brought to "
                       "the front, and the previewer is neither minimized nor given the new DVI file.\n"
                       "With XWayland installed (and DISPLAY set) all of this works.";
    std::string caption = cp850::toUtf8(qt::programTitle());
    // It does not hold up the job that needed the windows.
    auto* box = new QMessageBox(
        QMessageBox::Warning, QString::fromStdString(caption), QString::fromUtf8(text), QMessageBox::Ok);
    // open() returns at once, so no code here waits to free the box; it deletes itself when the
    // user closes it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    if (trace::enabled(trace::Channel::msgbox))
        trace::Event(trace::Channel::msgbox).text("caption", caption).text("text", text).write();
}

} // namespace os2::shl

ULONG APIENTRY WinQuerySwitchList(HAB, PSWBLOCK pswblk, ULONG usDataLength)
{
    std::vector<Entry> entries = collectEntries();
    // Without a block the call only counts, so a caller can size its buffer first. The list is
    // collected anew on the next call and may have grown or shrunk by then.
    if (!pswblk)
        return static_cast<ULONG>(entries.size());
    // The length is unsigned; without this check a shorter block would make the subtraction below
    // wrap round to a huge room.
    if (usDataLength < sizeof(ULONG))
        return 0;
    size_t room = (usDataLength - sizeof(ULONG)) / sizeof(SWENTRY);
    // Entries that do not fit are dropped from the end: with room for 5 and 8 collected, the first
    // 5 are copied and both the block and the return value say 5.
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
        // The last byte is never written, so the zero from memset ends a title that had to be cut.
        std::strncpy(e.swctl.szSwtitle, entries[i].title.c_str(), sizeof e.swctl.szSwtitle - 1);
    }
    return static_cast<ULONG>(count);
}
