// SPDX-License-Identifier: GPL-2.0-or-later
// The editors that can be told where to open a file, and how each is told.
// An editor is known by its program's file name, whatever directory it is
// in (/usr/bin/vim, C:\USR\BIN\VIM, vim.basic); one not known is given the
// file alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace editors {

// The arguments that open file at line (counted from 1) in program; column
// (from 1) where the editor takes one, 0 when it is not known.
std::vector<std::string> lineArguments(std::string_view program, std::string_view file, int line, int column = 0);

// Whether program is an editor known to run in a terminal.
bool isTextEditor(std::string_view program);

} // namespace editors
