// SPDX-License-Identifier: GPL-2.0-or-later
// Message boxes in the shell's four styles, answered with real keys and
// clicks, and the PM queue flowing while they are open.
#include "pm/pmtest.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace pmtest;

namespace {

// Opens message boxes with WinMessageBox, which returns only once the box is answered. Each box
// test therefore first gives whenShown a callback, which runs inside the box's loop, looks at the
// box and answers it. What the callback finds goes into locals of the test and is checked after
// the call returns, along with the result and, for the table of styles, the trace line. The last
// test opens no box and checks the trace of alarms.
enum class Answer { enter, escape, clickFirst, clickSecond };

struct BoxCase {
    const char* name;
    // Passed to WinMessageBox as it stands and expected again, in decimal, in the trace line.
    ULONG style;
    Answer answer;
    ULONG result;
    // The order does not matter for the comparison, since both lists are sorted. With a single
    // button, its label is also the one clickFirst looks for.
    std::vector<QString> buttons;
    QMessageBox::Icon icon;
};

// The test listing shows a case by this, not by its bytes.
void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << c.name;
}

class MessageBox : public testing::TestWithParam<BoxCase> { };

TEST_P(MessageBox, AnswersAndLooks)
{
    const BoxCase& c = GetParam();
    HWND frame = loadMainWindow();
    WinShowWindow(frame, TRUE);
    std::vector<QString> texts;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false;
    // This has to be set up before WinMessageBox is called, since that call blocks until the
    // callback has answered the box.
    whenShown("QMessageBox", [&](QWidget* widget) {
        auto* box = static_cast<QMessageBox*>(widget);
        for (QAbstractButton* button : box->buttons())
            texts.push_back(button->text());
        // Qt orders the buttons by the platform's habits, so the labels are sorted before they are
        // compared.
        std::sort(texts.begin(), texts.end());
        text = box->text();
        icon = box->icon();
        // Both parts are needed: a window-modal box blocks its parent, and that parent has to be
        // the PM owner's widget.
        modal = box->windowModality() == Qt::WindowModal && box->parentWidget() == widgetOf(frame);
        // The label has to match with its ampersand. If no button matches, nothing is clicked and
        // the box stays open.
        auto click = [&](const char* label) {
            for (QAbstractButton* button : box->buttons())
                if (button->text() == label)
                    QTest::mouseClick(button, Qt::LeftButton);
        };
        switch (c.answer) {
        case Answer::enter:
            // Return goes to whatever has the focus, so the box's default button decides the
            // outcome. The box itself takes the key if nothing has the focus.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Return);
            break;
        case Answer::escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Answer::clickFirst:
            click(c.buttons.size() > 1 ? "&Yes" : c.buttons[0].toUtf8().constData());
            break;
        case Answer::clickSecond:
            click("&No");
            break;
        }
    });
    enableTrace("msgbox");
    ULONG result = WinMessageBox(HWND_DESKTOP, frame, "         Line one\r         Line two\r", "varek", 0, c.style);
    EXPECT_EQ(result, c.result);
    std::vector<QString> expected = c.buttons;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(icon, c.icon);
    EXPECT_TRUE(modal);
    // Each carriage return becomes a line feed in the box, and leading blanks stay. The trace
    // below keeps the caller's text, with the carriage returns written as escapes.
    EXPECT_EQ(text, "         Line one\n         Line two\n");
    std::vector<std::string> lines = traceLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
        "{\"ch\":\"msgbox\",\"caption\":\"varek\",\"text\":\"         Line one\\r         Line two\\r\","
        "\"style\":"
            + std::to_string(c.style) + ",\"result\":" + std::to_string(c.result) + "}");
    enableTrace("");
    WinDestroyWindow(frame);
}

// With one button, Escape gives that button's id. With style 16676 both Enter and Escape give
// MBID_NO, so only a click on Yes can give MBID_YES.
INSTANTIATE_TEST_SUITE_P(Styles, MessageBox,
    testing::Values(BoxCase { "ErrorEnter", 16448, Answer::enter, MBID_OK, { "OK" }, QMessageBox::Critical },
        BoxCase { "ErrorEscape", 16448, Answer::escape, MBID_OK, { "OK" }, QMessageBox::Critical },
        BoxCase { "WarningClick", 16416, Answer::clickFirst, MBID_OK, { "OK" }, QMessageBox::Warning },
        BoxCase { "SavedEnter", 16439, Answer::enter, MBID_ENTER, { "Enter" }, QMessageBox::Information },
        BoxCase { "EndEnterIsNo", 16676, Answer::enter, MBID_NO, { "&Yes", "&No" }, QMessageBox::Warning },
        BoxCase { "EndEscapeIsNo", 16676, Answer::escape, MBID_NO, { "&Yes", "&No" }, QMessageBox::Warning },
        BoxCase { "EndClickYes", 16676, Answer::clickFirst, MBID_YES, { "&Yes", "&No" }, QMessageBox::Warning },
        BoxCase { "EndClickNo", 16676, Answer::clickSecond, MBID_NO, { "&Yes", "&No" }, QMessageBox::Warning }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageBoxLoop, PostedMessagesFlowWhileTheBoxIsOpen)
{
    HWND frame = loadMainWindow();
    HWND client = WinWindowFromID(frame, FID_CLIENT);
    clearSeen();
    // Posted before the box opens, and no loop runs in between, so the message can only be
    // delivered by a loop running while the box is up.
    WinPostMsg(client, WM_USER + 9, 0, 0);
    bool seenWhileOpen = false;
    whenShown("QMessageBox", [&](QWidget* box) {
        // The box is open; wait here, inside its loop, for the posted message.
        runUntilSeen(WM_USER + 9, 5);
        // The outcome is stored before Escape closes the box; checked afterwards, it could not
        // tell when the message came.
        seenWhileOpen = !seen().empty() && seen().back().msg == WM_USER + 9;
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, frame, "text", "caption", 0, 16448), static_cast<ULONG>(MBID_OK));
    EXPECT_TRUE(seenWhileOpen);
    WinDestroyWindow(frame);
}

TEST(Alarm, IsTracedWithItsType)
{
    enableTrace("alarm");
    EXPECT_TRUE(WinAlarm(HWND_DESKTOP, WA_ERROR));
    EXPECT_TRUE(WinAlarm(HWND_DESKTOP, WA_NOTE));
    // An unknown type is refused and leaves no trace line, so three calls give just two lines, in
    // the order of the calls.
    EXPECT_FALSE(WinAlarm(HWND_DESKTOP, 7));
    std::vector<std::string> lines = traceLines();
    EXPECT_EQ(lines, (std::vector<std::string> { R"({"ch":"alarm","type":2})", R"({"ch":"alarm","type":1})" }));
    enableTrace("");
}

} // namespace
