// SPDX-License-Identifier: GPL-2.0-or-later
// The editor a click on a page opens at the source line: the command given
// with --editor, else $VISUAL, else $EDITOR. A command with %f, %l or %c
// is run as written, each placeholder one argument (the file, the line, the
// column); one without them names the editor, whose way of taking a line
// the table of editors knows. A text editor runs in a terminal. No shell
// runs any of it.
#pragma once

#include "synctex.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class SyncTexEditor : public QObject {
    Q_OBJECT

public:
    explicit SyncTexEditor(QObject* parent = nullptr);
    ~SyncTexEditor() override;

    // The --editor option's value; empty: the environment's editor.
    void setCommand(const QString& command) { command_ = command; }

    // The program and its arguments that open place; empty when no editor
    // is chosen anywhere.
    QStringList commandLine(const SourcePlace& place) const;
    // Starts the editor on place; what went wrong, or empty.
    QString open(const SourcePlace& place);

private:
    struct Child {
        int pid;
        int pidfd;
        std::unique_ptr<QSocketNotifier> notifier;
    };
    void reap(int pid);

    QString command_;
    // Editors running, so that their ends are collected; they run on after
    // dvipm ends.
    std::vector<Child> children_;
};
