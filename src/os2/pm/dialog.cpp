// SPDX-License-Identifier: GPL-2.0-or-later
#include "pm/dialog.h"
#include "base/processwide.h"

#include "pm/create.h"
#include "pm/frame.h"
#include "pm/queue.h"
#include "pm/resources.h"
#include "qt/application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include <cstring>

namespace os2::pm {

// Builds dialogs from templates and runs them modally. loadDialog scales the template with
// DialogUnits, creates a frame that is not yet visible, lets createItems turn the flat item array
// into a window tree, and sends WM_INITDLG before it shows the dialog or sets the focus.
// WinLoadDlg hands that frame straight back, while WinDlgBox dispatches messages until
// WinDismissDlg has marked the shared FrameExtra as dismissed, then destroys the window. A dialog
// procedure may destroy its own window, so the handle is looked up again in the WindowTable after
// messages have run.
DialogUnits::DialogUnits(const QFont& font)
{
    QFontMetrics metrics(font);
    static const QString alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_qs;
    // The alphabet has 52 letters, so dividing by 26 gives twice the average width, and adding 1
    // before halving rounds it: 390 pixels give 15, then 16 / 2 = 8.
    cxChar = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
    cyChar = metrics.height();
}

LONG DialogUnits::x(LONG du) const
{
    // Integer division drops the fraction, so half the divisor is added with the sign of du. With
    // cxChar 7, 5 units give 37 / 4 = 9 and -5 units give -37 / 4 = -9.
    return (du * cxChar + (du >= 0 ? 2 : -2)) / 4;
}

LONG DialogUnits::y(LONG du) const
{
    // The same rounding with half of 8: with cyChar 15, 3 units give 49 / 8 = 6.
    return (du * cyChar + (du >= 0 ? 4 : -4)) / 8;
}

namespace {

QFont dialogFont(const DLGTITEM& frame)
{
    // The first font parameter with a value wins; one with a null value is passed over, and
    // without a match the application's font sets the scale.
    for (USHORT i = 0; i < frame.cPresParams; ++i)
        if (frame.pPresParams[i].id == PP_FONTNAMESIZE && frame.pPresParams[i].pszValue)
            return fontOf(frame.pPresParams[i].pszValue);
    return QApplication::font();
}

// Creates item `index` and its subtree; returns the index after it.
size_t createItems(
    const DLGTEMPLATEDEF& def, size_t index, HWND parent, HWND owner, const DialogUnits& units, HWND& firstFocus)
{
    const DLGTITEM& item = def.pItems[index];
    CreateParams params;
    params.parent = parent;
    params.owner = owner;
    params.className = item.pszClass ? item.pszClass : "";
    params.text = item.pszText ? item.pszText : "";
    params.style = item.flStyle;
    params.x = units.x(item.x);
    params.y = units.y(item.y);
    params.cx = units.x(item.cx);
    params.cy = units.y(item.cy);
    params.id = item.id;
    params.presParams = std::span(item.pPresParams, item.cPresParams);
    HWND hwnd = createWindow(params);
    // Shared by the whole recursion, so it keeps the first item in template order that can take
    // the focus: a tab stop, visible and not disabled.
    if (hwnd && !firstFocus && (item.flStyle & WS_TABSTOP) && (item.flStyle & WS_VISIBLE)
        && !(item.flStyle & WS_DISABLED))
        firstFocus = hwnd;
    // An item's children follow it directly in the array. If item 1 has two children and the first
    // of them, item 2, has one of its own (item 3), the second child is item 4 and the call for
    // item 1 returns 5. The index moves on even when a window could not be made, and its children
    // then go to the parent.
    ++index;
    // A client owns the controls inside it; a dialog owns its own.
    for (USHORT child = 0; child < item.cChildren && index < def.cItems; ++child)
        index = createItems(def, index, hwnd ? hwnd : parent, hwnd ? hwnd : owner, units, firstFocus);
    return index;
}

// Dialogs are top-level windows: the parent is always the desktop.
HWND loadDialog(HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams, bool modal)
{
    // Templates are looked up for the null module alone; any other module ends in
    // PMERR_RESOURCE_NOT_FOUND, as does a template whose first item is not a WC_FRAME.
    const DLGTEMPLATEDEF* def = hmod == NULLHANDLE ? findDialogTemplate(idDlg) : nullptr;
    if (!def || def->cItems == 0 || !def->pItems[0].pszClass || std::strcmp(def->pItems[0].pszClass, WC_FRAME)) {
        setLastError(PMERR_RESOURCE_NOT_FOUND);
        return NULLHANDLE;
    }
    if (hwndOwner != HWND_DESKTOP && hwndOwner != NULLHANDLE && !windowOf(hwndOwner))
        return NULLHANDLE;
    const DLGTITEM& item = def->pItems[0];
    DialogUnits units(dialogFont(item));

    CreateParams params;
    params.parent = HWND_DESKTOP;
    // The desktop as owner counts as no owner, so the dialog keeps its template position without
    // an offset.
    params.owner = hwndOwner == HWND_DESKTOP ? NULLHANDLE : hwndOwner;
    params.className = WC_FRAME;
    params.text = item.pszText ? item.pszText : "";
    // A frame listed in the task list starts with the program's title.
    if (params.text.empty() && (item.flCreateFlags & FCF_TASKLIST))
        params.text = qt::programTitle();
    // Held back until the controls exist and WM_INITDLG has run; the template's own flag is tested
    // again further down.
    params.style = item.flStyle & ~WS_VISIBLE;
    params.createFlags = item.flCreateFlags;
    params.cx = units.x(item.cx);
    params.cy = units.y(item.cy);
    params.x = units.x(item.x);
    params.y = units.y(item.y);
    // A dialog is placed relative to its owner's frame.
    SWP ownerPos {};
    if (params.owner && WinQueryWindowPos(topLevelOf(params.owner), &ownerPos)) {
        params.x += ownerPos.x;
        params.y += ownerPos.y;
    }
    params.id = item.id;
    params.presParams = std::span(item.pPresParams, item.cPresParams);
    HWND frame = createWindow(params);
    if (!frame)
        return NULLHANDLE;
    Window* window = processWide<WindowTable>().find(frame);
    // The dialog procedure takes over from the frame's once it exists; it
    // sees WM_INITDLG, not WM_CREATE.
    if (pfnDlgProc) {
        window->proc = pfnDlgProc;
        window->extraAs<FrameExtra>()->dialog = true;
    }
    WinSetWindowPos(frame, NULLHANDLE, window->x, window->y, window->cx, window->cy, SWP_MOVE | SWP_SIZE);

    HWND firstFocus = NULLHANDLE;
    size_t index = 1;
    // Item 0 is the frame itself, so its children start at 1. The check against cItems stops the
    // walk at the end of the array when the child counts promise more.
    for (USHORT child = 0; child < item.cChildren && index < def->cItems; ++child)
        index = createItems(*def, index, frame, frame, units, firstFocus);

    // Must come before the window is shown, as Qt ignores a change of modality on a visible
    // window.
    if (modal && window->widget)
        window->widget->setWindowModality(Qt::WindowModal);
    bool focusSet = false;
    // Sent once all controls exist, so that the procedure can reach them. A nonzero answer means
    // it has set the focus itself, and the default focus below is skipped.
    if (pfnDlgProc)
        focusSet = LONGFROMMR(WinSendMsg(frame, WM_INITDLG, MPFROMHWND(firstFocus), pCreateParams));
    // The procedure may have destroyed the dialog during WM_INITDLG, so window must not be used
    // before this check.
    if (!processWide<WindowTable>().find(frame))
        return NULLHANDLE;
    if (item.flStyle & WS_VISIBLE) {
        WinShowWindow(frame, TRUE);
        if (window->widget) {
            window->widget->raise();
            window->widget->activateWindow();
        }
    }
    if (!focusSet && firstFocus) {
        if (Window* first = processWide<WindowTable>().find(firstFocus); first && first->widget)
            first->widget->setFocus(Qt::OtherFocusReason);
    }
    return frame;
}

// The push button Enter presses: the focused one, else the default one.
QPushButton* enterButton(Window& dialog)
{
    // The dialog's own focus, which it keeps while another window is active.
    if (auto* focused = qobject_cast<QPushButton*>(dialog.widget->focusWidget()))
        if (focused->window() == dialog.widget && processWide<WindowTable>().findByWidget(focused))
            return focused;
    for (HWND child : dialog.children)
        if (Window* window = processWide<WindowTable>().find(child); window && window->className == WC_BUTTON)
            if (auto* button = qobject_cast<QPushButton*>(window->widget.data()); button && button->isDefault())
                return button;
    return nullptr;
}

// In a dialog a mnemonic letter alone presses its button, once the control
// with the focus has passed the key on (entry fields and lists keep theirs).
bool pressMnemonic(Window& dialog, const QString& typed)
{
    if (typed.size() != 1 || !typed[0].isLetterOrNumber())
        return false;
    // Both sides are compared in lower case, so "~Save" answers to s as well as S. A tilde at the
    // very end marks no letter, and the first matching button wins.
    QChar key = typed[0].toLower();
    for (HWND child : dialog.children) {
        Window* window = processWide<WindowTable>().find(child);
        if (!window || window->className != WC_BUTTON || !window->widget || !window->widget->isEnabled()
            || !window->widget->isVisible())
            continue;
        QString text = toQt(window->text);
        qsizetype tilde = text.indexOf(u'~');
        if (tilde >= 0 && tilde + 1 < text.size() && text[tilde + 1].toLower() == key) {
            if (auto* button = qobject_cast<QAbstractButton*>(window->widget.data())) {
                button->setFocus(Qt::ShortcutFocusReason);
                button->click();
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool dialogKey(HWND hwnd, QKeyEvent* event)
{
    Window* window = processWide<WindowTable>().find(hwnd);
    FrameExtra* extra = window ? window->extraAs<FrameExtra>() : nullptr;
    // A frame with a client is no dialog here. Keys with Shift, Ctrl or Alt are left alone, while
    // the keypad flag is allowed so that the keypad's Enter works.
    if (!extra || extra->client || event->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (QPushButton* button = enterButton(*window); button && button->isEnabled())
            button->click();
        // Enter is used up even when there is no button to press or it is disabled.
        return true;
    case Qt::Key_Escape:
        // Posted as a command, so the dialog's own procedure decides what cancelling does.
        WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        return true;
    default:
        return pressMnemonic(*window, event->text());
    }
}

} // namespace os2::pm

using namespace os2::pm;

HWND APIENTRY WinLoadDlg(HWND, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams)
{
    return loadDialog(hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams, false);
}

ULONG APIENTRY WinDlgBox(HWND, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams)
{
    // Without a procedure the frame's own would stay in place, and it drops the commands of a
    // frame with no client, so no button could end the loop. WinDefDlgProc dismisses on
    // WM_COMMAND.
    HWND dialog = loadDialog(hwndOwner, pfnDlgProc ? pfnDlgProc : WinDefDlgProc, hmod, idDlg, pCreateParams, true);
    if (!dialog)
        return DID_ERROR;
    Window* window = os2::processWide<WindowTable>().find(dialog);
    if (!window->widget->isVisible())
        WinShowWindow(dialog, TRUE);
    // Runs until this dialog is dismissed; a dialog opened inside ends first.
    while (true) {
        // Looked up on every turn, because the message just dispatched may have destroyed the
        // dialog.
        window = os2::processWide<WindowTable>().find(dialog);
        FrameExtra* extra = window ? window->extraAs<FrameExtra>() : nullptr;
        if (!extra || extra->dismissed || !dispatchOne())
            break;
    }
    // Stays DID_ERROR when the dialog was destroyed or dispatching ended before a dismissal. The
    // result has to be read before WinDestroyWindow, as it lives in the window's extra data.
    ULONG result = DID_ERROR;
    if (window = os2::processWide<WindowTable>().find(dialog); window)
        if (FrameExtra* extra = window->extraAs<FrameExtra>(); extra && extra->dismissed)
            result = extra->result;
    WinDestroyWindow(dialog);
    if (QWidget* owner = topWidgetOf(hwndOwner); owner && owner->isVisible())
        owner->activateWindow();
    return result;
}

// Records the result and hides the dialog but does not destroy it: WinDlgBox does that after its
// loop, while a dialog from WinLoadDlg stays in the window table.
BOOL APIENTRY WinDismissDlg(HWND hwndDlg, ULONG usResult)
{
    Window* window = windowOf(hwndDlg);
    FrameExtra* extra = window ? window->extraAs<FrameExtra>() : nullptr;
    if (!extra) {
        setLastError(PMERR_INVALID_HWND);
        return FALSE;
    }
    extra->dismissed = true;
    extra->result = usResult;
    WinShowWindow(hwndDlg, FALSE);
    // Wakes the dialog's loop, which may be waiting for a PM message.
    WinPostMsg(NULLHANDLE, WM_NULL, 0, 0);
    return TRUE;
}

MRESULT APIENTRY WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        return MRFROMLONG(FALSE);
    case WM_COMMAND:
        // Any command ends the dialog with its id as the result, so a button with the id DID_OK
        // makes WinDlgBox return DID_OK.
        WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
        return 0;
    case WM_CONTROL:
        return 0;
    case WM_CLOSE:
        // Closing becomes a cancel command that passes through the dialog's own procedure first,
        // so a program handles Esc and closing in one place.
        WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return 0;
    default:
        return FrameProc(hwndDlg, msg, mp1, mp2);
    }
}
