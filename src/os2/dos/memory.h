// SPDX-License-Identifier: GPL-2.0-or-later
// Memory the platform hands out to callers, who give it back with DosFreeMem.
#pragma once

#include <os2/base.h>

namespace os2::dos {

// A block of at least `size` bytes, aligned for any type; nullptr when memory
// is exhausted. The block belongs to the caller until DosFreeMem releases it.
PVOID allocMem(size_t size);

} // namespace os2::dos
