// The real program under X11: it shows its window and F3 ends it.
#include "e2e/desktop.h"

#include <gtest/gtest.h>

using e2e::Desktop;
using e2e::Varek;

TEST(EndToEnd, F3EndsTheProgramWithExitCodeZero)
{
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    Varek varek(desktop);
    unsigned long window = varek.waitForWindow();
    ASSERT_NE(window, 0u);
    varek.key(window, "F3");
    EXPECT_EQ(varek.waitForExit(), 0);
    EXPECT_TRUE(varek.waitForTrace({ "\"ch\":\"command\"", "\"id\":203", "\"source\":\"accelerator\"" }));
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
    EXPECT_TRUE(varek.waitForTrace({ "\"ch\":\"msgbox\"", "Invalid drive or path!", "AAAAAAAAAA" }));
    EXPECT_TRUE(varek.waitForTrace({ "\"ch\":\"window\"", "NEWTEX.TEX" })) << "the new file takes its place";
    unsigned long window = varek.waitForWindow();
    ASSERT_NE(window, 0u);
    varek.key(window, "F3");
    EXPECT_EQ(varek.waitForExit(), 0);
}
