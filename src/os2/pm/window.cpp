// SPDX-License-Identifier: GPL-2.0-or-later
#include "pm/window.h"
#include "base/processwide.h"

#include "cp850/cp850.h"
#include "pm/frame.h"
#include "pm/hooks.h"
#include "trace/trace.h"

#include <QGuiApplication>
#include <QScreen>

namespace os2::pm {
namespace {

// One per thread, so a failing call on a worker thread does not disturb the error the GUI thread
// is about to read.
thread_local ERRORID lastError = 0;

} // namespace

// Asking for the locked table makes callers hold the lock. The result is null for a foreign
// window's handle as well as for a dead one.
Window* WindowTable::windowIn(Table::Locked& table, HWND hwnd)
{
    Entry* entry = table.find(hwnd);
    return entry ? entry->window.get() : nullptr;
}

Window& WindowTable::add(std::unique_ptr<Window> window)
{
    Table::Locked table = table_.locked();
    // Taken before the pointer is moved into the table. The record itself stays where it is on the
    // heap, so the reference holds until the window is removed.
    Window& added = *window;
    added.hwnd = table.add(Entry { std::move(window), nullptr });
    // A window on the desktop has no parent record and goes into no list.
    if (Window* parent = windowIn(table, added.parent))
        parent->children.push_back(added.hwnd);
    return added;
}

// The record is handed out instead of being deleted here, so that its timers and extra state are
// destroyed after the lock is released.
std::unique_ptr<Window> WindowTable::remove(HWND hwnd)
{
    Table::Locked table = table_.locked();
    if (!windowIn(table, hwnd))
        return nullptr;
    std::unique_ptr<Window> window = std::move(table.remove(hwnd)->window);
    if (Window* parent = windowIn(table, window->parent))
        std::erase(parent->children, hwnd);
    return window;
}

// Test and mark happen under one lock, so only the first caller gets the window. The record stays
// in the table and find still returns it.
Window* WindowTable::beginDestroy(HWND hwnd)
{
    Table::Locked table = table_.locked();
    Window* window = windowIn(table, hwnd);
    if (!window || window->destroying)
        return nullptr;
    window->destroying = true;
    return window;
}

// The pointer is used after the lock is gone. That holds only on the GUI thread, where records are
// removed, and only until a call that may destroy the window.
Window* WindowTable::find(HWND hwnd)
{
    Table::Locked table = table_.locked();
    return windowIn(table, hwnd);
}

// The innermost match wins: each step outwards compares the widget with the widget and container
// of all records before going on to its parent.
Window* WindowTable::findByWidget(const QWidget* widget)
{
    Table::Locked table = table_.locked();
    // Up to the widget's own window: a message box above a frame is not the frame's.
    for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget())
        for (auto& [hwnd, entry] : table.records())
            if (entry.window && (entry.window->widget == widget || entry.window->container == widget))
                return entry.window.get();
    return nullptr;
}

// A snapshot, so the caller may create or destroy windows while going through it. A handle in it
// may be dead by the time it is used.
std::vector<HWND> WindowTable::handles()
{
    Table::Locked table = table_.locked();
    std::vector<HWND> result;
    for (auto& [hwnd, entry] : table.records())
        if (entry.window)
            result.push_back(hwnd);
    return result;
}

// The shared pointers are copied under the lock, so the queue or foreign window outlives the
// lookup even if the handle is released meanwhile.
std::optional<PostTarget> WindowTable::postTarget(HWND hwnd)
{
    Table::Locked table = table_.locked();
    Entry* entry = table.find(hwnd);
    if (!entry)
        return std::nullopt;
    // Must be tested first: a foreign entry has no Window record, and the last line would follow a
    // null pointer.
    if (entry->foreign)
        return PostTarget { nullptr, entry->foreign };
    return PostTarget { entry->window->queue, nullptr };
}

HWND WindowTable::addForeign(std::shared_ptr<ForeignWindow> window)
{
    return table_.add(Entry { nullptr, std::move(window) });
}

void WindowTable::removeForeign(HWND hwnd)
{
    std::optional<Entry> released;
    {
        Table::Locked table = table_.locked();
        Entry* entry = table.find(hwnd);
        if (!entry || !entry->foreign)
            return;
        released = table.remove(hwnd);
    }
    // The window itself goes here, outside the lock, unless a post still runs.
}

std::optional<HWND> WindowTable::childById(HWND parent, ULONG id)
{
    Table::Locked table = table_.locked();
    Entry* entry = table.find(parent);
    // A foreign window is its own client.
    if (entry && entry->foreign)
        return id == FID_CLIENT ? parent : NULLHANDLE;
    // A parent being destroyed counts as dead, so another thread gets no child of a window that is
    // going away.
    if (!entry || entry->window->destroying)
        return std::nullopt;
    // Children are searched in creation order: of two with the same id, the older is found, or the
    // younger once the older is being destroyed.
    for (HWND child : entry->window->children)
        if (Window* found = windowIn(table, child); found && found->id == id && !found->destroying)
            return child;
    return NULLHANDLE;
}

HWND registerForeignWindow(std::unique_ptr<ForeignWindow> window)
{
    // Ownership becomes shared here, so that a post under way can hold the window while its handle
    // is released.
    return processWide<WindowTable>().addForeign(std::shared_ptr<ForeignWindow>(std::move(window)));
}

void releaseForeignWindow(HWND hwnd)
{
    processWide<WindowTable>().removeForeign(hwnd);
}

