// SPDX-License-Identifier: GPL-2.0-or-later
// Accelerator keys and F1: real key events anywhere in the frame become
// WM_COMMAND at the client and WM_HELP at the help hook; a key whose menu
// item or button is greyed does nothing.
#include "pm/hooks.h"
#include "pm/pmtest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

using namespace pmtest;

namespace {

// Each test gets a fresh main window with accelerator table and menu attached, shown and with the
// keyboard focus on button 101. A failed assertion in SetUp skips the test body, but TearDown
// still runs.
class Accel : public testing::Test {
protected:
    void SetUp() override
    {
        // The record of messages is shared between tests, so it is emptied here, and again at the
        // end to drop what the setup itself caused.
        clearSeen();
        frame = loadMainWindow();
        client = WinWindowFromID(frame, FID_CLIENT);
        HACCEL accel = WinLoadAccelTable(hab, NULLHANDLE, 1);
        ASSERT_NE(accel, NULLHANDLE);
        ASSERT_TRUE(WinSetAccelTable(hab, accel, frame));
        ASSERT_NE(WinLoadMenu(frame, NULLHANDLE, ID_MENU), NULLHANDLE);
        // The menu was loaded after the frame was made; this message tells the frame to take it
        // into its layout.
        WinSendMsg(frame, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), 0);
        // Without SWP_MOVE or SWP_SIZE the four zeros are ignored, and the window keeps its place
        // and size.
        WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE);
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(client, 101));
        // Activation by the window system may come later than the call. The tests send keys to
        // QApplication::focusWidget(), which would be null or another widget before this holds.
        ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == widgetOf(WinWindowFromID(client, 101)); }));
        clearSeen();
    }
    void TearDown() override
    {
        // The hooks capture local variables of the test body by reference. Those are gone by now,
        // so the hook must be removed before destroying the window can send anything to it.
        os2::pm::setHelpHook(nullptr);
        WinDestroyWindow(frame);
    }
    // The WM_COMMAND messages the client got for a key pressed on a widget.
    std::vector<Seen> commandsOfKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        clearSeen();
        QTest::keyClick(widget, key, modifiers);
        // WM_USER is a marker queued behind whatever the key posted. Once it has been seen, the
        // earlier messages have been handled, so an empty result means no command came, without
        // waiting for a timeout.
        WinPostMsg(client, WM_USER, 0, 0);
        EXPECT_TRUE(runUntilSeen(WM_USER));
        std::vector<Seen> commands;
        for (const Seen& s : seen())
            if (s.msg == WM_COMMAND)
                commands.push_back(s);
        return commands;
    }

    HWND frame = NULLHANDLE, client = NULLHANDLE;
};

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    USHORT command; // 0: none
};

// The test listing shows a case by this, not by its bytes.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class AccelKeys : public Accel, public testing::WithParamInterface<KeyCase> { };

TEST_P(AccelKeys, FromAFocusedButton)
{
    const KeyCase& c = GetParam();
    std::vector<Seen> commands = commandsOfKey(QApplication::focusWidget(), c.key, c.modifiers);
    if (!c.command) {
        EXPECT_TRUE(commands.empty());
        return;
    }
    // A fatal check, because the next line reads the first element.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], (Seen { client, WM_COMMAND, c.command, MAKEULONG(CMDSRC_ACCELERATOR, FALSE) }));
}

// The names become part of the test names, where only letters, digits and underscores may stand,
// hence CtrlX without a plus sign. Plain X and Alt+X miss the Control that the table asks for, and
// Shift+F3 carries a modifier that its entry lacks.
INSTANTIATE_TEST_SUITE_P(Keys, AccelKeys,
    testing::Values(KeyCase { "F3", Qt::Key_F3, Qt::NoModifier, 203 },
        KeyCase { "F4", Qt::Key_F4, Qt::NoModifier, 208 }, KeyCase { "CtrlX", Qt::Key_X, Qt::ControlModifier, 108 },
        KeyCase { "CtrlE", Qt::Key_E, Qt::ControlModifier, 101 }, KeyCase { "PlainX", Qt::Key_X, Qt::NoModifier, 0 },
        KeyCase { "ShiftF3", Qt::Key_F3, Qt::ShiftModifier, 0 }, KeyCase { "AltX", Qt::Key_X, Qt::AltModifier, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

struct GreyedCase {
    const char* name;
    USHORT command; // the menu item or button that is greyed
    bool menuItem;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

void PrintTo(const GreyedCase& c, std::ostream* os)
{
    *os << c.name;
}

class GreyedCommands : public Accel, public testing::WithParamInterface<GreyedCase> {
protected:
    void setEnabled(const GreyedCase& c, bool enabled)
    {
        // The TRUE lets the search go into submenus, where 208 lies. In the last parameter the low
        // word is the mask and the high word the new value: 0x4000 under mask 0x4000 sets the
        // disabled bit, and 0xBFFF has that bit clear.
        if (c.menuItem)
            WinSendMsg(WinWindowFromID(frame, FID_MENU), MM_SETITEMATTR, MPFROM2SHORT(c.command, TRUE),
                MPFROMLONG(enabled ? 0xBFFF4000 : 0x40004000));
        else
            WinEnableWindow(WinWindowFromID(client, c.command), enabled);
    }
};

TEST_P(GreyedCommands, KeyDoesNothingWhileGreyed)
{
    const GreyedCase& c = GetParam();
    // The key goes to a control that stays enabled, as a user's would.
    QWidget* focus = widgetOf(WinWindowFromID(client, 102));
    setEnabled(c, false);
    EXPECT_TRUE(commandsOfKey(focus, c.key, c.modifiers).empty());
    // The same key must work again now, which shows that the silence before came from the greying
    // and not from a key that was lost.
    setEnabled(c, true);
    EXPECT_EQ(commandsOfKey(focus, c.key, c.modifiers),
        std::vector<Seen>({ { client, WM_COMMAND, c.command, MAKEULONG(CMDSRC_ACCELERATOR, FALSE) } }));
}

INSTANTIATE_TEST_SUITE_P(Greyed, GreyedCommands,
    testing::Values(GreyedCase { "SelectMenuItem", 208, true, Qt::Key_F4, Qt::NoModifier },
        GreyedCase { "EditButton", 101, false, Qt::Key_E, Qt::ControlModifier },
        GreyedCase { "MorButton", 110, false, Qt::Key_R, Qt::ControlModifier }),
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
    // The message goes to the frame, and mp1 names the control that had the focus, button 101.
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
    // Sent messages are handled before the call returns, so no wait is needed. SC_RESTORE is the
    // counterexample: it must not turn up in the hook's list.
    for (USHORT command : { SC_HELPINDEX, SC_HELPEXTENDED, SC_HELPKEYS, SC_RESTORE })
        WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(command), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    EXPECT_EQ(commands, (std::vector<USHORT> { SC_HELPINDEX, SC_HELPEXTENDED, SC_HELPKEYS }));
}

} // namespace
