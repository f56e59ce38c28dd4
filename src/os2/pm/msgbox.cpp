// SPDX-License-Identifier: GPL-2.0-or-later
// WinMessageBox and WinAlarm.
#include "cp850/cp850.h"
#include "pm/create.h"
#include "pm/queue.h"
#include "pm/window.h"
#include "trace/trace.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace os2::pm {
namespace {

// Shows a Qt message box, holds the caller until a button is pressed and answers with the PM id of
// that button. buttonsOf and iconOf decode the style bits, and WinMessageBox pairs each ButtonDef
// with the button made from it. While the box is up, dispatchOne keeps PM messages running, so
// window procedures can be entered during the call. WinAlarm is separate: it checks its type and
// beeps.
struct ButtonDef {
    const char* text;
    ULONG id;
    QMessageBox::ButtonRole role;
};

std::vector<ButtonDef> buttonsOf(ULONG style)
{
    // The low four bits hold one choice, not separate flags; a value without a case gets a single
    // OK.
    switch (style & 0x000F) {
    case MB_OKCANCEL:
        return { { "OK", MBID_OK, QMessageBox::AcceptRole }, { "Cancel", MBID_CANCEL, QMessageBox::RejectRole } };
    case MB_YESNO:
        return { { "~Yes", MBID_YES, QMessageBox::YesRole }, { "~No", MBID_NO, QMessageBox::NoRole } };
    case MB_ENTER:
        return { { "Enter", MBID_ENTER, QMessageBox::AcceptRole } };
    default:
        return { { "OK", MBID_OK, QMessageBox::AcceptRole } };
    }
}

QMessageBox::Icon iconOf(ULONG style)
{
    switch (style & 0x00F0) {
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    case MB_ICONHAND:
        return QMessageBox::Critical;
    default:
        return QMessageBox::NoIcon;
    }
}

// "\r" ends a line in PM texts.
QString linesOf(PCSZ text)
{
    QString result = toQt(text ? text : "");
    // The pair is replaced before the lone '\r', or each "\r\n" would end up as two line ends.
    result.replace(u"\r\n"_qs, u"\n"_qs);
    result.replace(u'\r', u'\n');
    return result;
}

} // namespace
} // namespace os2::pm

using namespace os2;
using namespace os2::pm;

ULONG APIENTRY WinMessageBox(HWND, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG, ULONG flStyle)
{
    if (!currentQueue()) {
        setLastError(PMERR_NO_MSG_QUEUE);
        return MBID_ERROR;
    }
    QWidget* owner = hwndOwner != HWND_DESKTOP ? topWidgetOf(hwndOwner) : nullptr;
    auto box = std::make_unique<QMessageBox>(owner);
    box->setWindowTitle(toQt(pszCaption ? pszCaption : ""));
    box->setText(linesOf(pszText));
    box->setTextFormat(Qt::PlainText);
    box->setIcon(iconOf(flStyle));
    // The box blocks its owner only, as PM's owner-modal boxes do.
    box->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);

    std::vector<ButtonDef> defs = buttonsOf(flStyle);
    std::vector<QPushButton*> buttons;
    for (const ButtonDef& def : defs)
        buttons.push_back(box->addButton(mnemonicToQt(def.text), def.role));
    // MB_DEFBUTTON2 counts only when there is a second button: with MB_YESNO it picks No, index 1,
    // while a lone OK stays at 0.
    size_t defaultIndex = (flStyle & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
    box->setDefaultButton(buttons[defaultIndex]);
    // Escape or closing the box counts as the last button, so Cancel or No where there are two.
    box->setEscapeButton(buttons.size() == 1 ? buttons[0] : buttons.back());

    bool done = false;
    // Stays the answer when the loop ends on WM_QUIT before a button is clicked.
    ULONG result = MBID_ERROR;
    QObject::connect(box.get(), &QMessageBox::buttonClicked, box.get(), [&](QAbstractButton* clicked) {
        // buttons and defs run in the same order, so one index serves both.
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i] == clicked)
                result = defs[i].id;
        done = true;
        // Wakes the loop below, which may be waiting for a PM message.
        WinPostMsg(NULLHANDLE, WM_NULL, 0, 0);
    });
    box->open();
    buttons[defaultIndex]->setFocus();
    while (!done && dispatchOne()) { }
    box->hide();
    box.reset();
    if (owner)
        owner->activateWindow();

    if (trace::enabled(trace::Channel::msgbox))
        trace::Event(trace::Channel::msgbox)
            .text("caption", cp850::toUtf8(pszCaption ? pszCaption : ""))
            .text("text", cp850::toUtf8(pszText ? pszText : ""))
            .number("style", flStyle)
            .number("result", result)
            .write();
    return result;
}

BOOL APIENTRY WinAlarm(HWND, ULONG rgfType)
{
    if (rgfType > WA_ERROR) {
        setLastError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    if (trace::enabled(trace::Channel::alarm))
        trace::Event(trace::Channel::alarm).number("type", rgfType).write();
    // Each accepted type gives the same beep.
    QApplication::beep();
    return TRUE;
}
