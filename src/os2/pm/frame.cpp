// SPDX-License-Identifier: GPL-2.0-or-later
#include "pm/frame.h"
#include "base/processwide.h"

#include "pm/hooks.h"
#include "pm/resources.h"
#include "qt/widgets.h"

#include <QMenuBar>

namespace os2::pm {
namespace {

// Gives frames their top-level widget and their default message handling. FrameProc answers title,
// icon and menu updates itself, forwards commands, control notifications and closing to the client
// when there is one, and offers help requests to the process-wide hook. The client and menu
// handles it works with are kept in the FrameExtra that createFrameWidget attaches, so a window
// without one falls through to WinDefWindowProc. Dialogs reach the same code through
// WinDefDlgProc.
bool isHelpCommand(USHORT command)
{
    return command == SC_HELPINDEX || command == SC_HELPEXTENDED || command == SC_HELPKEYS;
}

} // namespace

void setHelpHook(HelpHook hook)
{
    processWide<HelpHook>() = std::move(hook);
}

bool offerToHelpHook(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& result)
{
    // A copy, so that the hook may replace itself while it runs.
    HelpHook hook = processWide<HelpHook>();
    // An empty hook counts as not handled; calling an empty std::function would throw.
    return hook && hook(hwnd, msg, mp1, mp2, result);
}

// Falls back to the given handle when the frame has no client, and also when the handle is unknown
// or no frame.
HWND commandTarget(HWND frame)
{
    Window* window = processWide<WindowTable>().find(frame);
    FrameExtra* extra = window ? window->extraAs<FrameExtra>() : nullptr;
    return extra && extra->client ? extra->client : frame;
}

void createFrameWidget(Window& frame, QWidget* ownerWidget, ULONG fcf)
{
    auto extra = std::make_unique<FrameExtra>();
    extra->createFlags = fcf;
    frame.extra = std::move(extra);

    qt::FrameDecorations decorations { .title = (fcf & FCF_TITLEBAR) != 0,
        .systemMenu = (fcf & FCF_SYSMENU) != 0,
        .minimize = (fcf & FCF_MINBUTTON) != 0,
        .maximize = (fcf & FCF_MAXBUTTON) != 0,
        .sizable = (fcf & FCF_SIZEBORDER) != 0 };
    auto* widget = new qt::FrameWidget(frame.hwnd, ownerWidget, decorations);
    frame.widget = widget;
    frame.container = widget->body();
    // Without a sizing border the widget is pinned to the frame's size, so cx and cy must be set
    // before this call.
    if (!(fcf & FCF_SIZEBORDER))
        widget->setFixedSize(frame.cx, frame.cy);
    widget->setWindowTitle(toQt(frame.text));
}

MRESULT EXPENTRY FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* window = processWide<WindowTable>().find(hwnd);
    FrameExtra* extra = window ? window->extraAs<FrameExtra>() : nullptr;
    if (!extra)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    // May be null, so every use below checks it. The title is stored in window->text even then.
    auto* widget = dynamic_cast<qt::FrameWidget*>(window->widget.data());
    MRESULT result = 0;
    switch (msg) {
    case WM_SETWINDOWPARAMS:
        window->text = *static_cast<const std::string*>(mp1);
        if (widget)
            widget->setWindowTitle(toQt(window->text));
        return MRFROMLONG(TRUE);
    case WM_SYSCOMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case SC_CLOSE:
            // Posted rather than sent, so the system command is finished before the close is
            // handled. The client, if there is one, gets to decide.
            WinPostMsg(extra->client ? extra->client : hwnd, WM_CLOSE, 0, 0);
            return 0;
        case SC_MINIMIZE:
            if (widget)
                widget->showMinimized();
            return 0;
        case SC_RESTORE:
            if (widget)
                widget->showNormal();
            return 0;
        }
        // Other system commands are dropped, and so are help commands that the hook does not take.
        if (isHelpCommand(SHORT1FROMMP(mp1)) && offerToHelpHook(hwnd, msg, mp1, mp2, result))
            return result;
        return 0;
    case WM_HELP:
        if (offerToHelpHook(hwnd, msg, mp1, mp2, result))
            return result;
        return 0;
    case WM_SETICON:
        if (widget)
            widget->setWindowIcon(iconOf(LONGFROMMP(mp1)));
        return MRFROMLONG(TRUE);
    case WM_UPDATEFRAME:
        // The menu flag is the one part acted on; other flags still get TRUE.
        if ((LONGFROMMP(mp1) & FCF_MENU) && widget)
            if (Window* menu = processWide<WindowTable>().find(extra->menu); menu && menu->widget)
                widget->setMenuBar(menu->widget);
        return MRFROMLONG(TRUE);
    case WM_COMMAND:
    case WM_CONTROL:
        // The frame's owner of commands is its client.
        if (extra->client)
            return WinSendMsg(extra->client, msg, mp1, mp2);
        return 0;
    case WM_CLOSE:
        // The client replaces the default handling of a close entirely, so a client that ignores
        // WM_CLOSE keeps the frame open.
        if (extra->client)
            return WinSendMsg(extra->client, msg, mp1, mp2);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace os2::pm
