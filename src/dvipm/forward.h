// SPDX-License-Identifier: GPL-2.0-or-later
// Forward search: an editor runs dvipm --forward=LINE[:COLUMN]:SOURCE FILE,
// and the dvipm window that shows FILE turns to that line's page. The window
// listens on a socket named by the display and the file, in a directory of
// the user's own under $XDG_RUNTIME_DIR; it answers only its own user.
//
// A request is one line, "LINE<tab>COLUMN<tab>SOURCE"; the answer is
// "shown", or the reason the line cannot be shown.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <optional>

class QLocalSocket;

struct ForwardRequest {
    int line = 0;
    // 0: not given.
    int column = 0;
    // Absolute.
    QString source;

    // The option's value, LINE[:COLUMN]:SOURCE; nothing when it does not
    // read as one. A relative source is taken from the working directory.
    static std::optional<ForwardRequest> parse(const QString& option);
};

// The socket of the window showing file on this display; empty, with why
// in *problem, when there is no private directory to hold it.
QString forwardSocket(const QString& file, QString* problem);

enum class ForwardResult { shown, notShown, noWindow };

// Asks the window showing file; *answer is the window's reason when it
// cannot show the line.
ForwardResult forwardToWindow(const QString& file, const ForwardRequest& request, QString* answer);

class ForwardServer : public QObject {
    Q_OBJECT

public:
    explicit ForwardServer(QObject* parent = nullptr);
    ~ForwardServer() override;

    // Answers for file from now on (a file dropped on the window replaces
    // the one before).
    void listenFor(const QString& file);
    // The answer to a request; an empty reason: shown.
    void answer(QLocalSocket* peer, const QString& reason);

signals:
    void requested(const ForwardRequest& request, QLocalSocket* peer);

private:
    void accept();
    // Stops listening; the directory goes with the last socket in it.
    void close();

    QString file_;
    QLocalServer server_;
};
