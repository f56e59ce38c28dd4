// SPDX-License-Identifier: GPL-2.0-or-later
#include "hlp/help_library.h"

#include "base/uniquefd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os2::hlp {
namespace {

// Reads a help file into panels and refuses the whole file at the first fault. load reads the
// bytes within the size limit and passes them to parse, which runs a fresh Parser: run cuts the
// text into lines, handleLine decides what a line is, and startPanel and appendText build the
// panels. Links are noted on the way and resolved after the last line, as they may name panels
// that come later. The panels end up sorted by id, which the binary search in panel() depends on.
constexpr std::string_view kMagic = ":helpfile 1";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Length of the UTF-8 sequence at the start of s, or 0 when it is not a
// well-formed one (overlong forms, surrogates and values past U+10FFFF are
// refused, as are control characters other than the tab).
size_t utf8Length(std::string_view s)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    // Reads the first byte unchecked, so s must not be empty; the loop in validText sees to that.
    unsigned char c = byte(0);
    if (c < 0x80)
        return (c >= 0x20 && c != 0x7F) || c == '\t' ? 1 : 0;
    size_t n;
    uint32_t value;
    // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 upwards only values past U+10FFFF.
    // 0x80 to 0xBF are continuation bytes and cannot begin a sequence.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        value = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        value = c & 0x07;
    } else {
        return 0;
    }
    if (s.size() < n)
        return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        value = value << 6 | (byte(i) & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 has the right shape but decodes to 0.
    // The last range refuses the control characters U+0080 to U+009F.
    if ((n == 3 && value < 0x800) || (n == 4 && value < 0x10000) || value > 0x10FFFF
        || (value >= 0xD800 && value <= 0xDFFF) || (value >= 0x80 && value < 0xA0))
        return 0;
    return n;
}

bool validText(std::string_view line)
{
    for (size_t i = 0; i < line.size();) {
        size_t n = utf8Length(line.substr(i));
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::optional<uint16_t> parseId(std::string_view digits)
{
    // Five digits reach at most 99999, so the sum cannot overflow. Leading zeros count as digits:
    // "02101" is 2101, but "002101" is refused.
    if (digits.empty() || digits.size() > 5)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value == 0 || value > 0xFFFF)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

// Only blanks are removed. A tab stays, so a line holding just a tab counts as text and not as a
// blank line.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// Where a link's span is, for the check at the end. It holds indexes and not pointers, because the
// vectors move their elements as they grow; the indexes hold only until run puts the panels in id
// order.
struct PendingLink {
    size_t panel; // index into the panels being built
    size_t block;
    size_t span;
    uint16_t target;
    size_t line;
};

class Parser {
public:
    Result<std::vector<Panel>, std::string> run(std::string_view text);

private:
    // Returns false so that callers can fail and return in one statement. A filled error_ is what
    // run takes as failure, and line_ gives the place.
    bool fail(std::string message)
    {
        error_ = "line " + std::to_string(line_) + ": " + std::move(message);
        return false;
    }
    bool handleLine(std::string_view line);
    bool startPanel(std::string_view rest);
    bool appendText(Block::Kind kind, std::string_view text, bool continues);

    std::vector<Panel> panels_;
    std::vector<PendingLink> links_;
    // One flag for each 16-bit value, so that any id can be used as the index without a check.
    std::vector<bool> defined_ = std::vector<bool>(0x10000);
    bool inBlock_ = false; // a paragraph or list item is open for more lines
    size_t line_ = 0;
    std::string error_;
};

// Meant for one call on a Parser: the panels, links, line count and error start out empty and are
// not reset.
Result<std::vector<Panel>, std::string> Parser::run(std::string_view text)
{
    if (text.starts_with(kBom))
        text.remove_prefix(kBom.size());
    bool first = true;
    // The test of first lets an empty text through once, so that it fails for its missing first
    // line and not for having no panels.
    while (!text.empty() || first) {
        ++line_;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.size() > HelpLibrary::kMaxLineLength) {
            fail("the line is longer than " + std::to_string(HelpLibrary::kMaxLineLength) + " bytes");
            break;
        }
        if (!validText(line)) {
            fail("the line holds a control character or is not valid UTF-8");
            break;
        }
        if (first) {
            first = false;
            if (trimmed(line) != kMagic) {
                fail("this is not a help library (the first line must be \"" + std::string(kMagic) + "\")");
                break;
            }
            continue;
        }
        if (!handleLine(line))
            break;
    }
    if (error_.empty() && panels_.empty()) {
        line_ = 1;
        fail("the library has no panels");
    }
    if (!error_.empty())
        return Failure { error_ };

    // Sorts indexes and leaves the panels in place, because the pending links still refer to them
    // by position. Ids 300, 100, 200 give the order 1, 2, 0.
    std::vector<size_t> order(panels_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return panels_[a].id < panels_[b].id; });
    for (const PendingLink& link : links_) {
        auto found = std::lower_bound(
            order.begin(), order.end(), link.target, [&](size_t i, uint16_t id) { return panels_[i].id < id; });
        if (found == order.end() || panels_[*found].id != link.target)
            return Failure { "line " + std::to_string(link.line) + ": the link names panel "
                + std::to_string(link.target) + ", which the library does not have" };
        // Empty text here means a link written without words, as appendText refuses a "|" with
        // nothing after it. The title must be copied before the panels are moved out below.
        Span& span = panels_[link.panel].blocks[link.block].spans[link.span];
        if (span.text.empty())
            span.text = panels_[*found].title;
    }
    std::vector<Panel> sorted;
    sorted.reserve(panels_.size());
    for (size_t i : order)
        sorted.push_back(std::move(panels_[i]));
    return sorted;
}

