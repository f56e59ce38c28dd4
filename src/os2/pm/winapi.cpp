// SPDX-License-Identifier: GPL-2.0-or-later
// The window calls: classes, creation and destruction, texts, ids, state,
// focus and position.
#include "base/processwide.h"
#include "cp850/cp850.h"
#include "pm/controls.h"
#include "pm/create.h"
#include "pm/frame.h"
#include "pm/queue.h"
#include "pm/window.h"
#include "qt/widgets.h"
#include "trace/trace.h"

#include <QApplication>
#include <QColor>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cstring>
#include <map>

namespace os2::pm {
namespace {

// Classes added by WinRegisterClass, keyed by name, with upper and lower case distinct. Being a
// type of its own, it gets its own instance from processWide, apart from any other map of the same
// shape.
struct RegisteredClasses : std::map<std::string, WindowClass> { };

// The third member makes the widget. It is null for WC_FRAME and WC_MENU because createWindow
// treats these two by name; for a registered class null means a plain container.
const std::map<std::string, WindowClass>& builtinClasses()
{
    static const std::map<std::string, WindowClass> classes = {
        { WC_FRAME, { FrameProc, 0, nullptr } },
        { WC_BUTTON, { ButtonProc, 0, makeButton } },
        { WC_STATIC, { StaticProc, 0, makeStatic } },
        { WC_MENU, { MenuProc, 0, nullptr } },
        { WC_ENTRYFIELD, { EntryFieldProc, 0, makeEntryField } },
        { WC_LISTBOX, { ListBoxProc, 0, makeListBox } },
        { WC_COMBOBOX, { ComboBoxProc, 0, makeComboBox } },
    };
    return classes;
}

QColor colorOf(ULONG rgb)
{
    // The value is laid out as 0x00RRGGBB: 0xFF8000 gives red 255, green 128, blue 0. The top byte
    // is ignored.
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

} // namespace

// "8.Helv": a point size and a face; the old bitmap faces become the
// nearest scalable fonts of their kind.
QFont fontOf(const char* fontName)
{
    QFont font;
    const char* dot = std::strchr(fontName, '.');
    // Without a dot the whole string is ignored, a leading number too: "12" gives the
    // application's default font.
    if (!dot)
        return font;
    // atoi stops at the dot, so "8.Helv" gives 8. With no number in front, as in ".Helv", it gives
    // 0, and the check further down then leaves the default size alone.
    int size = std::atoi(fontName);
    std::string face(dot + 1);
    if (face == "Helv" || face == "Helvetica" || face == "System Proportional") {
        font.setFamily("Sans Serif");
        font.setStyleHint(QFont::SansSerif);
    } else if (face == "Tms Rmn" || face == "Times New Roman") {
        font.setFamily("Serif");
        font.setStyleHint(QFont::Serif);
    } else if (face == "Courier" || face == "System Monospaced") {
        font.setFamily("Monospace");
        font.setStyleHint(QFont::Monospace);
    } else
        font.setFamily(QString::fromStdString(face));
    if (size > 0)
        font.setPointSize(size);
    return font;
}

namespace {

void applyPresParams(QWidget* widget, std::span<const RESPRESPARAM> params)
{
    for (const RESPRESPARAM& param : params) {
        // The palette is read anew for each parameter, so a foreground colour keeps the background
        // set just before it. When the same id comes twice, the later one wins.
        QPalette palette = widget->palette();
        switch (param.id) {
        case PP_BACKGROUNDCOLOR:
            palette.setColor(QPalette::Window, colorOf(param.ulValue));
            widget->setPalette(palette);
            // A child widget normally lets its parent's background show through; without this the
            // new Window colour would not be painted.
            widget->setAutoFillBackground(true);
            break;
        case PP_FOREGROUNDCOLOR:
            palette.setColor(QPalette::WindowText, colorOf(param.ulValue));
            // Labels draw with WindowText, but entry fields and lists draw with Text, so both
            // roles get the colour.
            palette.setColor(QPalette::Text, colorOf(param.ulValue));
            widget->setPalette(palette);
            break;
        case PP_FONTNAMESIZE:
            if (param.pszValue)
                widget->setFont(fontOf(param.pszValue));
            break;
        }
    }
}

// The callback runs only when the channel is on and the window exists, so callers can put costly
// work in it, such as converting a text to UTF-8.
void traceWindow(const char* op, HWND hwnd, const std::function<void(trace::Event&)>& more)
{
    if (!trace::enabled(trace::Channel::window))
        return;
    Window* window = processWide<WindowTable>().find(hwnd);
    if (!window)
        return;
    // A top-level window is named by itself, a child by its parent's name and its own id: button
    // 101 of a dialog is traced as window "dialog", id 101.
    bool top = window->parent == HWND_DESKTOP;
    trace::Event event(trace::Channel::window);
    event.text("op", op).text("window", traceName(top ? hwnd : window->parent)).number("id", window->id);
    more(event);
    event.write();
}

// Takes a window down from the outside in: mark it, tell its procedure, destroy the children, then
// drop the record and the widget. The procedure thus sees WM_DESTROY while its children still
// exist.
void destroyTree(HWND hwnd)
{
    // The mark makes a second destruction of the same window, for instance from inside its own
    // WM_DESTROY, end here instead of recursing.
    Window* window = processWide<WindowTable>().beginDestroy(hwnd);
    if (!window)
        return;
    if (window->proc)
        window->proc(hwnd, WM_DESTROY, 0, 0);
    // A copy, since removing a child's record erases it from window->children and would upset the
    // loop. It is taken after WM_DESTROY, so children which the procedure destroyed itself are no
    // longer in it.
    std::vector<HWND> children = window->children;
    for (HWND child : children)
        destroyTree(child);
    std::unique_ptr<Window> removed = processWide<WindowTable>().remove(hwnd);
    if (removed && removed->widget) {
        // The widget vanishes at once but is deleted only from the event loop: the call may come
        // from one of its own signal or event handlers, which still has to return through it.
        removed->widget->hide();
        removed->widget->deleteLater();
    }
}

} // namespace

// Built-in classes are looked up first. The pointer stays good when more classes are registered,
// since a map does not move its elements. No last error is set here; createWindow does that.
const WindowClass* findClass(const std::string& name)
{
    if (auto it = builtinClasses().find(name); it != builtinClasses().end())
        return &it->second;
    if (auto it = processWide<RegisteredClasses>().find(name); it != processWide<RegisteredClasses>().end())
        return &it->second;
    return nullptr;
}

// The result can be null even for a live window, when its top-level window has no widget or Qt has
// already deleted it.
QWidget* topWidgetOf(HWND hwnd)
{
    Window* top = processWide<WindowTable>().find(topLevelOf(hwnd));
    return top ? top->widget.data() : nullptr;
}

// The order matters: the record gets its handle, then the widget is made for that handle, coloured
// and placed, and only then does the procedure receive WM_CREATE, so that it can already use the
// finished window and create children in it.
HWND createWindow(const CreateParams& params)
{
    const WindowClass* windowClass = findClass(params.className);
    if (!windowClass) {
        setLastError(PMERR_INVALID_CLASS);
        return NULLHANDLE;
    }
    Window* parent = nullptr;
    // For a top-level window the parent pointer stays null, and later steps test for that.
    // Otherwise windowOf refuses a dead parent or one being destroyed, and sets the last error.
    if (params.parent != HWND_DESKTOP && !(parent = windowOf(params.parent)))
        return NULLHANDLE;

    auto record = std::make_unique<Window>();
    record->className = params.className;
    record->proc = windowClass->proc;
    record->classStyle = windowClass->style;
    record->parent = params.parent;
    record->owner = params.owner;
    record->id = params.id;
    record->style = params.style;
    record->text = params.text;
    record->x = params.x;
    record->y = params.y;
    record->cx = params.cx;
    record->cy = params.cy;
    record->queue = currentQueue();
    // The record is moved from here on; only this reference may be used. It must be in the table
    // before the widget is made, because the handle is given out by add.
    Window& window = processWide<WindowTable>().add(std::move(record));
    HWND hwnd = window.hwnd;

    // Children's widgets go into the parent's container, which need not be the widget that shows
    // the parent.
    QWidget* parentWidget = parent ? parent->container.data() : nullptr;
    // A frame is given the top-level widget of its owner, not its parent's container. The owner
    // may be a control deep inside a dialog; topWidgetOf climbs to the dialog.
    if (params.className == WC_FRAME)
        createFrameWidget(window, params.owner ? topWidgetOf(params.owner) : nullptr, params.createFlags);
    else if (windowClass->makeWidget)
        windowClass->makeWidget(window, parentWidget);
    else if (params.className != WC_MENU) {
        // A window of a registered class: a container for its children.
        auto* widget = new qt::ContainerWidget(hwnd, parentWidget);
        // One widget plays both parts, so children are placed directly on it.
        window.widget = widget;
        window.container = widget;
        // The client is handed to the frame as its body, and its handle is noted in the frame's
        // extra state.
        if (parent && parent->className == WC_FRAME && params.id == FID_CLIENT) {
            if (auto* frame = dynamic_cast<qt::FrameWidget*>(parent->widget.data()))
                frame->setBody(widget);
            if (FrameExtra* extra = parent->extraAs<FrameExtra>())
                extra->client = hwnd;
        }
    }
    if (window.widget) {
        applyPresParams(window.widget, params.presParams);
        // The client fills the frame's body and is laid out by the frame; placing it from x, y, cx
        // and cy would work against that.
        if (window.id != FID_CLIENT)
            placeWidget(window);
        if (params.style & WS_DISABLED)
            window.widget->setEnabled(false);
        // Qt leaves a child hidden when it is added to a parent already on screen, and shows it
        // along with a parent that appears later. Setting it either way makes WS_VISIBLE decide in
        // both cases. A top-level window is not shown at this point, even with WS_VISIBLE.
        if (parent)
            window.widget->setVisible(params.style & WS_VISIBLE);
    }
    // Runs with handle and widget in place but ahead of WM_CREATE, so the procedure finds whatever
    // is set up here.
    if (params.prepare)
        params.prepare(window);
    // A nonzero answer to WM_CREATE refuses the window. It is then destroyed in the usual way, so
    // the procedure still receives WM_DESTROY for it.
    if (window.proc && window.proc(hwnd, WM_CREATE, params.ctlData, 0)) {
        WinDestroyWindow(hwnd);
        return NULLHANDLE;
    }
    return hwnd;
}

} // namespace os2::pm

using namespace os2;
using namespace os2::pm;

BOOL APIENTRY WinRegisterClass(HAB, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG)
{
    // Built-in names are refused, since findClass would never reach a registered class of the same
    // name.
    if (!pszClassName || !*pszClassName || !pfnWndProc || builtinClasses().contains(pszClassName)) {
        setLastError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    // Registering a name again replaces the class for windows made later; existing ones keep the
    // procedure and style copied into their record.
    processWide<RegisteredClasses>()[pszClassName] = WindowClass { pfnWndProc, flStyle, nullptr };
    return TRUE;
}

MRESULT APIENTRY WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Uses find, not windowOf, so that default handling still works for a window being destroyed
    // and a dead handle leaves the last error alone.
    Window* window = processWide<WindowTable>().find(hwnd);
    if (!window)
        return 0;
    switch (msg) {
    case WM_SETWINDOWPARAMS:
        // mp1 points to a string of the sender, which is why this message must be sent and not
        // posted: the sender has to wait while the string is in use.
        window->text = *static_cast<const std::string*>(mp1);
        return MRFROMLONG(TRUE);
    case WM_QUERYWINDOWPARAMS:
        *static_cast<std::string*>(mp1) = window->text;
        return MRFROMLONG(TRUE);
    case WM_CLOSE:
        // The window is not destroyed here. WM_QUIT ends the message loop, and the program
        // destroys its windows afterwards.
        WinPostMsg(hwnd, WM_QUIT, 0, 0);
        return 0;
    case WM_HELP:
    case WM_SYSCOMMAND:
        // Up the owner chain to the frame, whose procedure offers it to help.
        if (window->parent != HWND_DESKTOP) {
            // The owner comes before the parent. Each step sends to the next window's procedure,
            // which may answer itself; if each passes it on, the climb ends with 0 at a window on
            // the desktop.
            HWND up = window->owner ? window->owner : window->parent;
            return WinSendMsg(up, msg, mp1, mp2);
        }
        return 0;
    default:
        // For WM_CREATE this 0 means that creation goes on.
        return 0;
    }
}

BOOL APIENTRY WinDestroyWindow(HWND hwnd)
{
    // A window already being destroyed counts as invalid, so a nested call for it returns FALSE
    // and the outer one finishes the work.
    if (!windowOf(hwnd))
        return FALSE;
    destroyTree(hwnd);
    return TRUE;
}

// Other threads ask too (a monitor thread posting a job's end to the client).
HWND APIENTRY WinWindowFromID(HWND hwndParent, ULONG id)
{
    // Two kinds of failure: an empty optional is a dead parent and sets the last error, while a
    // live parent without such a child yields NULLHANDLE and no error.
    std::optional<HWND> child = processWide<WindowTable>().childById(hwndParent, id);
    if (!child) {
        setLastError(PMERR_INVALID_HWND);
        return NULLHANDLE;
    }
    return *child;
}

// For a top-level window QW_PARENT gives HWND_DESKTOP. QW_OWNER gives NULLHANDLE for a window
// without an owner, with no error set.
HWND APIENTRY WinQueryWindow(HWND hwnd, LONG cmd)
{
    Window* window = windowOf(hwnd);
    if (!window)
        return NULLHANDLE;
    switch (cmd) {
    case QW_PARENT:
        return window->parent;
    case QW_OWNER:
        return window->owner;
    default:
        setLastError(PMERR_INVALID_PARAMETER);
        return NULLHANDLE;
    }
}

// Copies as much as fits and always ends it with a zero byte. With a buffer of 5 and the text
// "Hello!", the caller gets "Hell" and the result 4. Lengths count CP850 bytes.
LONG APIENTRY WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer)
{
    if (!pchBuffer || cchBufferMax <= 0) {
        setLastError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    // Done before the handle is checked, so a caller who ignores the result finds an empty string
    // and not old contents.
    pchBuffer[0] = '\0';
    if (!windowOf(hwnd))
        return 0;
    std::string text;
    // The text is asked for by message, as a control may keep it in its widget and not in the
    // record.
    WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &text, 0);
    size_t length = std::min<size_t>(text.size(), static_cast<size_t>(cchBufferMax - 1));
    std::memcpy(pchBuffer, text.data(), length);
    pchBuffer[length] = '\0';
    return static_cast<LONG>(length);
}

