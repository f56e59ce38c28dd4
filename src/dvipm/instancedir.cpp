// SPDX-License-Identifier: GPL-2.0-or-later
#include "instancedir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

} // namespace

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
}

InstanceDir::~InstanceDir()
{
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
