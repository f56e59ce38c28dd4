// SPDX-License-Identifier: GPL-2.0-or-later
// The process code page: texts inside the shell and in the profile are CP850
// bytes; everything that crosses into Linux (file names, arguments, Qt) is
// UTF-8. Conversions happen only at that boundary.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os2::cp850 {

std::string toUtf8(std::string_view cp850);

// Empty when the text holds a character that CP850 cannot represent, or is
// not valid UTF-8.
std::optional<std::string> fromUtf8(std::string_view utf8);

} // namespace os2::cp850