// The first match decides what the line is, so the order of the tests matters. A comment returns
// before inBlock_ is touched, so one between two lines of a paragraph does not split it.
bool Parser::handleLine(std::string_view line)
{
    if (line.starts_with('#'))
        return true;
    if (line.starts_with(':')) {
        inBlock_ = false;
        // A bare ":panel" has six characters, and substr throws for a start past the end. The
        // minimum leaves an empty rest, which startPanel refuses for its missing id.
        if (line.starts_with(":panel ") || line == ":panel")
            return startPanel(line.substr(std::min<size_t>(line.size(), 7)));
        return fail("unknown directive \"" + std::string(line.substr(0, line.find(' '))) + "\"");
    }
    if (trimmed(line).empty()) {
        inBlock_ = false;
        return true;
    }
    // Everything below uses panels_.back(), which needs a panel.
    if (panels_.empty())
        return fail("text before the first panel");
    if (line.starts_with("| ") || line == "|") {
        inBlock_ = false;
        // Not trimmed, so that indentation after the "| " is kept. Links are still recognised in
        // such a line.
        return appendText(Block::Kind::verbatim, line.substr(std::min<size_t>(line.size(), 2)), false);
    }
    if (line.starts_with("== ")) {
        inBlock_ = false;
        return appendText(Block::Kind::heading, trimmed(line.substr(3)), false);
    }
    if (line.starts_with("- "))
        return appendText(Block::Kind::item, trimmed(line.substr(2)), false);
    // inBlock_ is set only after a block was added and cleared by each directive, so blocks.back()
    // exists here. Without an open item, the two blanks mean nothing and the line is paragraph
    // text.
    if (line.starts_with("  ") && inBlock_ && panels_.back().blocks.back().kind == Block::Kind::item)
        return appendText(Block::Kind::item, trimmed(line), true);
    // A plain line right after a list item does not continue it: open is then item, so a new
    // paragraph begins.
    Block::Kind open = inBlock_ ? panels_.back().blocks.back().kind : Block::Kind::paragraph;
    return appendText(Block::Kind::paragraph, trimmed(line), inBlock_ && open == Block::Kind::paragraph);
}

// rest is what follows ":panel ": the id up to the first blank, then the title. The panel is added
// only when both are accepted.
bool Parser::startPanel(std::string_view rest)
{
    rest = trimmed(rest);
    size_t blank = rest.find(' ');
    std::optional<uint16_t> id = parseId(rest.substr(0, blank));
    if (!id)
        return fail("a panel needs an id from 1 to 65535");
    std::string_view title = blank == std::string_view::npos ? std::string_view() : trimmed(rest.substr(blank));
    if (title.empty())
        return fail("panel " + std::to_string(*id) + " has no title");
    if (title.size() > HelpLibrary::kMaxTitleLength)
        return fail("the title is longer than " + std::to_string(HelpLibrary::kMaxTitleLength) + " bytes");
    if (title.find("[[") != std::string_view::npos)
        return fail("a title cannot hold a link");
    if (defined_[*id])
        return fail("panel " + std::to_string(*id) + " is defined twice");
    defined_[*id] = true;
    Panel panel;
    panel.id = *id;
    panel.title = std::string(title);
    panels_.push_back(std::move(panel));
    return true;
}

