// SPDX-License-Identifier: GPL-2.0-or-later
// Pages drawn by TeX Live's dvipng, one child process at a time, so that the
// window never waits for them. The page asked for comes first; the pages
// beside it follow, so that turning to them is immediate. Drawn pages are
// kept for the page shown and the pages beside it only.
#pragma once

#include "childprocess.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <memory>

class Renderer : public QObject {
    Q_OBJECT

public:
    explicit Renderer(QObject* parent = nullptr);
    ~Renderer() override;

    // A new version to draw (dviFile is read with workingDir as the working
    // directory, where the file's own pictures are found), or a new
    // resolution in dots per inch: what was drawn before is dropped.
    void setDocument(const QString& dviFile, const QString& workingDir, int pageCount, QSizeF paper);
    void setDpi(double dpi);

    // Asks for a page (1 = the first); pageReady follows, at once when it
    // is drawn already.
    void request(int page);

signals:
    void pageReady(int page, const QImage& image);
    // dvipng could not draw the page, or is not there at all.
    void failed(int page, const QString& message);
    // The fonts dvipng found no glyphs for on the page last drawn; empty
    // when it found them all.
    void fontsMissing(const QStringList& fonts);

private:
    void stop();
    void restart();
    void startNext();
    void finished(int exitCode);
    QString errorFile() const;

    QString file_;
    QString workingDir_;
    int pages_ = 0;
    QSizeF paper_;
    double dpi_ = 96;
    int shown_ = 0;
    std::deque<int> queue_;
    QHash<int, QImage> drawn_;
    std::unique_ptr<ChildProcess> process_;
    int drawing_ = 0;
    QTemporaryDir dir_;
};
