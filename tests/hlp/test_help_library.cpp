// SPDX-License-Identifier: GPL-2.0-or-later
#include "hlp/help_library.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <unistd.h>

using namespace os2::hlp;

namespace {

// These tests check how help library text becomes panels of blocks and spans, and how broken input
// is refused. Most go through parse(), which unwraps the library's result into an optional and
// writes the caller's error string only on failure. Accepted libraries are then read through
// panel(), which looks up by id, or index(), which lists by title. The damage tests share one
// rule: a refusal's text begins with the line it concerns. The load test covers what is checked on
// the file itself, where the errors carry no line.
std::optional<HelpLibrary> parse(const std::string& text, std::string& error)
{
    os2::Result<HelpLibrary, std::string> library = HelpLibrary::parse(text);
    if (!library) {
        error = library.error();
        return std::nullopt;
    }
    return std::move(*library);
}

// error() is read only when the result holds no library. On success this gives an empty string, so
// it can be streamed into an assertion message in either case.
std::string errorOf(const os2::Result<HelpLibrary, std::string>& library)
{
    return library ? std::string() : library.error();
}

// Flattens a block so that one string comparison covers both words and links. A span with target
// 2100 and text "buttons" becomes "[2100:buttons]"; target 0 marks ordinary text, which is added
// as it is.
std::string plain(const Block& block)
{
    std::string out;
    for (const Span& span : block.spans)
        out += span.target ? "[" + std::to_string(span.target) + ":" + span.text + "]" : span.text;
    return out;
}

} // namespace

TEST(HelpLibrary, ReadsPanelsBlocksAndLinks)
{
    std::string error;
    // Panel 2101 links to panel 2100 before that panel is defined, so links can be resolved only
    // once the whole text is read. The first line ends in CRLF and the rest in LF, and both must
    // be accepted.
    auto library = parse(":helpfile 1\r\n"
                         "# a comment\n"
                         ":panel 2101 Buttons\n"
                         "The [[2100]] window has\n"
                         "two rows of [[2100|buttons]].\n"
                         "\n"
                         "== Marks\n"
                         "- x: running\n"
                         "  on the current input\n"
                         "- -: not running\n"
                         "| C:\\USR\\BIN\\TEX\n"
                         "|   %1.TEX\n"
                         "After.\n"
                         ":panel 2100 Main window\n"
                         "Text.\n",
        error);
    ASSERT_TRUE(library) << error;
    ASSERT_EQ(library->size(), 2u);
    const Panel* panel = library->panel(2101);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->title, "Buttons");
    // The count is asserted before the loop below indexes blocks by the expected list. Comment and
    // blank lines yield no block, while the two verbatim lines yield one each.
    ASSERT_EQ(panel->blocks.size(), 7u);
    using K = Block::Kind;
    // A bare [[2100]] takes the target's title as its words, and [[2100|buttons]] keeps its own.
    // Continued paragraph and item lines are joined by one space, but a verbatim line loses just
    // "| ", so "|   %1.TEX" keeps two leading spaces.
    std::vector<std::pair<K, std::string>> expected = {
        { K::paragraph, "The [2100:Main window] window has two rows of [2100:buttons]." },
        { K::heading, "Marks" },
        { K::item, "x: running on the current input" },
        { K::item, "-: not running" },
        { K::verbatim, "C:\\USR\\BIN\\TEX" },
        { K::verbatim, "  %1.TEX" },
        { K::paragraph, "After." },
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(panel->blocks[i].kind, expected[i].first) << i;
        EXPECT_EQ(plain(panel->blocks[i]), expected[i].second) << i;
    }
    EXPECT_EQ(library->panel(2102), nullptr);
}

