// SPDX-License-Identifier: GPL-2.0-or-later
// The parts shared by the entry field, the list box and the simple
// combination box, which is one of each under one window.
#pragma once

#include "pm/window.h"

#include <QLineEdit>
#include <QListWidget>

#include <string>
#include <vector>

namespace os2::pm {

// An entry field's widget: only CP850 characters can be typed.
QLineEdit* makeLineEdit(Window& window, QWidget* parent);

// Handles the entry field messages (EM_*, window text) for a line edit;
// false when msg is not one of them.
bool entryMessage(Window& window, QLineEdit* edit, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& result);

// A list box's widget. Double clicks, and Enter where the list takes it,
// become LN_ENTER; selections become LN_SELECT.
class ListWidget : public QListWidget {
public:
    ListWidget(HWND hwnd, bool takesEnter, QWidget* parent);

    // An item's text as the program gave it (CP850), kept in the item, so
    // that an insertion moves no texts.
    std::string text(int row) const;
    void insertText(int row, const std::string& text);
    // Texts inserted together at one row, with one notice to the view.
    void insertTexts(int row, const std::vector<std::string>& texts);
    void setText(int row, const std::string& text);
    // Set while the program changes the list, so only its selections notify.
    bool quiet = false;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    HWND hwnd_;
    bool takesEnter_;
};

ListWidget* makeListWidget(Window& window, bool takesEnter, QWidget* parent);

// Handles the list box messages (LM_*) for a list; false when msg is not one.
bool listMessage(ListWidget* list, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& result);

} // namespace os2::pm
