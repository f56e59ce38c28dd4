// SPDX-License-Identifier: GPL-2.0-or-later
// The text and the links of a DVI page, read from the file itself, for
// find, select and copy and for following hyperref's links.
//
// Each character is placed by its font's TeX metrics (the .tfm file) and
// read through the font's encoding (OT1, T1, TS1, LY1, the math fonts'
// letters and symbols): ligatures become their letters, an accent built
// over a letter becomes the accented letter. Characters of a font without
// metrics are left out, and the page says so in its problems. Words are
// split where the space between characters is more than a quarter of the
// font's interword space, lines where a character lies wholly above or
// below the line so far or the position goes back; a word hyphenated at a
// line's end is joined. Links and destinations are hyperref's, in both the
// forms it writes into DVI (see hyperlinks.h).
//
// page() may run on several threads at once, with one FontMetrics.
//
// Every place is in big points (1/72 in) from the top left corner of the
// paper, y down, with TeX's origin one inch in from the left and the top
// edge (as dvips and dvipng put it), and the file's magnification applied.
#pragma once

#include "tfm.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>

namespace dvitext {

class DviPages;

// One character of the text as it is set: a ligature or an accented
// letter is one glyph of several characters or of two set ones.
struct Glyph {
    QRectF box; // width from the metrics, height above and depth below the baseline
    QString text;
    int line = 0; // lines counted from 0 in the page's order
};

struct Link {
    QRectF box;
    QString target; // a destination's name, or a URI (or a file) when external
    bool external = false;
};

struct Destination {
    QString name;
    QPointF at;
};

struct PageText {
    QList<Glyph> glyphs;
    // The words, one blank between them and a line feed between lines.
    QString text;
    // Which glyph each character of text comes from; -1 for the blanks and line feeds.
    QList<int> glyphOf;
    QList<Link> links;
    QList<Destination> destinations;
    // What was left out and why: fonts without metrics, a damaged page.
    QStringList problems;

    QStringList words() const;
    // Each place the words occur (any case, blanks and line ends alike), as
    // boxes: one for each line the hit spans.
    QList<QList<QRectF>> find(const QString& words) const;
};

class DviText {
public:
    // fonts must outlive this reader; it may be shared between readers.
    DviText(QByteArray bytes, FontMetrics& fonts);
    ~DviText();

    int pageCount() const;
    // Why the file gives no pages; empty when it does.
    QString problem() const;
    // The page, counted from 1.
    PageText page(int page) const;

private:
    std::unique_ptr<DviPages> pages_;
    FontMetrics& fonts_;
};

} // namespace dvitext