LONG APIENTRY WinQueryWindowTextLength(HWND hwnd)
{
    if (!windowOf(hwnd))
        return 0;
    std::string text;
    WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &text, 0);
    // The terminating zero is not counted: a buffer for WinQueryWindowText needs one byte more to
    // hold the whole text.
    return static_cast<LONG>(text.size());
}

BOOL APIENTRY WinSetWindowText(HWND hwnd, PCSZ pszText)
{
    if (!windowOf(hwnd))
        return FALSE;
    // A null text clears the window's text. The copy also gives the message the std::string it
    // expects.
    std::string text = pszText ? pszText : "";
    traceWindow("settext", hwnd, [&](trace::Event& event) { event.text("text", cp850::toUtf8(text)); });
    // The window procedure decides on success: a procedure that neither handles the message nor
    // passes it on to WinDefWindowProc makes this FALSE.
    return LONGFROMMR(WinSendMsg(hwnd, WM_SETWINDOWPARAMS, &text, 0)) ? TRUE : FALSE;
}

BOOL APIENTRY WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText)
{
    HWND item = WinWindowFromID(hwndDlg, idItem);
    return item ? WinSetWindowText(item, pszText) : FALSE;
}

ULONG APIENTRY WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG lMaxText, PSZ pszText)
{
    HWND item = WinWindowFromID(hwndDlg, idItem);
    if (!item) {
        // Leaves the buffer as WinQueryWindowText would on failure, since that is not called
        // without an item.
        if (pszText && lMaxText > 0)
            pszText[0] = '\0';
        return 0;
    }
    return static_cast<ULONG>(WinQueryWindowText(item, lMaxText, pszText));
}

