#include "qt/widgets.h"

#include "pm/dialog.h"
#include "pm/window.h"

#include <QCloseEvent>
#include <QKeyEvent>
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
