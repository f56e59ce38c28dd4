// SPDX-License-Identifier: GPL-2.0-or-later
#include "childprocess.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

// Runs a program with its input and output on /dev/null and reports its end through the event
// loop. The constructor spawns the child and watches a pidfd; when that turns readable, ended()
// reaps the child and emits finished(). While pid_ is above 0 the child is not yet reaped, and the
// destructor kills it and waits.
extern char** environ;

ChildProcess::ChildProcess(
    const QString& program, const QStringList& arguments, const QString& workingDir, const QString& errorFile)
{
    std::vector<QByteArray> strings = { QFile::encodeName(program) };
    for (const QString& argument : arguments)
        strings.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    // These pointers lead into strings, which must stay unchanged until the spawn returns.
    for (QByteArray& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child runs these actions in order, so a relative errorFile is taken from workingDir.
    posix_spawn_file_actions_addchdir_np(&actions, QFile::encodeName(workingDir).constData());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, STDERR_FILENO, QFile::encodeName(errorFile).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        pid_ = -1;
        startError_ = QString::fromLocal8Bit(std::strerror(error));
        return;
    }
    pidfd_ = int(syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd_ < 0) {
        startError_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // A pidfd reads as ready once the process has ended.
    notifier_ = std::make_unique<QSocketNotifier>(pidfd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ChildProcess::ended);
}

ChildProcess::~ChildProcess()
{
    // Goes before the close below, as a notifier must not watch a closed descriptor.
    notifier_.reset();
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) { }
    }
    if (pidfd_ >= 0)
        close(pidfd_);
}

void ChildProcess::ended()
{
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_)
        return;
    // Once reaped, the pid may pass to another process, which the destructor must not kill.
    pid_ = -1;
    // The pidfd stays readable from now on and would activate the notifier over and over.
    notifier_->setEnabled(false);
    emit finished(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}
