// SPDX-License-Identifier: GPL-2.0-or-later
#include "document.h"

#include "papersize.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// TeX writes its DVI file in pieces; a change is read once it has been
// quiet for this long.
constexpr int quietMs = 150;

} // namespace

Document::Document(QObject* parent)
    : QObject(parent)
    , dir_(QDir::tempPath() + QStringLiteral("/dvipm-XXXXXX"))
{
    quiet_.setSingleShot(true);
    quiet_.setInterval(quietMs);
    connect(&quiet_, &QTimer::timeout, this, &Document::reload);
    auto changedOnDisk = [this] {
        watch();
        quiet_.start();
    };
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, changedOnDisk);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, changedOnDisk);
}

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
// file that was replaced or removed is there again.
void Document::watch()
{
    QString dir = QFileInfo(path_).absolutePath();
    if (!watcher_.directories().contains(dir) && QFileInfo(dir).isDir())
        watcher_.addPath(dir);
    if (!watcher_.files().contains(path_) && QFileInfo(path_).isFile())
        watcher_.addPath(path_);
}

void Document::reload()
{
    quiet_.stop();
    QString name = QFileInfo(path_).fileName();
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        setProblem(tr("Cannot open %1: %2.").arg(path_, file.errorString()));
        return;
    }
    QByteArray bytes = file.readAll();
    if (bytes == bytes_ && !copy_.isEmpty()) {
        setProblem({});
        return;
    }
    DviFile dvi = DviFile::read(bytes);
    switch (dvi.state()) {
    case DviFile::State::good:
        break;
    case DviFile::State::empty:
    case DviFile::State::incomplete:
        setProblem(tr("%1 is incomplete: TeX may still be writing it.").arg(name));
        return;
    case DviFile::State::notDvi:
        setProblem(tr("%1 is not a DVI file.").arg(name));
        return;
    case DviFile::State::damaged:
        setProblem(tr("%1 is damaged.").arg(name));
        return;
    }
    if (dvi.pageCount() == 0) {
        setProblem(tr("%1 has no pages.").arg(name));
        return;
    }
    if (!dir_.isValid()) {
        setProblem(tr("Cannot make a temporary directory: %1.").arg(dir_.errorString()));
        return;
    }
    // Each version under a name of its own: a page still being drawn from
    // the one before reads a file that does not change under it.
    QString copy = dir_.filePath(QStringLiteral("version-%1.dvi").arg(++version_));
    QSaveFile out(copy);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        setProblem(tr("Cannot copy %1 to %2: %3.").arg(name, copy, out.errorString()));
        return;
    }
    if (!copy_.isEmpty())
        QFile::remove(copy_);
    copy_ = copy;
    copyOf_ = path_;
    bytes_ = bytes;
    pages_ = dvi.pageCount();
    paper_ = dvi.paperSize().isEmpty() ? PaperSize::systemDefault() : dvi.paperSize();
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
