// SPDX-License-Identifier: GPL-2.0-or-later
// WC_ENTRYFIELD: a one-line text entry.
#include "base/processwide.h"
#include "cp850/cp850.h"
#include "pm/controls.h"
#include "pm/textcontrols.h"

#include <QEvent>
#include <QValidator>

namespace os2::pm {
namespace {

// PM's limit until the program sets one.
constexpr int kDefaultTextLimit = 32;

// Refuses characters that the program's code page cannot hold, so that
// what the user sees is what the program gets.
class Cp850Validator : public QValidator {
public:
    using QValidator::QValidator;
    // There is no Intermediate state: one character outside the code page makes the whole input
    // Invalid, and the line edit then refuses that keystroke or paste.
    State validate(QString& input, int&) const override
    {
        return os2::cp850::fromUtf8(input.toStdString()) ? Acceptable : Invalid;
    }
};

// EN_SETFOCUS and EN_KILLFOCUS from the widget's focus changes.
class FocusNotifier : public QObject {
public:
    // The parent owns the notifier, so it goes away together with the line edit it watches.
    FocusNotifier(HWND hwnd, QObject* parent)
        : QObject(parent)
        , hwnd_(hwnd)
    {
    }
    // Watches without consuming: returning false lets the line edit still handle its focus change.
    // The window is looked up by handle, since focus events can arrive while it is being
    // destroyed.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            if (Window* window = processWide<WindowTable>().find(hwnd_); window && !window->destroying)
                notifyOwner(*window, event->type() == QEvent::FocusIn ? EN_SETFOCUS : EN_KILLFOCUS);
        return false;
    }

private:
    HWND hwnd_;
};

// The flag behind EM_QUERYCHANGED: set by textChanged, cleared when the program asks.
struct EntryExtra : WindowExtra {
    bool changed = false;
};

} // namespace

QLineEdit* makeLineEdit(Window& window, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setValidator(new Cp850Validator(edit));
    // Set before the text, so an initial text of 40 characters is cut to 32.
    edit->setMaxLength(kDefaultTextLimit);
    edit->setFrame(window.style & ES_MARGIN);
    edit->setReadOnly(window.style & ES_READONLY);
    edit->setFocusPolicy((window.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    // Comes before the connection to textChanged, so the initial text neither counts as a change
    // nor sends EN_CHANGE.
    edit->setText(toQt(window.text));
    HWND hwnd = window.hwnd;
    edit->installEventFilter(new FocusNotifier(hwnd, edit));
    QObject::connect(edit, &QLineEdit::textChanged, edit, [hwnd] {
        Window* window = processWide<WindowTable>().find(hwnd);
        if (!window || window->destroying)
            return;
        // Marked before the owner is told, so that an owner asking EM_QUERYCHANGED from within
        // EN_CHANGE gets TRUE.
        if (auto* extra = window->extraAs<EntryExtra>())
            extra->changed = true;
        notifyOwner(*window, EN_CHANGE);
    });
    return edit;
}

// Returns true with result set when the message was handled here; false sends it on to
// WinDefWindowProc.
bool entryMessage(Window& window, QLineEdit* edit, ULONG msg, MPARAM mp1, MPARAM, MRESULT& result)
{
    switch (msg) {
    case WM_SETWINDOWPARAMS:
        // mp1 points to a std::string. A text that differs from the old one emits textChanged, so
        // a change made by the program is reported like typing.
        edit->setText(toQt(*static_cast<const std::string*>(mp1)));
        result = MRFROMLONG(TRUE);
        return true;
    case WM_QUERYWINDOWPARAMS:
        *static_cast<std::string*>(mp1) = fromQt(edit->text());
        result = MRFROMLONG(TRUE);
        return true;
    case EM_SETTEXTLIMIT:
        // A limit of 0 becomes 1. Text already longer than the new limit is cut by Qt.
        edit->setMaxLength(std::max(1, static_cast<int>(SHORT1FROMMP(mp1))));
        result = MRFROMLONG(TRUE);
        return true;
    case EM_QUERYCHANGED: {
        auto* extra = window.extraAs<EntryExtra>();
        // Asking resets the flag, so a second query without an edit in between gives FALSE.
        result = MRFROMLONG(extra && extra->changed);
        if (extra)
            extra->changed = false;
        return true;
    }
    case EM_SETSEL: {
        int start = SHORT1FROMMP(mp1);
        int end = SHORT2FROMMP(mp1);
        // The message carries start and end, Qt wants start and length: 2 and 5 select the three
        // characters at 2, 3 and 4.
        edit->setSelection(start, end - start);
        result = MRFROMLONG(TRUE);
        return true;
    }
    case EM_QUERYSEL: {
        // Without a selection both ends are the cursor position, since Qt's selectionStart would
        // give -1.
        int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        int end = edit->hasSelectedText() ? edit->selectionEnd() : start;
        result = MRFROM2SHORT(start, end);
        return true;
    }
    default:
        return false;
    }
}

void makeEntryField(Window& window, QWidget* parent)
{
    window.extra = std::make_unique<EntryExtra>();
    window.widget = makeLineEdit(window, parent);
}

MRESULT EXPENTRY EntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* window = processWide<WindowTable>().find(hwnd);
    // Null when the window or its widget is gone or the widget is no line edit; the message then
    // gets the default handling.
    auto* edit = window ? qobject_cast<QLineEdit*>(window->widget.data()) : nullptr;
    MRESULT result = 0;
    if (edit && entryMessage(*window, edit, msg, mp1, mp2, result))
        return result;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

} // namespace os2::pm
