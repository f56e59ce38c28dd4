// SPDX-License-Identifier: GPL-2.0-or-later
// Windows from template 1000: geometry in dialog units, styles, texts, the
// controls' notifications, positions and the frame's system commands.
#include "pm/dialog.h"
#include "pm/hooks.h"
#include "pm/pmtest.h"

#include <gtest/gtest.h>

#include "qt/widgets.h"
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace pmtest;

namespace {

// Tests PM windows from both sides: the tests act through PM calls or Qt mouse clicks, then read
// the result from PM queries, from the Qt widgets behind the handles and from the recorded
// messages. The fixture loads a new main window for each test and looks up its client. Tests that
// match a whole sequence clear the record again once the frame is shown, and posted messages enter
// it only after the queue has run. The last test does without the fixture, since it makes and
// destroys many frames while a second thread looks up their clients.
class MainWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before the load, not after it, so that the messages of the window's creation
        // stay in the record and WM_CREATE is its first entry.
        clearSeen();
        frame = loadMainWindow();
        ASSERT_NE(frame, NULLHANDLE);
        client = WinWindowFromID(frame, FID_CLIENT);
        ASSERT_NE(client, NULLHANDLE);
    }
    void TearDown() override
    {
        // The hooks go before the frame does. The help hook captures a local vector of its test,
        // which no longer exists here, so no message sent during the destruction may reach it.
        clientHook = nullptr;
        os2::pm::setHelpHook(nullptr);
        WinDestroyWindow(frame);
    }
    HWND item(ULONG id) { return WinWindowFromID(client, id); }
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
};

TEST(DialogUnits, FollowTheFontMetrics)
{
    QFont font = QApplication::font();
    QFontMetrics metrics(font);
    os2::pm::DialogUnits units(font);
    // Dividing the width of 52 letters by 26 gives twice the average, and adding 1 before halving
    // rounds it. A total of 390 gives 15, then 8 for a true average of 7.5.
    int average = (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    EXPECT_EQ(units.cxChar, average);
    EXPECT_EQ(units.cyChar, metrics.height());
    EXPECT_EQ(units.x(4), average);
    EXPECT_EQ(units.y(8), metrics.height());
    EXPECT_EQ(units.x(0), 0);
    // A horizontal unit is a quarter of the average width, and adding 2 rounds to the nearest
    // pixel. With an average of 7, 437 units are 3059 quarters, and 3061 / 4 gives 765.
    EXPECT_EQ(units.x(437), (437 * average + 2) / 4);
    // A negative value is rounded by its size and then negated. With a height of 15, 165 + 4 is
    // 169 and a division by 8 gives 21, so -21; adding 4 to -165 and dividing would give -20.
    EXPECT_EQ(units.y(-11), -((11 * metrics.height() + 4) / 8));
}

TEST_F(MainWindow, FrameIsHiddenTitledByTheProgramAndSizedFromTheTemplate)
{
    os2::pm::DialogUnits units(QApplication::font());
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(frame, &swp));
    EXPECT_EQ(swp.cx, units.x(437));
    EXPECT_EQ(swp.cy, units.y(42));
    EXPECT_EQ(swp.x, 0);
    EXPECT_EQ(swp.y, 0);
    EXPECT_FALSE(WinIsWindowVisible(frame));
    char title[80];
    WinQueryWindowText(frame, sizeof title, title);
    EXPECT_STREQ(title, "test_pm");
    // The client got WM_CREATE before its controls existed.
    ASSERT_FALSE(seen().empty());
    EXPECT_EQ(seen().front().msg, static_cast<ULONG>(WM_CREATE));
    EXPECT_EQ(seen().front().hwnd, client);
    EXPECT_EQ(WinQueryWindow(client, QW_PARENT), frame);
    // The controls are children of the client, not of the frame. The client is their owner too,
    // which is why their notifications arrive there.
    EXPECT_EQ(WinQueryWindow(item(101), QW_PARENT), client);
    EXPECT_EQ(WinQueryWindow(item(101), QW_OWNER), client);
}

