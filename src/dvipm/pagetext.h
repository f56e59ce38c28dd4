// SPDX-License-Identifier: GPL-2.0-or-later
// The text of a page in the one form the window uses for DVI and PDF alike:
// the characters in reading order with their boxes, the links and the named
// places. Every place is in TeX points (72.27 to the inch) from the paper's
// top left corner, y down.
//
// DocumentText reads the pages of each good version on a thread of its own
// (the window never waits for it) through the TextReader its source makes,
// so that find, links and selection have every page at hand.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

// A place in the document: a page counted from 1 and a point on it.
struct DocumentPlace {
    int page = 0;
    QPointF at;
    bool operator==(const DocumentPlace&) const = default;
};

struct PageText {
    // In quarter points, the nearest, up to 8191pt (113in) from the
    // corner: a page has thousands of them, and a document hundreds of pages.
    struct Box {
        qint16 left = 0, top = 0, right = 0, bottom = 0;
        static Box of(QRectF rect);
        bool isEmpty() const { return !(right > left && bottom > top); }
        QRectF rect() const { return QRectF(QPointF(left, top) / 4, QPointF(right, bottom) / 4); }
    };
    struct Link {
        QRectF box;
        // A place in the document; or a destination's name, when it is on a
        // page that names it (DocumentText::target); or outside it.
        std::optional<DocumentPlace> place;
        QString destination;
        QUrl url;
    };

    // The words, one blank between them and a line feed between lines.
    QString text;
    // The text case-folded, line feeds as blanks, character for character:
    // what find looks through.
    QString folded;
    // The box of each character of text; empty for the blanks and line feeds.
    QList<Box> boxes;
    QList<Link> links;
    // The places this page names, by name.
    QList<std::pair<QString, QPointF>> destinations;

    // Add a character (or a ligature's several) with its box, and the blank
    // or line feed between words; the only way text is written.
    void append(const QString& characters, QRectF box);
    void appendBreak(QChar blankOrLineFeed);

    // Where the words occur (case ignored, a blank matching a line's end):
    // the first character of each hit; each is words.simplified() long.
    QList<qsizetype> find(const QString& words) const;
    // The boxes of the characters from first up to end, one for each run of
    // them along a line.
    QList<QRectF> boxesOf(qsizetype first, qsizetype end) const;
    // The character at point, or the nearest one on the nearest line; -1 on
    // a page without text.
    qsizetype characterNear(QPointF point) const;
    // The characters a drag from one point to another selects: from the one
    // nearest the first to the one nearest the second, in reading order, as
    // first and end; an empty range on a page without text.
    std::pair<qsizetype, qsizetype> range(QPointF from, QPointF to) const;
    // The first character that is not wholly above point's height: where a
    // view whose top is there begins; text.size() when all are above.
    qsizetype firstBelow(double y) const;
    // The link under point, the innermost where they nest; null where none is.
    const Link* linkAt(QPointF point) const;
};

// The URL an external link's target names: a URL, or a file named by a
// path (relative to directory, the document's) or by a "file:" URL.
QUrl externalUrl(const QString& target, const QString& directory);
// Why url is not handed to the desktop to open, to be said as it is; empty
// when it may be: web and mail addresses, and files that are neither
// programs nor desktop entries, which the desktop would run.
QString linkRefusal(const QUrl& url);

// Reads the text of one version's pages; page() is called on another thread
// than the one that made it, one page at a time.
class TextReader {
public:
    virtual ~TextReader() = default;
    // The page, counted from 1.
    virtual PageText page(int page) = 0;
};

class DocumentText : public QObject {
    Q_OBJECT

public:
    explicit DocumentText(QObject* parent = nullptr);
    ~DocumentText() override;

    // Reads a new version's pages, page first on and then those before it;
    // the last version's text is let go. Without a reader it has no pages.
    void read(std::unique_ptr<TextReader> reader, int pages, int first);

    int pageCount() const { return int(pages_.size()); }
    // The page's text, null while it is not read yet.
    const PageText* page(int page) const;
    // Where an internal link leads; nothing for an external one or while the
    // page naming its destination is not read yet (or none does).
    std::optional<DocumentPlace> target(const PageText::Link& link) const;

signals:
    void pageRead(int page);

private:
    struct Shared;
    void run();
    Q_INVOKABLE void takeRead();

    std::vector<std::unique_ptr<PageText>> pages_;
    QHash<QString, DocumentPlace> destinations_;
    int version_ = 0;
    std::unique_ptr<Shared> shared_;
    std::thread worker_;
};
