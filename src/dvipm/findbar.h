// SPDX-License-Identifier: GPL-2.0-or-later
// The find bar below the pages: the words, the way to the hit before and
// after, and what the last step found ("Not found", a wrap past the end).
// Enter goes to the next hit, Shift+Enter to the one before, Escape closes
// the bar; typing looks for the words at once.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

class FindBar : public QToolBar {
    Q_OBJECT

public:
    explicit FindBar(QWidget* parent = nullptr);

    QString words() const { return words_->text(); }
    // Shows the bar with its words selected, to be typed over.
    void open();
    void say(const QString& message);

signals:
    void edited(const QString& words);
    void next();
    void previous();
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLineEdit* const words_ = new QLineEdit(this);
    QLabel* const message_ = new QLabel(this);
};