TEST_F(MainWindow, ControlsSitAtTheirPlacesCountedFromTheBottom)
{
    os2::pm::DialogUnits units(QApplication::font());
    WinSetWindowPos(frame, HWND_TOP, 10, 10, units.x(437), units.y(42), SWP_SIZE | SWP_MOVE | SWP_SHOW);
    QWidget* clientWidget = widgetOf(client);
    // The expected places depend on the client's height, so the events run until it is shown and
    // has one.
    ASSERT_TRUE(runUntil([&] { return clientWidget->isVisible() && clientWidget->height() > 0; }));
    struct Case {
        ULONG id;
        int x, y, cx, cy;
    };
    for (Case c : { Case { 101, 9, 16, 44, 10 }, Case { 107, 9, 1, 128, 12 }, Case { 261, 296, 3, 90, 23 },
             Case { 110, 392, 3, 39, 10 } }) {
        QWidget* widget = widgetOf(item(c.id));
        ASSERT_NE(widget, nullptr) << c.id;
        // PM counts y upwards from the bottom edge and Qt downwards from the top, so the widget's
        // top is the client's height less y and cy. At 2 pixels a unit and a client 84 high, item
        // 101 starts at 84 - 32 - 20 = 32. The two are converted separately, because rounding
        // their sum could be a pixel off.
        QRect expected(
            units.x(c.x), clientWidget->height() - units.y(c.y) - units.y(c.cy), units.x(c.cx), units.y(c.cy));
        EXPECT_EQ(widget->geometry(), expected) << c.id;
    }
    EXPECT_EQ(widgetOf(frame)->palette().color(QPalette::Window), QColor(Qt::white));
}

TEST_F(MainWindow, ControlKindsFollowTheirStyles)
{
    // The cast gives null for a widget of another kind, so it tests the kind, and the assertion
    // after it guards the uses that follow.
    auto* edit = dynamic_cast<QPushButton*>(widgetOf(item(101)));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "&Edit");
    EXPECT_EQ(edit->focusPolicy(), Qt::StrongFocus);
    auto* morvil = dynamic_cast<QPushButton*>(widgetOf(item(110)));
    ASSERT_NE(morvil, nullptr);
    EXPECT_EQ(morvil->focusPolicy(), Qt::ClickFocus); // no tab stop
    auto* status = dynamic_cast<QLabel*>(widgetOf(item(112)));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->alignment() & Qt::AlignHCenter);
    auto* group = dynamic_cast<os2::qt::GroupBoxWidget*>(widgetOf(item(261)));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "TeX-format");
    EXPECT_NE(dynamic_cast<QRadioButton*>(widgetOf(item(108))), nullptr);
}

TEST_F(MainWindow, TextsAreCp850AndTraced)
{
    enableTrace("window");
    EXPECT_TRUE(WinSetDlgItemText(client, 112, "-"));
    // Byte 0x81 is u with diaeresis in code page 850 and has to reach Qt as U+00FC. The escape
    // ends before the R, which is no hex digit.
    EXPECT_TRUE(WinSetWindowText(frame, "Varek:  C:\\Z\x81RICH.TEX"));
    char text[80];
    EXPECT_EQ(WinQueryDlgItemText(client, 112, sizeof text, text), 1u);
    EXPECT_STREQ(text, "-");
    EXPECT_EQ(dynamic_cast<QLabel*>(widgetOf(item(112)))->text(), "-");
    EXPECT_EQ(widgetOf(frame)->windowTitle(), QString::fromUtf8("Varek:  C:\\Z\u00fcRICH.TEX"));
    // The size includes the terminator, so 8 bytes hold seven characters and the text is cut
    // between its two spaces.
    EXPECT_EQ(WinQueryWindowText(frame, 8, text), 7);
    EXPECT_STREQ(text, "Varek: ");
    std::vector<std::string> lines = traceLines();
    // The trace was enabled after the frame was loaded, so it holds the two calls that set a text;
    // the queries add no line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], R"({"ch":"window","op":"settext","window":"client","id":112,"text":"-"})");
    EXPECT_EQ(lines[1],
        "{\"ch\":\"window\",\"op\":\"settext\",\"window\":\"frame\",\"id\":1111,\"text\":\"Varek:  "
        "C:\\\\Z\u00fcRICH.TEX\"}");
    enableTrace("");
}

