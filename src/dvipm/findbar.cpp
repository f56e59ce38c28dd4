// SPDX-License-Identifier: GPL-2.0-or-later
#include "findbar.h"

#include <QAction>
#include <QHideEvent>
#include <QKeyEvent>

// Builds a bar with a line for the words, step actions and a message, and turns typing and keys
// into signals. It does no searching: whoever is connected does that and hands the outcome back
// through say. Close and Escape both merely hide the bar; hideEvent then clears the message and
// emits closed, so cleanup has one place.
FindBar::FindBar(QWidget* parent)
    : QToolBar(tr("Find"), parent)
{
    setObjectName(QStringLiteral("find"));
    setMovable(false);
    addWidget(new QLabel(tr("Find: "), this));
    words_->setObjectName(QStringLiteral("words"));
    words_->setClearButtonEnabled(true);
    words_->setFixedWidth(280);
    addWidget(words_);
    addAction(tr("Previous"), this, &FindBar::previous)->setToolTip(tr("Previous hit (Shift+F3)"));
    addAction(tr("Next"), this, &FindBar::next)->setToolTip(tr("Next hit (F3)"));
    message_->setObjectName(QStringLiteral("found"));
    message_->setContentsMargins(8, 0, 8, 0);
    addWidget(message_);
    // An empty widget that takes up the spare width, which pushes Close to the far end.
    QWidget* room = new QWidget(this);
    room->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(room);
    addAction(tr("Close"), this, &QWidget::hide)->setToolTip(tr("Close the find bar (Escape)"));
    // textEdited comes from the user's changes, not from setText, so words set by code start no
    // search.
    connect(words_, &QLineEdit::textEdited, this, &FindBar::edited);
    // The line would take Enter and pass it on as well.
    words_->installEventFilter(this);
}

void FindBar::open()
{
    show();
    words_->setFocus();
    words_->selectAll();
}

void FindBar::say(const QString& message)
{
    message_->setText(message);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != words_ || event->type() != QEvent::KeyPress)
        return QToolBar::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        hide();
        return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (key->modifiers() & Qt::ShiftModifier)
            emit previous();
        else
            emit next();
        return true;
    }
    // Any other key goes on to the line itself.
    return false;
}

void FindBar::hideEvent(QHideEvent* event)
{
    QToolBar::hideEvent(event);
    // Not when the window is minimized.
    if (event->spontaneous())
        return;
    message_->clear();
    emit closed();
}
