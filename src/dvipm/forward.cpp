// SPDX-License-Identifier: GPL-2.0-or-later
#include "forward.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QRegularExpression>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// How long an editor's request waits for the window to turn the page.
constexpr int answerMs = 10000;

// A directory only this user may enter: made so when it is not there, else
// refused unless it already is.
bool privateDirectory(const QString& path, QString* problem)
{
    QByteArray name = QFile::encodeName(path);
    // Making it first and accepting EEXIST leaves no gap between a test and the making; the checks
    // below then judge a new directory and an old one alike.
    if (mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        *problem = QObject::tr("Cannot make the directory %1: %2.").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    struct stat status;
    // lstat does not follow a symbolic link, so a link at this path is refused even when it leads
    // to a good directory. 077 covers the group's and others' bits: mode 0700 passes, 0750 leaves
    // 050 and is refused.
    if (lstat(name.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != getuid()
        || (status.st_mode & 077) != 0) {
        *problem = QObject::tr("%1 is not a directory of this user's alone.").arg(path);
        return false;
    }
    return true;
}

// The file as both sides name it.
QString canonical(const QString& file)
{
    QFileInfo info(file);
    // Empty when the file does not exist; the cleaned absolute path then stands in, with links
    // left unresolved.
    QString path = info.canonicalFilePath();
    return path.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : path;
}

} // namespace

std::optional<ForwardRequest> ForwardRequest::parse(const QString& option)
{
    static const QRegularExpression form(QStringLiteral("^(\\d+)(?::(\\d+))?:(.+)$"));
    QRegularExpressionMatch match = form.match(option);
    if (!match.hasMatch())
        return std::nullopt;
    ForwardRequest request;
    request.line = match.captured(1).toInt();
    request.column = match.captured(2).toInt();
    request.source = QDir::cleanPath(QDir::current().absoluteFilePath(match.captured(3)));
    if (request.line < 1)
        return std::nullopt;
    return request;
}

QString forwardSocket(const QString& file, QString* problem)
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The fallback carries the user's number, since the temporary directory may be shared between
    // users.
    QString dir = runtime.isEmpty() ? QDir::tempPath() + QStringLiteral("/dvipm-%1").arg(getuid())
                                    : runtime + QStringLiteral("/dvipm");
    if (!runtime.isEmpty() && !privateDirectory(runtime, problem))
        return {};
    if (!privateDirectory(dir, problem))
        return {};
    // ":0.0" is the display ":0" too.
    QString display = qEnvironmentVariable("DISPLAY", qEnvironmentVariable("WAYLAND_DISPLAY"));
    static const QRegularExpression screen(QStringLiteral("^(.*:\\d+)\\.\\d+$"));
    if (QRegularExpressionMatch match = screen.match(display); match.hasMatch())
        display = match.captured(1);
    // Window and editor side must build this key alike, or they never meet. The hash gives a name
    // of 32 characters however long the file's path is, which matters because a socket address has
    // little room for a path.
    QByteArray key = (display + u'\n' + canonical(file)).toUtf8();
    return dir + u'/' + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(32));
}

// Plain sockets: the editor's request is answered before a toolkit would
// have started.
ForwardResult forwardToWindow(const QString& file, const ForwardRequest& request, QString* answer)
{
    QString problem;
    QString path = forwardSocket(file, &problem);
    QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    // A name as long as sun_path is refused too: the zeroed address must keep a byte to end the
    // string. The problem text is dropped, and the caller just learns that there is no window.
    if (path.isEmpty() || size_t(name.size()) >= sizeof address.sun_path)
        return ForwardResult::noWindow;
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, name.constData(), name.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return ForwardResult::noWindow;
    // This also fails for a socket file that nobody listens on any more.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return ForwardResult::noWindow;
    }
    QByteArray line = QByteArray::number(request.line) + '\t' + QByteArray::number(request.column) + '\t'
        + QFile::encodeName(request.source) + '\n';
    for (qsizetype sent = 0; sent < line.size();) {
        // send may take only part of the line, hence the loop. Without MSG_NOSIGNAL, a window that
        // closed the connection would end this process by SIGPIPE.
        ssize_t n = send(fd, line.constData() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return ForwardResult::noWindow;
        }
        sent += n;
    }
    QByteArray reply;
    char buffer[512];
    // The reply carries no length: it is complete when the window closes the connection, as
    // ForwardServer::answer does after writing.
    for (;;) {
        pollfd ready { fd, POLLIN, 0 };
        int polled = poll(&ready, 1, answerMs);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0) {
            // This replaces whatever had arrived. Not being empty, it leads to notShown, so main
            // reports it and opens no second window.
            reply = QObject::tr("The dvipm window showing %1 did not answer.").arg(file).toUtf8();
            break;
        }
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        reply.append(buffer, n);
    }
    close(fd);
    reply = reply.trimmed();
    if (reply == "shown")
        return ForwardResult::shown;
    // A window that went away without an answer was no window to show in.
    if (reply.isEmpty())
        return ForwardResult::noWindow;
    *answer = QString::fromUtf8(reply);
    return ForwardResult::notShown;
}

