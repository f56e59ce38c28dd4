// SPDX-License-Identifier: GPL-2.0-or-later
// PDF files, drawn by poppler (the renderer of the PDF viewers of the
// desktop) on a thread of their own, so that the window never waits for a
// page. Each good version is read whole by poppler from the bytes given, so
// that a file being rewritten cannot change under a page being drawn.
//
// The first page wanted is drawn first: a page being drawn for a version, a
// resolution or a place in the list that is no longer wanted is given up
// midway.
#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <memory>
#include <thread>

class PdfSource : public QObject {
    Q_OBJECT

public:
    // The largest PDF file read: far above what TeX writes, even with
    // pictures, and still held in memory without harm.
    static constexpr qint64 maxBytes = 1024LL * 1024 * 1024;

    explicit PdfSource(QObject* parent = nullptr);
    ~PdfSource() override;

    // Takes a version of the document, the whole file at path as read.
    // Returns what is wrong with it, empty when the version is good and
    // shown from now on; a version that is not good changes nothing.
    QString load(const QByteArray& bytes, const QString& path);
    // Of the version loaded last; 0 before one is.
    int pageCount() const { return static_cast<int>(sizes_.size()); }
    // In TeX points (72.27 to the inch); pages of a PDF file may differ.
    QSizeF pageSize(int page) const;
    // The pages to draw at dpi dots per inch, the most wanted first. A page
    // not in the list is not drawn.
    void want(const QList<int>& pages, double dpi);

signals:
    void drawn(int page, const QImage& image, bool complete);
    void failed(int page, const QString& message);
    void remark(const QString& message);

private:
    struct Shared;
    void run();
    void delivered(int page, int version, double dpi, const QImage& image);

    QList<QSizeF> sizes_;
    int version_ = 0;
    double dpi_ = 0;
    // Pages that could not be drawn, of this version at this resolution.
    QSet<int> failed_;
    std::unique_ptr<Shared> shared_;
    std::thread worker_;
};
