#include "pm/window.h"
#include "processwide.h"

#include "cp850/cp850.h"
#include "pm/frame.h"
#include "pm/hooks.h"
#include "trace/trace.h"

#include <QGuiApplication>
#include <QScreen>

namespace os2::pm {
namespace {

thread_local ERRORID lastError = 0;

} // namespace

Window& WindowTable::add(std::unique_ptr<Window> window)
{
    std::lock_guard lock(mutex_);
    window->hwnd = next_++;
    Window& added = *window;
    if (auto parent = windows_.find(added.parent); parent != windows_.end())
        parent->second->children.push_back(added.hwnd);
    windows_.emplace(added.hwnd, std::move(window));
    return added;
}

std::unique_ptr<Window> WindowTable::remove(HWND hwnd)
{
    std::lock_guard lock(mutex_);
    auto it = windows_.find(hwnd);
    if (it == windows_.end())
        return nullptr;
    std::unique_ptr<Window> window = std::move(it->second);
    windows_.erase(it);
    if (auto parent = windows_.find(window->parent); parent != windows_.end())
        std::erase(parent->second->children, hwnd);
    return window;
}

Window* WindowTable::beginDestroy(HWND hwnd)
{
    std::lock_guard lock(mutex_);
    auto it = windows_.find(hwnd);
    if (it == windows_.end() || it->second->destroying)
        return nullptr;
    it->second->destroying = true;
    return it->second.get();
}

Window* WindowTable::find(HWND hwnd)
{
    std::lock_guard lock(mutex_);
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : it->second.get();
}

Window* WindowTable::findByWidget(const QWidget* widget)
{
    std::lock_guard lock(mutex_);
    // Up to the widget's own window: a message box above a frame is not the frame's.
    for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget())
        for (auto& [hwnd, window] : windows_)
            if (window->widget == widget || window->container == widget)
                return window.get();
    return nullptr;
}

std::vector<HWND> WindowTable::handles()
{
    std::lock_guard lock(mutex_);
    std::vector<HWND> result;
    for (auto& [hwnd, window] : windows_)
        result.push_back(hwnd);
    return result;
}

std::optional<PostTarget> WindowTable::postTarget(HWND hwnd)
{
    std::lock_guard lock(mutex_);
    if (auto it = foreign_.find(hwnd); it != foreign_.end())
        return PostTarget { nullptr, it->second };
    if (auto it = windows_.find(hwnd); it != windows_.end())
        return PostTarget { it->second->queue, nullptr };
    return std::nullopt;
}

HWND WindowTable::addForeign(std::shared_ptr<ForeignWindow> window)
{
    std::lock_guard lock(mutex_);
    HWND hwnd = next_++;
    foreign_.emplace(hwnd, std::move(window));
    return hwnd;
}

void WindowTable::removeForeign(HWND hwnd)
{
    std::shared_ptr<ForeignWindow> released;
    {
        std::lock_guard lock(mutex_);
        auto it = foreign_.find(hwnd);
        if (it == foreign_.end())
            return;
        released = std::move(it->second);
        foreign_.erase(it);
    }
    // The window itself goes here, outside the lock, unless a post still runs.
}

std::optional<HWND> WindowTable::childById(HWND parent, ULONG id)
{
    std::lock_guard lock(mutex_);
    // A foreign window is its own client.
    if (foreign_.contains(parent))
        return id == FID_CLIENT ? parent : NULLHANDLE;
    auto it = windows_.find(parent);
    if (it == windows_.end() || it->second->destroying)
        return std::nullopt;
    for (HWND child : it->second->children)
        if (auto found = windows_.find(child);
            found != windows_.end() && found->second->id == id && !found->second->destroying)
            return child;
    return NULLHANDLE;
}

HWND registerForeignWindow(std::unique_ptr<ForeignWindow> window)
{
    return processWide<WindowTable>().addForeign(std::shared_ptr<ForeignWindow>(std::move(window)));
}

void releaseForeignWindow(HWND hwnd)
{
    processWide<WindowTable>().removeForeign(hwnd);
}

Window* windowOf(HWND hwnd)
{
    Window* window = processWide<WindowTable>().find(hwnd);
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

MRESULT callProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* window = processWide<WindowTable>().find(hwnd);
    if (!window || !window->proc)
        return 0;
    PFNWP proc = window->proc;
    if (msg == WM_COMMAND && trace::enabled(trace::Channel::command))
        trace::Event(trace::Channel::command)
            .text("window", traceName(hwnd))
            .number("id", SHORT1FROMMP(mp1))
            .text("source", sourceName(SHORT1FROMMP(mp2)))
            .write();
    return proc(hwnd, msg, mp1, mp2);
}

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
        QScreen* screen = QGuiApplication::primaryScreen();
        int height = screen ? screen->geometry().height() : 0;
        window.widget->setGeometry(window.x, height - window.y - window.cy, window.cx, window.cy);
        return;
    }
    QWidget* container = window.widget->parentWidget();
    if (!container)
        return;
    QRect geometry(window.x, container->height() - window.y - window.cy, window.cx, window.cy);
    // An entry field's margin lies round the rectangle the program gave, so
    // that the text keeps its full height.
    if (window.className == WC_ENTRYFIELD && (window.style & ES_MARGIN))
        geometry.adjust(-3, -3, 3, 3);
    window.widget->setGeometry(geometry);
}

void placeChildren(Window& parent)
{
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
    return os2::pm::takeLastError();
}
