// SPDX-License-Identifier: GPL-2.0-or-later
#include "qt/application.h"
#include "base/processwide.h"

#include "cp850/cp850.h"
#include "pm/keys.h"
#include "pm/window.h"
#include "x11/wayland.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QProxyStyle>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

namespace os2::qt {
namespace {

struct State {
    std::mutex mutex;
    int initialized = 0;
    HAB next = 1;
    // Qt keeps references to these for the application's life.
    int argc = 1;
    char* argv[4] = { nullptr, nullptr, nullptr, nullptr };
    std::string arg0;
    std::string platformOption = "-platform";
    std::string platform;
    // A program that ends without WinTerminate leaves Qt to the process's
    // end, as the state is never destroyed: tearing Qt down among the other
    // static objects would crash.
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QObject> keys;
};

// On a Wayland desktop the shell's windows go on XWayland, where the
// programs it starts can be reached too; a platform chosen in the
// environment other than Wayland's stays.
bool wantsXWayland()
{
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    bool waylandOrDefault = !chosen || !*chosen || std::string_view(chosen).find("wayland") != std::string_view::npos;
    return waylandOrDefault && x11::onXWayland();
}

// An icon of the style read when it is first shown, not when it is asked for
// (the application's style outlives every widget that shows it).
class ShownIconEngine : public QIconEngine {
public:
    ShownIconEngine(const QProxyStyle* style, QStyle::StandardPixmap pixmap)
        : style_(style)
        , pixmap_(pixmap)
    {
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new ShownIconEngine(style_, pixmap_); }

private:
    QIcon& icon()
    {
        if (icon_.isNull())
            icon_ = style_->QProxyStyle::standardIcon(pixmap_);
        return icon_;
    }
    const QProxyStyle* style_;
    QStyle::StandardPixmap pixmap_;
    QIcon icon_;
};

// Every menu bar asks for the icon of the button that shows the items it has
// no room for; reading it from its image file first loads every image
// plug-in, which slows each start down, for a button hardly ever shown.
class ApplicationStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption* option, const QWidget* widget) const override
    {
        if (pixmap == SP_ToolBarHorizontalExtensionButton || pixmap == SP_ToolBarVerticalExtensionButton)
            return QIcon(new ShownIconEngine(this, pixmap));
        return QProxyStyle::standardIcon(pixmap, option, widget);
    }
};

} // namespace

std::string programTitle()
{
    std::optional<std::string> title = cp850::fromUtf8(program_invocation_short_name);
    return title ? *title : std::string();
}

HAB initialize()
{
    State& s = processWide<State>();
    std::lock_guard lock(s.mutex);
    if (!QCoreApplication::instance()) {
        s.arg0 = program_invocation_name;
        s.argv[0] = s.arg0.data();
        if (wantsXWayland()) {
            s.platform = "xcb";
            s.argv[1] = s.platformOption.data();
            s.argv[2] = s.platform.data();
            s.argc = 3;
        }
        s.app = std::make_unique<QApplication>(s.argc, s.argv);
        // Closing the last window is the program's business, not Qt's.
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::setStyle(new ApplicationStyle(QApplication::style()));
    }
    if (!s.keys) {
        s.keys = pm::makeKeyFilter();
        QCoreApplication::instance()->installEventFilter(s.keys.get());
    }
    ++s.initialized;
    return s.next++;
}

BOOL terminate(HAB hab)
{
    State& s = processWide<State>();
    std::lock_guard lock(s.mutex);
    if (hab == NULLHANDLE || s.initialized == 0) {
        pm::setLastError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    if (--s.initialized == 0) {
        s.keys.reset();
        if (s.app) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            s.app.reset();
        }
    }
    return TRUE;
}

} // namespace os2::qt
