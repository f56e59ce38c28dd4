// SPDX-License-Identifier: GPL-2.0-or-later
// What the window does with its pages' text, apart from the widgets: find
// (the words, the hit, what to say of it), links (follow one, and Back to
// where it was followed from), and the selection a drag makes, copied as
// Unicode. It takes the window's input as pages and points (TeX points
// from the paper's top left corner) and says what to show by its signals.
#pragma once

#include "find.h"
#include "pagetext.h"

#include <QList>
#include <QObject>

class TextTools : public QObject {
    Q_OBJECT

public:
    explicit TextTools(QObject* parent = nullptr);

    // The text of a new good version is read from page first on; the hit
    // and the selection of the last version go.
    void read(std::unique_ptr<TextReader> reader, int pages, int first);
    const DocumentText& text() const { return text_; }

    // Find: new words (looked for from the place in view on), the next hit,
    // the one before.
    void find(const QString& words, DocumentPlace view);
    void findNext(DocumentPlace view, bool backward = false);
    const QString& words() const { return find_.words(); }
    // The find bar is closed: its hits are no longer marked.
    void stopFinding();

    // The pointer dragged on a page (selecting its text) and let go; let go
    // where it was pressed, it follows the link there.
    void drag(int page, QPointF from, QPointF to);
    void release(int page, QPointF at, bool moved, DocumentPlace view);
    void hover(int page, QPointF at);
    // Goes back to where the last link was followed from; false when no
    // link was.
    bool back();
    bool canGoBack() const { return !back_.isEmpty(); }

    QString selectedText() const;
    // To the clipboard; false with nothing selected.
    bool copy() const;

    // What to mark on a page.
    QList<QRectF> hits(int page) const;
    QList<QRectF> current(int page) const;
    QList<QRectF> selection(int page) const;

signals:
    // A hit to bring into view, box on page.
    void showHit(int page, QRectF box);
    // A place to turn to, at the top of the view: a link's target, or
    // where Back goes.
    void goTo(int page, QPointF at);
    // The marks of a page changed; of every page, where page is 0.
    void marksChanged(int page);
    void overLink(bool over);
    // What find found: empty for a hit, else "Not found" or a wrap.
    void found(const QString& message);
    // What is wrong with a link followed, to be said as it is.
    void message(const QString& text);
    void backChanged(bool canGoBack);

private:
    void pageRead(int page);
    void step(const Find::Step& step, bool backward);
    void clearSelection();

    DocumentText text_;
    Find find_;
    bool marking_ = false; // the find bar is open
    int selectionPage_ = 0;
    qsizetype selectionFirst_ = 0, selectionEnd_ = 0;
    bool backward_ = false; // of the step that waits
    bool overLink_ = false;
    QList<DocumentPlace> back_;
};
