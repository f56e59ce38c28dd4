// SPDX-License-Identifier: GPL-2.0-or-later
// Finding words through a document's pages, as the find bar asks: the next
// hit after the place in view (or after the hit found last, while its page
// is in view), or the one before it, across pages, wrapping at the
// document's end. A page whose text is not read yet makes it wait; what
// waited is done again once the page is read.
#pragma once

#include "pagetext.h"

#include <optional>

class Find {
public:
    struct Hit {
        int page = 0;
        qsizetype at = 0; // its first character in the page's text
        qsizetype length = 0;
        bool operator==(const Hit&) const = default;
    };
    struct Step {
        enum class State { found, notFound, waiting };
        State state = State::notFound;
        Hit hit;
        // It went past the document's end (past the start, going back).
        bool wrapped = false;
    };

    explicit Find(const DocumentText& text);

    const QString& words() const { return words_; }
    // New words, looked for from the place in view on, that place included
    // (from the hit so far, while its page is in view).
    Step setWords(const QString& words, DocumentPlace view);
    Step next(DocumentPlace view, bool backward = false);
    // What waited, done again now that a page is read; nothing when nothing
    // waits or it waits still.
    std::optional<Step> pageRead();
    // The hit found last is no longer there (a new version).
    void forget();

    const std::optional<Hit>& current() const { return current_; }
    // The boxes of all hits on the page, and of the current one.
    QList<QRectF> hitBoxes(int page) const;
    QList<QRectF> currentBoxes(int page) const;

private:
    // Where a search begins: hits at or after character at (of the first
    // one not above y, while at is -1) go forward, those before it back.
    struct Start {
        int page = 0;
        qsizetype at = -1;
        double y = 0;
        bool backward = false;
    };
    Step search(Start start);

    const DocumentText& text_;
    QString words_;
    std::optional<Hit> current_;
    std::optional<Start> waiting_;
};
