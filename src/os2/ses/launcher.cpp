// SPDX-License-Identifier: GPL-2.0-or-later
#include "ses/launcher.h"

#include "ses/protocol.h"

#include "qt/wait.h"

#include <os2/errors.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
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
    std::vector<std::string> args = { "os2-session", "--id=" + std::to_string(request.id) };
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

    std::vector<std::string> args = helperArguments(request);
    std::vector<char*> argv = pointersTo(args);
    std::vector<std::string> env = environmentOf(request);
    std::vector<char*> envp = pointersTo(env);

    // The helper gets a session of its own, so that the shell's terminal and
    // its end do not touch it, and a clean signal state; descriptor 3 is its
    // end of the pair (dup2 clears close-on-exec), its input is empty.
    SpawnSetup setup;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setsigdefault(&setup.attr, &all);
    posix_spawn_file_actions_adddup2(&setup.actions, helperEnd.get(), kControlFd);
    if (request.queueFd >= 0)
        posix_spawn_file_actions_adddup2(&setup.actions, request.queueFd, kQueueFd);
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);

    std::string path = helperPath();
    pid_t first;
    if (int error = posix_spawn(&first, path.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data()))
        return Failure { startError(error) };
    helperEnd.reset();
    // The first process only forks the helper proper and exits.
    int status;
    while (waitpid(first, &status, 0) < 0 && errno == EINTR) { }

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
