// SPDX-License-Identifier: GPL-2.0-or-later
#include "instancedir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const char lockName[] = "running";

// Whether dir is one of ours left by an instance that has ended: its lock is
// free. One without a lock (made by an earlier dvipm, or by one in its first
// moments, between making the directory and locking it) is taken for left
// after an hour.
bool left(const QString& dir)
{
    struct stat st;
    if (lstat(QFile::encodeName(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    int fd = open(QFile::encodeName(dir + u'/' + QLatin1String(lockName)).constData(),
        O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT && st.st_mtime < QDateTime::currentSecsSinceEpoch() - 3600;
    bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

// What the crash handler needs, set before it is installed; it may use only
// what is safe in a signal handler.
std::atomic<pid_t> groups[8];
int crashDir = -1;
char crashPath[4096];
const int crashSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };
struct sigaction before[std::size(crashSignals)];

void crashed(int signal)
{
    for (std::atomic<pid_t>& group : groups)
        if (pid_t g = group.load(); g > 0)
            kill(-g, SIGKILL);
    // The directory holds files only.
    char entries[4096];
    for (long n; (n = syscall(SYS_getdents64, crashDir, entries, sizeof entries)) > 0;)
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                unlinkat(crashDir, entry->d_name, 0);
            at += entry->d_reclen;
        }
    rmdir(crashPath);
    // The crash goes on as it would have, once this handler returns.
    for (size_t i = 0; i < std::size(crashSignals); ++i)
        if (crashSignals[i] == signal)
            sigaction(signal, &before[i], nullptr);
    raise(signal);
}

void handleCrashes(const QString& path)
{
    QByteArray name = QFile::encodeName(path);
    if (size_t(name.size()) >= sizeof crashPath)
        return;
    std::memcpy(crashPath, name.constData(), size_t(name.size()) + 1);
    crashDir = open(crashPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (crashDir < 0)
        return;
    struct sigaction action = {};
    action.sa_handler = crashed;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(crashSignals); ++i)
        sigaction(crashSignals[i], &action, &before[i]);
}

} // namespace

void InstanceDir::addGroup(pid_t group)
{
    for (std::atomic<pid_t>& slot : groups) {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, group))
            return;
    }
}

void InstanceDir::removeGroup(pid_t group)
{
    for (std::atomic<pid_t>& slot : groups) {
        pid_t mine = group;
        if (slot.compare_exchange_strong(mine, 0))
            return;
    }
}

InstanceDir::InstanceDir()
{
    QDir temp(QDir::tempPath());
    const QStringList entries
        = temp.entryList({ QStringLiteral("dvipm-*") }, QDir::Dirs | QDir::NoSymLinks | QDir::Hidden);
    for (const QString& entry : entries)
        if (left(temp.filePath(entry)))
            QDir(temp.filePath(entry)).removeRecursively();

    QByteArray pattern = QFile::encodeName(temp.filePath(QStringLiteral("dvipm-XXXXXX")));
    if (!mkdtemp(pattern.data())) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    path_ = QFile::decodeName(pattern);
    lock_ = open(
        QFile::encodeName(filePath(QLatin1String(lockName))).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (lock_ < 0 || flock(lock_, LOCK_EX) != 0)
        error_ = QString::fromLocal8Bit(std::strerror(errno));
    handleCrashes(path_);
}

InstanceDir::~InstanceDir()
{
    for (size_t i = 0; i < std::size(crashSignals); ++i)
        if (crashDir >= 0)
            sigaction(crashSignals[i], &before[i], nullptr);
    if (!path_.isEmpty())
        QDir(path_).removeRecursively();
    if (lock_ >= 0)
        close(lock_);
}

InstanceDir& InstanceDir::get()
{
    static InstanceDir dir;
    return dir;
}
