// SPDX-License-Identifier: GPL-2.0-or-later
// The Qt widgets that show PM frames and containers. Controls use Qt's own
// widgets; these two carry the PM handle back to the core.
#pragma once

#include <os2/pm.h>

#include <QWidget>

class QVBoxLayout;

namespace os2::qt {

// Holds the children of a PM window and keeps them at their distance from
// its bottom edge, as PM coordinates count from there.
class ContainerWidget : public QWidget {
public:
    ContainerWidget(HWND hwnd, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    HWND hwnd_;
};

// A PM group box: a frame line round the whole box, its title set into the
// top line, and nothing else (the controls inside are its siblings).
class GroupBoxWidget : public QWidget {
public:
    explicit GroupBoxWidget(QWidget* parent);

    QString title() const { return title_; }
    void setTitle(const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};

// What a frame's flags ask the window manager for.
struct FrameDecorations {
    bool title = false;
    bool systemMenu = false; // and with it the close button
    bool minimize = false;
    bool maximize = false;
    bool sizable = false;
};

// A PM frame: the window manager draws the title bar and border, with only
// the buttons the frame asks for; the frame holds the action bar above its
// body (the client, or the dialog's controls). A frame with an owner is a
// dialog of the owner's window.
// Where a window's outer rectangle goes to lie wholly inside the area, moved
// as little as it takes (an area too small keeps its top left corner inside).
QPoint insideArea(const QRect& outer, const QRect& area);

class FrameWidget : public QWidget {
public:
    FrameWidget(HWND hwnd, QWidget* owner, FrameDecorations decorations);

    QWidget* body() const { return body_; }
    void setBody(QWidget* body);
    void setMenuBar(QWidget* menuBar);

    // The program placed the frame: once the window manager has put its
    // frame round it, the whole window is brought inside the work area.
    void keepInsideOnceFramed() { keepInside_ = true; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keepInsideIfFramed();

    bool keepInside_ = false;
    HWND hwnd_;
    FrameDecorations decorations_;
    QVBoxLayout* layout_;
    QWidget* body_;
};

} // namespace os2::qt
