// SPDX-License-Identifier: GPL-2.0-or-later
#include "renderer.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

// Turns requests for pages into runs of dvipng, with one child process held at a time. request()
// rebuilds the queue, startNext() takes its front and launches the child, and finished() loads the
// image, reports it and calls startNext() for the page after it. drawing_ holds the number of the
// page in work, and process_ tells whether a child is running. A new document or resolution goes
// through restart(), which drops child, queue and images together. setDocument() has to come
// before request(): while pages_ is 0, no page is in range.
Renderer::Renderer(QObject* parent)
    : QObject(parent)
    , dir_(QDir::tempPath() + QStringLiteral("/dvipm-XXXXXX"))
{
}

void Renderer::setDocument(const QString& dviFile, const QString& workingDir, int pageCount, QSizeF paper)
{
    file_ = dviFile;
    workingDir_ = workingDir;
    pages_ = pageCount;
    paper_ = paper;
    restart();
}

void Renderer::setDpi(double dpi)
{
    if (dpi == dpi_)
        return;
    dpi_ = dpi;
    restart();
}

Renderer::~Renderer()
{
    // dir_ is declared after process_ and so is destroyed before it; this lets go of the child
    // while the directory it writes to is still there.
    stop();
}

// A page being drawn for what was there before is not waited for.
void Renderer::stop()
{
    if (!process_)
        return;
    // Disconnected first, so that nothing emitted during the destruction reaches finished(), which
    // uses process_.
    process_->disconnect(this);
    process_.reset();
}

// What is drawn or being drawn belongs to what was there before.
void Renderer::restart()
{
    stop();
    // Otherwise request() would take this page of the new document for one already on its way and
    // not queue it.
    drawing_ = 0;
    drawn_.clear();
    queue_.clear();
}

void Renderer::request(int page)
{
    if (page < 1 || page > pages_)
        return;
    shown_ = page;
    for (auto it = drawn_.begin(); it != drawn_.end();)
        it = std::abs(it.key() - page) > 1 ? drawn_.erase(it) : std::next(it);
    queue_.clear();
    // The order is the priority. For page 1 of 3 the candidates are 1, 2 and 0; 0 is out of range,
    // so 1 and 2 are queued. The page in drawing_ is left out, as finished() will deliver it.
    for (int wanted : { page, page + 1, page - 1 })
        if (wanted >= 1 && wanted <= pages_ && !drawn_.contains(wanted) && wanted != drawing_)
            queue_.push_back(wanted);
    if (drawn_.contains(page))
        emit pageReady(page, drawn_.value(page));
    // A running child is left to finish, even on a page no longer wanted; finished() then goes on
    // with the new queue.
    if (!process_)
        startNext();
}

void Renderer::startNext()
{
    if (queue_.empty())
        return;
    drawing_ = queue_.front();
    queue_.pop_front();
    if (!dir_.isValid()) {
        emit failed(drawing_, tr("Cannot make a temporary directory: %1.").arg(dir_.errorString()));
        return;
    }
    QString program = QStandardPaths::findExecutable(QStringLiteral("dvipng"));
    if (program.isEmpty()) {
        emit failed(
            drawing_, tr("The renderer dvipng is not installed (Debian package dvipng): pages cannot be shown."));
        // The pages beside it would fail for the same reason, so one message stands for them all.
        queue_.clear();
        drawing_ = 0;
        return;
    }
    // The whole paper (dvipng's default is the box around the ink), with
    // TeX's origin one inch in from its top left corner, which dvipng
    // leaves out once it is given the size.
    QStringList arguments = {
        // It takes whole dots per inch only.
        QStringLiteral("-D"),
        QString::number(qRound(dpi_)),
        QStringLiteral("-T"),
        QStringLiteral("%1pt,%2pt").arg(paper_.width(), 0, 'f', 3).arg(paper_.height(), 0, 'f', 3),
        QStringLiteral("-O"),
        QStringLiteral("1in,1in"),
        QStringLiteral("-pp"),
        QString::number(drawing_),
        QStringLiteral("-o"),
        dir_.filePath(QStringLiteral("page.png")),
        file_,
    };
    process_ = std::make_unique<ChildProcess>(program, arguments, workingDir_, errorFile());
    // The signal is not connected yet, so finished() is called by hand; -1 leads it to the failure
    // branch, where startError() gives the reason.
    if (!process_->startError().isEmpty()) {
        finished(-1);
        return;
    }
    connect(process_.get(), &ChildProcess::finished, this, &Renderer::finished);
}

QString Renderer::errorFile() const
{
    return dir_.filePath(QStringLiteral("errors.txt"));
}

void Renderer::finished(int exitCode)
{
    int page = drawing_;
    QString problem = process_->startError();
    // Not in the middle of its own signal: the process goes once it is done.
    process_.release()->deleteLater();
    drawing_ = 0;

    QFile log(errorFile());
    QString errors = log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
    QImage image(dir_.filePath(QStringLiteral("page.png")));
    // Removed once it is in memory, so that a later run that writes nothing gives a null image and
    // not this page again.
    QFile::remove(dir_.filePath(QStringLiteral("page.png")));
    if (exitCode != 0 || image.isNull()) {
        static const QRegularExpression fatal(QStringLiteral("Fatal error, ([^\\n]*)"));
        QRegularExpressionMatch match = fatal.match(errors);
        QString why = !problem.isEmpty() ? problem
            : match.hasMatch()           ? match.captured(1).trimmed()
            : errors.trimmed().isEmpty() ? tr("it ended with %1").arg(exitCode)
                                         : errors.trimmed();
        emit failed(page, tr("dvipng could not draw page %1: %2").arg(page).arg(why));
    } else {
        static const QRegularExpression font(QStringLiteral("font (\\S+) at \\d+ dpi not found"));
        QStringList fonts;
        for (auto it = font.globalMatch(errors); it.hasNext();) {
            QString name = it.next().captured(1);
            if (!fonts.contains(name))
                fonts << name;
        }
        // The window may have moved on meanwhile: page 3 ending while page 10 is shown is still
        // reported, but not kept.
        if (std::abs(page - shown_) <= 1)
            drawn_.insert(page, image);
        emit fontsMissing(fonts);
        emit pageReady(page, image);
    }
    startNext();
}
