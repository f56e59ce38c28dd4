// SPDX-License-Identifier: GPL-2.0-or-later
// The DRAGINFO blocks of drops and the string handles in their items; the
// platform's side of a drop reads them here.
#pragma once

#include <os2/base.h>
#include <os2/drg.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace os2::drg {

class DragInfos {
public:
    PDRAGINFO allocate(ULONG items);
    bool free(PDRAGINFO info);
    bool setItem(PDRAGINFO info, const DRAGITEM& item, ULONG index);
    // A copy of the item, when the block is one of ours and has it.
    std::optional<DRAGITEM> item(PDRAGINFO info, ULONG index);

    HSTR addString(std::string text);
    std::optional<std::string> string(HSTR handle);

private:
    std::mutex mutex_;
    // Blocks stay here until they are freed, so a drop whose receiver never
    // ends the conversation is still released when the process ends.
    std::map<PDRAGINFO, std::unique_ptr<std::byte[]>> blocks_;
    std::vector<std::string> strings_; // handle n is strings_[n - 1]
};

} // namespace os2::drg
