#include "ses/sessiontable.h"

#include "ses/protocol.h"
#include "ses/sessions.h"

#include <cstdio>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>

namespace os2::ses {

SessionTable& SessionTable::shared()
{
    static SessionTable instance;
    return instance;
}

USHORT SessionTable::reserve()
{
    std::lock_guard lock(mutex_);
    sweep();
    for (unsigned tries = 0; tries < 0xFFFF; ++tries) {
        USHORT id = next_;
        next_ = next_ == 0xFFFF ? 1 : next_ + 1;
        if (!sessions_.count(id)) {
            sessions_.emplace(id, Session());
            return id;
        }
    }
    return 0;
}

void SessionTable::fill(USHORT id, Session session)
{
    std::lock_guard lock(mutex_);
    sessions_[id] = std::move(session);
}

void SessionTable::release(USHORT id)
{
    std::lock_guard lock(mutex_);
    sessions_.erase(id);
}

bool SessionTable::contains(USHORT id)
{
    std::lock_guard lock(mutex_);
    sweep();
    auto it = sessions_.find(id);
    return it != sessions_.end() && it->second.control;
}

bool SessionTable::tell(USHORT id, MessageKind kind)
{
    std::lock_guard lock(mutex_);
    sweep();
    auto it = sessions_.find(id);
    if (it == sessions_.end() || !it->second.control)
        return false;
    Message message { kind, 0, 0 };
    return send(it->second.control.get(), &message, sizeof message, MSG_NOSIGNAL) == sizeof message;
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
    std::lock_guard lock(mutex_);
    sweep();
    for (pid_t process : processes)
        for (const auto& [id, session] : sessions_)
            if (session.control && session.helper == process)
                return id;
    return 0;
}

void SessionTable::sweep()
{
    std::vector<pollfd> fds;
    for (const auto& [id, session] : sessions_)
        if (session.control)
            fds.push_back({ session.control.get(), POLLIN, 0 });
    if (fds.empty() || poll(fds.data(), fds.size(), 0) <= 0)
        return;
    // The helper sends nothing after its first answer: anything readable on
    // its end is the hang-up.
    size_t i = 0;
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (it->second.control && fds[i++].revents) {
            it = sessions_.erase(it);
            continue;
        }
        ++it;
    }
}

namespace {

// The parent of a process from /proc, or 0 when it is gone.
pid_t parentOf(pid_t pid)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* file = std::fopen(path, "re");
    if (!file)
        return 0;
    // The command name in parentheses may hold blanks and parentheses: the
    // fields that follow start after its last ')'.
    char line[1024];
    size_t n = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[n] = '\0';
    std::string_view text(line, n);
    size_t close = text.rfind(')');
    int parent = 0;
    if (close == std::string_view::npos || std::sscanf(line + close + 1, " %*c %d", &parent) != 1)
        return 0;
    return parent;
}

} // namespace

USHORT sessionOfProcess(pid_t pid)
{
    std::vector<pid_t> ancestry;
    for (pid_t p = pid; p > 1 && ancestry.size() < 64; p = parentOf(p))
        ancestry.push_back(p);
    return SessionTable::shared().sessionOfAny(ancestry);
}

} // namespace os2::ses
