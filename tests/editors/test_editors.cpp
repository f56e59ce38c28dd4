// SPDX-License-Identifier: GPL-2.0-or-later
// Each kind of editor gets its own way of naming the line, found by the
// program's file name wherever it lies; an editor not known gets the file
// alone, and so does a line that is not known.
#include "editors/editors.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

struct Case {
    const char* program;
    int line;
    int column;
    Arguments expected;
    bool text;
};

const Case cases[] = {
    { "/usr/bin/vim", 12, 0, { "+12", "/d/a b.tex" }, true },
    { "vi", 3, 0, { "+3", "/d/a b.tex" }, true },
    { "/usr/bin/nvim", 7, 4, { "+7", "/d/a b.tex" }, true },
    { "/usr/bin/gvim", 12, 0, { "+12", "/d/a b.tex" }, false },
    { "/usr/bin/vim.basic", 12, 0, { "+12", "/d/a b.tex" }, true },
    { "C:\\USR\\BIN\\VIM", 12, 0, { "+12", "/d/a b.tex" }, true },
    { "/usr/bin/emacs", 12, 5, { "+12:5", "/d/a b.tex" }, false },
    { "/usr/bin/emacsclient", 12, 0, { "+12", "/d/a b.tex" }, false },
    { "/usr/bin/nano", 12, 5, { "+12", "/d/a b.tex" }, true },
    { "/usr/bin/gedit", 12, 0, { "+12", "/d/a b.tex" }, false },
    { "/usr/bin/xed", 12, 0, { "+12", "/d/a b.tex" }, false },
    { "/usr/bin/pluma", 12, 0, { "+12", "/d/a b.tex" }, false },
    { "/usr/bin/mousepad", 12, 0, { "--line", "12", "/d/a b.tex" }, false },
    { "/usr/bin/kate", 12, 3, { "--line", "12", "/d/a b.tex" }, false },
    { "/usr/bin/geany", 12, 0, { "--line", "12", "/d/a b.tex" }, false },
    { "/usr/bin/geany", 12, 3, { "--line", "12", "--column", "3", "/d/a b.tex" }, false },
    { "/usr/bin/texstudio", 12, 0, { "--line", "12", "/d/a b.tex" }, false },
    { "/usr/bin/code", 12, 0, { "-g", "/d/a b.tex:12" }, false },
    { "/usr/bin/codium", 12, 3, { "-g", "/d/a b.tex:12:3" }, false },
    { "/usr/bin/micro", 12, 0, { "/d/a b.tex:12" }, true },
    // Not known: the file alone, whatever the line.
    { "/usr/bin/leafpad", 12, 0, { "/d/a b.tex" }, false },
    { "/opt/vimish", 12, 0, { "/d/a b.tex" }, false },
    { "", 12, 0, { "/d/a b.tex" }, false },
    // No line known: the file alone, for every editor.
    { "/usr/bin/vim", 0, 0, { "/d/a b.tex" }, true },
    { "/usr/bin/code", 0, 0, { "/d/a b.tex" }, false },
};

TEST(Editors, EachIsToldTheLineItsOwnWay)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(editors::lineArguments(c.program, "/d/a b.tex", c.line, c.column), c.expected);
        EXPECT_EQ(editors::isTextEditor(c.program), c.text);
    }
}

// Debian's /usr/bin/editor is a link through the alternatives to the editor
// itself: that one's syntax is used.
TEST(Editors, ALinkIsFollowedToTheEditor)
{
    support::ScratchDir dir("editors");
    std::filesystem::create_directories(dir / "bin");
    std::ofstream(dir / "bin" / "kate") << "";
    std::filesystem::create_symlink(dir / "bin" / "kate", dir / "editor");
    Arguments arguments = editors::lineArguments((dir / "editor").string(), "/d/a.tex", 9);
    bool text = editors::isTextEditor((dir / "editor").string());
    EXPECT_EQ(arguments, (Arguments { "--line", "9", "/d/a.tex" }));
    EXPECT_FALSE(text);
}

} // namespace
