// SPDX-License-Identifier: GPL-2.0-or-later
// The current file taken from the command line.
#include "app/startup.h"
#include "core/globals.h"
#include "dos/drivetree.h"
#include "resources/ids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

// The file named on the command line, as a file manager or a Linux shell
// gives it: its Linux path, absolute or relative, in UTF-8. It becomes its
// drive path in CP850; a name no drive holds or CP850 cannot write is
// refused, shown as far as CP850 can show it, with the reason when the
// message needs one.
TEST(StartupFile, TakesTheDrivePathOfTheFirstArgument)
{
    DriveTree tree; // C: and D: mapped, the process in C:\Docs
    std::string home = tree.path("c/Docs"); // what a shell makes of ~/ for this test
    struct Case {
        std::vector<std::string> args;
        std::string current;
        const char* refused; // nullptr: taken
        ULONG reason = 0; // the message appended to the refusal
    };
    const std::string fits = "C:\\Docs\\" + std::string(71, 'a');
    const std::string tooLong(80, 'b');
    std::vector<Case> cases = {
        { { "varek" }, "", nullptr },
        { { "varek", "" }, "", nullptr },
        { { "varek", tree.path("c/Docs/Paper.TEX") }, "C:\\Docs\\Paper.TEX", nullptr },
        { { "varek", tree.path("d/Work/new paper.tex") }, "D:\\Work\\new paper.tex", nullptr },
        { { "varek", "Paper.TEX" }, "C:\\Docs\\Paper.TEX", nullptr },
        { { "varek", "Sub/../my paper.tex" }, "C:\\Docs\\my paper.tex", nullptr },
        { { "varek", "./Sub/x.tex", "SECOND.TEX" }, "C:\\Docs\\Sub\\x.tex", nullptr },
        { { "varek", home + "/r\xC3\xA9sum\xC3\xA9.tex" }, "C:\\Docs\\r\x82sum\x82.tex", nullptr },
        { { "varek", "gr\xC3\xBC\xC3\x9F.tex" }, "C:\\Docs\\gr\x81\xE1.tex", nullptr },
        { { "varek", "C:\\TEX\\PLAIN.TEX" }, "C:\\TEX\\PLAIN.TEX", nullptr },
        { { "varek", "C:\\TEX\\\xC3\xBC.TEX" }, "C:\\TEX\\\x81.TEX", nullptr },
        { { "varek", tree.path("c/Docs/") + std::string(71, 'a') }, fits, nullptr },
        // No drive holds it.
        { { "varek", tree.path("elsewhere/paper.tex") }, "", nullptr },
        // CP850 cannot write it.
        { { "varek", "euro\xE2\x82\xAC.tex" }, "", "euro?.tex", IDS_UNKEPTCHARACTER },
        { { "varek", "bad\xFF.tex" }, "", "bad?.tex", IDS_UNKEPTCHARACTER },
        // Its drive path would not fit the current file.
        { { "varek", tree.path("c/Docs/") + tooLong }, "", nullptr, IDS_NAMETOOLONG },
        // "--" ends the options: what follows is a file whatever its name.
        { { "varek", "--", "--help" }, "C:\\Docs\\--help", nullptr },
        { { "varek", "--", "--", "x.tex" }, "C:\\Docs\\--", nullptr },
        { { "varek", "-" }, "C:\\Docs\\-", nullptr },
        { { "varek", "--" }, "", nullptr },
    };
    cases[12].refused = cases[12].args[1].c_str();
    std::string longName = "C:\\Docs\\" + tooLong;
    cases[15].refused = longName.c_str();
    for (Case& c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "no argument");
        strcpy(szCurrentFile, "OLD.TEX");
        take(c.args);
        EXPECT_EQ(szCurrentFile, c.current);
        EXPECT_EQ(szCurrentFile[CCHTEXT - 1], '\0');
        ASSERT_EQ(pszRefusedStartupFile != nullptr, c.refused != nullptr);
        if (c.refused) {
            EXPECT_STREQ(pszRefusedStartupFile, c.refused);
        }
        EXPECT_EQ(idRefusalReason, c.reason);
    }
}
