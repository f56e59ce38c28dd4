// SPDX-License-Identifier: GPL-2.0-or-later
// PDF files, drawn by poppler (the renderer of the PDF viewers of the
// desktop) on a thread of their own, so that the window never waits for a
// page. Each good version is read whole by poppler from the bytes given, so
// that a file being rewritten cannot change under a page being drawn.
//
// The first page wanted is drawn first: a page being drawn for a version, a
// resolution or a place in the list that is no longer wanted is given up
// midway. The pages drawn come back through a queue of its own under its
// mutex; the event posted to the window's thread only wakes it.
#pragma once

#include "pagesource.h"

#include <QList>
#include <QSet>
#include <QSizeF>

#include <memory>
#include <thread>

class PdfSource : public PageSource {
    Q_OBJECT

public:
    explicit PdfSource(QObject* parent = nullptr);
    ~PdfSource() override;

    QString load(const QByteArray& bytes, const QString& path) override;
    int pageCount() const override { return static_cast<int>(sizes_.size()); }
    // Pages of a PDF file may differ in size.
    QSizeF pageSize(int page) const override;
    void want(const QList<int>& pages, double dpi) override;
    std::unique_ptr<TextReader> textReader() const override;

private:
    struct Shared;
    // A page drawn for a version at a resolution; no image when it could
    // not be drawn.
    struct Drawn {
        int page = 0;
        int version = 0;
        double dpi = 0;
        QImage image;
    };
    void run();
    Q_INVOKABLE void takeDrawn();

    QList<QSizeF> sizes_;
    QByteArray bytes_;
    QString directory_;
    int version_ = 0;
    double dpi_ = 0;
    // Pages that could not be drawn, of this version at this resolution.
    QSet<int> failed_;
    std::unique_ptr<Shared> shared_;
    std::thread worker_;
};
