// SPDX-License-Identifier: GPL-2.0-or-later
#include "editors/editors.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

namespace editors {

namespace {

// Builds the arguments that make an editor open a file at a line and, where it is known and the
// editor takes one, a column. lineArguments() and isTextEditor() both look the program up with
// find(), which searches a fixed table by name; the entry gives the form of the arguments, and
// whether the editor runs in a terminal. A program not in the table gets the file alone and does
// not count as a text editor.
enum class Syntax {
    plusLine, // +N FILE
    plusLineColon, // +N:C FILE, the column where known
    lineOption, // --line N FILE
    lineColumnOptions, // --line N --column C FILE
    gotoOption, // -g FILE:N:C
    fileColon, // FILE:N:C
};

struct Editor {
    std::string_view name;
    Syntax syntax;
    bool text;
};

// Names must be in lower case and without a directory, as findByName() compares them with names it
// has cut and lowered.
constexpr std::array table = {
    Editor { "vi", Syntax::plusLine, true },
    Editor { "vim", Syntax::plusLine, true },
    Editor { "nvim", Syntax::plusLine, true },
    Editor { "gvim", Syntax::plusLine, false },
    Editor { "nano", Syntax::plusLine, true },
    Editor { "emacs", Syntax::plusLineColon, false },
    Editor { "emacs-gtk", Syntax::plusLineColon, false },
    Editor { "emacs-lucid", Syntax::plusLineColon, false },
    Editor { "emacs-nox", Syntax::plusLineColon, true },
    Editor { "emacsclient", Syntax::plusLineColon, false },
    Editor { "gedit", Syntax::plusLineColon, false },
    Editor { "gnome-text-editor", Syntax::plusLineColon, false },
    Editor { "xed", Syntax::plusLine, false },
    Editor { "pluma", Syntax::plusLine, false },
    Editor { "jed", Syntax::plusLine, true },
    Editor { "joe", Syntax::plusLine, true },
    Editor { "mg", Syntax::plusLine, true },
    Editor { "ne", Syntax::plusLine, true },
    Editor { "kak", Syntax::plusLineColon, true },
    Editor { "mousepad", Syntax::lineOption, false },
    Editor { "kate", Syntax::lineOption, false },
    Editor { "kwrite", Syntax::lineOption, false },
    Editor { "geany", Syntax::lineColumnOptions, false },
    Editor { "texstudio", Syntax::lineOption, false },
    Editor { "code", Syntax::gotoOption, false },
    Editor { "codium", Syntax::gotoOption, false },
    Editor { "micro", Syntax::fileColon, true },
    Editor { "hx", Syntax::fileColon, true },
    Editor { "helix", Syntax::fileColon, true },
    Editor { "subl", Syntax::fileColon, false },
};

std::string lower(std::string_view text)
{
    std::string result(text);
    // tolower() needs the value of an unsigned char; a negative char, as a byte of UTF-8 may be,
    // is undefined there.
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::tolower(c); });
    return result;
}

const Editor* findByName(std::string_view program)
{
    // Without a slash find_last_of() gives npos, and npos + 1 is 0, so the whole text is the name.
    // A name without a dot is likewise left whole in the second candidate.
    std::string name = lower(program.substr(program.find_last_of("/\\") + 1));
    for (std::string_view candidate : { std::string_view(name), std::string_view(name).substr(0, name.find('.')) })
        for (const Editor& editor : table)
            if (editor.name == candidate)
                return &editor;
    return nullptr;
}

// The program's file name, then that name up to its first dot (Debian's
// vim.basic, a DOS name's VIM.EXE), then the same for the program a link
// such as Debian's /usr/bin/editor leads to.
const Editor* find(std::string_view program)
{
    if (const Editor* editor = findByName(program))
        return editor;
    std::error_code error;
    // The overload with an error code reports a missing file without throwing. A bare name is
    // looked for in the current directory and not along PATH, so it ends as not found unless such
    // a file is there.
    std::filesystem::path target = std::filesystem::canonical(std::filesystem::path(program), error);
    return error ? nullptr : findByName(target.string());
}

} // namespace

std::vector<std::string> lineArguments(std::string_view program, std::string_view file, int line, int column)
{
    const Editor* editor = find(program);
    std::string path(file);
    if (!editor || line < 1)
        return { path };
    std::string n = std::to_string(line);
    std::string c = column > 0 ? std::to_string(column) : std::string();
    std::string atColumn = c.empty() ? std::string() : ":" + c;
    switch (editor->syntax) {
    case Syntax::plusLine:
        return { "+" + n, path };
    case Syntax::plusLineColon:
        return { "+" + n + atColumn, path };
    case Syntax::lineOption:
        return { "--line", n, path };
    case Syntax::lineColumnOptions:
        if (c.empty())
            return { "--line", n, path };
        return { "--line", n, "--column", c, path };
    case Syntax::gotoOption:
        return { "-g", path + ":" + n + atColumn };
    case Syntax::fileColon:
        return { path + ":" + n + atColumn };
    }
    return { path };
}

bool isTextEditor(std::string_view program)
{
    const Editor* editor = find(program);
    return editor && editor->text;
}

} // namespace editors