TEST_F(MainWindow, RadioButtonsCheckAndNotifyTheirOwner)
{
    EXPECT_EQ(SHORT1FROMMR(WinSendDlgItemMsg(client, 108, BM_QUERYCHECK, 0, 0)), 0);
    // BM_SETCHECK returns the state before the change, here unchecked.
    EXPECT_EQ(SHORT1FROMMR(WinSendDlgItemMsg(client, 108, BM_SETCHECK, MPFROMSHORT(1), 0)), 0);
    EXPECT_EQ(SHORT1FROMMR(WinSendDlgItemMsg(client, 108, BM_QUERYCHECK, 0, 0)), 1);
    // The program may uncheck the checked one; PM does not stop it.
    WinSendDlgItemMsg(client, 108, BM_SETCHECK, MPFROMSHORT(0), 0);
    EXPECT_EQ(SHORT1FROMMR(WinSendDlgItemMsg(client, 108, BM_QUERYCHECK, 0, 0)), 0);
    // Checked again so that the click on 109 has a button to uncheck.
    WinSendDlgItemMsg(client, 108, BM_SETCHECK, MPFROMSHORT(1), 0);

    WinShowWindow(frame, TRUE);
    // Drops whatever showing the frame recorded, since the sequence below allows no other message.
    clearSeen();
    QTest::mouseClick(widgetOf(item(109)), Qt::LeftButton);
    EXPECT_EQ(SHORT1FROMMR(WinSendDlgItemMsg(client, 109, BM_QUERYCHECK, 0, 0)), 1);
    EXPECT_EQ(SHORT1FROMMR(WinSendDlgItemMsg(client, 108, BM_QUERYCHECK, 0, 0)), 0);
    // Just one notification is expected: 108 loses its check without a message of its own. It is
    // sent, not posted, as it is in the record without the queue having run.
    const support::Expected expected[] = {
        { client, WM_CONTROL, support::mp1 | support::mp2, MAKEULONG(109, BN_CLICKED), item(109) },
    };
    EXPECT_TRUE(support::matchesSequence(seen(), expected));
}

TEST_F(MainWindow, PushButtonsPostCommandsAndHelpButtonsHelp)
{
    WinShowWindow(frame, TRUE);
    clearSeen();
    std::vector<Seen> help;
    // Keeps what reaches the help hook in the same form as the client's record, so the two can be
    // compared.
    os2::pm::setHelpHook([&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT&) {
        help.push_back({ hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2) });
        return true;
    });
    QTest::mouseClick(widgetOf(item(107)), Qt::LeftButton);
    QTest::mouseClick(widgetOf(item(105)), Qt::LeftButton);
    EXPECT_TRUE(seen().empty() || seen().back().msg != WM_COMMAND); // posted, not sent
    // Waiting for WM_HELP covers both clicks: 107 was clicked first, and posted messages come out
    // in order.
    ASSERT_TRUE(runUntilSeen(WM_HELP));
    const support::Expected expected[] = {
        { client, WM_COMMAND, support::mp1 | support::mp2, 107, MAKEULONG(CMDSRC_PUSHBUTTON, TRUE) },
        { client, WM_HELP, support::mp1 | support::mp2, 105, MAKEULONG(CMDSRC_PUSHBUTTON, TRUE) },
    };
    EXPECT_TRUE(support::matchesSequence(seen(), expected));
    // The client left WM_HELP to the default procedure, which took it to the frame.
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0], (Seen { frame, WM_HELP, 105, MAKEULONG(CMDSRC_PUSHBUTTON, TRUE) }));
}

