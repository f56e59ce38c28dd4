// SPDX-License-Identifier: GPL-2.0-or-later
// A text tool that floods its terminal window (xterm on a private Xvfb with
// openbox): the terminal keeps up, and the session, which is over only once
// the terminal has closed, ends with the tool's own result.
#include "ses/sessiontest.h"
#include "support/desktop.h"
#include "support/wait.h"

#include <os2/os2.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace testing_ses;

namespace {

class TerminalFault : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        static support::Desktop server(support::Desktop::WindowManager::openbox);
        ASSERT_TRUE(server.ready()) << "no Xvfb with openbox";
        setenv("DISPLAY", server.display().c_str(), 1);
        unsetenv("OS2_TERMINAL");
        tool_ = probe_.substr(0, probe_.rfind('/') + 1) + "fault_tool";
    }
    void TearDown() override
    {
        unsetenv("DISPLAY");
        SessionTest::TearDown();
    }

    std::string tool_;
};

TEST_F(TerminalFault, ToolWritingMegabytesToItsTerminalEnds)
{
    std::string inputs = "flood " + std::to_string(8 << 20);
    STARTDATA data = startData(tool_.c_str(), inputs.c_str());
    ULONG id = 0;
    ASSERT_EQ(startData(data, id), NO_ERROR);
    Element element = readElement(std::chrono::seconds(120));
    ASSERT_EQ(element.rc, NO_ERROR) << "the session did not end";
    EXPECT_EQ(element.id, id);
    EXPECT_EQ(element.result, 0);
}

} // namespace
