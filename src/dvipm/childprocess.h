// SPDX-License-Identifier: GPL-2.0-or-later
// A program run as a child of dvipm, its end noticed in the event loop.
// It is started with posix_spawn, which the sanitizers follow in a program
// with threads, as they do not follow a fork. Its standard error goes to a
// file, so that it never waits for a reader; its output is dropped.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <memory>
#include <sys/types.h>

class ChildProcess : public QObject {
    Q_OBJECT

public:
    ChildProcess(
        const QString& program, const QStringList& arguments, const QString& workingDir, const QString& errorFile);
    // Ends a child still running and waits for it.
    ~ChildProcess() override;

    // Empty when it runs; else why it could not be started.
    const QString& startError() const { return startError_; }

signals:
    // Its exit code, or -1 when a signal ended it.
    void finished(int exitCode);

private:
    void ended();

    pid_t pid_ = -1;
    int pidfd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QString startError_;
};