TEST_F(MainWindow, DisabledButtonsTakeNoClicks)
{
    WinShowWindow(frame, TRUE);
    EXPECT_TRUE(WinEnableWindow(item(110), FALSE));
    EXPECT_FALSE(WinIsWindowEnabled(item(110)));
    QTest::mouseClick(widgetOf(item(110)), Qt::LeftButton);
    // WM_USER marks the end. It is posted after the click, so once it is seen, a WM_COMMAND from
    // the click would already be in the record.
    WinPostMsg(client, WM_USER, 0, 0);
    ASSERT_TRUE(runUntilSeen(WM_USER));
    for (const Seen& s : seen())
        EXPECT_NE(s.msg, static_cast<ULONG>(WM_COMMAND));
    EXPECT_TRUE(WinEnableWindow(item(110), TRUE));
    EXPECT_TRUE(WinIsWindowEnabled(item(110)));
}

TEST_F(MainWindow, PositionsCountFromTheScreensBottom)
{
    LONG width = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(width, screen.width());
    SWP swp;
    WinQueryWindowPos(frame, &swp);
    ASSERT_TRUE(WinSetWindowPos(
        frame, HWND_TOP, (width - 10) - swp.cx, 10, swp.cx, swp.cy, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE));
    EXPECT_TRUE(WinIsWindowVisible(frame));
    QRect geometry = widgetOf(frame)->geometry();
    // QRect's right and bottom are the last pixels inside it, hence the further 1. On a screen
    // 1024 wide the frame's last column is 1013.
    EXPECT_EQ(geometry.right(), screen.width() - 10 - 1);
    EXPECT_EQ(geometry.bottom(), screen.height() - 10 - 1);
    SWP back;
    WinQueryWindowPos(frame, &back);
    EXPECT_EQ(back.x, (width - 10) - swp.cx);
    EXPECT_EQ(back.y, 10);
    EXPECT_EQ(back.cx, swp.cx);
    EXPECT_EQ(back.cy, swp.cy);
    // A frame with a fixed border keeps its size.
    EXPECT_EQ(widgetOf(frame)->minimumSize(), widgetOf(frame)->maximumSize());
}

// Where a user may leave a frame: hanging over the left, right or bottom edge
// with most of it on the screen; it is put back exactly there.
TEST_F(MainWindow, AFramePartlyOffTheScreenComesWhollyOnMovedAsLittleAsItTakes)
{
    LONG width = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    LONG height = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    SWP own;
    WinQueryWindowPos(frame, &own);
    // The frame round the window (its title bar and border) comes inside too.
    WinShowWindow(frame, TRUE);
    // The differences between the two rectangles are the widths of the decoration, all 0 where the
    // platform draws none.
    QRect inner = widgetOf(frame)->geometry(), outer = widgetOf(frame)->frameGeometry();
    LONG left = inner.left() - outer.left(), right = outer.right() - inner.right();
    LONG top = inner.top() - outer.top(), bottom = outer.bottom() - inner.bottom();
    // Positions are of the frame's lower left corner, with y counted upwards. The bottom border
    // therefore sets the lowest y, and the title bar the highest. On a screen 600 high, with a
    // frame of 100 and a title bar of 20, asking for 550 gives 600 - 100 - 20 = 480. The
    // coordinate that needs no correction stays as asked.
    const struct {
        POINTL asked, shown;
    } cases[] = {
        { { -own.cx / 3, 10 }, { left, 10 } }, { { width - own.cx * 2 / 3, 10 }, { width - own.cx - right, 10 } },
        { { 10, -own.cy / 3 }, { 10, bottom } }, { { 10, height - own.cy / 2 }, { 10, height - own.cy - top } },
        { { 10, 20 }, { 10, 20 } }, // wholly on the screen: where it is put
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.asked.x) + "," + std::to_string(c.asked.y));
        // Without SWP_SIZE the two zeros are not taken as a size, which the check of cx below
        // confirms.
        ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, c.asked.x, c.asked.y, 0, 0, SWP_MOVE | SWP_SHOW));
        SWP swp;
        WinQueryWindowPos(frame, &swp);
        EXPECT_EQ(swp.x, c.shown.x);
        EXPECT_EQ(swp.y, c.shown.y);
        EXPECT_EQ(swp.cx, own.cx);
    }
}

