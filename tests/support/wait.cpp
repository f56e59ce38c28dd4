// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/wait.h"

#include <thread>

namespace support {

void pause()
{
    std::this_thread::sleep_for(20ms);
}

bool waitUntil(
    const std::function<bool()>& condition, std::chrono::milliseconds watchdog, const std::function<void()>& meanwhile)
{
    auto deadline = std::chrono::steady_clock::now() + watchdog;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        meanwhile();
    }
    return true;
}

} // namespace support
