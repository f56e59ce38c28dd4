// SPDX-License-Identifier: GPL-2.0-or-later
// The logs of text programs run without a window, in the runtime directory.
#pragma once

#include <cstddef>
#include <string>

namespace os2::ses {

// How many logs are kept: enough that the output of the last failed run is
// still there after a few more.
constexpr size_t kKeptLogs = 8;

// Removes all but the `keep` newest logs (session-*.log) in the directory,
// and never the log of a program that still runs.
void pruneLogs(const std::string& dir, size_t keep);

} // namespace os2::ses
