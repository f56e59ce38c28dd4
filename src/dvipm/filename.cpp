// SPDX-License-Identifier: GPL-2.0-or-later
#include "filename.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <cstdio>

namespace {

// Turns a name given as a drive path or a Linux path into the path of a file, matching each part
// against what is on disk. documentFile weighs the name, its .dvi and its .pdf, and sends each
// candidate through linuxPath. That takes its starting directory from driveMap when there is a
// drive letter, then walks the parts one by one through entryNamed. Nothing is kept between calls,
// so the environment and the directories are read afresh.
QHash<QChar, QString> driveMap()
{
    QHash<QChar, QString> map;
    if (qEnvironmentVariableIsSet("OS2_DRIVES")) {
        const QStringList entries = qEnvironmentVariable("OS2_DRIVES").split(u',', Qt::SkipEmptyParts);
        for (const QString& entry : entries) {
            QChar letter = entry.isEmpty() ? QChar() : entry[0].toUpper();
            if (entry.size() >= 3 && letter >= u'A' && letter <= u'Z' && entry[1] == u'=' && entry[2] == u'/')
                map.insert(letter, entry.mid(2));
            else
                std::fprintf(stderr,
                    "dvipm: OS2_DRIVES: ignoring \"%s\" (expected a letter, \"=\" and an absolute path)\n",
                    qPrintable(entry));
        }
    }
    // The defaults apply only when no entry was usable: with OS2_DRIVES set to "D=/media/cdrom",
    // C: and H: have no directory.
    if (map.isEmpty()) {
        map.insert(u'C', QStringLiteral("/"));
        if (qEnvironmentVariableIsSet("HOME"))
            map.insert(u'H', qEnvironmentVariable("HOME"));
    }
    return map;
}

// The entry of dir named name in any case: the exact one first, else the
// first in the directory's sorted order; empty when there is none.
QString entryNamed(const QString& dir, const QString& name)
{
    if (QFileInfo::exists(QDir(dir).filePath(name)))
        return name;
    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return {};
}

} // namespace

QString FileName::linuxPath(const QString& name)
{
    QString path;
    QStringList names;
    bool drivePath = name.size() >= 2 && name[1] == u':' && name[0].isLetter() && name[0].unicode() < 128;
    if (drivePath) {
        QHash<QChar, QString> map = driveMap();
        auto root = map.constFind(name[0].toUpper());
        if (root == map.constEnd())
            return name; // no drive of that letter: not a drive path at all
        path = *root;
        // Both kinds of slash separate names here, and "H:PAPER.DVI" gives the same path as
        // "H:\PAPER.DVI": a drive has no current directory of its own.
        names = name.mid(2).split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    } else {
        path = name.startsWith(u'/') ? QStringLiteral("/") : QDir::currentPath();
        names = name.split(u'/', Qt::SkipEmptyParts);
    }
    // Cleared by the first name not found; the rest, ".." included, are then appended without a
    // lookup. With NEW missing, /docs/NEW/../A stays as it is.
    bool matching = true;
    for (const QString& part : names) {
        if (part == u".")
            continue;
        if (part == u".." && matching) {
            path = QFileInfo(path).dir().path();
            continue;
        }
        QString found = matching ? entryNamed(path, part) : QString();
        matching = !found.isEmpty();
        path = QDir(path).filePath(matching ? found : part);
    }
    return path;
}

QString FileName::documentFile(const QString& argument)
{
    QString path = linuxPath(argument);
    if (path.endsWith(QStringLiteral(".dvi"), Qt::CaseInsensitive)
        || path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return path;
    // The extension is added before the lookup, so that it is matched in any case too: "paper"
    // finds PAPER.DVI.
    QFileInfo dvi(linuxPath(argument + QStringLiteral(".dvi")));
    QFileInfo pdf(linuxPath(argument + QStringLiteral(".pdf")));
    // With equal times the DVI file is taken.
    if (pdf.isFile() && (!dvi.isFile() || pdf.lastModified() > dvi.lastModified()))
        return pdf.filePath();
    if (dvi.isFile() || !QFileInfo(path).isFile())
        return dvi.filePath();
    return path;
}
