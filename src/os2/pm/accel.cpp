// SPDX-License-Identifier: GPL-2.0-or-later
// Accelerator tables and the key filter that applies them.
#include "base/handletable.h"
#include "base/processwide.h"
#include "pm/frame.h"
#include "pm/keys.h"
#include "pm/resources.h"

#include <QKeyEvent>

#include <optional>
#include <vector>

namespace os2::pm {
namespace {

struct AccelTables {
    HandleTable<HACCEL, std::vector<ACCELDEF>> table;
};

USHORT virtualKeyOf(int key)
{
    switch (key) {
    case Qt::Key_Backspace:
        return VK_BACKSPACE;
    case Qt::Key_Tab:
        return VK_TAB;
    case Qt::Key_Return:
        return VK_NEWLINE;
    case Qt::Key_Enter:
        return VK_ENTER;
    case Qt::Key_Escape:
        return VK_ESC;
    case Qt::Key_Space:
        return VK_SPACE;
    default:
        if (key >= Qt::Key_F1 && key <= Qt::Key_F4)
            return static_cast<USHORT>(VK_F1 + (key - Qt::Key_F1));
        return 0;
    }
}

// The character of a key as an accelerator sees it: with Ctrl held Qt gives
// a control code as text, so letters come from the key code.
USHORT charOf(const QKeyEvent& event)
{
    int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<USHORT>('a' + (key - Qt::Key_A));
    QString text = event.text();
    return text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F ? text[0].unicode() : 0;
}

bool matches(const ACCELDEF& accel, const QKeyEvent& event)
{
    Qt::KeyboardModifiers mods = event.modifiers();
    if (bool(accel.fs & AF_CONTROL) != bool(mods & Qt::ControlModifier))
        return false;
    if (bool(accel.fs & AF_ALT) != bool(mods & Qt::AltModifier))
        return false;
    if (accel.fs & AF_VIRTUALKEY)
        return bool(accel.fs & AF_SHIFT) == bool(mods & Qt::ShiftModifier) && virtualKeyOf(event.key()) == accel.key;
    if (accel.fs & AF_CHAR) {
        USHORT c = charOf(event);
        auto lower = [](USHORT ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<USHORT>(ch + 32) : ch; };
        return c && lower(c) == lower(accel.key);
    }
    return false;
}

// The command of the table's first entry the key matches.
std::optional<USHORT> commandOf(HACCEL haccel, const QKeyEvent& key)
{
    auto table = processWide<AccelTables>().table.locked();
    if (const std::vector<ACCELDEF>* accels = table.find(haccel))
        for (const ACCELDEF& accel : *accels)
            if (matches(accel, key))
                return accel.cmd;
    return std::nullopt;
}

// A key does what a click on its command's menu item or button does, so
// nothing while that is greyed.
bool isGreyed(HWND frame, const FrameExtra& extra, USHORT command)
{
    if (extra.menu
        && (SHORT1FROMMR(
                WinSendMsg(extra.menu, MM_QUERYITEMATTR, MPFROM2SHORT(command, TRUE), MPFROMSHORT(MIA_DISABLED)))
            & MIA_DISABLED))
        return true;
    HWND control = WinWindowFromID(commandTarget(frame), command);
    Window* button = processWide<WindowTable>().find(control);
    return button && button->className == WC_BUTTON && !WinIsWindowEnabled(control);
}

class KeyFilter : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !object->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        QWidget* widget = static_cast<QWidget*>(object);
        Window* frame = processWide<WindowTable>().findByWidget(widget->window());
        // Only the frame's own widgets: a message box above it is not part of it.
        FrameExtra* extra = frame && frame->widget == widget->window() ? frame->extraAs<FrameExtra>() : nullptr;
        if (!extra)
            return false;
        if (std::optional<USHORT> command = commandOf(extra->accel, *key)) {
            if (!isGreyed(frame->hwnd, *extra, *command))
                WinPostMsg(commandTarget(frame->hwnd), WM_COMMAND, MPFROMSHORT(*command),
                    MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
            return true;
        }
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            // Help for the window with the focus, which passes it up to its frame.
            Window* focus = processWide<WindowTable>().findByWidget(widget);
            HWND target = focus ? focus->hwnd : frame->hwnd;
            WinPostMsg(
                target, WM_HELP, MPFROMSHORT(focus ? focus->id : frame->id), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
            return true;
        }
        return false;
    }
};

} // namespace

std::unique_ptr<QObject> makeKeyFilter()
{
    return std::make_unique<KeyFilter>();
}

} // namespace os2::pm

using namespace os2::pm;

HACCEL APIENTRY WinLoadAccelTable(HAB, HMODULE hmod, ULONG idAccelTable)
{
    const ACCELTABLEDEF* def = hmod == NULLHANDLE ? findAccelTable(idAccelTable) : nullptr;
    if (!def) {
        setLastError(PMERR_RESOURCE_NOT_FOUND);
        return NULLHANDLE;
    }
    return os2::processWide<AccelTables>().table.add(std::vector<ACCELDEF>(def->pAccels, def->pAccels + def->cAccels));
}

BOOL APIENTRY WinSetAccelTable(HAB, HACCEL haccel, HWND hwndFrame)
{
    Window* frame = windowOf(hwndFrame);
    FrameExtra* extra = frame ? frame->extraAs<FrameExtra>() : nullptr;
    if (!extra) {
        setLastError(PMERR_INVALID_HWND);
        return FALSE;
    }
    if (haccel && !os2::processWide<AccelTables>().table.contains(haccel)) {
        setLastError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    extra->accel = haccel;
    return TRUE;
}
