// SPDX-License-Identifier: GPL-2.0-or-later
#include "ses/sessiontable.h"

#include "base/processwide.h"
#include "base/procstat.h"

#include "ses/protocol.h"
#include "ses/sessions.h"

#include "que/element.h"
#include "trace/trace.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace os2::ses {

// Keeps a record of each session from reservation until its end is noticed. An id is reserved
// first with an empty record, which lookups treat as absent until fill supplies the helper's
// socket; the first fill also starts a detached watcher thread. A sweep drops records whose
// sockets have become readable, and passes those without a proper end report to the watcher, which
// kills the program and writes the end itself. A separate map says which process may still write
// each end, and its entries can outlive the records. One lock covers the records, that map and the
// lost list.
USHORT SessionTable::reserve()
{
    Table::Locked table = sessions_.locked();
    sweep(table);
    // An id also counts as taken while its end is still to be admitted, even after its record is
    // gone, so one entry in ends_ never stands for two sessions.
    USHORT id = table.freeHandle([this](USHORT id) { return ends_.contains(id); });
    if (id != 0)
        table.records().emplace(id, Session());
    return id;
}

void SessionTable::fill(USHORT id, Session session)
{
    // The eventfd has to exist before the thread that polls it starts.
    std::call_once(watching_, [this] {
        wake_.reset(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
        std::thread([this] { watch(); }).detach();
    });
    Table::Locked table = sessions_.locked();
    // Only a session with a termination queue has an end to admit, and at first only its helper
    // may write it.
    if (session.queue)
        ends_[id] = session.helper;
    table.records()[id] = std::move(session);
    uint64_t one = 1;
    // The watcher polls a list it built earlier; this wakes it to build one that includes the new
    // socket.
    ssize_t ignored = write(wake_.get(), &one, sizeof one);
    (void)ignored;
}

void SessionTable::release(USHORT id)
{
    sessions_.remove(id);
}

bool SessionTable::contains(USHORT id)
{
    Table::Locked table = sessions_.locked();
    sweep(table);
    Session* session = table.find(id);
    return session && session->control;
}

UniqueFd SessionTable::endNotice(USHORT id)
{
    // The helper writes on its socket only the end, once it is recorded.
    Table::Locked table = sessions_.locked();
    Session* session = table.find(id);
    if (!session || !session->control)
        return {};
    // The caller gets a duplicate, which stays open when a sweep erases the record and closes the
    // original.
    return UniqueFd(fcntl(session->control.get(), F_DUPFD_CLOEXEC, 0));
}

bool SessionTable::windowed(USHORT id)
{
    Table::Locked table = sessions_.locked();
    Session* session = table.find(id);
    return session && session->windowed;
}

bool SessionTable::tell(USHORT id, MessageKind kind)
{
    Table::Locked table = sessions_.locked();
    sweep(table);
    Session* session = table.find(id);
    if (!session || !session->control)
        return false;
    Message message { kind, 0, 0 };
    // If the helper hangs up after the sweep, MSG_NOSIGNAL turns that into a failed send instead
    // of a SIGPIPE.
    return send(session->control.get(), &message, sizeof message, MSG_NOSIGNAL) == sizeof message;
}

void SessionTable::confirm(USHORT id)
{
    tell(id, MessageKind::recorded);
}

bool SessionTable::stop(USHORT id)
{
    return tell(id, MessageKind::stop);
}

USHORT SessionTable::sessionOfAny(const std::vector<pid_t>& processes)
{
    Table::Locked table = sessions_.locked();
    sweep(table);
    // The outer loop runs over the processes, so the earliest one in the list wins: with helpers
    // 300 and 640, the list {812, 640, 300} gives the session of 640.
    for (pid_t process : processes)
        for (const auto& [id, session] : table.records())
            if (session.control && session.helper == process)
                return id;
    return 0;
}

void SessionTable::sweep(Table::Locked& table)
{
    Table::Records& sessions = table.records();
    std::vector<pollfd> fds;
    for (const auto& [id, session] : sessions)
        if (session.control)
            fds.push_back({ session.control.get(), POLLIN, 0 });
    if (fds.empty() || poll(fds.data(), fds.size(), 0) <= 0)
        return;
    // After its first answer the helper sends only the report of the end,
    // just before it hangs up.
    size_t i = 0;
    for (auto it = sessions.begin(); it != sessions.end();) {
        // The index advances only for records with a socket, in the order fds was filled. With 3
        // and 5 running and 4 merely reserved, fds[0] belongs to 3 and fds[1] to 5.
        if (!it->second.control || !fds[i++].revents) {
            ++it;
            continue;
        }
        Message message {};
        if (recv(it->second.control.get(), &message, sizeof message, MSG_DONTWAIT) != sizeof message
            || message.kind != MessageKind::ended) {
            // From here on this process writes the end, so takeEnd must expect its pid. No entry
            // means that there is no queue or that the end was already admitted.
            if (auto end = ends_.find(it->first); end != ends_.end())
                end->second = getpid();
            lost_.push_back({ it->first, std::move(it->second.queue), it->second.group });
            uint64_t one = 1;
            ssize_t ignored = write(wake_.get(), &one, sizeof one);
            (void)ignored;
        }
        it = sessions.erase(it);
    }
}

void SessionTable::watch()
{
    for (;;) {
        std::vector<pollfd> fds = { { wake_.get(), POLLIN, 0 } };
        {
            Table::Locked table = sessions_.locked();
            for (const auto& [id, session] : table.records())
                if (session.control)
                    fds.push_back({ session.control.get(), POLLIN, 0 });
        }
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            return;
        uint64_t count;
        // Reading resets the eventfd's counter; being non-blocking, it returns at once when a
        // socket caused the wakeup.
        ssize_t ignored = read(wake_.get(), &count, sizeof count);
        (void)ignored;
        std::vector<Lost> lost;
        {
            Table::Locked table = sessions_.locked();
            sweep(table);
            // The lost sessions are taken out under the lock but ended after it is released, so
            // the kill and the queue write hold up no other caller.
            lost.swap(lost_);
        }
        for (const Lost& session : lost)
            end(session);
    }
}

void SessionTable::end(const Lost& session)
{
    // A negative pid signals the whole group; group 0 would mean this process's own group.
    if (session.group > 0)
        kill(-session.group, SIGKILL);
    const USHORT result = 2;
    if (trace::enabled(trace::Channel::session))
        trace::Event(trace::Channel::session)
            .text("op", "end")
            .number("id", session.id)
            .number("result", result)
            .write();
    USHORT element[2] = { session.id, result };
    if (session.queue)
        que::sendElement(session.queue.get(), 0, element, sizeof element);
}

bool SessionTable::admitEnd(pid_t writer, const std::vector<char>& data)
{
    return processWide<SessionTable>().takeEnd(writer, data);
}

bool SessionTable::takeEnd(pid_t writer, const std::vector<char>& data)
{
    USHORT words[2];
    if (data.size() != sizeof words)
        return false;
    std::memcpy(words, data.data(), sizeof words);
    Table::Locked table = sessions_.locked();
    auto it = ends_.find(words[0]);
    // If 7 is expected from process 812, an element for 7 from 900 is refused and the entry stays;
    // the first from 812 removes it, so a second is refused.
    if (it == ends_.end() || it->second != writer)
        return false;
    ends_.erase(it);
    return true;
}

namespace {

// The parent of a process, or 0 when it is gone.
pid_t parentOf(pid_t pid)
{
    std::optional<ProcessStat> stat = processStat(pid);
    return stat ? stat->parent : 0;
}

} // namespace

USHORT sessionOfProcess(pid_t pid)
{
    std::vector<pid_t> ancestry;
    // The walk starts with the process itself and goes upwards, nearest first, until init, a
    // vanished process or 64 entries.
    for (pid_t p = pid; p > 1 && ancestry.size() < 64; p = parentOf(p))
        ancestry.push_back(p);
    return processWide<SessionTable>().sessionOfAny(ancestry);
}

} // namespace os2::ses
