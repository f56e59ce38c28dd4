// SPDX-License-Identifier: GPL-2.0-or-later
#include "dos/memory.h"
#include "base/processwide.h"

#include <os2/dos.h>
#include <os2/errors.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace os2::dos {

namespace {

// Every block handed out, so that DosFreeMem can refuse a pointer it never
// gave instead of corrupting the heap.
class BlockTable {
public:
    // Returns nullptr when the heap is exhausted. The bytes are not cleared, and a request for 0
    // bytes still gets a block of one.
    PVOID add(size_t size)
    {
        std::unique_ptr<std::byte[]> block(new (std::nothrow) std::byte[size ? size : 1]);
        if (!block)
            return nullptr;
        // Taken before the move below, which leaves block empty.
        PVOID p = block.get();
        std::lock_guard lock(mutex_);
        blocks_.emplace(p, std::move(block));
        return p;
    }

    bool remove(PVOID p)
    {
        // Declared before the lock, so it is destroyed after it: the memory is freed once the
        // mutex is released.
        std::unique_ptr<std::byte[]> block;
        std::lock_guard lock(mutex_);
        auto it = blocks_.find(p);
        if (it == blocks_.end())
            return false;
        block = std::move(it->second);
        blocks_.erase(it);
        return true;
    }

private:
    std::mutex mutex_;
    std::unordered_map<PVOID, std::unique_ptr<std::byte[]>> blocks_;
};

} // namespace

PVOID allocMem(size_t size)
{
    return processWide<BlockTable>().add(size);
}

} // namespace os2::dos

// A null pointer is never in the table, so it gets ERROR_INVALID_ADDRESS like any unknown one.
APIRET APIENTRY DosFreeMem(PVOID pb)
{
    return os2::processWide<os2::dos::BlockTable>().remove(pb) ? NO_ERROR : ERROR_INVALID_ADDRESS;
}
