// SPDX-License-Identifier: GPL-2.0-or-later
// The action bar: attaching it, item attributes in their four forms, and
// what choosing an item sends.
#include "pm/hooks.h"
#include "pm/pmtest.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

using namespace pmtest;

namespace {

// Attaches an action bar to a fresh main window and checks it from both sides: through PM menu
// messages and through the Qt actions that show it. Set-up loads the menu, tells the frame to take
// it up and only then looks up its handle. Tests change item attributes with MM_SETITEMATTR and
// read them back from the menu or the QAction. To choose an item they trigger its action and look
// at the recorded or hooked messages.
class Menu : public testing::Test {
protected:
    void SetUp() override
    {
        clearSeen();
        frame = loadMainWindow();
        client = WinWindowFromID(frame, FID_CLIENT);
        // A failed ASSERT in set-up skips the test body, so no test runs with a null menu handle;
        // tear-down still runs.
        ASSERT_NE(WinLoadMenu(frame, NULLHANDLE, ID_MENU), NULLHANDLE);
        WinSendMsg(frame, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), 0);
        menu = WinWindowFromID(frame, FID_MENU);
        ASSERT_NE(menu, NULLHANDLE);
    }
    void TearDown() override { WinDestroyWindow(frame); }

    // The text must match in full, with the mnemonic's ampersand, the tab and the key name.
    // Submenus are searched too, and the first match wins. Callers use the result without a check,
    // so a changed menu text has to be changed in the tests as well.
    QAction* action(const QString& text)
    {
        for (QAction* a : widgetOf(menu)->findChildren<QAction*>())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    USHORT attributes(USHORT id)
    {
        // TRUE extends the search to submenus. The mask lets through just the two attributes
        // tested, so results can be compared exactly.
        return SHORT1FROMMR(
            WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(MIA_DISABLED | MIA_CHECKED)));
    }

    HWND frame = NULLHANDLE, client = NULLHANDLE, menu = NULLHANDLE;
};

TEST_F(Menu, IsTheFramesActionBarWithMnemonicsAndKeyTexts)
{
    auto* bar = dynamic_cast<QMenuBar*>(widgetOf(menu));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), widgetOf(frame));
    ASSERT_EQ(bar->actions().size(), 3);
    EXPECT_EQ(bar->actions()[0]->text(), "&File");
    EXPECT_NE(action("&Select...\tF4"), nullptr);
    // The blank before the tab is part of the item's text and has to stay in the literal.
    EXPECT_NE(action("&End \tF3"), nullptr);
    // A doubled ampersand is Qt's way to write a literal one; the single one marks the mnemonic.
    EXPECT_NE(action("by &Drag&&Drop"), nullptr);
}

// The button for the items a narrow action bar has no room for still shows
// the style's arrows, read only when it is shown.
TEST_F(Menu, ActionBarsOverflowButtonHasItsIcon)
{
    auto* bar = dynamic_cast<QMenuBar*>(widgetOf(menu));
    ASSERT_NE(bar, nullptr);
    // Qt makes this button itself and gives it this object name, so the lookup depends on Qt's
    // internals.
    auto* overflow = bar->findChild<QToolButton*>("qt_menubar_ext_button");
    ASSERT_NE(overflow, nullptr);
    QImage arrows = overflow->icon().pixmap(16, 16).toImage();
    ASSERT_FALSE(arrows.isNull());
    // An image can have a size and still be fully transparent, so one pixel with some alpha is
    // needed as proof. The loops stop at the first one found.
    bool drawn = false;
    for (int y = 0; y < arrows.height() && !drawn; ++y)
        for (int x = 0; x < arrows.width() && !drawn; ++x)
            drawn = qAlpha(arrows.pixel(x, y)) != 0;
    EXPECT_TRUE(drawn);
}

struct AttrCase {
    const char* name;
    USHORT id;
    // The low half is the mask and the high half the new bits. 0xBFFF4000 has mask 0x4000 and
    // value 0xBFFF, which lacks that bit, so the attribute is cleared and the others stay.
    ULONG mp2;
    USHORT before; // attributes set first
    USHORT after;
};

// The test listing shows a case by this, not by its bytes.
void PrintTo(const AttrCase& c, std::ostream* os)
{
    *os << c.name;
}

class MenuAttributes : public Menu, public testing::WithParamInterface<AttrCase> { };

TEST_P(MenuAttributes, FourFormsFromTopLevelAndSubmenus)
{
    const AttrCase& c = GetParam();
    // The mask covers both attributes, so whatever c.before leaves out is cleared and each case
    // starts from a known state.
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(c.id, TRUE), MPFROM2SHORT(MIA_DISABLED | MIA_CHECKED, c.before));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(c.id, TRUE), MPFROMLONG(c.mp2))));
    EXPECT_EQ(attributes(c.id), c.after);
}

