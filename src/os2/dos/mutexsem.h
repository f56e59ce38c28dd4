// SPDX-License-Identifier: GPL-2.0-or-later
// What the platform's other services need to know of mutex semaphores.
#pragma once

namespace os2::dos {

// Whether the calling thread owns any mutex semaphore.
bool ownsMutexSem();

} // namespace os2::dos