ForwardServer::ForwardServer(QObject* parent)
    : QObject(parent)
{
    connect(&server_, &QLocalServer::newConnection, this, &ForwardServer::accept);
}

ForwardServer::~ForwardServer()
{
    close();
}

void ForwardServer::close()
{
    if (!server_.isListening())
        return;
    // Read before closing, which clears the name.
    QString path = server_.fullServerName();
    server_.close();
    // rmdir fails on a directory that is not empty, so the sockets of other windows keep it in
    // place.
    rmdir(QFile::encodeName(QFileInfo(path).absolutePath()).constData());
}

void ForwardServer::listenFor(const QString& file)
{
    // Compared in canonical form: the same file reached through a link keeps its socket.
    if (canonical(file) == file_)
        return;
    // This has to come before forwardSocket: closing may remove the directory, and forwardSocket
    // makes it again for the new socket.
    close();
    file_ = canonical(file);
    QString problem;
    QString path = forwardSocket(file, &problem);
    if (path.isEmpty()) {
        std::fprintf(stderr, "dvipm: no forward search: %s\n", qPrintable(problem));
        return;
    }
    // A socket left by a window that ended without closing it, or one this
    // window takes over from another showing the same file.
    QLocalServer::removeServer(path);
    if (!server_.listen(path))
        std::fprintf(stderr, "dvipm: no forward search: %s\n", qPrintable(server_.errorString()));
}

void ForwardServer::accept()
{
    // Several connections may be pending by the time this runs, so all are taken.
    while (QLocalSocket* peer = server_.nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        ucred credentials {};
        socklen_t size = sizeof credentials;
        // The kernel supplies the peer's user, not the peer itself. Another user's connection, or
        // one whose user cannot be told, is dropped without an answer.
        if (getsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
            || credentials.uid != getuid()) {
            peer->abort();
            peer->deleteLater();
            continue;
        }
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
            // The line may arrive in pieces; until its end is there, this waits for the next
            // readyRead.
            if (!peer->canReadLine())
                return;
            QList<QByteArray> fields = peer->readLine().trimmed().split('\t');
            ForwardRequest request;
            bool lineRead = false, columnRead = false;
            // With any other number of fields lineRead stays false, and the request is refused
            // below.
            if (fields.size() == 3) {
                request.line = fields[0].toInt(&lineRead);
                request.column = fields[1].toInt(&columnRead);
                request.source = QFile::decodeName(fields[2]);
            }
            if (!lineRead || !columnRead || request.line < 1 || request.source.isEmpty()) {
                answer(peer, tr("The request is not LINE<tab>COLUMN<tab>SOURCE."));
                return;
            }
            // Whoever handles this must pass peer to answer, or the editor's side waits until
            // answerMs has run out.
            emit requested(request, peer);
        });
    }
}

void ForwardServer::answer(QLocalSocket* peer, const QString& reason)
{
    peer->write(reason.isEmpty() ? QByteArray("shown\n") : reason.toUtf8() + '\n');
    // Closes only once the reply is written out; the peer is then deleted through its disconnected
    // signal.
    peer->disconnectFromServer();
}