// Adds a line's text to the panel: to the open block when it continues it,
// else as a new block. Links become spans of their own.
bool Parser::appendText(Block::Kind kind, std::string_view text, bool continues)
{
    Panel& panel = panels_.back();
    if (!continues)
        panel.blocks.push_back(Block { kind, {} });
    // Taken after the push_back, which may move the blocks. No block is added after this, so the
    // reference holds to the end of the call.
    Block& block = panel.blocks.back();
    inBlock_ = kind == Block::Kind::paragraph || kind == Block::Kind::item;

    // Adds to the last span when that is plain text and begins a new one after a link, so that
    // plain text never becomes part of a link.
    auto appendPlain = [&](std::string_view plain) {
        if (plain.empty())
            return;
        if (block.spans.empty() || block.spans.back().target != 0)
            block.spans.push_back(Span {});
        block.spans.back().text += plain;
    };
    // The line break inside a block becomes one blank: "one" and "two" give "one two".
    if (continues && !block.spans.empty())
        appendPlain(" ");

    while (!text.empty()) {
        size_t open = text.find("[[");
        size_t stray = text.find("]]");
        // npos is the largest size_t, so this also catches a "]]" with no "[[" after it. In "a]]
        // [[5]]" stray is 1 and open is 4, so the line fails; with neither present the two are
        // equal and the text is plain.
        if (stray < open)
            return fail("\"]]\" without \"[[\"");
        appendPlain(text.substr(0, open));
        if (open == std::string_view::npos)
            break;
        text.remove_prefix(open + 2);
        size_t close = text.find("]]");
        if (close == std::string_view::npos)
            return fail("a link is not closed with \"]]\"");
        std::string_view inner = text.substr(0, close);
        text.remove_prefix(close + 2);
        if (inner.find("[[") != std::string_view::npos)
            return fail("a link inside a link");
        size_t bar = inner.find('|');
        // Without a bar, substr takes all of inner. The id is not trimmed, so "[[ 2101]]" is
        // refused.
        std::optional<uint16_t> target = parseId(inner.substr(0, bar));
        if (!target)
            return fail("a link must begin with a panel id: [[2101]] or [[2101|words]]");
        std::string_view words = bar == std::string_view::npos ? std::string_view() : trimmed(inner.substr(bar + 1));
        if (bar != std::string_view::npos && words.empty())
            return fail("a link with \"|\" needs words after it");
        // "see [[2101|the keys]] now" gives three spans: "see ", "the keys" with target 2101, and
        // " now". A link without words is stored empty and gets its title in run.
        block.spans.push_back(Span { std::string(words), *target });
        links_.push_back(
            PendingLink { panels_.size() - 1, panel.blocks.size() - 1, block.spans.size() - 1, *target, line_ });
    }
    return true;
}

} // namespace

Result<HelpLibrary, std::string> HelpLibrary::parse(std::string_view text)
{
    HelpLibrary library;
    library.panels_ = OS2_TRY(Parser().run(text));
    return library;
}

static std::string tooLarge()
{
    return "the file is larger than " + std::to_string(HelpLibrary::kMaxFileSize) + " bytes";
}

Result<HelpLibrary, std::string> HelpLibrary::load(const std::filesystem::path& file)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, so that the
    // check for a regular file can refuse it.
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd)
        return Failure { std::string(std::strerror(errno)) };
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Failure { "not a regular file" };
    if (static_cast<uintmax_t>(st.st_size) > kMaxFileSize)
        return Failure { tooLarge() };
    // Room for the file as fstat saw it and a byte more, growing up to one
    // byte past the limit in case the file grew since.
    std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
    size_t have = 0;
    for (;;) {
        // A file of 100 bytes gets a buffer of 101: one read fills 100, the next returns 0, and
        // nothing grows. A full buffer of kMaxFileSize + 1 bytes proves the file too large, so
        // reading stops there.
        if (have == text.size()) {
            if (text.size() > kMaxFileSize)
                break;
            text.resize(std::min(2 * text.size(), kMaxFileSize + 1));
        }
        ssize_t n = ::read(fd.get(), text.data() + have, text.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Failure { std::string(std::strerror(errno)) };
        if (n == 0)
            break;
        have += static_cast<size_t>(n);
    }
    if (have > kMaxFileSize)
        return Failure { tooLarge() };
    // Cuts off the unused zero bytes, which validText would refuse as control characters.
    text.resize(have);
    return parse(text);
}

// Null for an id the library does not have. The pointer leads into panels_ and is no longer valid
// once the library is gone.
const Panel* HelpLibrary::panel(uint16_t id) const
{
    auto found = std::lower_bound(
        panels_.begin(), panels_.end(), id, [](const Panel& panel, uint16_t value) { return panel.id < value; });
    return found != panels_.end() && found->id == id ? &*found : nullptr;
}

std::vector<const Panel*> HelpLibrary::index() const
{
    std::vector<const Panel*> panels;
    panels.reserve(panels_.size());
    for (const Panel& panel : panels_)
        panels.push_back(&panel);
    // Folds ASCII letters only; other characters compare by their UTF-8 bytes and so come after
    // the ASCII ones. The parameter is unsigned so that those bytes do not turn negative.
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    // Stable, so titles that differ only in case stay in id order.
    std::stable_sort(panels.begin(), panels.end(), [&](const Panel* a, const Panel* b) {
        return std::lexicographical_compare(a->title.begin(), a->title.end(), b->title.begin(), b->title.end(),
            [&](char x, char y) { return lower(x) < lower(y); });
    });
    return panels;
}

} // namespace os2::hlp
