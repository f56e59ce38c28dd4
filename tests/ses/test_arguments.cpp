#include "ses/arguments.h"

#include <gtest/gtest.h>

using os2::ses::splitArguments;
using Words = std::vector<std::string>;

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
