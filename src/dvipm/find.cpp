// SPDX-License-Identifier: GPL-2.0-or-later
#include "find.h"

#include <algorithm>

Find::Find(const DocumentText& text)
    : text_(text)
{
}

Find::Step Find::setWords(const QString& words, DocumentPlace view)
{
    words_ = words.simplified();
    // Typing on: the hit so far stays while the longer words are there.
    if (current_ && current_->page == view.page)
        return search({ current_->page, current_->at, 0, false });
    return search({ view.page, -1, view.at.y(), false });
}

Find::Step Find::next(DocumentPlace view, bool backward)
{
    if (current_ && current_->page == view.page)
        return search({ current_->page, current_->at + (backward ? 0 : 1), 0, backward });
    return search({ view.page, -1, view.at.y(), backward });
}

std::optional<Find::Step> Find::pageRead()
{
    if (!waiting_)
        return std::nullopt;
    Step step = search(*waiting_);
    if (step.state == Step::State::waiting)
        return std::nullopt;
    return step;
}

void Find::forget()
{
    current_.reset();
}

// Page by page from the start's on, round to it again: on the start's own
// page first the hits on one side of it, at the end those on the other.
Find::Step Find::search(Start start)
{
    waiting_.reset();
    Step step;
    int pages = text_.pageCount();
    if (words_.isEmpty() || pages == 0)
        return step;
    start.page = std::clamp(start.page, 1, pages);
    for (int k = 0; k <= pages; ++k) {
        int offset = start.backward ? start.page - 1 - k : start.page - 1 + k;
        int page = (offset % pages + pages) % pages + 1;
        const PageText* text = text_.page(page);
        if (!text) {
            waiting_ = start;
            step.state = Step::State::waiting;
            return step;
        }
        if (start.at < 0 && k == 0)
            start.at = text->firstBelow(start.y);
        QList<qsizetype> hits = text->find(words_);
        std::optional<qsizetype> found;
        for (qsizetype i = 0; i < hits.size(); ++i) {
            qsizetype at = hits[start.backward ? hits.size() - 1 - i : i];
            bool before = at < start.at;
            // The start's page: first the side ahead, last the side behind.
            if (k == 0 && before != start.backward)
                continue;
            if (k == pages && before == start.backward)
                continue;
            found = at;
            break;
        }
        if (found) {
            step.state = Step::State::found;
            step.hit = { page, *found, qsizetype(words_.size()) };
            step.wrapped = start.backward ? offset < 0 : offset >= pages;
            current_ = step.hit;
            return step;
        }
    }
    current_.reset();
    return step;
}

QList<QRectF> Find::hitBoxes(int page) const
{
    QList<QRectF> boxes;
    if (const PageText* text = text_.page(page))
        for (qsizetype at : text->find(words_))
            boxes += text->boxesOf(at, at + words_.size());
    return boxes;
}

QList<QRectF> Find::currentBoxes(int page) const
{
    const PageText* text = text_.page(page);
    if (!current_ || current_->page != page || !text)
        return {};
    return text->boxesOf(current_->at, current_->at + current_->length);
}
