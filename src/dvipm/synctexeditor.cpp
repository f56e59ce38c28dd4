// SPDX-License-Identifier: GPL-2.0-or-later
#include "synctexeditor.h"

#include "editors/editors.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

// Starts an external editor at a source place and collects its process when it ends. commandLine()
// makes the argument list from the chosen command or the environment and puts a terminal in front
// for a text editor; open() finds the program and spawns it. Where the kernel gives a pidfd for
// the process, a notifier on it calls reap() at the end, and children_ keeps pid, descriptor and
// notifier together until then. A notifier has to stop watching before its descriptor is closed,
// in reap() and in the destructor alike.
extern char** environ;

SyncTexEditor::SyncTexEditor(QObject* parent)
    : QObject(parent)
{
}

SyncTexEditor::~SyncTexEditor()
{
    // Closing a pidfd does not touch the process, so the editors run on.
    for (Child& child : children_) {
        child.notifier.reset();
        close(child.pidfd);
    }
}

QStringList SyncTexEditor::commandLine(const SourcePlace& place) const
{
    QString command = command_;
    // EDITOR is read only if VISUAL left the command blank; a value of blanks alone counts as
    // none.
    for (const char* variable : { "VISUAL", "EDITOR" })
        if (command.trimmed().isEmpty())
            command = qEnvironmentVariable(variable);
    // A program's path as it is, blanks and all, is the program.
    QFileInfo whole(command);
    QStringList words
        = whole.isFile() && whole.isExecutable() ? QStringList { command } : QProcess::splitCommand(command);
    if (words.isEmpty())
        return {};
    QString line = QString::number(place.line);
    QString column = QString::number(std::max(place.column, 1));
    // "%%" is matched as a unit, so "%%l" comes out as "%l" and not as a percent sign with the
    // line number.
    static const QRegularExpression placeholder(QStringLiteral("%[flc%]"));
    QStringList editor;
    if (command.contains(QRegularExpression(QStringLiteral("%[flc]")))) {
        for (const QString& word : words) {
            QString expanded;
            qsizetype from = 0;
            for (auto it = placeholder.globalMatch(word); it.hasNext();) {
                QRegularExpressionMatch match = it.next();
                expanded += word.mid(from, match.capturedStart() - from);
                QChar which = match.captured().at(1);
                expanded += which == u'f' ? place.file
                    : which == u'l'       ? line
                    : which == u'c'       ? column
                                          : QStringLiteral("%");
                from = match.capturedEnd();
            }
            editor << expanded + word.mid(from);
        }
    } else {
        editor << words;
        // The column goes in as it is here, 0 when unknown, whereas the placeholder %c gets at
        // least 1.
        for (const std::string& argument : editors::lineArguments(QFile::encodeName(words.first()).toStdString(),
                 QFile::encodeName(place.file).toStdString(), place.line, place.column))
            editor << QFile::decodeName(QByteArray::fromStdString(argument));
    }
    QString program = QStandardPaths::findExecutable(editor.first());
    // A program that is not found keeps its name, so that open() can put it in its message.
    if (!program.isEmpty())
        editor.first() = program;
    if (!editors::isTextEditor(QFile::encodeName(editor.first()).toStdString()))
        return editor;
    QStringList terminal = QProcess::splitCommand(qEnvironmentVariable("OS2_TERMINAL"));
    if (terminal.isEmpty())
        terminal = { QStringLiteral("xterm") };
    return terminal + QStringList { QStringLiteral("-e") } + editor;
}

QString SyncTexEditor::open(const SourcePlace& place)
{
    QStringList command = commandLine(place);
    if (command.isEmpty())
        return tr("No editor is chosen: start dvipm with --editor=COMMAND, or set VISUAL or EDITOR.");
    QString program = QStandardPaths::findExecutable(command.first());
    if (program.isEmpty())
        return tr("The editor %1 is not found.").arg(command.first());
    std::vector<QByteArray> strings = { QFile::encodeName(program) };
    for (qsizetype i = 1; i < command.size(); ++i)
        strings.push_back(QFile::encodeName(command[i]));
    std::vector<char*> argv;
    // By reference: data() has to point into strings, which outlives the spawn, and not into a
    // copy that ends with the loop's turn.
    for (QByteArray& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    // In a session of its own: closing dvipm's terminal does not end it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The editor must not take input from the terminal dvipm was started in; output and errors
    // still go where dvipm's go.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    // The error number is the return value; errno is not what tells of a failure here.
    int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return tr("The editor %1 could not be started: %2.").arg(program, QString::fromLocal8Bit(std::strerror(error)));
    // A pidfd becomes readable when its process ends, so the event loop can watch for that like
    // for input.
    int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        // Its end cannot be watched: it is collected when dvipm ends.
        return {};
    }
    auto notifier = std::make_unique<QSocketNotifier>(pidfd, QSocketNotifier::Read);
    // The pid is captured and not a place in children_, whose elements move when others are added
    // or erased.
    connect(notifier.get(), &QSocketNotifier::activated, this, [this, pid] { reap(pid); });
    children_.push_back({ pid, pidfd, std::move(notifier) });
    return {};
}

void SyncTexEditor::reap(int pid)
{
    auto child = std::find_if(children_.begin(), children_.end(), [pid](const Child& c) { return c.pid == pid; });
    // WNOHANG keeps the window from blocking; if the process has not ended, the entry stays for a
    // later signal.
    if (child == children_.end() || waitpid(pid, nullptr, WNOHANG) != pid)
        return;
    // Not in the middle of its own signal: the notifier goes afterwards.
    child->notifier->setEnabled(false);
    // Released before the erase below, which would otherwise delete the notifier while its signal
    // is still being delivered.
    child->notifier.release()->deleteLater();
    close(child->pidfd);
    children_.erase(child);
}