TEST(HelpLibrary, IndexIsOrderedByTitleWithoutRegardToCase)
{
    std::string error;
    // Comparing bytes would put "Varek" first, since capitals sort before small letters in ASCII.
    // The ids 3, 1, 2 also differ from the expected order 2, 1, 3, so neither file order nor id
    // order can pass.
    auto library = parse(":helpfile 1\n:panel 3 zebra\n:panel 1 Varek\n:panel 2 about\n", error);
    ASSERT_TRUE(library) << error;
    std::vector<std::string> titles;
    for (const Panel* panel : library->index())
        titles.push_back(panel->title);
    EXPECT_EQ(titles, (std::vector<std::string> { "about", "Varek", "zebra" }));
}

TEST(HelpLibrary, RefusesDamagedLibrariesWithTheLine)
{
    // Ids 0 and 65536 are both refused, which leaves 1 to 65535. The bad UTF-8 cases are a lead
    // byte without its continuation (C3 28), an overlong slash (C0 AF), a surrogate (ED A0 80) and
    // a sequence cut short (E2 82). "\x7F" stands apart from "ELF" because a hex escape would
    // otherwise take in the E as another digit.
    struct Case {
        std::string text;
        // The beginning of the expected message; a case may leave out the rest.
        std::string error;
    } cases[] = {
        { "", "line 1: this is not a help library" },
        { "\x7F"
          "ELF\n",
            "line 1: the line holds a control character" },
        { ":helpfile 2\n:panel 1 A\n", "line 1: this is not a help library" },
        { ":helpfile 1\n", "line 1: the library has no panels" },
        { ":helpfile 1\nText\n", "line 2: text before the first panel" },
        { ":helpfile 1\n:panel 1 A\n:panel 1 B\n", "line 3: panel 1 is defined twice" },
        { ":helpfile 1\n:panel 0 A\n", "line 2: a panel needs an id" },
        { ":helpfile 1\n:panel 65536 A\n", "line 2: a panel needs an id" },
        { ":helpfile 1\n:panel -1 A\n", "line 2: a panel needs an id" },
        { ":helpfile 1\n:panel 12x A\n", "line 2: a panel needs an id" },
        { ":helpfile 1\n:panel 7\n", "line 2: panel 7 has no title" },
        { ":helpfile 1\n:panel 7 A [[7]]\n", "line 2: a title cannot hold a link" },
        { ":helpfile 1\n:panel 7 " + std::string(201, 'T') + "\n", "line 2: the title is longer" },
        { ":helpfile 1\n:title X\n", "line 2: unknown directive \":title\"" },
        { ":helpfile 1\n:panel 1 A\nsee [[2]]\n", "line 3: the link names panel 2, which the library does not have" },
        { ":helpfile 1\n:panel 1 A\nsee [[1\n", "line 3: a link is not closed" },
        { ":helpfile 1\n:panel 1 A\nsee 1]]\n", "line 3: \"]]\" without \"[[\"" },
        { ":helpfile 1\n:panel 1 A\nsee [[1|]]\n", "line 3: a link with \"|\" needs words" },
        { ":helpfile 1\n:panel 1 A\nsee [[x|y]]\n", "line 3: a link must begin with a panel id" },
        { ":helpfile 1\n:panel 1 A\nsee [[1|[[1]]\n", "line 3: a link inside a link" },
        { ":helpfile 1\n:panel 1 A\nbad \xC3\x28 byte\n",
            "line 3: the line holds a control character or is not valid UTF-8" },
        { ":helpfile 1\n:panel 1 A\noverlong \xC0\xAF\n", "line 3: the line holds" },
        { ":helpfile 1\n:panel 1 A\nsurrogate \xED\xA0\x80\n", "line 3: the line holds" },
        { ":helpfile 1\n:panel 1 A\ncut \xE2\x82\n", "line 3: the line holds" },
        { ":helpfile 1\n:panel 1 A\nnul " + std::string(1, '\0') + "\n", "line 3: the line holds" },
        { ":helpfile 1\n:panel 1 A\n" + std::string(4001, 'a') + "\n", "line 3: the line is longer than 4000 bytes" },
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parse(c.text, error)) << c.text;
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text;
    }
}

