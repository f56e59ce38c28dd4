// SPDX-License-Identifier: GPL-2.0-or-later
#include "faults/child.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts a helper from the test program's own directory, with pipes as its standard input and
// output, and collects its exit status. The constructor forks and keeps one end of each pipe; the
// test then reads lines, closes the input or sends a signal, and wait reaps the process once and
// remembers the result. The destructor kills and reaps a child nobody waited for.
std::string besideTest(const std::string& program)
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/') + 1) + program;
}

} // namespace

uid_t Child::unprivilegedUid()
{
    return getuid() == 0 ? 65534 : getuid();
}

gid_t Child::unprivilegedGid()
{
    return getuid() == 0 ? 65534 : getgid();
}

Child::Child(const std::string& program, const std::vector<std::string>& args, bool unprivileged)
{
    std::string path = besideTest(program);
    std::vector<std::string> words = { path };
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    // exec wants a null at the end. The pointers reach into words, which must not change from here
    // on.
    argv.push_back(nullptr);
    uid_t uid = unprivilegedUid();
    gid_t gid = unprivilegedGid();

    // Opened before the user changes: an unprivileged child could not reach
    // the program when the checkout lies under a private directory.
    int executable = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int in[2], out[2];
    if (executable < 0 || pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        std::abort();
    pid_ = fork();
    if (pid_ == 0) {
        // The copies made by dup2 lose the close-on-exec flag, so the program keeps these two and
        // no other pipe ends. Were it to inherit in[1], closeInput would never give it an end of
        // input.
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        // The order matters: once setuid has given up root, the groups can no longer be changed.
        if (unprivileged && getuid() != uid && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
            _exit(97);
        fexecve(executable, argv.data(), environ);
        _exit(96);
    }
    close(executable);
    close(in[0]);
    // While the test held this end open, readLine would never see the end of the output.
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
}

Child::~Child()
{
    if (!waited_) {
        kill(SIGKILL);
        wait();
    }
    closeInput();
    if (out_ >= 0)
        close(out_);
}

std::string Child::readLine()
{
    std::string line;
    char c;
    while (read(out_, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

void Child::closeInput()
{
    if (in_ >= 0)
        close(in_);
    in_ = -1;
}

int Child::wait()
{
    if (!waited_) {
        int status;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) { }
        // A child killed by SIGKILL, signal 9, gives 128 + 9 = 137.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        waited_ = true;
    }
    return status_;
}

void Child::kill(int signal)
{
    // A reaped pid may already belong to another process.
    if (!waited_)
        ::kill(pid_, signal);
}
