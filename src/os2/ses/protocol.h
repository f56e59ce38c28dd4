// SPDX-License-Identifier: GPL-2.0-or-later
// What the shell and the session helper os2-session tell each other.
//
// The shell starts the helper once, as `os2-session --server` with its end of
// a stream socket as descriptor 3, and hands it each session's start: a
// `StartHeader` carrying the descriptors (the session's end of a socket pair,
// the working directory, standard output and error, and for a session with a
// termination queue a socket connected to the queue), then the start itself
// (encodeStart). Each session's helper, forked by the server ahead of its
// start, reads the start itself and runs the session with the pair's end as
// descriptor 3 and the queue's socket as descriptor 4; when the shell's end of
// the stream goes, the server ends, and the sessions run on.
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
#include <string>
#include <string_view>
#include <vector>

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

// What a session's start sends ahead of the start itself, with the
// descriptors in this order.
struct StartHeader {
    uint32_t size; // of the encoded start that follows
};
enum StartFd { kStartControl, kStartDirectory, kStartOutput, kStartError, kStartQueue, kStartFdCount };

// A session's start: the helper's options (see os2-session's own parsing)
// and the session's whole environment, each string ended by a NUL, after the
// number of option words.
std::string encodeStart(const std::vector<std::string>& options, const std::vector<std::string>& environment);
// False when the data is no start.
bool decodeStart(std::string_view data, std::vector<std::string>& options, std::vector<std::string>& environment);

constexpr int32_t kWindowClosed = 1;
constexpr int32_t kWindowKept = 2;

// The result code a session's end reports: the exit status; 2 for an end by
// hang-up, interrupt, termination or kill (the window closed or the session
// stopped); 0x8000 + the signal for any other signal.
USHORT resultCode(int waitStatus);

} // namespace os2::ses
