// SPDX-License-Identifier: GPL-2.0-or-later
// The code page conversion both ways: every CP850 text has one UTF-8 form,
// and every UTF-8 text that converts comes back unchanged.
#include "cp850/cp850.h"

#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    std::string utf8 = os2::cp850::toUtf8(bytes);
    std::optional<std::string> back = os2::cp850::fromUtf8(utf8);
    FUZZ_CHECK(back.has_value() && *back == bytes);

    if (std::optional<std::string> cp850 = os2::cp850::fromUtf8(bytes)) {
        FUZZ_CHECK(cp850->size() <= bytes.size());
        FUZZ_CHECK(os2::cp850::toUtf8(*cp850) == bytes);
    }
    return 0;
}