BOOL APIENTRY WinEnableWindow(HWND hwnd, BOOL fEnable)
{
    Window* window = windowOf(hwnd);
    if (!window)
        return FALSE;
    // The style bit is kept in step with the widget. It is the only record of the state for
    // windows without one, such as menus.
    if (fEnable)
        window->style &= ~WS_DISABLED;
    else
        window->style |= WS_DISABLED;
    if (window->widget)
        window->widget->setEnabled(fEnable);
    traceWindow("enable", hwnd, [&](trace::Event& event) { event.flag("enabled", fEnable); });
    return TRUE;
}

BOOL APIENTRY WinIsWindowEnabled(HWND hwnd)
{
    Window* window = windowOf(hwnd);
    if (!window)
        return FALSE;
    // The widget's answer takes its ancestors into account: a button in a disabled dialog is
    // disabled too. The style bit speaks for the window alone.
    return window->widget ? window->widget->isEnabled() : !(window->style & WS_DISABLED);
}

BOOL APIENTRY WinIsWindowVisible(HWND hwnd)
{
    Window* window = windowOf(hwnd);
    if (!window)
        return FALSE;
    // A child with WS_VISIBLE still counts as hidden while the dialog around it has not been
    // shown.
    return window->widget ? window->widget->isVisible() : (window->style & WS_VISIBLE) != 0;
}

