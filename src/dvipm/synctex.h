// SPDX-License-Identifier: GPL-2.0-or-later
// The SyncTeX data TeX writes beside its output (NAME.synctex.gz with
// -synctex=1): which source line a point on a page comes from, and where on
// which page a source line went. Read through TeX Live's own parser, and
// read again when TeX has written it anew.
#pragma once

#include <QDateTime>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

struct SourcePlace {
    // Absolute, without "." or ".." parts.
    QString file;
    int line = 0;
    // 0 where SyncTeX does not know it.
    int column = 0;
};

struct PagePlace {
    int page = 0;
    // In big points from the paper's top left corner.
    QRectF box;
};

class SyncTex {
public:
    SyncTex();
    ~SyncTex();

    // The output file (the DVI or PDF file TeX wrote); the data is looked
    // for beside it.
    void setOutput(const QString& output);
    bool hasData();

    std::optional<SourcePlace> sourceAt(int page, QPointF point);
    // source is the file's path; a relative one is taken from the output's
    // directory, as TeX names the files it reads.
    std::optional<PagePlace> pageOf(const QString& source, int line, int column);

private:
    struct Scanner;
    bool load();
    QString absolute(const char* recorded) const;

    QString output_;
    QString dataFile_;
    QDateTime dataTime_;
    std::unique_ptr<Scanner> scanner_;
};
