// SPDX-License-Identifier: GPL-2.0-or-later
// A session's parameter string as the program's arguments. No shell ever sees
// it: what the user typed cannot run anything else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace os2::ses {

// Blanks and tabs separate arguments; double quotes group (and are removed),
// so "a b" is one argument and "" an empty one; inside quotes a doubled
// quote is a quote character, so "a""b" is a"b. No other character is
// special.
std::vector<std::string> splitArguments(std::string_view inputs);

} // namespace os2::ses

#include "base/result.h"

#include <os2/base.h>

namespace os2::ses {

// The Linux path of a program name (a drive path, CP850).
Result<std::string> programPath(std::string_view name);

// An argument as the program gets it: a drive path ("C:\DOCS\A.TEX",
// "C:/DOCS/A.TEX") becomes its Linux path, and one in quotes of its own, as
// TeX takes names with blanks ("C:/MY DOCS/A".TEX), its Linux path in
// quotes; anything else is only converted from CP850.
std::string linuxArgument(std::string_view argument);

} // namespace os2::ses
