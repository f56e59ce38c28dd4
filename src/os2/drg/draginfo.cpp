// SPDX-License-Identifier: GPL-2.0-or-later
#include "drg/draginfo.h"
#include "base/processwide.h"

#include "pm/window.h"
#include "trace/trace.h"

#include <algorithm>
#include <cstring>

namespace os2::drg {
namespace {

// Keeps the drag structures and strings that programs reach by pointer or handle. Each DRAGINFO
// shares one heap block with its items, which follow the header directly; this function finds them
// there. DragInfos records the blocks by address and the strings by position, both under one
// mutex. The Drg functions below check their arguments, call the process-wide DragInfos and turn a
// refusal into PMERR_INVALID_PARAMETER.
DRAGITEM* items(PDRAGINFO info)
{
    return reinterpret_cast<DRAGITEM*>(reinterpret_cast<std::byte*>(info) + sizeof(DRAGINFO));
}

} // namespace

PDRAGINFO DragInfos::allocate(ULONG count)
{
    // A drop carries a handful of items; the limit keeps the size in cbDraginfo.
    if (count == 0 || count > 0xFFFF)
        return nullptr;
    size_t size = sizeof(DRAGINFO) + count * sizeof(DRAGITEM);
    // make_unique zeroes the block, so items not yet set read as zeros.
    auto block = std::make_unique<std::byte[]>(size);
    auto* info = reinterpret_cast<PDRAGINFO>(block.get());
    info->cbDraginfo = static_cast<ULONG>(size);
    info->cbDragitem = sizeof(DRAGITEM);
    info->cditem = static_cast<USHORT>(count);
    std::lock_guard lock(mutex_);
    // Moving the owner leaves the bytes in place, so info stays valid as both key and result.
    blocks_.emplace(info, std::move(block));
    return info;
}

bool DragInfos::free(PDRAGINFO info)
{
    std::lock_guard lock(mutex_);
    return blocks_.erase(info) == 1;
}

bool DragInfos::setItem(PDRAGINFO info, const DRAGITEM& item, ULONG index)
{
    std::lock_guard lock(mutex_);
    // The lookup comes first: info is dereferenced only once it is known to be a live block.
    if (!blocks_.contains(info) || index >= info->cditem)
        return false;
    items(info)[index] = item;
    return true;
}

// Returns a copy, which stays usable after the block is freed.
std::optional<DRAGITEM> DragInfos::item(PDRAGINFO info, ULONG index)
{
    std::lock_guard lock(mutex_);
    if (!blocks_.contains(info) || index >= info->cditem)
        return std::nullopt;
    return items(info)[index];
}

HSTR DragInfos::addString(std::string text)
{
    std::lock_guard lock(mutex_);
    strings_.push_back(std::move(text));
    // The size after the push is the handle: the first string gets 1, which keeps 0 free for
    // NULLHANDLE.
    return static_cast<HSTR>(strings_.size());
}

std::optional<std::string> DragInfos::string(HSTR handle)
{
    std::lock_guard lock(mutex_);
    if (handle == 0 || handle > strings_.size())
        return std::nullopt;
    return strings_[handle - 1];
}

} // namespace os2::drg

using os2::drg::DragInfos;
using os2::pm::setLastError;

PDRAGINFO APIENTRY DrgAllocDraginfo(ULONG cditem)
{
    PDRAGINFO info = os2::processWide<DragInfos>().allocate(cditem);
    if (!info)
        setLastError(PMERR_INVALID_PARAMETER);
    return info;
}

BOOL APIENTRY DrgFreeDraginfo(PDRAGINFO pdinfo)
{
    bool freed = os2::processWide<DragInfos>().free(pdinfo);
    os2::trace::Event(os2::trace::Channel::drop).text("op", "free").flag("ok", freed).write();
    if (!freed) {
        setLastError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

BOOL APIENTRY DrgSetDragitem(PDRAGINFO pdinfo, PDRAGITEM pditem, ULONG cbBuffer, ULONG iItem)
{
    if (!pditem || cbBuffer != sizeof(DRAGITEM) || !os2::processWide<DragInfos>().setItem(pdinfo, *pditem, iItem)) {
        setLastError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

HSTR APIENTRY DrgAddStrHandle(PCSZ psz)
{
    if (!psz) {
        setLastError(PMERR_INVALID_PARAMETER);
        return NULLHANDLE;
    }
    return os2::processWide<DragInfos>().addString(psz);
}

// Returns the length copied, without the terminator: "abcdef" with a buffer of 4 gives "abc" and
// 3. An empty string also returns 0, but sets no error.
ULONG APIENTRY DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer)
{
    auto text = os2::processWide<DragInfos>().string(hstr);
    if (!text || !pBuffer || cbBuffer == 0) {
        setLastError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    size_t length = std::min<size_t>(text->size(), cbBuffer - 1);
    std::memcpy(pBuffer, text->data(), length);
    pBuffer[length] = '\0';
    return static_cast<ULONG>(length);
}
