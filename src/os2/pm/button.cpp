// SPDX-License-Identifier: GPL-2.0-or-later
// WC_BUTTON: push buttons, radio buttons and check boxes.
#include "base/processwide.h"
#include "pm/controls.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

namespace os2::pm {
namespace {

ULONG kindOf(const Window& window)
{
    // The kind sits in the low four bits; flags such as BS_HELP and BS_DEFAULT lie above them and
    // must be masked off before comparing with a BS_* kind.
    return window.style & 0x000F;
}

bool isCheckable(const Window& window)
{
    ULONG kind = kindOf(window);
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON || kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX;
}

void clicked(HWND hwnd)
{
    // Looked up afresh on each click, since the window may be gone or going; such a click is
    // dropped.
    Window* window = processWide<WindowTable>().find(hwnd);
    if (!window || window->destroying)
        return;
    if (isCheckable(*window)) {
        // The owner runs inside this call and may destroy the window, so nothing touches the
        // record afterwards.
        notifyOwner(*window, BN_CLICKED);
        return;
    }
    // Push buttons post, so that the owner runs from the message loop.
    bool help = window->style & BS_HELP;
    WinPostMsg(
        window->owner, help ? WM_HELP : WM_COMMAND, MPFROMSHORT(window->id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
}

void setChecked(QAbstractButton* button, bool checked)
{
    // Qt refuses to uncheck the checked button of an exclusive group; PM
    // leaves that to the program.
    bool exclusive = button->autoExclusive();
    // Exclusivity stays on while checking, so Qt unchecks the sibling radio buttons, and goes off
    // only while unchecking: for a checked radio button, true && false gives false and Qt accepts
    // the change. setChecked does not emit clicked, so the owner gets no BN_CLICKED.
    button->setAutoExclusive(exclusive && checked);
    button->setChecked(checked);
    button->setAutoExclusive(exclusive);
}

} // namespace

void notifyOwner(const Window& control, USHORT code)
{
    WinSendMsg(control.owner, WM_CONTROL, MPFROM2SHORT(control.id, code), MPFROMHWND(control.hwnd));
}

void makeButton(Window& window, QWidget* parent)
{
    QAbstractButton* button;
    switch (kindOf(window)) {
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        button = new QRadioButton(parent);
        break;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
        button = new QCheckBox(parent);
        break;
    default: {
        auto* push = new QPushButton(parent);
        push->setDefault(window.style & BS_DEFAULT);
        // Otherwise Qt would make a push button in a dialog the default whenever it takes the
        // focus.
        push->setAutoDefault(false);
        button = push;
    }
    }
    button->setText(mnemonicToQt(window.text));
    // WS_TABSTOP decides whether Tab reaches the button, BS_NOPOINTERFOCUS whether a mouse click
    // gives it the focus.
    if (window.style & BS_NOPOINTERFOCUS)
        button->setFocusPolicy((window.style & WS_TABSTOP) ? Qt::TabFocus : Qt::NoFocus);
    else
        button->setFocusPolicy((window.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    // The lambda keeps the handle, not the reference, which could outlive the record.
    HWND hwnd = window.hwnd;
    QObject::connect(button, &QAbstractButton::clicked, button, [hwnd] { clicked(hwnd); });
    window.widget = button;
}

MRESULT EXPENTRY ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* window = processWide<WindowTable>().find(hwnd);
    auto* button = window ? qobject_cast<QAbstractButton*>(window->widget.data()) : nullptr;
    if (!button)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_SETWINDOWPARAMS:
        window->text = *static_cast<const std::string*>(mp1);
        button->setText(mnemonicToQt(window->text));
        return MRFROMLONG(TRUE);
    case BM_SETCHECK: {
        // Read before the change, because the reply is the old state; a push button ignores the
        // request.
        USHORT previous = button->isChecked() ? 1 : 0;
        if (isCheckable(*window))
            setChecked(button, SHORT1FROMMP(mp1) != 0);
        return MRFROMSHORT(previous);
    }
    case BM_QUERYCHECK:
        return MRFROMSHORT(button->isChecked() ? 1 : 0);
    case BM_CLICK:
        // Emits the clicked signal, so it takes the same path as a mouse click; Qt ignores it on a
        // disabled button.
        button->click();
        return 0;
    case BM_SETDEFAULT:
        if (auto* push = qobject_cast<QPushButton*>(button)) {
            push->setDefault(SHORT1FROMMP(mp1));
            if (SHORT1FROMMP(mp1))
                window->style |= BS_DEFAULT;
            else
                window->style &= ~BS_DEFAULT;
        }
        return MRFROMLONG(TRUE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace os2::pm
