// SPDX-License-Identifier: GPL-2.0-or-later
// A help library: the panels of a program's help file, read from our text
// format and checked as a whole before anything of it is shown.
//
// The format, UTF-8, one directive or text line a line:
//
//   :helpfile 1                 the first line (after an optional BOM)
//   # comment                   ignored anywhere
//   :panel 2100 Title           starts panel 2100 (ids 1 to 65535, each once)
//   text                        paragraph lines; a blank line ends a paragraph
//   - text                      a list item; lines that begin with two blanks continue it
//   | text                      a line shown as written, in a fixed-width font
//   == text                     a heading inside the panel
//
// Inside text, [[2101]] links to panel 2101 with that panel's title as its
// words, and [[2101|these words]] with the words given. Every link must name
// a panel of the library.
#pragma once

#include "base/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os2::hlp {

// A piece of text; a link when target is not 0.
struct Span {
    std::string text;
    uint16_t target = 0;

    bool operator==(const Span&) const = default;
};

struct Block {
    enum class Kind { paragraph, item, verbatim, heading };
    Kind kind = Kind::paragraph;
    std::vector<Span> spans;

    bool operator==(const Block&) const = default;
};

struct Panel {
    uint16_t id = 0;
    std::string title;
    std::vector<Block> blocks;
};

class HelpLibrary {
public:
    // Files larger than this are refused before they are read.
    static constexpr size_t kMaxFileSize = 1 << 20;
    static constexpr size_t kMaxLineLength = 4000;
    static constexpr size_t kMaxTitleLength = 200;

    // The library, or a message ("line 12: ...") of what is wrong with it.
    static Result<HelpLibrary, std::string> parse(std::string_view text);
    static Result<HelpLibrary, std::string> load(const std::filesystem::path& file);

    const Panel* panel(uint16_t id) const;
    // Every panel, ordered by title (the help index).
    std::vector<const Panel*> index() const;
    size_t size() const { return panels_.size(); }

private:
    std::vector<Panel> panels_; // ordered by id
};

} // namespace os2::hlp
