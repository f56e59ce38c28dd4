// SPDX-License-Identifier: GPL-2.0-or-later
#include "texlog.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// TeX breaks the lines of its log after this many characters.
constexpr qsizetype maxPrintLine = 79;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The message of an error line; null when the line is no error line.
QByteArrayView errorMessage(QByteArrayView line)
{
    if (line.startsWith("! "))
        return line.sliced(2);
    // pdfTeX's fatal errors, which end the run at once.
    if (line.startsWith("!pdfTeX error"))
        return line.sliced(1);
    // A file as TeX names those it reads: by a path from the directory or
    // from the root.
    if (!line.startsWith('/') && !line.startsWith("./") && !line.startsWith("../"))
        return {};
    for (qsizetype colon = line.indexOf(':'); colon >= 0; colon = line.indexOf(':', colon + 1)) {
        qsizetype end = colon + 1;
        while (end < line.size() && isDigit(line[end]))
            ++end;
        if (end > colon + 1 && line.sliced(end).startsWith(": "))
            return line.sliced(end + 2);
    }
    return {};
}

bool isError(QByteArrayView line)
{
    QByteArrayView message = errorMessage(line);
    // pdfTeX says its warnings as errors are said.
    return !message.isNull() && !message.startsWith("pdfTeX warning");
}

bool newer(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

} // namespace

QString TexLog::pathOf(const QString& document)
{
    QFileInfo info(document);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".log"));
}

bool TexLog::reportsError(const QByteArray& text)
{
    QList<QByteArrayView> lines;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        QByteArrayView line(text.constData() + at, end - at);
        lines << (line.endsWith('\r') ? line.chopped(1) : line);
        at = end + 1;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isError(lines[i]))
            return true;
        if (lines[i].size() != maxPrintLine)
            continue;
        // An error line that names a long file goes on in the lines after
        // it; each of those is looked at by itself too.
        QByteArray joined = lines[i].toByteArray();
        qsizetype last = i;
        while (lines[last].size() == maxPrintLine && last + 1 < lines.size())
            joined += lines[++last];
        if (isError(joined))
            return true;
        for (qsizetype j = i + 1; j <= last; ++j)
            if (isError(lines[j]))
                return true;
        i = last;
    }
    return false;
}

bool TexLog::runFailed(const QString& document)
{
    struct stat shown;
    bool exists = stat(QFile::encodeName(document).constData(), &shown) == 0;
    // Not blocked by a FIFO of that name, nor made its terminal by a device.
    int fd = open(QFile::encodeName(pathOf(document)).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat log;
    if (fstat(fd, &log) != 0 || !S_ISREG(log.st_mode) || (exists && newer(shown.st_mtim, log.st_mtim))) {
        close(fd);
        return false;
    }
    // Its end, as long as it was when it was looked at.
    qint64 from = std::max<qint64>(0, log.st_size - maxBytes);
    QByteArray text(qsizetype(log.st_size - from), Qt::Uninitialized);
    qsizetype at = 0;
    while (at < text.size()) {
        ssize_t n = pread(fd, text.data() + at, size_t(text.size() - at), from + at);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        at += n;
    }
    close(fd);
    text.truncate(at);
    // A line cut at the start is no line of its own.
    if (from > 0)
        text.remove(0, text.indexOf('\n') + 1);
    return reportsError(text);
}
