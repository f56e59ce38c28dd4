// SPDX-License-Identifier: GPL-2.0-or-later
// Where the shell's frames land on a real X server, read back from X: wholly
// inside the work area, with and without a window manager, moved as little
// as it takes.
#include "base/processwide.h"
#include "pm/window.h"
#include "resources/ids.h"
#include "support/wait.h"
#include "xserver.h"

// GoogleTest first: Xlib's macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <os2/os2.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <ostream>

namespace {

const auto* environment = ::testing::AddGlobalTestEnvironment(new XServerEnvironment(
    WITH_WINDOW_MANAGER ? support::Desktop::WindowManager::openbox : support::Desktop::WindowManager::none));

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool inside(const Rect& area) const
    {
        return x >= area.x && y >= area.y && right() <= area.right() && bottom() <= area.bottom();
    }
};

std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

// The work area as the window manager gives it, else the screen.
Rect workArea()
{
    std::vector<long> area = property(DefaultRootWindow(display), "_NET_WORKAREA", XA_CARDINAL);
    if (area.size() >= 4)
        return { int(area[0]), int(area[1]), int(area[2]), int(area[3]) };
    return { 0, 0, DisplayWidth(display, 0), DisplayHeight(display, 0) };
}

// The whole window on the screen: the window manager's frame round it where
// there is one (the root's child that holds it), border included.
std::optional<Rect> outerRect(::Window window)
{
    ::Window root = DefaultRootWindow(display);
    for (;;) {
        ::Window parent = 0, rootReturn = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count))
            return std::nullopt;
        if (children)
            XFree(children);
        if (parent == root)
            break;
        window = parent;
    }
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable)
        return std::nullopt;
    return Rect { a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width };
}

::Window xWindowOf(HWND hwnd)
{
    return os2::processWide<os2::pm::WindowTable>().find(hwnd)->widget->winId();
}

// The main window put at the screen's bottom right corner, as a profile
// saved on a larger screen would put it, and the program-filenames dialog
// opened from it: both lie inside the work area once shown, the main window
// in the work area's corner.
void checkCornerAndDialog()
{
    Rect area = workArea();
    HWND main = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, IDD_MAIN, nullptr);
    ASSERT_NE(main, NULLHANDLE);
    SWP swp {};
    WinQueryWindowPos(main, &swp);
    LONG cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    WinSetWindowPos(main, HWND_TOP, cxScreen - swp.cx / 2, -swp.cy / 3, swp.cx, swp.cy,
        SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
    HWND dialog = WinLoadDlg(HWND_DESKTOP, main, WinDefDlgProc, NULLHANDLE, IDD_PROGRAMS, nullptr);
    ASSERT_NE(dialog, NULLHANDLE);
    WinShowWindow(dialog, TRUE);

    std::optional<Rect> mainRect, dialogRect;
    bool inside = support::runUntil(
        [&] {
            mainRect = outerRect(xWindowOf(main));
            dialogRect = outerRect(xWindowOf(dialog));
            return mainRect && dialogRect && mainRect->inside(area) && dialogRect->inside(area);
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(mainRect && dialogRect);
    EXPECT_TRUE(inside) << "main " << *mainRect << ", dialog " << *dialogRect << ", work area " << area;
    EXPECT_EQ(mainRect->right(), area.right()) << *mainRect;
    EXPECT_EQ(mainRect->bottom(), area.bottom()) << *mainRect;
    WinDestroyWindow(dialog);
    WinDestroyWindow(main);
}

} // namespace

#if WITH_WINDOW_MANAGER

namespace {

// A panel along the screen's foot, whose strip the window manager leaves
// out of the work area.
void addPanel(int height)
{
    int width = DisplayWidth(display, 0), screenHeight = DisplayHeight(display, 0);
    ::Window panel
        = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, screenHeight - height, width, height, 0, 0, 0);
    Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&type), 1);
    long strut[12] = { 0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1 };
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
        PropModeReplace, reinterpret_cast<unsigned char*>(strut), 12);
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(strut), 4);
    long allDesktops = 0xFFFFFFFF;
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&allDesktops), 1);
    XMapWindow(display, panel);
    XFlush(display);
    // Until the window manager and the shell's toolkit both know the strip.
    ASSERT_TRUE(support::runUntil(
        [screenHeight, height] {
            QScreen* screen = QGuiApplication::primaryScreen();
            return workArea().bottom() == screenHeight - height && screen
                && screen->availableGeometry().bottom() + 1 == screenHeight - height;
        },
        std::chrono::seconds(20)));
}

} // namespace

TEST(Placement, DialogFromAMainWindowAtTheCornerLiesInsideTheWindowManagersWorkArea)
{
    addPanel(40);
    checkCornerAndDialog();
}

#else

TEST(Placement, DialogFromAMainWindowAtTheCornerLiesInsideTheScreen)
{
    checkCornerAndDialog();
}

// Without a window manager nothing moves the window but the shell.
TEST(Placement, PositionThatFitsIsKeptAsGiven)
{
    HWND main = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, IDD_MAIN, nullptr);
    ASSERT_NE(main, NULLHANDLE);
    SWP swp {};
    WinQueryWindowPos(main, &swp);
    WinSetWindowPos(main, HWND_TOP, 100, 200, swp.cx, swp.cy, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    ASSERT_TRUE(support::runUntil([&] { return outerRect(xWindowOf(main)).has_value(); }, std::chrono::seconds(10)));
    SWP shown {};
    WinQueryWindowPos(main, &shown);
    EXPECT_EQ(shown.x, 100);
    EXPECT_EQ(shown.y, 200);
    std::optional<Rect> rect = outerRect(xWindowOf(main));
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->x, 100);
    EXPECT_EQ(rect->bottom(), DisplayHeight(display, 0) - 200);
    WinDestroyWindow(main);
}

#endif