TEST_F(MainWindow, CloseFromTheWindowManagerReachesTheClientAsWmClose)
{
    WinShowWindow(frame, TRUE);
    widgetOf(frame)->close();
    EXPECT_TRUE(WinIsWindowVisible(frame)); // the program decides
    // Taking WM_CLOSE here keeps it from the default handling, which would end in WM_QUIT.
    clientHook = [](HWND, ULONG msg, MPARAM, MPARAM, MRESULT&) { return msg == WM_CLOSE; };
    ASSERT_TRUE(runUntilSeen(WM_CLOSE));
}

TEST_F(MainWindow, UnhandledCloseQuits)
{
    WinPostMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), 0);
    QMSG msg {};
    // WinGetMsg returns false for WM_QUIT but still fills in the message, so it can be checked
    // after the loop.
    while (WinGetMsg(hab, &msg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &msg);
    EXPECT_EQ(msg.msg, static_cast<ULONG>(WM_QUIT));
}

TEST_F(MainWindow, FocusMovesToTheControlAsked)
{
    // With neither SWP_MOVE nor SWP_SIZE the zeros are ignored; the call just shows and activates
    // the frame.
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, item(102)));
    ASSERT_TRUE(runUntil([&] { return WinQueryFocus(HWND_DESKTOP) == item(102); }));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame);
}

// A monitor thread looks the frame's client up, as it does to post a job's
// end, while the GUI thread makes and destroys frames: every answer is the
// client of that frame or none, and no lookup reads a record being destroyed.
TEST(WindowTable, LookupsFromAnotherThreadWhileFramesAreDestroyed)
{
    std::atomic<uint64_t> current { 0 }; // frame << 32 | client
    std::atomic<int> lookups { 0 }, wrong { 0 };
    std::atomic<bool> stop { false };
    std::thread monitor([&] {
        while (!stop) {
            // One load takes both handles. Two separate variables could pair the frame of one
            // round with the client of another.
            uint64_t pair = current;
            HWND frame = static_cast<HWND>(pair >> 32), client = static_cast<HWND>(pair);
            HWND found = WinWindowFromID(frame, FID_CLIENT);
            // The pair may be out of date by now: a frame already destroyed rightly gives no
            // client. A frame of 0 means that the first round has not stored its pair yet.
            if (frame && found != client && found != NULLHANDLE)
                ++wrong;
            ++lookups;
        }
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int round = 0; round < 100 && std::chrono::steady_clock::now() < deadline; ++round) {
        HWND frame = loadMainWindow();
        HWND client = WinWindowFromID(frame, FID_CLIENT);
        // The next lookup counted may still have read the previous pair, so the loop below waits
        // for two: the second must have read this one.
        current = static_cast<uint64_t>(frame) << 32 | client;
        // The other thread is at it when the frame goes.
        for (int seen = lookups; lookups < seen + 2 && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::yield();
        WinDestroyWindow(frame);
    }
    // The monitor uses this function's locals by reference, so it has to be stopped and joined
    // before they go.
    stop = true;
    monitor.join();
    // A full run of 100 rounds, each waiting for two more lookups, counts at least 200.
    EXPECT_GT(lookups, 100);
    EXPECT_EQ(wrong, 0);
}

} // namespace
