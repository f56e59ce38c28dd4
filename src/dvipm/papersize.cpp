// SPDX-License-Identifier: GPL-2.0-or-later
#include "papersize.h"

#include <QFile>

namespace {

struct Paper {
    const char* name;
    double width, height; // millimetres
};

const Paper papers[] = {
    { "a3", 297, 420 },
    { "a4", 210, 297 },
    { "a5", 148, 210 },
    { "b5", 176, 250 },
    { "letter", 215.9, 279.4 },
    { "legal", 215.9, 355.6 },
    { "executive", 184.15, 266.7 },
};

} // namespace

QSizeF PaperSize::named(const QString& name)
{
    QString wanted = name.trimmed().toLower();
    for (const Paper& paper : papers)
        if (wanted == QLatin1String(paper.name))
            return QSizeF(paper.width, paper.height) * (72.27 / 25.4);
    return {};
}

QSizeF PaperSize::systemDefault()
{
    QString name = qEnvironmentVariable("PAPERSIZE");
    if (name.isEmpty()) {
        // The default path stands in only when PAPERCONF is not set at all; a file that cannot be
        // opened leaves name empty.
        QString conf = qEnvironmentVariable("PAPERCONF", QStringLiteral("/etc/papersize"));
        QFile file(conf);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            // The first line that is not a comment.
            while (!file.atEnd()) {
                QString line = QString::fromUtf8(file.readLine()).trimmed();
                if (!line.isEmpty() && !line.startsWith(u'#')) {
                    name = line;
                    break;
                }
            }
        }
    }
    QSizeF size = named(name);
    // An unknown name gives A4 too. A PAPERSIZE that named() does not know ends here, without the
    // file being tried.
    return size.isEmpty() ? a4() : size;
}
