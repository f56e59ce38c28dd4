// SPDX-License-Identifier: GPL-2.0-or-later
// The paper a page is drawn on when its DVI file names none: the system's
// default paper, as libpaper keeps it.
#pragma once

#include <QSizeF>
#include <QString>

class PaperSize {
public:
    // In TeX points; empty for a name it does not know.
    static QSizeF named(const QString& name);
    // PAPERSIZE, else the file PAPERCONF or /etc/papersize names, else A4.
    static QSizeF systemDefault();
    static QSizeF a4() { return named(QStringLiteral("a4")); }
};
