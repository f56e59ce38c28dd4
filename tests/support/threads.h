// SPDX-License-Identifier: GPL-2.0-or-later
// Barriers on another thread of this process: it has reached a blocking call.
#pragma once

#include <sys/types.h>

#include <vector>

namespace support {

// Waits until the thread (a Linux thread id) sleeps in the system call of
// that number, as /proc shows it; false after the watchdog.
bool waitUntilBlockedIn(pid_t tid, long syscall);

// Waits until the thread sleeps in any system call.
bool waitUntilBlocked(pid_t tid);

// The threads of this process that sleep in the system call of that number.
std::vector<pid_t> threadsBlockedIn(long syscall);

// Waits until the thread has ended.
bool waitUntilEnded(pid_t tid);

} // namespace support
