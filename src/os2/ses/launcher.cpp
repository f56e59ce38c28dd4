// SPDX-License-Identifier: GPL-2.0-or-later
#include "ses/launcher.h"

#include "ses/protocol.h"

#include "base/processwide.h"
#include "qt/wait.h"

#include <os2/errors.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#ifndef VAREK_LIBEXECDIR_FROM_BINDIR
#error "VAREK_LIBEXECDIR_FROM_BINDIR must name the installed helper's directory"
#endif

namespace os2::ses {
namespace {

constexpr int kAnswerTimeoutMs = 10000;

// Installed, the helper is in the program's libexec directory, found from
// the program's own so that an installation can be moved; in the build tree
// it sits beside the program.
std::string helperPath()
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "os2-session";
    std::filesystem::path installed
        = (exe.parent_path() / VAREK_LIBEXECDIR_FROM_BINDIR / "os2-session").lexically_normal();
    if (access(installed.c_str(), X_OK) == 0)
        return installed;
    return exe.parent_path() / "os2-session";
}

std::vector<std::string> helperArguments(const HelperRequest& request)
{
    std::vector<std::string> args = { "--id=" + std::to_string(request.id) };
    if (request.queueFd >= 0)
        args.push_back("--queue");
    if (!request.logPath.empty())
        args.push_back("--log=" + request.logPath);
    for (const std::string& word : request.terminal)
        args.push_back("--terminal=" + word);
    if (!request.terminal.empty())
        args.push_back("--title=" + request.title);
    args.push_back("--");
    args.insert(args.end(), request.command.begin(), request.command.end());
    return args;
}

// posix_spawn's attributes and file actions, released on every path.
struct SpawnSetup {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    SpawnSetup()
    {
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};

// The shell's environment with the request's settings in place of its own.
std::vector<std::string> environmentOf(const HelperRequest& request)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        size_t equals = entry.find('=');
        bool replaced = false;
        for (const std::string& setting : request.environment)
            replaced
                = replaced || (equals != std::string_view::npos && setting.starts_with(entry.substr(0, equals + 1)));
        if (!replaced)
            env.emplace_back(entry);
    }
    env.insert(env.end(), request.environment.begin(), request.environment.end());
    return env;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A copy of one of the shell's standard descriptors for the session; one
// that is closed reads as /dev/null.
UniqueFd standardOutput(int fd)
{
    UniqueFd copy(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!copy)
        copy.reset(open("/dev/null", O_WRONLY | O_CLOEXEC));
    return copy;
}

// The running helper, started on the first session and again when it has
// gone. A process forked from the shell starts its own.
class HelperServer {
public:
    APIRET send(const std::string& start, const std::vector<int>& fds)
    {
        std::lock_guard lock(mutex_);
        if (owner_ != getpid()) {
            socket_.reset();
            owner_ = getpid();
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!socket_)
                if (APIRET rc = startServer())
                    return rc;
            int error = sendStart(start, fds);
            if (!error)
                return NO_ERROR;
            socket_.reset();
            if (error != EPIPE && error != ECONNRESET)
                return startError(error);
        }
        return ERROR_BAD_FORMAT;
    }

private:
    APIRET startServer()
    {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            return startError(errno);
        UniqueFd shellEnd(pair[0]);
        UniqueFd serverEnd(pair[1]);
        // The helper gets a session of its own, so that the shell's terminal
        // and its end do not touch it, and a clean signal state; descriptor 3
        // is its end of the stream (dup2 clears close-on-exec), its input is
        // empty.
        SpawnSetup setup;
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawnattr_setsigmask(&setup.attr, &none);
        posix_spawnattr_setsigdefault(&setup.attr, &all);
        posix_spawn_file_actions_adddup2(&setup.actions, serverEnd.get(), kControlFd);
        posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
        std::string path = helperPath();
        std::vector<std::string> args = { "os2-session", "--server" };
        std::vector<char*> argv = pointersTo(args);
        pid_t first;
        if (int error = posix_spawn(&first, path.c_str(), &setup.actions, &setup.attr, argv.data(), environ))
            return startError(error);
        // The first process only forks the server proper and exits (reaped
        // by the system already when the shell ignores its children's ends).
        int status = 0;
        pid_t waited;
        while ((waited = waitpid(first, &status, 0)) < 0 && errno == EINTR) { }
        if (waited == first && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
            return ERROR_BAD_FORMAT;
        socket_ = std::move(shellEnd);
        return NO_ERROR;
    }

    // 0, or the errno of the failed send.
    int sendStart(const std::string& start, const std::vector<int>& fds)
    {
        StartHeader header { static_cast<uint32_t>(start.size()) };
        iovec part { &header, sizeof header };
        alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int) * kStartFdCount)] {};
        msghdr message {};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = space;
        message.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
        std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
        ssize_t n;
        while ((n = sendmsg(socket_.get(), &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) { }
        if (n < 0)
            return errno;
        // The header goes whole into an empty stream; the start may take
        // several writes.
        std::string_view rest
            = std::string_view(reinterpret_cast<const char*>(&header), sizeof header).substr(static_cast<size_t>(n));
        for (std::string_view data : { rest, std::string_view(start) })
            while (!data.empty()) {
                ssize_t written = ::send(socket_.get(), data.data(), data.size(), MSG_NOSIGNAL);
                if (written < 0 && errno == EINTR)
                    continue;
                if (written < 0)
                    return errno;
                data.remove_prefix(static_cast<size_t>(written));
            }
        return 0;
    }

    std::mutex mutex_;
    UniqueFd socket_;
    pid_t owner_ = 0;
};

} // namespace

APIRET startError(int error)
{
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case EAGAIN:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    default:
        return ERROR_BAD_FORMAT;
    }
}

Result<HelperStarted> startHelper(const HelperRequest& request)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return Failure { startError(errno) };
    UniqueFd shellEnd(pair[0]);
    UniqueFd helperEnd(pair[1]);
    // The session starts where the shell is now, writing where it writes.
    UniqueFd directory(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!directory)
        return Failure { startError(errno) };
    UniqueFd output = standardOutput(STDOUT_FILENO);
    UniqueFd error = standardOutput(STDERR_FILENO);
    if (!output || !error)
        return Failure { startError(errno) };
    std::vector<int> fds(kStartFdCount);
    fds[kStartControl] = helperEnd.get();
    fds[kStartDirectory] = directory.get();
    fds[kStartOutput] = output.get();
    fds[kStartError] = error.get();
    fds[kStartQueue] = request.queueFd;
    if (request.queueFd < 0)
        fds.pop_back();
    if (APIRET rc
        = processWide<HelperServer>().send(encodeStart(helperArguments(request), environmentOf(request)), fds))
        return Failure { rc };
    helperEnd.reset();

    // A program starts at once; a terminal window takes a moment, in which
    // the shell's windows go on painting. One that never runs the program
    // must not hold the shell up for good.
    if (!qt::waitReadable(shellEnd.get(), kAnswerTimeoutMs))
        return Failure { ERROR_TIMEOUT };
    Message answer {};
    ssize_t n;
    while ((n = recv(shellEnd.get(), &answer, sizeof answer, 0)) < 0 && errno == EINTR) { }
    if (n != sizeof answer)
        return Failure { ERROR_BAD_FORMAT };
    if (answer.kind == MessageKind::failed)
        return Failure { startError(answer.a) };
    if (answer.kind != MessageKind::started)
        return Failure { ERROR_BAD_FORMAT };
    return HelperStarted { answer.b, answer.a, std::move(shellEnd) };
}

} // namespace os2::ses
