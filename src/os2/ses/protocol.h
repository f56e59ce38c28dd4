// SPDX-License-Identifier: GPL-2.0-or-later
// What the shell and the session helper os2-session tell each other.
//
// The shell starts the helper with one end of a socket pair as descriptor 3
// and, for a session with a termination queue, a socket connected to the
// queue as descriptor 4.
// The helper answers once, with `started` or `failed`; the shell says
// `recorded` when it has noted the session (and traced its start), and may
// later ask it to `stop` the session. The helper reports the end only after
// `recorded` (or the shell's end), so no trace shows an end before its start.
// When the session is over it reports `ended` and closes its end of the pair,
// before it writes the termination element: a hang-up on the shell's end
// means the session is over, and a hang-up without `ended` that the helper
// died, so the shell ends the session in its place.
//
// Inside a terminal window a second copy of the helper, the wrapper, runs the
// program and reports on a pipe: `started` or `failed`, then `ended` with the
// program's wait status and whether the window was closed before its end or
// stays open, after a failure, until the user closes it: the session is over
// then, with the window left behind.
#pragma once

#include <os2/base.h>

#include <cstdint>

namespace os2::ses {

constexpr int kControlFd = 3;
// The socket the helper writes the termination element with, when it has one.
constexpr int kQueueFd = 4;

enum class MessageKind : int32_t { started = 1, failed, ended, recorded, stop };

struct Message {
    MessageKind kind;
    int32_t a; // started: the program's pid; failed: errno; ended: wait status
    int32_t b; // started: the helper's (or the wrapper's) pid; the wrapper's ended: kWindowClosed, kWindowKept or 0
};

constexpr int32_t kWindowClosed = 1;
constexpr int32_t kWindowKept = 2;

// The result code a session's end reports: the exit status; 2 for an end by
// hang-up, interrupt, termination or kill (the window closed or the session
// stopped); 0x8000 + the signal for any other signal.
USHORT resultCode(int waitStatus);

} // namespace os2::ses
