// SPDX-License-Identifier: GPL-2.0-or-later
// The sessions this process started and whose end it has not seen yet.
#pragma once

#include "base/handletable.h"
#include "base/uniquefd.h"
#include "ses/protocol.h"

#include <os2/base.h>

#include <map>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace os2::ses {

struct Session {
    pid_t helper = 0;
    pid_t program = 0;
    UniqueFd control; // the shell's end of the helper's socket pair
    UniqueFd queue; // writes into the termination queue; empty: none
    pid_t group = 0; // the program's process group
    bool windowed = true; // false for a text program run without a terminal window
};

class SessionTable {
public:
    // A new session id, held until fill or release: 16 bits, never 0. Ids
    // are handed out in turn, so an ended session's id, whose termination
    // element may still wait in a queue, comes back only after all others.
    // 0 when every id is taken.
    USHORT reserve();
    void fill(USHORT id, Session session);
    void release(USHORT id);

    bool contains(USHORT id);
    // The running session's program has a window of its own (it may still
    // be on its way).
    bool windowed(USHORT id);
    // A descriptor that becomes readable when the session ends; empty when
    // there is no such session.
    UniqueFd endNotice(USHORT id);
    // Tells the session's helper that the session is recorded.
    void confirm(USHORT id);
    // Asks the session's helper to stop it; false when there is no such
    // session (any more).
    bool stop(USHORT id);
    // The running session whose helper is one of the processes, or 0.
    USHORT sessionOfAny(const std::vector<pid_t>& processes);

    // Lets into a termination queue only the end of a session of this
    // process, once, from the helper that follows the session (or from this
    // process when it writes the end in a lost helper's place).
    static bool admitEnd(pid_t writer, const std::vector<char>& data);

private:
    // A session whose helper died before it reported the end: the program
    // is stopped and the end written in the helper's place.
    struct Lost {
        USHORT id;
        UniqueFd queue;
        pid_t group;
    };

    using Table = HandleTable<USHORT, Session>;

    bool tell(USHORT id, MessageKind kind);
    // Forgets the sessions whose helpers have hung up; those that hung up
    // without reporting the end go to lost_.
    void sweep(Table::Locked& table);
    // The watcher thread: sweeps whenever a helper hangs up, and ends the
    // lost sessions.
    void watch();
    static void end(const Lost& session);

    bool takeEnd(pid_t writer, const std::vector<char>& data);

    // Its lock guards ends_ and lost_ too.
    Table sessions_;
    // Sessions whose end is still to reach their termination queue, with the
    // process it is to come from.
    std::map<USHORT, pid_t> ends_;
    std::vector<Lost> lost_;
    std::once_flag watching_;
    UniqueFd wake_; // an eventfd that makes the watcher look again
};

} // namespace os2::ses
