// SPDX-License-Identifier: GPL-2.0-or-later
// hyperref's links and destinations in the two forms it writes into DVI:
// the pdfmark PostScript of its default driver for dvips (a link runs from
// the point of "H.S" to that of "H.R" or "H.L", "/ANN pdfmark" says where
// it goes; "/DEST pdfmark" names a place), and the HTML anchors of its
// hypertex driver ("html:<a href=...>" and "html:<a name=...>" up to
// "html:</a>", the link covering the characters set in between).
#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace dvitext {

class LinkReader {
public:
    // Everything in DVI units, v down.
    struct Link {
        QRectF box;
        QString target;
        bool external = false;
        bool operator==(const Link&) const = default;
    };
    // The characters of a hypertex link, by their place in the page's order.
    struct Span {
        int firstCharacter = 0;
        int endCharacter = 0;
        QString target;
        bool external = false;
        bool operator==(const Span&) const = default;
    };
    struct Destination {
        QString name;
        qint32 h = 0;
        qint32 v = 0;
        bool operator==(const Destination&) const = default;
    };

    explicit LinkReader(double unitsPerPoint);

    // A special at h, v, after characters characters of the page.
    void special(const QByteArray& text, qint32 h, qint32 v, int characters);

    const QList<Link>& links() const { return links_; }
    const QList<Span>& spans() const { return spans_; }
    const QList<Destination>& destinations() const { return destinations_; }
    const QStringList& problems() const { return problems_; }

private:
    void postScript(const QString& code, qint32 h, qint32 v);
    void html(const QString& tag, qint32 h, qint32 v, int characters);

    struct Point {
        qint32 h = 0;
        qint32 v = 0;
    };
    double unitsPerPoint_;
    double border_;
    std::optional<Point> start_;
    // The corner a link's box runs to, with the height above it that
    // "H.A" and "H.L" add (the baselineskip less 2pt).
    std::optional<Point> end_;
    double raise_ = 0;
    struct Anchor {
        bool link = false;
        int firstCharacter = 0;
        QString target;
        bool external = false;
    };
    QList<Anchor> anchors_;
    QList<Link> links_;
    QList<Span> spans_;
    QList<Destination> destinations_;
    QStringList problems_;
};

} // namespace dvitext
