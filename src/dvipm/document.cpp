// SPDX-License-Identifier: GPL-2.0-or-later
#include "document.h"

#include "dvisource.h"
#include "pdffile.h"
#include "pdfsource.h"
#include "texlog.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// TeX writes its DVI file in pieces; a change is read once it has been
// quiet for this long, or once it has gone on changing for the longer time.
constexpr int quietMs = 150;
constexpr int changingMs = 2000;

} // namespace

Document::Kind Document::kindOf(const QByteArray& bytes, const QString& path)
{
    // A DVI file begins with its preamble's opcode.
    if (!bytes.isEmpty() && quint8(bytes[0]) == 247)
        return Kind::dvi;
    if (!bytes.isEmpty() && PdfFile::looksLikePdf(bytes))
        return Kind::pdf;
    return path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? Kind::pdf : Kind::dvi;
}

std::unique_ptr<PageSource> Document::makeSource(Kind kind)
{
    switch (kind) {
    case Kind::dvi:
        break;
    case Kind::pdf:
        return std::make_unique<PdfSource>();
    }
    return std::make_unique<DviSource>();
}

Document::Document(QObject* parent)
    : QObject(parent)
{
    quiet_.setSingleShot(true);
    quiet_.setInterval(quietMs);
    connect(&quiet_, &QTimer::timeout, this, &Document::takeChange);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &Document::changedOnDisk);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &Document::changedOnDisk);
}

Document::~Document() = default;

void Document::open(const QString& path)
{
    if (path != path_) {
        if (!watcher_.files().isEmpty())
            watcher_.removePaths(watcher_.files());
        if (!watcher_.directories().isEmpty())
            watcher_.removePaths(watcher_.directories());
        path_ = path;
        bytes_.clear();
    }
    watch();
    reload();
}

// The file itself while it exists, and its directory, which tells when a
// file that was replaced or removed is there again; and TeX's log, which
// tells of a run that failed without writing the file.
void Document::watch()
{
    QString dir = QFileInfo(path_).absolutePath();
    if (!watcher_.directories().contains(dir) && QFileInfo(dir).isDir())
        watcher_.addPath(dir);
    for (const QString& file : { path_, TexLog::pathOf(path_) })
        if (!watcher_.files().contains(file) && QFileInfo(file).isFile())
            watcher_.addPath(file);
}

void Document::changedOnDisk()
{
    watch();
    if (!quiet_.isActive())
        changing_.start();
    if (changing_.elapsed() >= changingMs)
        takeChange();
    else
        quiet_.start();
}

// What a TeX run that failed wrote is not taken: the last good version
// stays until a run succeeds, or until the file is dropped or reloaded.
void Document::takeChange()
{
    if (!TexLog::runFailed(path_)) {
        reload();
        return;
    }
    quiet_.stop();
    setProblem(tr("The TeX run failed (see %1).").arg(QFileInfo(TexLog::pathOf(path_)).fileName()));
}

std::optional<QByteArray> Document::read()
{
    QString name = QFileInfo(path_).fileName();
    // Not blocked by a FIFO without a writer, nor made its terminal by a
    // device: such files are told by their type and left unread.
    int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        setProblem(tr("Cannot open %1: %2.").arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
        return std::nullopt;
    }
    struct stat st;
    QString problem;
    if (fstat(fd, &st) != 0)
        problem = tr("Cannot read %1: %2.").arg(path_, QString::fromLocal8Bit(std::strerror(errno)));
    else if (S_ISDIR(st.st_mode))
        problem = tr("%1 is a directory, not a file.").arg(name);
    else if (S_ISFIFO(st.st_mode))
        problem = tr("%1 is a FIFO, not a file: it is not read.").arg(name);
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        problem = tr("%1 is a device, not a file: it is not read.").arg(name);
    else if (!S_ISREG(st.st_mode))
        problem = tr("%1 is not a regular file: it is not read.").arg(name);
    else if (st.st_size > maxBytes)
        problem = tr("%1 is larger than %2 MiB, more than a document can be: it is not read.")
                      .arg(name)
                      .arg(maxBytes >> 20);
    if (!problem.isEmpty()) {
        close(fd);
        setProblem(problem);
        return std::nullopt;
    }
    // As much as there was when it was looked at, and no more: a file that
    // grows meanwhile is read again when it has stopped.
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype at = 0;
    while (at < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + at, size_t(bytes.size() - at));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0) {
            problem = tr("Cannot read %1: %2.").arg(path_, QString::fromLocal8Bit(std::strerror(errno)));
            break;
        }
        if (n == 0)
            break; // it has shrunk
        at += n;
    }
    close(fd);
    if (!problem.isEmpty()) {
        setProblem(problem);
        return std::nullopt;
    }
    bytes.truncate(at);
    return bytes;
}

void Document::reload()
{
    quiet_.stop();
    std::optional<QByteArray> bytes = read();
    if (!bytes)
        return;
    if (*bytes == bytes_ && source_ && shownPath_ == path_) {
        setProblem({});
        return;
    }
    Kind kind = kindOf(*bytes, path_);
    std::unique_ptr<PageSource> fresh = source_ && kind == kind_ ? nullptr : makeSource(kind);
    PageSource& target = fresh ? *fresh : *source_;
    QString problem = target.load(*bytes, path_);
    if (!problem.isEmpty()) {
        setProblem(problem);
        return;
    }
    if (fresh)
        source_ = std::move(fresh);
    kind_ = kind;
    shownPath_ = path_;
    bytes_ = *bytes;
    setProblem({});
    emit changed();
}

void Document::setProblem(const QString& problem)
{
    if (problem == problem_)
        return;
    problem_ = problem;
    emit problemChanged();
}
