// SPDX-License-Identifier: GPL-2.0-or-later
// A program that ends with threads still waiting in the platform, which
// wake while its static objects are destroyed.
#include "faults/child.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(ExitFault, ThreadsWakingAtExitFindThePlatformWhole)
{
    support::ScratchDir runtime("varek-exit-fault");
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    Child program("exit_tool", {});
    std::string said = program.readLine();
    int status = program.wait();
    EXPECT_EQ(said, "ok");
    EXPECT_EQ(status, 0);
}

} // namespace
