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

// Keys of greyed buttons do nothing, as clicks on them do: with a ".TEX"
// file current, Mo~r and ~SAB are greyed.
TEST(EndToEnd, KeysOfGreyedButtonsDoNothing)
{
    Desktop desktop(Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    Varek varek(desktop);
    unsigned long window = varek.waitForWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(varek.waitForTrace({ "\"ch\":\"window\"", "NEWTEX.TEX" }));
    // Ctrl+X, whose radio button is enabled, comes after them: once it is
    // seen, they have been handled.
    for (const char* key : { "ctrl+r", "ctrl+s", "ctrl+x" })
        varek.key(window, key);
    EXPECT_TRUE(varek.waitForTrace({ "\"ch\":\"command\"", "\"id\":108", "\"source\":\"accelerator\"" }));
    varek.key(window, "F3");
    EXPECT_EQ(varek.waitForExit(), 0);
    for (const std::string& line : varek.trace())
        if (line.find("\"ch\":\"command\"") != std::string::npos) {
            EXPECT_EQ(line.find("\"id\":110"), std::string::npos) << line;
            EXPECT_EQ(line.find("\"id\":111"), std::string::npos) << line;
        }
}
