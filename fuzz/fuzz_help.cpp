// SPDX-License-Identifier: GPL-2.0-or-later
// The help library reader on any file: it refuses what it cannot read, and
// what it accepts holds together.
#include "hlp/help_library.h"

#include "fuzz.h"

#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    os2::Result<os2::hlp::HelpLibrary, std::string> library = os2::hlp::HelpLibrary::parse(text);
    if (!library) {
        FUZZ_CHECK(!library.error().empty());
        return 0;
    }
    std::set<uint16_t> ids;
    for (const os2::hlp::Panel* panel : library->index()) {
        FUZZ_CHECK(panel->id != 0 && ids.insert(panel->id).second);
        FUZZ_CHECK(library->panel(panel->id) == panel);
        FUZZ_CHECK(panel->title.size() <= os2::hlp::HelpLibrary::kMaxTitleLength);
    }
    FUZZ_CHECK(ids.size() == library->size());
    for (const os2::hlp::Panel* panel : library->index())
        for (const os2::hlp::Block& block : panel->blocks)
            for (const os2::hlp::Span& span : block.spans)
                FUZZ_CHECK(span.target == 0 || library->panel(span.target) != nullptr);
    return 0;
}
