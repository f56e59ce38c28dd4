// SPDX-License-Identifier: GPL-2.0-or-later
// DVI files as a PageSource: each good version is checked by dvipm's own
// reader, copied aside (the renderer reads a copy that is not rewritten
// under it) and drawn by one dvipng kept for the document.
//
// A page is drawn first without its PostScript, which Ghostscript draws
// slowly or, given a page that never ends, not at all; when dvipng says the
// page has some, it is drawn again complete, after the quick images of the
// other pages wanted. A page no longer wanted is given up (its processes
// ended) unless it is about to be done.
#pragma once

#include "dvipng.h"
#include "pagesource.h"

#include <QSet>
#include <QTimer>

#include <memory>

class DviSource : public PageSource {
    Q_OBJECT

public:
    explicit DviSource(QObject* parent = nullptr);
    ~DviSource() override;

    QString load(const QByteArray& bytes, const QString& path) override;
    int pageCount() const override { return pages_; }
    QSizeF pageSize(int) const override { return paper_; }
    void want(const QList<int>& pages, double dpi) override;
    std::unique_ptr<TextReader> textReader() const override;

    // The dvipng process drawing the pages, 0 while none runs.
    pid_t rendererPid() const { return dvipng_ ? dvipng_->pid() : 0; }

private:
    void next();
    void pageDrawn(const Dvipng::Page& page, const QImage& image, const QString& output);
    void pageFailed(const Dvipng::Page& page, const QString& why);
    void newRound();

    QString file_;
    QByteArray bytes_;
    QString directory_;
    bool installed_ = false;
    int pages_ = 0;
    QSizeF paper_;
    std::unique_ptr<Dvipng> dvipng_;
    QList<int> wanted_;
    int dpi_ = 0;
    // What is known of this version's pages.
    QSet<int> postScript_; // dvipng said they have PostScript
    QSet<int> without_; // their PostScript did not draw: shown without it
    // Of this version at this resolution.
    QSet<int> quick_; // drawn without their PostScript
    QSet<int> failed_;
    int round_ = 0; // a new one for each version and resolution
    int drawingRound_ = 0;
    QTimer giveUp_;
};
