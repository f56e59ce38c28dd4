// SPDX-License-Identifier: GPL-2.0-or-later
#include "ses/helper/child.h"

#include "base/uniquefd.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace os2::ses {

pid_t startChild(const std::vector<std::string>& command, const ChildSetup& setup, int& error)
{
    // Built before the fork, so the child need not allocate it; the pointers are into command's
    // own strings.
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    // The exec's failure comes back on a pipe that a successful exec closes.
    int failure[2];
    if (pipe2(failure, O_CLOEXEC) != 0) {
        error = errno;
        return -1;
    }
    // The program's exec closes the writing end; a failed exec writes why.
    UniqueFd failed(failure[0]);
    UniqueFd tellFailure(failure[1]);
    pid_t pid = fork();
    if (pid == 0) {
        if (setup.ownGroup)
            setpgid(0, 0);
        // A blocked signal mask and an ignored SIGPIPE would both survive the exec and reach the
        // program.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        if (setup.output >= 0) {
            dup2(setup.output, STDOUT_FILENO);
            dup2(setup.output, STDERR_FILENO);
        }
        // Clears close-on-exec in the child's copy only; the parent's descriptor keeps its flag.
        if (setup.inherited >= 0)
            fcntl(setup.inherited, F_SETFD, 0);
        execvp(argv[0], argv.data());
        int e = errno;
        ssize_t ignored = write(tellFailure.get(), &e, sizeof e);
        (void)ignored;
        // Unlike exit, this neither runs the parent's exit handlers nor flushes its copied stdio
        // buffers.
        _exit(127);
    }
    int forkError = errno;
    // While the parent holds a writing end, the read below would never see end of file after a
    // successful exec.
    tellFailure.reset();
    if (pid < 0) {
        error = forkError;
        return -1;
    }
    int e = 0;
    ssize_t n;
    while ((n = read(failed.get(), &e, sizeof e)) < 0 && errno == EINTR) { }
    // End of file reads 0 bytes and means the exec succeeded; a whole int is its errno, and the
    // child is reaped here.
    if (n == sizeof e) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
        error = e;
        return -1;
    }
    return pid;
}

} // namespace os2::ses
