// SPDX-License-Identifier: GPL-2.0-or-later
#include "hlp/help_window.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace os2::hlp {
namespace {

// A link names a panel as "panel:2101"; the index is "index:".
QUrl urlOf(const Page& page)
{
    if (page.kind == Page::Kind::index)
        return QUrl("index:");
    return QUrl("panel:" + QString::number(page.id));
}

// Escaping makes characters such as "<" and "&" in a library's text show as themselves and not act
// as markup.
QString escaped(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toHtmlEscaped();
}

// A span with a target becomes a link: words with target 2101 point to "panel:2101", the form that
// the anchorClicked handler reads back.
QString spansHtml(const std::vector<Span>& spans)
{
    QString out;
    for (const Span& span : spans) {
        if (span.target == 0)
            out += escaped(span.text);
        else
            out += "<a href=\"" + urlOf(Page { Page::Kind::panel, span.target }).toString() + "\">" + escaped(span.text)
                + "</a>";
    }
    return out;
}

QString panelHtml(const Panel& panel)
{
    QString out = "<h2>" + escaped(panel.title) + "</h2>";
    const std::vector<Block>& blocks = panel.blocks;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Block& block = blocks[i];
        // Neighbours of the same kind share one list or one preformatted element. For item, item,
        // paragraph the list opens at block 0 and closes after block 1. Blank lines in the source
        // leave no block, so they do not split a list.
        bool first = i == 0 || blocks[i - 1].kind != block.kind;
        bool last = i + 1 == blocks.size() || blocks[i + 1].kind != block.kind;
        switch (block.kind) {
        case Block::Kind::paragraph:
            out += "<p>" + spansHtml(block.spans) + "</p>";
            break;
        case Block::Kind::heading:
            out += "<h3>" + spansHtml(block.spans) + "</h3>";
            break;
        case Block::Kind::item:
            out += QString(first ? "<ul>" : "") + "<li>" + spansHtml(block.spans) + "</li>" + (last ? "</ul>" : "");
            break;
        case Block::Kind::verbatim:
            // The parser keeps one block a line, so the line breaks are put back here, between
            // lines but not after the last.
            out += QString(first ? "<pre>" : "") + spansHtml(block.spans) + (last ? "</pre>" : "\n");
            break;
        }
    }
    return out;
}

// Set as it stands, without escaping, so a change here must be valid HTML.
const char* const kUsingHelp
    = "<h2>How to use help</h2>"
      "<p>Help shows one topic at a time. Underlined words are links: click one, or move to it with Tab and press "
      "Enter, to go to the topic it names.</p>"
      "<ul><li><b>Back</b> (Alt+Left or Backspace) returns to the topic you saw before.</li>"
      "<li><b>Index</b> lists every topic by its title.</li>"
      "<li><b>Using help</b> (F1) shows this page.</li>"
      "<li><b>Close</b> (Esc) puts the help window away; the program keeps running.</li></ul>"
      "<p>In the program, F1 shows help on the control or menu item you are at; the Help menu also offers the "
      "general help of the window, the index and the keys.</p>"
      "<p><a href=\"index:\">Go to the index</a></p>";

} // namespace

HelpWindow::HelpWindow(const HelpLibrary& library, const QString& title, Navigated navigated)
    : library_(library)
    , navigated_(std::move(navigated))
    , browser_(new QTextBrowser(this))
    , back_(new QPushButton(tr("&Back"), this))
{
    setWindowTitle(title);
    setObjectName("help");
    auto* index = new QPushButton(tr("&Index"), this);
    auto* usingHelp = new QPushButton(tr("&Using help"), this);
    auto* close = new QPushButton(tr("&Close"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : { back_, index, usingHelp })
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_);

    // The browser would otherwise try to load "panel:2101" as a document itself. With this off it
    // only emits anchorClicked, and go() does the rest.
    browser_->setOpenLinks(false);
    browser_->document()->setDefaultStyleSheet("pre { margin-left: 1em; } h2 { margin-top: 0; }");
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme() == "index") {
            go(Page { Page::Kind::index, 0 }, "link");
            return;
        }
        bool ok = false;
        uint id = url.path().toUInt(&ok);
        // The range is checked before the value is narrowed: 65537 would otherwise turn into panel
        // 1.
        if (url.scheme() == "panel" && ok && id > 0 && id <= 0xFFFF) {
            auto panel = static_cast<uint16_t>(id);
            // The id is kept for a missing panel too, because the page shown then names it.
            go(Page { library_.panel(panel) ? Page::Kind::panel : Page::Kind::missing, panel }, "link");
        }
    });
    connect(back_, &QPushButton::clicked, this, [this] { back(); });
    connect(index, &QPushButton::clicked, this, [this] { go(Page { Page::Kind::index, 0 }, "index"); });
    connect(usingHelp, &QPushButton::clicked, this, [this] { go(Page { Page::Kind::usingHelp, 0 }, "using"); });
    // Only hides the window, so its pages and history are still there at the next display().
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    browser_->installEventFilter(this);
    resize(560, 480);
}

