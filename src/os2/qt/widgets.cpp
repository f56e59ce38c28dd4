#include "qt/widgets.h"

#include "pm/dialog.h"
#include "pm/window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace os2::qt {

ContainerWidget::ContainerWidget(HWND hwnd, QWidget* parent)
    : QWidget(parent)
    , hwnd_(hwnd)
{
}

void ContainerWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (pm::Window* window = pm::WindowTable::instance().find(hwnd_))
        pm::placeChildren(*window);
}

GroupBoxWidget::GroupBoxWidget(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GroupBoxWidget::setTitle(const QString& title)
{
    title_ = title;
    update();
}

void GroupBoxWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFontMetrics metrics(font());
    int top = metrics.height() / 2;
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, top, -1, -1));
    if (title_.isEmpty())
        return;
    QRect text(6, 0, std::min(metrics.horizontalAdvance(title_) + 4, width() - 12), metrics.height());
    painter.fillRect(text, palette().window());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(text, Qt::AlignCenter, title_);
}

FrameWidget::FrameWidget(HWND hwnd, QWidget* owner, Qt::WindowFlags flags)
    : QWidget(owner, flags)
    , hwnd_(hwnd)
    , layout_(new QVBoxLayout(this))
    , body_(new ContainerWidget(hwnd, this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addWidget(body_);
}

void FrameWidget::setBody(QWidget* body)
{
    // The layout hands back the old body's item, which is ours to delete.
    delete layout_->replaceWidget(body_, body);
    delete body_;
    body_ = body;
}

void FrameWidget::setMenuBar(QWidget* menuBar)
{
    layout_->setMenuBar(menuBar);
    menuBar->show();
}

void FrameWidget::closeEvent(QCloseEvent* event)
{
    // The window manager's close is the system menu's Close: the program
    // decides what happens.
    event->ignore();
    WinPostMsg(hwnd_, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
}

void FrameWidget::keyPressEvent(QKeyEvent* event)
{
    if (!pm::dialogKey(hwnd_, event))
        QWidget::keyPressEvent(event);
}

} // namespace os2::qt