BOOL APIENTRY WinShowWindow(HWND hwnd, BOOL fShow)
{
    Window* window = windowOf(hwnd);
    if (!window)
        return FALSE;
    if (fShow)
        window->style |= WS_VISIBLE;
    else
        window->style &= ~WS_VISIBLE;
    // Showing a child of a hidden parent puts nothing on screen yet; Qt shows it together with the
    // parent.
    if (window->widget)
        window->widget->setVisible(fShow);
    traceWindow("show", hwnd, [&](trace::Event& event) { event.flag("visible", fShow); });
    return TRUE;
}

BOOL APIENTRY WinSetFocus(HWND, HWND hwndSetFocus)
{
    Window* window = windowOf(hwndSetFocus);
    if (!window || !window->widget)
        return FALSE;
    QWidget* widget = window->widget;
    // Where the container is a separate widget inside the window's own, it takes the focus in
    // place of the outer one.
    if (window->container && window->container != window->widget)
        widget = window->container;
    // Only the active window has the keyboard focus, so the top-level window is activated first. A
    // hidden one is left alone; Qt remembers the focus widget for when it becomes active.
    if (QWidget* top = widget->window(); top != QApplication::activeWindow() && top->isVisible())
        top->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
    return TRUE;
}

HWND APIENTRY WinQueryFocus(HWND)
{
    // Qt may report an inner widget, such as the line edit inside a combo box; findByWidget climbs
    // from there to the window that holds it. With no focus in this program the result is
    // NULLHANDLE.
    Window* window = processWide<WindowTable>().findByWidget(QApplication::focusWidget());
    return window ? window->hwnd : NULLHANDLE;
}

