// SPDX-License-Identifier: GPL-2.0-or-later
// The log of a program run without a window: its output as it comes, of
// which only the end is kept once it grows past a limit, since the end is
// what tells why a run failed.
#pragma once

#include "base/uniquefd.h"

#include <cstddef>
#include <cstdint>

namespace os2::ses {

class Log {
public:
    // Between `limit` and twice that many bytes of output are kept.
    Log(UniqueFd file, size_t limit);

    void append(const char* data, size_t length);

private:
    void keepTheEnd();

    UniqueFd file_;
    size_t limit_;
    size_t size_ = 0;
    size_t noteSize_ = 0; // the note at the start that says what was left out
    uint64_t leftOut_ = 0;
};

} // namespace os2::ses
