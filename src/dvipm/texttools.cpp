// SPDX-License-Identifier: GPL-2.0-or-later
#include "texttools.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

namespace {

// Back goes this far back; older places are let go.
constexpr int mostBack = 100;

} // namespace

TextTools::TextTools(QObject* parent)
    : QObject(parent)
    , find_(text_)
{
    connect(&text_, &DocumentText::pageRead, this, &TextTools::pageRead);
}

// The search state, the selection and the link under the pointer belong to the old pages and are
// dropped; back_ stays as it is. Page 0 stands for no page in selectionPage_.
void TextTools::read(std::unique_ptr<TextReader> reader, int pages, int first)
{
    text_.read(std::move(reader), pages, first);
    find_.forget();
    selectionPage_ = 0;
    if (overLink_)
        emit overLink(overLink_ = false);
    emit marksChanged(0);
}

void TextTools::pageRead(int page)
{
    // A search that had to wait for pages goes on here. backward_ still holds the direction it was
    // asked in, which the wrap message needs.
    if (std::optional<Find::Step> waited = find_.pageRead())
        step(*waited, backward_);
    if (marking_ && !find_.words().isEmpty())
        emit marksChanged(page);
}

void TextTools::find(const QString& words, DocumentPlace view)
{
    marking_ = true;
    backward_ = false;
    step(find_.setWords(words, view), false);
    emit marksChanged(0);
}

void TextTools::findNext(DocumentPlace view, bool backward)
{
    marking_ = true;
    backward_ = backward;
    // Taken before next() moves on: the page that loses the current mark must be redrawn too, and
    // step() reports only the new one.
    int before = find_.current() ? find_.current()->page : 0;
    step(find_.next(view, backward), backward);
    emit marksChanged(before);
}

void TextTools::step(const Find::Step& step, bool backward)
{
    switch (step.state) {
    case Find::Step::State::waiting:
        emit found(tr("Reading the pages…"));
        return;
    case Find::Step::State::notFound:
        emit found(find_.words().isEmpty() ? QString() : tr("Not found"));
        return;
    case Find::Step::State::found:
        break;
    }
    emit found(!step.wrapped ? QString()
            : backward       ? tr("Wrapped round to the last page")
                             : tr("Wrapped round to the first page"));
    // A hit may have several boxes; showHit gets one rectangle around them all. (0,0) to (10,10)
    // and (20,30) to (30,40) become (0,0) to (30,40).
    QList<QRectF> boxes = find_.currentBoxes(step.hit.page);
    QRectF box;
    for (const QRectF& part : boxes)
        box = box.united(part);
    emit showHit(step.hit.page, box);
    emit marksChanged(step.hit.page);
}

// Hides the marks but keeps the words in find_, so findNext can show them again. hits() and
// current() give nothing while marking_ is off.
void TextTools::stopFinding()
{
    marking_ = false;
    emit marksChanged(0);
}

// The selection is a half-open range in the text of one page. Without that page's text a drag
// changes nothing.
void TextTools::drag(int page, QPointF from, QPointF to)
{
    const PageText* text = text_.page(page);
    if (!text)
        return;
    selectionPage_ = page;
    std::tie(selectionFirst_, selectionEnd_) = text->range(from, to);
    emit marksChanged(page);
}

// Ends a drag or handles a click. A drag keeps its selection; a click drops it and then follows
// the link under the pointer, to a url or to a place in the document.
void TextTools::release(int page, QPointF at, bool moved, DocumentPlace view)
{
    if (moved) {
        // X11's own way: what is selected can be pasted with the middle button.
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection() && !selectedText().isEmpty())
            clipboard->setText(selectedText(), QClipboard::Selection);
        return;
    }
    clearSelection();
    const PageText* text = text_.page(page);
    const PageText::Link* link = text ? text->linkAt(at) : nullptr;
    if (!link)
        return;
    if (!link->url.isEmpty()) {
        QString refusal = linkRefusal(link->url);
        if (!refusal.isEmpty())
            emit message(refusal);
        else if (!QDesktopServices::openUrl(link->url))
            emit message(tr("No program of the desktop opens %1.").arg(link->url.toDisplayString()));
        return;
    }
    std::optional<DocumentPlace> target = text_.target(*link);
    if (!target) {
        emit message(tr("The link leads to %1, which the document does not have.").arg(link->destination));
        return;
    }
    // Pushed after the target is known, so a dead link leaves no entry. The 101st place pushes out
    // the oldest.
    back_.append(view);
    if (back_.size() > mostBack)
        back_.removeFirst();
    emit backChanged(true);
    emit goTo(target->page, target->at);
}

// Emits on a change only, not on each move of the pointer; a page without text counts as no link.
void TextTools::hover(int page, QPointF at)
{
    const PageText* text = text_.page(page);
    bool over = text && text->linkAt(at);
    if (over != overLink_)
        emit overLink(overLink_ = over);
}

bool TextTools::back()
{
    if (back_.isEmpty())
        return false;
    DocumentPlace place = back_.takeLast();
    emit backChanged(!back_.isEmpty());
    emit goTo(place.page, place.at);
    return true;
}

void TextTools::clearSelection()
{
    // The page and the range are read first and reset before the signal, so a listener that asks
    // for selection() gets the new, empty one.
    int page = selectionPage_;
    bool shown = page != 0 && selectionFirst_ != selectionEnd_;
    selectionPage_ = 0;
    selectionFirst_ = selectionEnd_ = 0;
    if (shown)
        emit marksChanged(page);
}

QString TextTools::selectedText() const
{
    const PageText* text = text_.page(selectionPage_);
    return text ? text->text.mid(selectionFirst_, selectionEnd_ - selectionFirst_) : QString();
}

bool TextTools::copy() const
{
    // Nothing selected leaves the clipboard as it was.
    QString text = selectedText();
    if (text.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

QList<QRectF> TextTools::hits(int page) const
{
    return marking_ ? find_.hitBoxes(page) : QList<QRectF>();
}

QList<QRectF> TextTools::current(int page) const
{
    return marking_ ? find_.currentBoxes(page) : QList<QRectF>();
}

QList<QRectF> TextTools::selection(int page) const
{
    const PageText* text = text_.page(page);
    if (page != selectionPage_ || !text)
        return {};
    return text->boxesOf(selectionFirst_, selectionEnd_);
}
