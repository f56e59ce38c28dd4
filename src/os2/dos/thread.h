// SPDX-License-Identifier: GPL-2.0-or-later
// Thread identities as OS/2 numbers them: the process's first thread is 1,
// every other thread gets the next number when it first needs one.
#pragma once

#include <os2/base.h>

namespace os2::dos {

TID currentThreadId();

} // namespace os2::dos
