// SPDX-License-Identifier: GPL-2.0-or-later
#include "dos/drivetree.h"
#include "ses/arguments.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

using os2::ses::splitArguments;
using Words = std::vector<std::string>;

// Quotes group characters without ending a word, so x"y z"w is one word, yet an empty pair
// standing alone still gives an empty word. Backslashes and shell characters are plain text.
TEST(SplitArguments, BlanksTabsAndQuotes)
{
    struct Case {
        const char* inputs;
        Words words;
    } cases[] = {
        { "", {} },
        { "   \t ", {} },
        { "&plain paper.tex", { "&plain", "paper.tex" } },
        { "  a   b  ", { "a", "b" } },
        { "a\tb", { "a", "b" } },
        { "\"C:\\My Docs\\paper.tex\" -x", { "C:\\My Docs\\paper.tex", "-x" } },
        { "\"\"", { "" } },
        { "a \"\" b", { "a", "", "b" } },
        { "x\"y z\"w", { "xy zw" } },
        { "\"unclosed quote", { "unclosed quote" } },
        { "it's $HOME;`ls`|*", { "it's", "$HOME;`ls`|*" } },
        { "back\\slash", { "back\\slash" } },
        // Inside quotes a doubled quote is a quote character; outside, two
        // quotes are an empty group.
        { "\"a\"\"b\"", { "a\"b" } },
        { "\"\"\"\"", { "\"" } },
        { "a\"\"b", { "ab" } },
        { "\"x \"\"\"", { "x \"" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitArguments(c.inputs), c.words) << c.inputs;
}

// Each argument as the program gets it: drive paths as Linux paths, and one
// in TeX's quotes as its Linux path in quotes.
TEST(LinuxArgument, DrivePathsBecomeLinuxPaths)
{
    DriveTree tree;
    std::filesystem::create_directories(tree.path("c/Docs/my dir"));
    // Names found on disk take their spelling from there: MY PAPER.TEX becomes my paper.tex.
    // Docs/Paper.TEX does not exist, so its last part keeps the spelling given. Text that is no
    // mapped path changes only in encoding: byte 0x81 becomes C3 BC, the UTF-8 form of ü.
    std::ofstream(tree.path("c/Docs/my dir/my paper.tex")) << "x";
    struct Case {
        std::string argument;
        std::string linux;
    } cases[] = {
        { "C:\\Docs\\Paper.TEX", tree.path("c/Docs/Paper.TEX") },
        { "C:/DOCS/MY DIR/MY PAPER.TEX", tree.path("c/Docs/my dir/my paper.tex") },
        { "\"C:/Docs/my dir/my paper\".TEX", "\"" + tree.path("c/Docs/my dir/my paper.tex") + "\"" },
        { "\"C:/Docs/my dir/new one.TEX\"", "\"" + tree.path("c/Docs/my dir/new one.TEX") + "\"" },
        { "\"not a path\"", "\"not a path\"" },
        { "&etex", "&etex" },
        { "Q:\\NOWHERE", "Q:\\NOWHERE" },
        { "M\x81ller", "M\xC3\xBCller" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(os2::ses::linuxArgument(c.argument), c.linux) << c.argument;
}