HWND APIENTRY WinQueryActiveWindow(HWND)
{
    // Gives NULLHANDLE when another program is active, and also for a Qt window without a record,
    // such as a message box.
    Window* window = processWide<WindowTable>().findByWidget(QApplication::activeWindow());
    return window ? window->hwnd : NULLHANDLE;
}

// The height used to turn y over between PM, which counts from the bottom, and Qt, which counts
// from the top. It is the whole primary screen, panels included, and must match what placeWidget
// uses.
static LONG screenHeight()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

// Keeps a frame wholly inside the work area of the screen it is shown on
// (the window manager's _NET_WORKAREA, so a panel's strip is outside it;
// else the screen), its title bar and border too, moved as little as it
// takes: a position that fits, a stored one say, stays as it is. The window
// manager's frame is known once it has framed the window; until then the
// frame widget brings the whole window inside when it is framed.
static void keepInside(Window& frame)
{
    LONG height = screenHeight();
    QRect rect(frame.x, height - frame.y - frame.cy, frame.cx, frame.cy);
    // The screen is chosen by the centre of the new position. When that lies on no screen, the one
    // the widget is on now is used.
    QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen)
        screen = frame.widget->screen();
    if (!screen)
        return;
    // The margins are the thickness of the window manager's title bar and border on each side.
    // They are all zero while the window is not framed.
    QRect inner = frame.widget->geometry(), outer = frame.widget->frameGeometry();
    QMargins margins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
        outer.bottom() - inner.bottom());
    // The rectangle is grown to include the border, moved inside, and then led back to the inner
    // area. With a work area starting at 0,0, a left margin of 4 and a top margin of 30, an inner
    // corner at 0,0 ends up at 4,30.
    rect.moveTopLeft(
        qt::insideArea(rect + margins, screen->availableGeometry()) + QPoint(margins.left(), margins.top()));
    frame.x = rect.x();
    frame.y = height - rect.y() - rect.height();
    // Equal rectangles mean that the margins are not known yet, so the frame widget is asked to
    // repeat this later.
    if (auto* widget = dynamic_cast<qt::FrameWidget*>(frame.widget.data()); widget && outer == inner)
        widget->keepInsideOnceFramed();
}

