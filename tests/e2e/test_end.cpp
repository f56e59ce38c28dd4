// SPDX-License-Identifier: GPL-2.0-or-later
// The real program under X11: it shows its window and F3 ends it.
#include "e2e/varek.h"

#include <gtest/gtest.h>

using e2e::Varek;
using support::Desktop;

namespace {

bool newFileShown(const support::TraceEvent& event)
{
    return event.has({ { "ch", "window" }, { "op", "settext" } }) && event.mentions("text", "NEWTEX.TEX");
}

} // namespace

TEST(EndToEnd, F3EndsTheProgramWithExitCodeZero)
{
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    Varek varek(desktop);
    unsigned long window = varek.waitForWindow();
    ASSERT_NE(window, 0u);
    varek.key(window, "F3");
    EXPECT_EQ(varek.waitForExit(), 0);
    EXPECT_TRUE(varek.waitForTrace({ { "ch", "command" }, { "id", 203 }, { "source", "accelerator" } }));
}

TEST(EndToEnd, AnArgumentTooLongForTheCurrentFileIsRefusedAndTheShellRuns)
{
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    const std::string name = std::string(150, 'A') + ".TEX";
    Varek varek(desktop, { name });
    // The refusal comes before the main window: the first window is its box.
    unsigned long box = varek.waitForWindow();
    ASSERT_NE(box, 0u);
    varek.key(box, "Return");
    EXPECT_TRUE(varek.waitForEvent([](const support::TraceEvent& e) {
        return e.has({ { "ch", "msgbox" } }) && e.mentions("text", "Invalid drive or path!")
            && e.mentions("text", "AAAAAAAAAA");
    }));
    EXPECT_TRUE(varek.waitForEvent(newFileShown)) << "the new file takes its place";
    unsigned long window = varek.waitForWindow();
    ASSERT_NE(window, 0u);
    varek.key(window, "F3");
    EXPECT_EQ(varek.waitForExit(), 0);
}

// Keys of greyed buttons do nothing, as clicks on them do: with a ".TEX"
// file current, Mo~r and ~SAB are greyed.
TEST(EndToEnd, KeysOfGreyedButtonsDoNothing)
{
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    Varek varek(desktop);
    unsigned long window = varek.waitForWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(varek.waitForEvent(newFileShown));
    // Ctrl+X, whose radio button is enabled, comes after them: once it is
    // seen, they have been handled.
    for (const char* key : { "ctrl+r", "ctrl+s", "ctrl+x" })
        varek.key(window, key);
    EXPECT_TRUE(varek.waitForTrace({ { "ch", "command" }, { "id", 108 }, { "source", "accelerator" } }));
    varek.key(window, "F3");
    EXPECT_EQ(varek.waitForExit(), 0);
    for (const support::TraceEvent& command : support::having(varek.trace(), { { "ch", "command" } })) {
        EXPECT_NE(command.number("id"), 110) << command;
        EXPECT_NE(command.number("id"), 111) << command;
    }
}