void HelpWindow::display(const Page& page)
{
    // Asking for the page already shown adds no entry, so Back does not lead to the same page
    // again. The page must be in the history before render(), which draws the last entry.
    if (history_.empty() || history_.back() != page)
        history_.push_back(page);
    render();
    show();
    raise();
    activateWindow();
}

// For moves made inside the window, by link, button or key. Requests from outside call display()
// directly, so navigated_ does not hear of them.
void HelpWindow::go(const Page& page, const char* why)
{
    display(page);
    if (navigated_)
        navigated_(page, why);
}

bool HelpWindow::back()
{
    // The last page is never removed, as render() needs one to draw.
    if (history_.size() < 2)
        return false;
    // The page left is dropped for good; there is no way forward to it.
    history_.pop_back();
    render();
    if (navigated_)
        navigated_(history_.back(), "back");
    return true;
}

// The history must not be empty: display() adds a page first, and back() leaves at least one.
void HelpWindow::render()
{
    browser_->setHtml(html(history_.back()));
    back_->setEnabled(history_.size() > 1);
}

QString HelpWindow::html(const Page& page) const
{
    switch (page.kind) {
    case Page::Kind::panel:
        if (const Panel* panel = library_.panel(page.id))
            return panelHtml(*panel);
        // A panel the library lacks gets the same text as a missing one, so a page with an unknown
        // id still draws something.
        break;
    case Page::Kind::index: {
        QString out = "<h2>" + tr("Index") + "</h2><ul>";
        for (const Panel* panel : library_.index())
            out += "<li><a href=\"" + urlOf(Page { Page::Kind::panel, panel->id }).toString() + "\">"
                + escaped(panel->title) + "</a></li>";
        return out + "</ul>";
    }
    case Page::Kind::usingHelp:
        return kUsingHelp;
    case Page::Kind::missing:
        break;
    }
    // The id fills %1; the link leads to the index through the same handler as the links in
    // panels.
    return "<h2>" + tr("No help available") + "</h2><p>"
        + tr("The help library has no topic %1. The <a href=\"index:\">index</a> lists the topics it has.").arg(page.id)
        + "</p>";
}

// The keys work wherever the focus is inside the window; the browser would
// otherwise take Backspace for its own history, which this window does not use.
bool HelpWindow::eventFilter(QObject* watched, QEvent* event)
{
    // True ends the event here, before the browser sees it. Keys that handleKey does not know go
    // on to the browser.
    if (event->type() == QEvent::KeyPress && handleKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Gets the keys that the focused child did not use, for instance when a button has the focus.
void HelpWindow::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(*event))
        QWidget::keyPressEvent(event);
}

// Shared by both key paths; true means that the key was used. The modifiers must match exactly, so
// Shift+F1 is not taken as F1.
bool HelpWindow::handleKey(const QKeyEvent& event)
{
    if (event.key() == Qt::Key_Escape && event.modifiers() == Qt::NoModifier) {
        hide();
        return true;
    }
    if (event.key() == Qt::Key_F1 && event.modifiers() == Qt::NoModifier) {
        go(Page { Page::Kind::usingHelp, 0 }, "using");
        return true;
    }
    if ((event.key() == Qt::Key_Backspace && event.modifiers() == Qt::NoModifier)
        || (event.key() == Qt::Key_Left && event.modifiers() == Qt::AltModifier)) {
        // The key counts as used even when there is no earlier page, so that Backspace does not
        // reach the browser then either.
        back();
        return true;
    }
    return false;
}

} // namespace os2::hlp
