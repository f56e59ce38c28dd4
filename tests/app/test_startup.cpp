// The current file taken from the command line.
#include "app/startup.h"
#include "app/varek.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void take(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    TakeStartupFile(int(args.size()), argv.data());
}

} // namespace

TEST(StartupFile, TakesTheFirstArgumentThatFits)
{
    struct Case {
        std::vector<std::string> args;
        std::string current;
        bool refused;
    };
    const std::string fits(79, 'a');
    const std::string tooLong(80, 'b');
    std::vector<Case> cases = {
        { { "varek" }, "", false },
        { { "varek", "PAPER.TEX" }, "PAPER.TEX", false },
        { { "varek", "FIRST.TEX", "SECOND.TEX" }, "FIRST.TEX", false },
        { { "varek", "" }, "", false },
        { { "varek", fits }, fits, false },
        { { "varek", tooLong }, "", true },
        { { "varek", tooLong + tooLong, "OTHER.TEX" }, "", true },
    };
    for (Case& c : cases) {
        strcpy(szCurrentFile, "OLD.TEX");
        take(c.args);
        EXPECT_EQ(szCurrentFile, c.current);
        EXPECT_EQ(szCurrentFile[CCHTEXT - 1], '\0');
        ASSERT_EQ(pszRefusedStartupFile != nullptr, c.refused) << c.args.size();
        if (c.refused) {
            EXPECT_STREQ(pszRefusedStartupFile, c.args[1].c_str());
        }
    }
}
