// Accelerator keys and F1: real key events anywhere in the frame become
// WM_COMMAND at the client and WM_HELP at the help hook.
#include "pm/hooks.h"
#include "pm/pmtest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

using namespace pmtest;

namespace {

class Accel : public testing::Test {
protected:
    void SetUp() override
    {
        clearSeen();
        frame = loadMainWindow();
        client = WinWindowFromID(frame, FID_CLIENT);
        HACCEL accel = WinLoadAccelTable(hab, NULLHANDLE, 1);
        ASSERT_NE(accel, NULLHANDLE);
        ASSERT_TRUE(WinSetAccelTable(hab, accel, frame));
        WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE);
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(client, 101));
        ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == widgetOf(WinWindowFromID(client, 101)); }));
        clearSeen();
    }
    void TearDown() override
    {
        os2::pm::setHelpHook(nullptr);
        WinDestroyWindow(frame);
    }
    HWND frame = NULLHANDLE, client = NULLHANDLE;
};

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    USHORT command; // 0: none
};

class AccelKeys : public Accel, public testing::WithParamInterface<KeyCase> { };

TEST_P(AccelKeys, FromAFocusedButton)
{
    const KeyCase& c = GetParam();
    QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
    WinPostMsg(client, WM_USER, 0, 0);
    ASSERT_TRUE(runUntilSeen(WM_USER));
    std::vector<Seen> commands;
    for (const Seen& s : seen())
        if (s.msg == WM_COMMAND)
            commands.push_back(s);
    if (!c.command) {
        EXPECT_TRUE(commands.empty());
        return;
    }
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], (Seen { client, WM_COMMAND, c.command, MAKEULONG(CMDSRC_ACCELERATOR, FALSE) }));
}

INSTANTIATE_TEST_SUITE_P(Keys, AccelKeys,
    testing::Values(KeyCase { "F3", Qt::Key_F3, Qt::NoModifier, 203 },
        KeyCase { "F4", Qt::Key_F4, Qt::NoModifier, 208 }, KeyCase { "CtrlX", Qt::Key_X, Qt::ControlModifier, 108 },
        KeyCase { "CtrlE", Qt::Key_E, Qt::ControlModifier, 101 }, KeyCase { "PlainX", Qt::Key_X, Qt::NoModifier, 0 },
        KeyCase { "ShiftF3", Qt::Key_F3, Qt::ShiftModifier, 0 }, KeyCase { "AltX", Qt::Key_X, Qt::AltModifier, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Accel, F1AsksForHelpForTheFocusedControl)
{
    std::vector<Seen> help;
    os2::pm::setHelpHook([&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT&) {
        help.push_back({ hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2) });
        return true;
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    ASSERT_TRUE(runUntil([&] { return !help.empty(); }));
    EXPECT_EQ(help[0], (Seen { frame, WM_HELP, 101, MAKEULONG(CMDSRC_ACCELERATOR, FALSE) }));
}

TEST_F(Accel, HelpSystemCommandsReachTheHook)
{
    std::vector<USHORT> commands;
    os2::pm::setHelpHook([&](HWND, ULONG msg, MPARAM mp1, MPARAM, MRESULT&) {
        if (msg == WM_SYSCOMMAND)
            commands.push_back(SHORT1FROMMP(mp1));
        return true;
    });
    for (USHORT command : { SC_HELPINDEX, SC_HELPEXTENDED, SC_HELPKEYS, SC_RESTORE })
        WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(command), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    EXPECT_EQ(commands, (std::vector<USHORT> { SC_HELPINDEX, SC_HELPEXTENDED, SC_HELPKEYS }));
}

} // namespace
