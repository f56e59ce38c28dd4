// SPDX-License-Identifier: GPL-2.0-or-later
// Waiting on a condition: every wait of the tests polls at one interval.
#pragma once

#include <chrono>
#include <functional>

namespace support {

using namespace std::chrono_literals;

// What a wait gives a condition unless told otherwise: long enough for the
// sanitizer builds on a loaded machine.
constexpr std::chrono::milliseconds kWatchdog = 20s;

// Polls until the condition holds; false when the watchdog ran out first.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds watchdog = kWatchdog);

// The pause between two looks; for loops that must do more than look.
void pause();

} // namespace support
