// SPDX-License-Identifier: GPL-2.0-or-later
#include "qt/widgets.h"
#include "base/processwide.h"

#include "pm/dialog.h"
#include "pm/window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

#include <X11/Xlib.h>

#include <algorithm>

// Xlib's event names are macros that clash with Qt's.
#undef Expose

namespace os2::qt {

ContainerWidget::ContainerWidget(HWND hwnd, QWidget* parent)
    : QWidget(parent)
    , hwnd_(hwnd)
{
}

void ContainerWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The handle is looked up at each resize, so one that is not in the table leaves the children
    // alone.
    if (pm::Window* window = processWide<pm::WindowTable>().find(hwnd_))
        pm::placeChildren(*window);
}

GroupBoxWidget::GroupBoxWidget(QWidget* parent)
    : QWidget(parent)
{
    // Clicks pass through to the widgets beneath, as the box may cover its sibling controls.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GroupBoxWidget::setTitle(const QString& title)
{
    title_ = title;
    update();
}

void GroupBoxWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFontMetrics metrics(font());
    int top = metrics.height() / 2;
    painter.setPen(palette().color(QPalette::Mid));
    // A one-pixel pen draws one past the rectangle's size: a 100 by 50 box with text 16 high gets
    // its line from (0, 8) to (99, 49).
    painter.drawRect(rect().adjusted(0, top, -1, -1));
    if (title_.isEmpty())
        return;
    QRect text(6, 0, std::min(metrics.horizontalAdvance(title_) + 4, width() - 12), metrics.height());
    painter.fillRect(text, palette().window());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(text, Qt::AlignCenter, title_);
}

namespace {

Qt::WindowFlags flagsFor(bool dialog, const FrameDecorations& decorations)
{
    // CustomizeWindowHint turns off Qt's default decorations, so only those added below remain;
    // sizable has no flag here and goes through the Motif hints alone.
    Qt::WindowFlags flags = (dialog ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint;
    if (decorations.title)
        flags |= Qt::WindowTitleHint;
    if (decorations.systemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (decorations.minimize)
        flags |= Qt::WindowMinimizeButtonHint;
    if (decorations.maximize)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

// Qt's xcb platform always offers resizing in the Motif hints, and every
// function when a frame asks for no button; window managers that read them
// would offer what the frame does not have.
void setMotifHints(QWidget* widget, const FrameDecorations& decorations)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return;
    enum : unsigned long {
        hintFunctions = 1,
        hintDecorations = 2,
        funcResize = 2,
        funcMove = 4,
        funcMinimize = 8,
        funcMaximize = 16,
        funcClose = 32,
        decorBorder = 2,
        decorResizeHandle = 4,
        decorTitle = 8,
        decorMenu = 16,
        decorMinimize = 32,
        decorMaximize = 64,
    };
    // Moving and a border are granted to every frame. With title, system menu and sizable set,
    // functions come to 4 + 32 + 2 = 38 and decor to 2 + 8 + 16 + 4 = 30.
    unsigned long functions = funcMove, decor = decorBorder;
    if (decorations.title)
        decor |= decorTitle;
    if (decorations.systemMenu) {
        functions |= funcClose;
        decor |= decorMenu;
    }
    if (decorations.minimize) {
        functions |= funcMinimize;
        decor |= decorMinimize;
    }
    if (decorations.maximize) {
        functions |= funcMaximize;
        decor |= decorMaximize;
    }
    if (decorations.sizable) {
        functions |= funcResize;
        decor |= decorResizeHandle;
    }
    // Format 32 properties are longs in Xlib's hands.
    long hints[5] = { hintFunctions | hintDecorations, static_cast<long>(functions), static_cast<long>(decor), 0, 0 };
    Display* display = x11->display();
    Atom atom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(
        display, widget->winId(), atom, atom, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
    XFlush(display);
}

} // namespace

FrameWidget::FrameWidget(HWND hwnd, QWidget* owner, FrameDecorations decorations)
    : QWidget(owner, flagsFor(owner != nullptr, decorations))
    , hwnd_(hwnd)
    , decorations_(decorations)
    , layout_(new QVBoxLayout(this))
    , body_(new ContainerWidget(hwnd, this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addWidget(body_);
}

void FrameWidget::setBody(QWidget* body)
{
    // The layout hands back the old body's item, which is ours to delete.
    delete layout_->replaceWidget(body_, body);
    // Deleted only once the layout has let go of it; pointers taken from body() earlier are
    // invalid from here on.
    delete body_;
    body_ = body;
}

void FrameWidget::setMenuBar(QWidget* menuBar)
{
    layout_->setMenuBar(menuBar);
    menuBar->show();
}

void FrameWidget::closeEvent(QCloseEvent* event)
{
    // The window manager's close is the system menu's Close: the program
    // decides what happens.
    event->ignore();
    // Posted, not sent: this handler returns before the program acts, and the window stays open
    // until then.
    WinPostMsg(hwnd_, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
}

void FrameWidget::showEvent(QShowEvent* event)
{
    // Before the window is mapped, where the window manager reads them.
    setMotifHints(this, decorations_);
    QWidget::showEvent(event);
    if (QWindow* window = windowHandle())
        window->installEventFilter(this);
}

QPoint insideArea(const QRect& outer, const QRect& area)
{
    auto inside = [](int pos, int size, int low, int high) { return std::clamp(pos, low, std::max(low, high - size)); };
    return { inside(outer.x(), outer.width(), area.x(), area.x() + area.width()),
        inside(outer.y(), outer.height(), area.y(), area.y() + area.height()) };
}

// The window manager puts its frame round the window where the program
// placed it, or moves it itself; only once it is framed are the frame's
// title bar and border known: by the first exposure at the latest, which
// comes with no move where the window manager leaves the window in place.
void FrameWidget::keepInsideIfFramed()
{
    QRect outer = frameGeometry();
    if (!keepInside_ || outer == geometry() || !screen())
        return;
    keepInside_ = false;
    QPoint shift = insideArea(outer, screen()->availableGeometry()) - outer.topLeft();
    if (!shift.isNull())
        move(pos() + shift);
}

void FrameWidget::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    keepInsideIfFramed();
}

bool FrameWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose)
        keepInsideIfFramed();
    return QWidget::eventFilter(watched, event);
}

void FrameWidget::keyPressEvent(QKeyEvent* event)
{
    // Qt's own handling sees a key only when dialogKey returns false.
    if (!pm::dialogKey(hwnd_, event))
        QWidget::keyPressEvent(event);
}

} // namespace os2::qt