TEST(HelpLibrary, AcceptsByteOrderMarkTabsAndUtf8)
{
    std::string error;
    // The byte order mark must be dropped before the first line is compared with ":helpfile 1". A
    // leading tab is neither trimmed nor taken for a control character.
    auto library = parse("\xEF\xBB\xBF:helpfile 1\n:panel 1 Caf\xC3\xA9\n\tTabbed \xE2\x82\xAC\n", error);
    ASSERT_TRUE(library) << error;
    EXPECT_EQ(library->panel(1)->title, "Caf\xC3\xA9");
    EXPECT_EQ(plain(library->panel(1)->blocks.at(0)), "\tTabbed \xE2\x82\xAC");
}

// Damaged copies of a valid library are read without crashing, and every
// refusal says where the damage is.
TEST(HelpLibrary, SurvivesRandomDamage)
{
    const std::string good = ":helpfile 1\n:panel 1 One\nSee [[2]] and [[2|two]].\n- item\n  more\n| verbatim\n"
                             ":panel 2 Two\n== Head\nBack to [[1]].\n";
    // The fixed seed repeats the same edits on each run, so a failure can be reproduced.
    std::mt19937 random(9);
    // Mostly the characters the syntax gives meaning to, so that insertions often hit the parser's
    // branches. C3 and A9 form a valid character only when adjacent, and FF is never valid in
    // UTF-8.
    const std::string alphabet = "[]|:-= \n\r#x0129\xC3\xA9\xFF";
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = good;
        int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the size, which lets an insertion append. Erasing and
            // overwriting need an existing byte, hence their checks below.
            size_t at = random() % (text.size() + 1);
            switch (random() % 3) {
            case 0:
                text.insert(at, 1, alphabet[random() % alphabet.size()]);
                break;
            case 1:
                if (at < text.size())
                    text.erase(at, 1);
                break;
            case 2:
                if (at < text.size())
                    text[at] = static_cast<char>(random() % 256);
                break;
            }
        }
        std::string error;
        auto library = parse(text, error);
        if (library) {
            for (const Panel* panel : library->index()) {
                for (const Block& block : panel->blocks) {
                    for (const Span& span : block.spans) {
                        if (span.target) {
                            // Damage can change an id and still leave a readable library. Whatever
                            // is accepted must hold no link to a panel it lacks.
                            EXPECT_NE(library->panel(span.target), nullptr);
                        }
                    }
                }
            }
        } else {
            ++refused;
            // rfind with position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
        }
    }
    // Shows that the refusal branch ran at least once.
    EXPECT_GT(refused, 0);
}

TEST(HelpLibrary, LoadRefusesWhatIsNoLibraryFile)
{
    support::ScratchDir scratch("hlp-load");
    std::string dir = scratch.path().string();
    auto none = HelpLibrary::load(dir + "/none.hlp");
    EXPECT_FALSE(none);
    EXPECT_EQ(errorOf(none), "No such file or directory");
    auto directory = HelpLibrary::load(dir);
    EXPECT_FALSE(directory);
    EXPECT_EQ(errorOf(directory), "not a regular file");
    {
        // The inner scope closes the stream, which flushes it, before load() opens the file.
        std::ofstream big(dir + "/big.hlp");
        // The two header lines take 12 and 11 bytes, so the file is 23 bytes over the limit. Its
        // start is a valid library, which leaves size as the reason for refusal.
        big << ":helpfile 1\n:panel 1 A\n" << std::string(HelpLibrary::kMaxFileSize, '\n');
    }
    auto big = HelpLibrary::load(dir + "/big.hlp");
    EXPECT_FALSE(big);
    EXPECT_EQ(errorOf(big), "the file is larger than 1048576 bytes");
    {
        std::ofstream good(dir + "/good.hlp");
        good << ":helpfile 1\n:panel 1 A\nText\n";
    }
    auto library = HelpLibrary::load(dir + "/good.hlp");
    ASSERT_TRUE(library) << errorOf(library);
    EXPECT_EQ(library->panel(1)->title, "A");
}
