// SPDX-License-Identifier: GPL-2.0-or-later
#include "ses/helper/server.h"

#include "ses/helper/supervisor.h"
#include "ses/protocol.h"

#include "base/uniquefd.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace os2::ses {
namespace {

struct Start {
    std::array<UniqueFd, kStartFdCount> fds;
    std::vector<std::string> options;
    std::vector<std::string> environment;
};

bool readAll(int fd, char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = read(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The next start from the shell; none when the shell has gone (or sent
// something that is no start, which ends the stream's sense as well).
std::optional<Start> receiveStart(int shell)
{
    StartHeader header {};
    iovec part { &header, sizeof header };
    alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int) * kStartFdCount)];
    msghdr message {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = space;
    message.msg_controllen = sizeof space;
    ssize_t n;
    while ((n = recvmsg(shell, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) { }
    if (n <= 0)
        return std::nullopt;
    Start start;
    size_t count = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        size_t fds = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < fds; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof fd, sizeof fd);
            if (count < start.fds.size())
                start.fds[count++].reset(fd);
            else
                close(fd);
        }
    }
    if (static_cast<size_t>(n) != sizeof header
        && !readAll(shell, reinterpret_cast<char*>(&header) + n, sizeof header - n))
        return std::nullopt;
    std::string data(header.size, '\0');
    if (!readAll(shell, data.data(), data.size()) || count < kStartQueue
        || !decodeStart(data, start.options, start.environment))
        return std::nullopt;
    return start;
}

// Reads the helper's options; false for words it does not take.
bool parseOptions(const std::vector<std::string>& words, SupervisorOptions& options)
{
    bool haveId = false;
    size_t i = 0;
    for (; i < words.size(); ++i) {
        std::string_view word = words[i];
        auto value = [&](std::string_view option) { return std::string(word.substr(option.size())); };
        if (word == "--") {
            ++i;
            break;
        } else if (word.starts_with("--id=")) {
            long id = std::strtol(words[i].c_str() + 5, nullptr, 10);
            if (id <= 0 || id > 0xFFFF)
                return false;
            options.id = static_cast<USHORT>(id);
            haveId = true;
        } else if (word == "--queue") {
            options.queue = true;
        } else if (word.starts_with("--log=")) {
            options.log = value("--log=");
        } else if (word.starts_with("--terminal=")) {
            options.terminal.push_back(value("--terminal="));
        } else if (word.starts_with("--title=")) {
            options.title = value("--title=");
        } else {
            return false;
        }
    }
    options.command.assign(words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
    return haveId && !options.command.empty();
}

// In the forked process: the session's descriptors in their places, its
// working directory and environment, then the session.
[[noreturn]] void runSession(Start& start)
{
    setsid();
    signal(SIGCHLD, SIG_DFL);
    if (fchdir(start.fds[kStartDirectory].get()) != 0) {
        Message failed { MessageKind::failed, errno, 0 };
        ssize_t ignored = write(start.fds[kStartControl].get(), &failed, sizeof failed);
        (void)ignored;
        _exit(1);
    }
    // Every descriptor received is above the places it goes to, but for the
    // queue's, which may be there already.
    dup2(start.fds[kStartOutput].get(), STDOUT_FILENO);
    dup2(start.fds[kStartError].get(), STDERR_FILENO);
    dup2(start.fds[kStartControl].get(), kControlFd);
    bool queue = static_cast<bool>(start.fds[kStartQueue]);
    if (queue)
        dup2(start.fds[kStartQueue].get(), kQueueFd);
    std::vector<char*> environment;
    for (std::string& entry : start.environment)
        environment.push_back(entry.data());
    environment.push_back(nullptr);
    // The trace, first written after this, reads its settings from here.
    environ = environment.data();
    SupervisorOptions options;
    if (!parseOptions(start.options, options) || options.queue != queue) {
        Message failed { MessageKind::failed, EINVAL, 0 };
        ssize_t ignored = write(kControlFd, &failed, sizeof failed);
        (void)ignored;
        _exit(2);
    }
    _exit(runSupervisor(options));
}

} // namespace

int runServer()
{
    // The shell may be gone before a helper is; the kernel reaps them.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGCHLD, SIG_IGN);
    fcntl(kControlFd, F_SETFD, FD_CLOEXEC);
    close_range(kControlFd + 1, ~0U, 0);
    // The shell waits for this first process; the server proper, reparented
    // away from the shell, leaves it nothing to reap.
    pid_t pid = fork();
    if (pid < 0)
        return 1;
    if (pid > 0)
        _exit(0);
    // Each session's helper is forked ahead of its start and takes the start
    // itself, so that no fork lies between the shell's request and the
    // program's start; the server forks the next one once it has.
    for (;;) {
        int taken[2];
        if (pipe2(taken, O_CLOEXEC) != 0)
            return 1;
        UniqueFd told(taken[0]);
        UniqueFd tell(taken[1]);
        pid_t helper = fork();
        int forkError = errno;
        if (helper == 0) {
            told.reset();
            std::optional<Start> start = receiveStart(kControlFd);
            if (!start)
                _exit(0);
            ssize_t ignored = write(tell.get(), "", 1);
            (void)ignored;
            tell.reset();
            runSession(*start);
        }
        tell.reset();
        if (helper < 0) {
            // Without a helper the start fails, and the next one tries again.
            int error = forkError;
            std::optional<Start> start = receiveStart(kControlFd);
            if (!start)
                return 0;
            Message failed { MessageKind::failed, error, 0 };
            ssize_t ignored = write(start->fds[kStartControl].get(), &failed, sizeof failed);
            (void)ignored;
            continue;
        }
        // The helper took a start, or found the shell gone.
        char byte;
        ssize_t n;
        while ((n = read(told.get(), &byte, 1)) < 0 && errno == EINTR) { }
        if (n != 1)
            return 0;
    }
}

} // namespace os2::ses
