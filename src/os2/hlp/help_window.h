// SPDX-License-Identifier: GPL-2.0-or-later
// The help window: one panel of the library at a time, with its links, the
// index made from the panels' titles, and a way back.
#pragma once

#include "hlp/help_library.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QPushButton;
class QTextBrowser;

namespace os2::hlp {

// What the window shows.
struct Page {
    enum class Kind { panel, index, usingHelp, missing };
    Kind kind = Kind::index;
    uint16_t id = 0; // the panel (also the missing one)

    bool operator==(const Page&) const = default;
};

class HelpWindow : public QWidget {
public:
    // Called for every page the user reaches from inside the window (a link,
    // Back, Index), so that the caller can trace it.
    using Navigated = std::function<void(const Page&, const char* why)>;

    HelpWindow(const HelpLibrary& library, const QString& title, Navigated navigated);

    // Shows the page and brings the window up; the page before it is kept
    // for Back.
    void display(const Page& page);
    bool back();
    const Page& page() const { return history_.back(); }
    QTextBrowser* browser() const { return browser_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool handleKey(const QKeyEvent& event);
    void go(const Page& page, const char* why);
    void render();
    QString html(const Page& page) const;

    const HelpLibrary& library_;
    Navigated navigated_;
    std::vector<Page> history_;
    QTextBrowser* browser_;
    QPushButton* back_;
};

} // namespace os2::hlp