// Where the starting state holds the other attribute, it must survive: "enable" starts with both
// set and ends with MIA_CHECKED alone, and "check" starts disabled and ends with both.
INSTANTIATE_TEST_SUITE_P(Forms, MenuAttributes,
    testing::Values(AttrCase { "disable", 208, 0x40004000, 0, MIA_DISABLED },
        AttrCase { "enable", 208, 0xBFFF4000, MIA_DISABLED | MIA_CHECKED, MIA_CHECKED },
        AttrCase { "check", 223, 0x20002000, MIA_DISABLED, MIA_DISABLED | MIA_CHECKED },
        AttrCase { "uncheck", 223, 0xDFFF2000, MIA_CHECKED, 0 },
        AttrCase { "disable a submenu holder", 210, 0x40004000, 0, MIA_DISABLED }),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest does not accept spaces in the names of parameterized tests.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(Menu, AttributesShowAndAreTraced)
{
    enableTrace("menu");
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(208, TRUE), MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(221, TRUE), MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED));
    EXPECT_FALSE(action("&Select...\tF4")->isEnabled());
    EXPECT_TRUE(action("&min/max Previewer")->isChecked());
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(208, TRUE), MPFROM2SHORT(MIA_DISABLED, ~MIA_DISABLED));
    EXPECT_TRUE(action("&Select...\tF4")->isEnabled());
    std::vector<std::string> lines = traceLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], R"({"ch":"menu","op":"setattr","item":208,"mask":16384,"value":16384})");
    // The value is traced after masking: ~MIA_DISABLED has many bits set, but none within the mask
    // 16384, so 0 is written.
    EXPECT_EQ(lines[2], R"({"ch":"menu","op":"setattr","item":208,"mask":16384,"value":0})");
    enableTrace("");
}

TEST_F(Menu, ItemsInSubmenusAreFoundOnlyWhenAsked)
{
    // With FALSE the submenus are not searched, so item 208 is not found. The query below does
    // search them, and its 0 shows that nothing was changed on the way.
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(208, FALSE), MPFROMLONG(0x40004000))));
    EXPECT_EQ(attributes(208), 0);
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(4711, TRUE), MPFROMLONG(0x40004000))));
}

TEST_F(Menu, ChoosingAnItemPostsItsCommandOrSystemCommand)
{
    action("&End \tF3")->trigger();
    action("Help &index...")->trigger();
    ASSERT_TRUE(runUntilSeen(WM_COMMAND));
    ASSERT_TRUE(runUntil([] { return true; }));
    std::vector<Seen> got;
    for (const Seen& s : seen())
        if (s.msg == WM_COMMAND || s.msg == WM_SYSCOMMAND)
            got.push_back(s);
    // The system command goes to the frame, not to the recording client.
    const std::vector<Seen> expected = { { client, WM_COMMAND, 203, MAKEULONG(CMDSRC_MENU, TRUE) } };
    EXPECT_EQ(got, expected);
}

TEST_F(Menu, SystemCommandItemsReachTheFrameAndItsHelp)
{
    std::vector<Seen> help;
    // The hook holds a reference to the local vector, so it is removed below; this fixture's
    // tear-down does not do it.
    os2::pm::setHelpHook([&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT&) {
        help.push_back({ hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2) });
        return true;
    });
    action("Help &index...")->trigger();
    ASSERT_TRUE(runUntil([&] { return !help.empty(); }));
    os2::pm::setHelpHook(nullptr);
    // The message carries the frame's handle, not the client's, and the item's id arrives in mp1
    // just as for a plain command.
    EXPECT_EQ(help[0], (Seen { frame, WM_SYSCOMMAND, SC_HELPINDEX, MAKEULONG(CMDSRC_MENU, TRUE) }));
}

TEST_F(Menu, UnknownMenuIsNotLoaded)
{
    // Reading the error clears it, so the code checked below can only come from WinLoadMenu.
    WinGetLastError(hab);
    EXPECT_EQ(WinLoadMenu(frame, NULLHANDLE, 4711), NULLHANDLE);
    EXPECT_EQ(WinGetLastError(hab), static_cast<ERRORID>(PMERR_RESOURCE_NOT_FOUND));
    // The action bar in place stays.
    EXPECT_EQ(WinWindowFromID(frame, FID_MENU), menu);
}

TEST_F(Menu, ACheckedItemStaysAsTheProgramSetIt)
{
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(222, TRUE), MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED));
    // Triggering a checkable QAction flips its check mark, which would clear it here. A PM item
    // changes only when the program says so, so both the action and the queried attribute must
    // still be checked.
    action("by &restart")->trigger();
    EXPECT_TRUE(action("by &restart")->isChecked());
    EXPECT_EQ(attributes(222), MIA_CHECKED);
}

} // namespace
