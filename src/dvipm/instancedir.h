// SPDX-License-Identifier: GPL-2.0-or-later
// The one temporary directory of a running dvipm ($TMPDIR/dvipm-XXXXXX),
// where the renderer's copies and pages live. It holds a file locked for as
// long as the instance runs, so that a later instance tells the directories
// of instances that ended without removing theirs (a crash, SIGKILL) and
// removes them. Removed when dvipm ends: main ends the event loop on SIGTERM,
// SIGINT and SIGHUP too; on a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT) the renderer's process groups are killed and the directory is
// emptied and removed from the signal handler, before the crash goes on.
#pragma once

#include <QString>

#include <sys/types.h>

class InstanceDir {
public:
    // Removes the directories of instances that no longer run, then makes
    // this one's; path() is empty when it could not be made (error() says
    // why).
    InstanceDir();
    ~InstanceDir();
    InstanceDir(const InstanceDir&) = delete;
    InstanceDir& operator=(const InstanceDir&) = delete;

    // The directory of this process: made on first use.
    static InstanceDir& get();

    const QString& path() const { return path_; }
    const QString& error() const { return error_; }
    QString filePath(const QString& name) const { return path_ + u'/' + name; }

    // The process groups killed on a crash: those of the renderers running.
    static void addGroup(pid_t group);
    static void removeGroup(pid_t group);

private:
    QString path_;
    QString error_;
    int lock_ = -1;
};
