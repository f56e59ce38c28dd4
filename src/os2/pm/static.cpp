// SPDX-License-Identifier: GPL-2.0-or-later
// WC_STATIC: texts, group boxes, frame lines and icons.
#include "base/processwide.h"
#include "pm/controls.h"
#include "pm/resources.h"

#include "qt/widgets.h"
#include <QFrame>
#include <QLabel>

#include <cstdlib>

namespace os2::pm {
namespace {

// Builds the Qt widget for a static control and keeps its text up to date. The low style bits
// select group box, frame line, icon or plain text; makeStatic creates the matching widget and
// then calls showText, which StaticProc calls again when a new text arrives. Both times
// window.text is the source, and showText decides from widget and style whether it is a title, a
// label text or an icon name.
ULONG kindOf(const Window& window)
{
    return window.style & 0x001F;
}

Qt::Alignment alignmentOf(ULONG style)
{
    // DT_CENTER wins when DT_RIGHT is set too; with neither, the text goes left.
    Qt::Alignment alignment = (style & DT_CENTER) ? Qt::AlignHCenter
        : (style & DT_RIGHT)                      ? Qt::AlignRight
                                                  : Qt::AlignLeft;
    if (style & DT_VCENTER)
        alignment |= Qt::AlignVCenter;
    else if (style & DT_BOTTOM)
        alignment |= Qt::AlignBottom;
    else
        alignment |= Qt::AlignTop;
    return alignment;
}

// An icon static names its icon as "#id".
void showIcon(QLabel* label, const Window& window)
{
    const std::string& text = window.text;
    HPOINTER pointer = NULLHANDLE;
    // "#12" gives id 12. A text without '#', or with nothing after it, leaves NULLHANDLE, which
    // shows as an empty icon.
    if (text.size() > 1 && text[0] == '#')
        pointer = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, std::strtoul(text.c_str() + 1, nullptr, 10));
    QIcon icon = iconOf(pointer);
    // The icon is asked for as a square that fits the window: 40 by 32 gives 32.
    int side = std::min(window.cx, window.cy);
    label->setPixmap(icon.pixmap(QSize(side, side)));
}

void showText(Window& window)
{
    // A frame line matches neither type, so its text is kept but not shown.
    if (auto* group = dynamic_cast<qt::GroupBoxWidget*>(window.widget.data()))
        group->setTitle(toQt(window.text));
    else if (auto* label = qobject_cast<QLabel*>(window.widget.data())) {
        if (kindOf(window) == SS_ICON)
            showIcon(label, window);
        else if (window.style & DT_MNEMONIC)
            label->setText(mnemonicToQt(window.text));
        else
            label->setText(toQt(window.text));
    }
}

} // namespace

void makeStatic(Window& window, QWidget* parent)
{
    switch (kindOf(window)) {
    case SS_GROUPBOX:
        window.widget = new qt::GroupBoxWidget(parent);
        break;
    case SS_FGNDFRAME: {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(QFrame::Box);
        frame->setFrameShadow(QFrame::Plain);
        // A thin line in the frame colour, not a black bar.
        QPalette palette = frame->palette();
        // A plain QFrame draws its line in the WindowText colour, so that is the one to change.
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Mid));
        frame->setPalette(palette);
        window.widget = frame;
        break;
    }
    case SS_ICON: {
        auto* label = new QLabel(parent);
        label->setAlignment(Qt::AlignCenter);
        window.widget = label;
        break;
    }
    default: {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(alignmentOf(window.style));
        label->setWordWrap(window.style & DT_WORDBREAK);
        window.widget = label;
    }
    }
    window.widget->setFocusPolicy(Qt::NoFocus);
    showText(window);
}

MRESULT EXPENTRY StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* window = processWide<WindowTable>().find(hwnd);
    if (!window)
        return 0;
    switch (msg) {
    case WM_SETWINDOWPARAMS:
        // mp1 must point to a std::string here; its text is copied before showText reads it.
        window->text = *static_cast<const std::string*>(mp1);
        showText(*window);
        return MRFROMLONG(TRUE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace os2::pm
