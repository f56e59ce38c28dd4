// SPDX-License-Identifier: GPL-2.0-or-later
// PageSource: the document model, what the window needs of a document of any
// kind (DVI through dvipng: DviSource; others beside it). Document reads the
// file and hands each version to the source of its kind; the window asks the
// source for pages drawn at a resolution and shows what it draws.
//
// A source draws off the GUI thread (in another process or thread) and never
// makes the window wait. It keeps its last good version until load() takes a
// new one: a version that is not good changes nothing.
#pragma once

#include "pagetext.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <memory>

class PageSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // What a page that failed is shown as.
    enum class Failure {
        notDrawn, // nothing of it: a white sheet
        drawnInPart, // without what could not be drawn
    };
    Q_ENUM(Failure)

    // The most dots a page is drawn with, whatever the zoom: a page that
    // would be larger is drawn at the largest resolution that fits.
    static constexpr double maxPixels = 64.0 * 1024 * 1024;
    // dpi, or less where a page of size (TeX points) would exceed maxPixels.
    static double boundedDpi(QSizeF size, double dpi)
    {
        double inches = size.width() / 72.27 * size.height() / 72.27;
        if (inches <= 0)
            return dpi;
        return std::max(1.0, std::min(dpi, std::floor(std::sqrt(maxPixels / inches))));
    }

    // Takes a version of the document: bytes are the whole file as read,
    // directory is the document's own, where files it names are found.
    // Returns what is wrong with it (said to the user as it is), empty when
    // the version is good and shown from now on.
    virtual QString load(const QByteArray& bytes, const QString& directory) = 0;
    // Of the version loaded last; 0 before one is.
    virtual int pageCount() const = 0;
    // In TeX points (72.27 to the inch).
    virtual QSizeF pageSize(int page) const = 0;
    // The pages to draw at dpi dots per inch (bounded by boundedDpi), the
    // most wanted first: those the window has no complete image of at that
    // resolution from this version. A page not in the list is not drawn, and
    // one being drawn is given up.
    virtual void want(const QList<int>& pages, double dpi) = 0;
    // A reader of the text of the version loaded last, for another thread;
    // null before one is loaded.
    virtual std::unique_ptr<TextReader> textReader() const = 0;

signals:
    // A page of the version loaded last at the resolution wanted last.
    // complete is false for a first, quick image (without what is slow to
    // draw); the complete one follows while the page is still wanted.
    void drawn(int page, const QImage& image, bool complete);
    // The page cannot be drawn (completely): why, to be said as it is.
    void failed(int page, const QString& message, PageSource::Failure failure);
    // What the source has to say about the version shown (fonts not found,
    // a renderer that is missing); empty when there is nothing.
    void remark(const QString& message);
};
