// SPDX-License-Identifier: GPL-2.0-or-later
// What the shell's frames tell the window manager on a real X server: their
// window type, their size hints and the Motif hints of the buttons and
// border their frame flags ask for, and nothing more.
#include "base/processwide.h"
#include "pm/window.h"
#include "resources/ids.h"
#include "support/wait.h"
#include "xserver.h"

// GoogleTest first: Xlib's macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <os2/os2.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

using support::waitUntil;

namespace {

// The Motif hints' bits, as window managers read them.
enum : long {
    // Each constant is a single bit, and a frame's hints are the sum of its bits. The bit of value
    // 1, which stands for all functions or decorations at once, is not among them, as the cases
    // expect each one by name.
    FuncResize = 2,
    FuncMove = 4,
    FuncMinimize = 8,
    FuncMaximize = 16,
    FuncClose = 32,
    DecorBorder = 2,
    DecorResizeHandle = 4,
    DecorTitle = 8,
    DecorMenu = 16,
    DecorMinimize = 32,
    DecorMaximize = 64,
};

const auto* environment
    = ::testing::AddGlobalTestEnvironment(new XServerEnvironment(support::Desktop::WindowManager::none));

// IsViewable means that the window and all its ancestors are mapped; a failed query counts as not
// viewable.
bool isViewable(Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

struct HintCase {
    const char* name;
    ULONG id;
    long functions;
    long decorations;
    const char* type;
};

// The test listing shows a case by this, not by its bytes.
void PrintTo(const HintCase& c, std::ostream* os)
{
    *os << c.name;
}

class FrameHints : public ::testing::TestWithParam<HintCase> { };

TEST_P(FrameHints, AreTheFrameFlagsOwn)
{
    const HintCase& c = GetParam();
    HWND main = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, IDD_MAIN, nullptr);
    ASSERT_NE(main, NULLHANDLE);
    HWND frame = c.id == IDD_MAIN ? main : WinLoadDlg(HWND_DESKTOP, main, WinDefDlgProc, NULLHANDLE, c.id, nullptr);
    ASSERT_NE(frame, NULLHANDLE);
    WinShowWindow(frame, TRUE);
    QWidget* widget = os2::processWide<os2::pm::WindowTable>().find(frame)->widget;
    Window window = widget->winId();
    ASSERT_TRUE(support::runUntil([&] { return isViewable(window); }, std::chrono::seconds(10)));

    std::vector<long> motif = property(window, "_MOTIF_WM_HINTS", AnyPropertyType);
    ASSERT_GE(motif.size(), 3u);
    EXPECT_EQ(motif[0] & 3, 3) << "functions and decorations are both given";
    EXPECT_EQ(motif[1], c.functions);
    EXPECT_EQ(motif[2], c.decorations);

    std::vector<long> types = property(window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(static_cast<Atom>(types[0]), XInternAtom(display, c.type, False));

    XSizeHints hints {};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(display, window, &hints, &supplied));
    ASSERT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
    EXPECT_EQ(hints.min_width, hints.max_width);
    EXPECT_EQ(hints.min_height, hints.max_height);
    EXPECT_EQ(hints.min_width, widget->width());

    if (frame != main)
        WinDestroyWindow(frame);
    WinDestroyWindow(main);
}

INSTANTIATE_TEST_SUITE_P(ShellFrames, FrameHints,
    ::testing::Values(
        // Title bar, system menu and a minimize button on a fixed border.
        HintCase { "Main", IDD_MAIN, FuncMove | FuncMinimize | FuncClose,
            DecorBorder | DecorTitle | DecorMenu | DecorMinimize, "_NET_WM_WINDOW_TYPE_NORMAL" },
        // A title bar alone: nothing to press.
        HintCase { "About", IDD_ABOUT, FuncMove, DecorBorder | DecorTitle, "_NET_WM_WINDOW_TYPE_DIALOG" },
        HintCase { "TexOptions", IDD_TEXOPTIONS, FuncMove | FuncClose, DecorBorder | DecorTitle | DecorMenu,
            "_NET_WM_WINDOW_TYPE_DIALOG" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
