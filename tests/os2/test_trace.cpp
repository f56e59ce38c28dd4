// SPDX-License-Identifier: GPL-2.0-or-later
#include "trace/trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace os2::trace;

namespace {

// Points the trace at a file of its own through environment variables and compares what is written
// there, character for character. Each test sets OS2_DEBUG to the channels it wants and then calls
// reconfigure(), which makes the new settings count. SetUp sets only the file name, and TearDown
// clears both variables for the tests that follow.
class TraceFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number keeps test programs that run at the same time out of each other's
        // file.
        path_ = ::testing::TempDir() + "trace-" + std::to_string(getpid()) + ".jsonl";
        // A file left by an earlier process with the same number could otherwise add its lines to
        // the comparison.
        std::remove(path_.c_str());
        setenv("OS2_DEBUG_FILE", path_.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("OS2_DEBUG");
        unsetenv("OS2_DEBUG_FILE");
        // Comes after both variables are gone, so that the trace drops this test's settings.
        reconfigure();
        std::remove(path_.c_str());
    }
    // Reads the file afresh on each call, so an event must have reached it by the time write()
    // returns. A file that does not exist gives an empty string.
    std::string contents()
    {
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string path_;
};

} // namespace

TEST_F(TraceFile, WritesOneJsonObjectALine)
{
    setenv("OS2_DEBUG", "msgbox,session", 1);
    reconfigure();
    std::vector<std::string> args = { "&plain", "/docs/a \"b\".tex" };
    Event(Channel::msgbox).text("caption", "varek").text("text", "  saved!\r").number("style", 16439).write();
    Event(Channel::session).text("op", "start").texts("args", args).flag("fg", true).write();
    // Fields appear in the order of the calls. The carriage return and the quotes must come out
    // escaped, or the line would not be valid JSON.
    EXPECT_EQ(contents(),
        "{\"ch\":\"msgbox\",\"caption\":\"varek\",\"text\":\"  saved!\\r\",\"style\":16439}\n"
        "{\"ch\":\"session\",\"op\":\"start\",\"args\":[\"&plain\",\"/docs/a \\\"b\\\".tex\"],\"fg\":true}\n");
}

TEST_F(TraceFile, OnlyEnabledChannelsWrite)
{
    setenv("OS2_DEBUG", "alarm", 1);
    reconfigure();
    EXPECT_TRUE(enabled(Channel::alarm));
    EXPECT_FALSE(enabled(Channel::window));
    // Its channel is off, so the exact comparison below fails if this event leaves any line.
    Event(Channel::window).text("op", "settext").write();
    Event(Channel::alarm).number("type", 2).write();
    EXPECT_EQ(contents(), "{\"ch\":\"alarm\",\"type\":2}\n");
}

TEST_F(TraceFile, AllEnablesEveryChannel)
{
    setenv("OS2_DEBUG", "all", 1);
    reconfigure();
    // The channels are listed by hand, so a new one is covered only when it is added here.
    for (Channel c : { Channel::msgbox, Channel::alarm, Channel::session, Channel::queue, Channel::profile,
             Channel::window, Channel::menu, Channel::command, Channel::drop, Channel::help })
        EXPECT_TRUE(enabled(c));
}
