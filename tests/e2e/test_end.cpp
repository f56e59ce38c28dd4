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
