// SPDX-License-Identifier: GPL-2.0-or-later
// Waiting on a condition: every wait of the tests looks again at one
// interval, under one watchdog.
#pragma once

#include <os2/os2.h>

#include <chrono>
#include <functional>

namespace support {

using namespace std::chrono_literals;

// What a wait gives a condition unless told otherwise: long enough for the
// sanitizer builds on a loaded machine.
constexpr std::chrono::milliseconds kWatchdog = 20s;

// The pause between two looks.
void pause();

// Looks until the condition holds, doing `meanwhile` between two looks;
// false when the watchdog ran out first.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds watchdog = kWatchdog,
    const std::function<void()>& meanwhile = pause);

// What a wait on the GUI thread of a plain Qt program does between two
// looks: Qt's events of the thread, then the pause.
void runQtEvents();

// Waits the same way, running meanwhile what this thread has to run: its PM
// queue's messages, when it has one, and Qt's events; for tests that drive
// windows in-process. A test that records the messages gives its own
// `dispatch`.
bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds watchdog = kWatchdog,
    const std::function<void(QMSG&)>& dispatch = {});

} // namespace support