BOOL APIENTRY WinQueryWindowPos(HWND hwnd, PSWP pswp)
{
    Window* window = windowOf(hwnd);
    if (!window || !pswp)
        return FALSE;
    *pswp = SWP {};
    pswp->hwnd = hwnd;
    // The user can move and size a top-level window without the record being told, so the widget
    // is asked. Children move only through the program, and their record holds.
    if (window->parent == HWND_DESKTOP && window->widget) {
        QRect geometry = window->widget->geometry();
        pswp->x = geometry.x();
        pswp->y = screenHeight() - geometry.y() - geometry.height();
        pswp->cx = geometry.width();
        pswp->cy = geometry.height();
        if (window->widget->isMinimized())
            pswp->fl |= SWP_MINIMIZE;
    } else {
        pswp->x = window->x;
        pswp->y = window->y;
        pswp->cx = window->cx;
        pswp->cy = window->cy;
    }
    if (WinIsWindowVisible(hwnd))
        pswp->fl |= SWP_SHOW;
    return TRUE;
}

// Position and size come first and showing comes later, so that a window shown by the same call
// appears in its new place.
BOOL APIENTRY WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl)
{
    Window* window = windowOf(hwnd);
    if (!window)
        return FALSE;
    traceWindow("setpos", hwnd, [&](trace::Event& event) {
        event.number("x", x).number("y", y).number("cx", cx).number("cy", cy).number("fl", fl);
    });
    if (fl & (SWP_MOVE | SWP_SIZE)) {
        SWP now;
        // Supplies the parts that the flags leave out. With SWP_MOVE alone, cx and cy are the
        // present size, including what the user has changed by dragging.
        WinQueryWindowPos(hwnd, &now);
        // Stays null for children and for windows without a widget; these take any size and are
        // not kept inside the work area.
        FrameExtra* frame = window->parent == HWND_DESKTOP && window->widget ? window->extraAs<FrameExtra>() : nullptr;
        // A frame without a sizing border keeps the size it was made with.
        bool sizable = !frame || (frame->createFlags & FCF_SIZEBORDER);
        window->x = (fl & SWP_MOVE) ? x : now.x;
        window->y = (fl & SWP_MOVE) ? y : now.y;
        window->cx = (fl & SWP_SIZE) && sizable ? cx : now.cx;
        window->cy = (fl & SWP_SIZE) && sizable ? cy : now.cy;
        // Must come before placeWidget, because it corrects x and y in the record, from which the
        // widget is placed.
        if (frame)
            keepInside(*window);
        placeWidget(*window);
    }
    QWidget* widget = window->widget;
    if (!widget)
        return TRUE;
    // Hiding precedes showing and minimizing precedes restoring, so of two opposite flags the
    // second wins. WinShowWindow keeps WS_VISIBLE in step and traces the change.
    if (fl & SWP_HIDE)
        WinShowWindow(hwnd, FALSE);
    if (fl & SWP_MINIMIZE)
        widget->showMinimized();
    if (fl & SWP_RESTORE)
        widget->showNormal();
    if (fl & SWP_SHOW)
        WinShowWindow(hwnd, TRUE);
    if ((fl & SWP_ZORDER) && hwndInsertBehind == HWND_TOP)
        widget->raise();
    // Comes after SWP_SHOW, since a window must be visible to be activated.
    if (fl & SWP_ACTIVATE) {
        widget->raise();
        widget->activateWindow();
    }
    return TRUE;
}

// Sizes are those of the primary screen. A 0 without a last error means that there is no screen;
// an unknown value sets one.
LONG APIENTRY WinQuerySysValue(HWND, LONG iSysValue)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    switch (iSysValue) {
    case SV_CXSCREEN:
        return screen->geometry().width();
    case SV_CYSCREEN:
        return screen->geometry().height();
    default:
        setLastError(PMERR_INVALID_PARAMETER);
        return 0;
    }
}
