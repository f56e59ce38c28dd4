// SPDX-License-Identifier: GPL-2.0-or-later
// WC_COMBOBOX with CBS_SIMPLE: an entry field over a list that is always
// shown. Choosing an item puts its text into the entry field.
#include "base/processwide.h"
#include "pm/controls.h"
#include "pm/textcontrols.h"

#include <QVBoxLayout>

namespace os2::pm {
namespace {

struct ComboExtra : WindowExtra {
    QLineEdit* edit = nullptr;
    ListWidget* list = nullptr;
};

} // namespace

void makeComboBox(Window& window, QWidget* parent)
{
    auto extra = std::make_unique<ComboExtra>();
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    extra->edit = makeLineEdit(window, box);
    extra->edit->setFrame(true);
    // Enter in the list is the dialog's, as it is in the entry field.
    extra->list = makeListWidget(window, false, box);
    extra->list->setFocusPolicy(Qt::ClickFocus);
    layout->addWidget(extra->edit);
    layout->addWidget(extra->list, 1);
    box->setFocusProxy(extra->edit);
    QLineEdit* edit = extra->edit;
    ListWidget* list = extra->list;
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [list, edit] {
        QList<QListWidgetItem*> selected = list->selectedItems();
        if (!selected.isEmpty())
            edit->setText(toQt(list->text(list->row(selected.front()))));
    });
    window.extra = std::move(extra);
    window.widget = box;
}

MRESULT EXPENTRY ComboBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* window = processWide<WindowTable>().find(hwnd);
    ComboExtra* extra = window ? window->extraAs<ComboExtra>() : nullptr;
    MRESULT result = 0;
    if (extra
        && (entryMessage(*window, extra->edit, msg, mp1, mp2, result)
            || listMessage(extra->list, msg, mp1, mp2, result)))
        return result;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

} // namespace os2::pm