Window* windowOf(HWND hwnd)
{
    Window* window = processWide<WindowTable>().find(hwnd);
    // Stricter than find: a window whose destruction has begun is refused, though its record is
    // still there.
    if (!window || window->destroying) {
        setLastError(PMERR_INVALID_HWND);
        return nullptr;
    }
    return window;
}

void setLastError(ERRORID error)
{
    lastError = error;
}

ERRORID takeLastError()
{
    ERRORID error = lastError;
    lastError = 0;
    return error;
}

static const char* sourceName(USHORT source)
{
    switch (source) {
    case CMDSRC_PUSHBUTTON:
        return "pushbutton";
    case CMDSRC_MENU:
        return "menu";
    case CMDSRC_ACCELERATOR:
        return "accelerator";
    default:
        return "other";
    }
}

// A foreign handle gives 0 like a dead one, as it has no procedure here.
MRESULT callProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* window = processWide<WindowTable>().find(hwnd);
    if (!window || !window->proc)
        return 0;
    PFNWP proc = window->proc;
    // Traced before the call because the command may destroy the window, after which traceName
    // would find nothing. For the same reason the record is not touched again once the procedure
    // has run.
    if (msg == WM_COMMAND && trace::enabled(trace::Channel::command))
        trace::Event(trace::Channel::command)
            .text("window", traceName(hwnd))
            .number("id", SHORT1FROMMP(mp1))
            .text("source", sourceName(SHORT1FROMMP(mp2)))
            .write();
    return proc(hwnd, msg, mp1, mp2);
}

// Follows parents, not owners: a dialog owned by a frame is its own top level. If a parent on the
// way is gone, the result is NULLHANDLE.
HWND topLevelOf(HWND hwnd)
{
    for (Window* window = processWide<WindowTable>().find(hwnd); window;
         window = processWide<WindowTable>().find(window->parent))
        if (window->parent == HWND_DESKTOP || window->parent == NULLHANDLE)
            return window->hwnd;
    return NULLHANDLE;
}

std::string traceName(HWND hwnd)
{
    Window* window = processWide<WindowTable>().find(hwnd);
    if (!window)
        return "none";
    if (window->className == WC_FRAME) {
        FrameExtra* frame = window->extraAs<FrameExtra>();
        return frame && frame->dialog ? "dialog" : "frame";
    }
    // Tested before the control classes, so a list box used as the client is traced as "client".
    // Names of registered classes are returned as they are.
    if (window->id == FID_CLIENT)
        return "client";
    if (window->className == WC_BUTTON)
        return "button";
    if (window->className == WC_STATIC)
        return "static";
    if (window->className == WC_ENTRYFIELD)
        return "entryfield";
    if (window->className == WC_LISTBOX)
        return "listbox";
    if (window->className == WC_COMBOBOX)
        return "combobox";
    if (window->className == WC_MENU)
        return "menu";
    return window->className;
}

void placeWidget(Window& window)
{
    if (!window.widget)
        return;
    if (window.parent == HWND_DESKTOP) {
        // Screen and container are both measured from the top in Qt, so y is turned over: on a
        // screen 1000 high, y = 100 and cy = 300 put the top edge at 600.
        QScreen* screen = QGuiApplication::primaryScreen();
        int height = screen ? screen->geometry().height() : 0;
        window.widget->setGeometry(window.x, height - window.y - window.cy, window.cx, window.cy);
        return;
    }
    QWidget* container = window.widget->parentWidget();
    if (!container)
        return;
    // Measured against the Qt parent's present height: in a container 200 high, y = 10 and cy = 20
    // give a top edge of 170.
    QRect geometry(window.x, container->height() - window.y - window.cy, window.cx, window.cy);
    // An entry field's margin lies round the rectangle the program gave, so
    // that the text keeps its full height.
    if (window.className == WC_ENTRYFIELD && (window.style & ES_MARGIN))
        geometry.adjust(-3, -3, 3, 3);
    window.widget->setGeometry(geometry);
}

void placeChildren(Window& parent)
{
    // The records keep their y, so placing again is enough: when a container grows from 200 to
    // 300, a child with y = 10 and cy = 20 moves from top 170 to 270. Client and menu are left to
    // the frame, as are widgets that sit elsewhere than in the container.
    for (HWND child : parent.children)
        if (Window* window = processWide<WindowTable>().find(child))
            if (window->widget && window->widget->parentWidget() == parent.container && window->id != FID_CLIENT
                && window->id != FID_MENU)
                placeWidget(*window);
}

QString toQt(const std::string& cp850)
{
    return QString::fromStdString(os2::cp850::toUtf8(cp850));
}

std::string fromQt(const QString& text)
{
    // Characters that CP850 cannot hold become '?', so that nothing typed is
    // silently dropped.
    std::string result;
    for (QChar c : text) {
        std::optional<std::string> one = os2::cp850::fromUtf8(QString(c).toStdString());
        result += one && one->size() == 1 ? *one : std::string("?");
    }
    return result;
}

QString mnemonicToQt(const std::string& cp850)
{
    QString text = toQt(cp850);
    QString result;
    // Only the first '~' with a character after it marks the mnemonic; others stay as text. A
    // literal '&' is doubled, or Qt would take it for a mark: "~Save & exit" becomes "&Save &&
    // exit".
    bool marked = false;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == u'&')
            result += u"&&";
        else if (text[i] == u'~' && !marked && i + 1 < text.size()) {
            result += u'&';
            marked = true;
        } else
            result += text[i];
    }
    return result;
}

} // namespace os2::pm

ERRORID APIENTRY WinGetLastError(HAB)
{
    // Reading clears the value, so a second call in a row returns 0.
    return os2::pm::takeLastError();
}
