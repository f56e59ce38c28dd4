// SPDX-License-Identifier: GPL-2.0-or-later
// WC_LISTBOX: a list of texts with one selection.
#include "base/processwide.h"
#include "base/scopeexit.h"
#include "pm/controls.h"
#include "pm/textcontrols.h"

#include "dos/names.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace os2::pm {
namespace {

// Implements a single-selection list on top of QListWidget, driven by LM_* messages. ListBoxProc
// finds the widget behind a handle and passes the message to listMessage, which answers it or
// leaves it to WinDefWindowProc. Each row holds a Unicode label for display and, under kTextRole,
// the program's own bytes, which queries, searches and sorting use. User actions go back to the
// owner through notify, while the list's quiet flag keeps changes made by most messages from being
// reported as choices.
unsigned char upper(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

// LSS_SUBSTRING is tested before LSS_PREFIX; with neither flag the whole item must match. An empty
// text is a prefix of every item.
bool matches(const std::string& item, const std::string& text, USHORT flags)
{
    // Only a to z are folded, so accented letters have to match byte for byte even when case is
    // ignored.
    auto equal = [flags](char x, char y) {
        return (flags & LSS_CASESENSITIVE)
            ? x == y
            : upper(static_cast<unsigned char>(x)) == upper(static_cast<unsigned char>(y));
    };
    if (flags & LSS_SUBSTRING)
        return std::search(item.begin(), item.end(), text.begin(), text.end(), equal) != item.end();
    if (flags & LSS_PREFIX)
        return item.size() >= text.size() && std::equal(text.begin(), text.end(), item.begin(), equal);
    return item.size() == text.size() && std::equal(text.begin(), text.end(), item.begin(), equal);
}

constexpr int kTextRole = Qt::UserRole;

// An item index: OS/2's signed low word (LIT_* below zero), or the whole
// index of a list longer than 32,767 items (MPFROMITEMINDEX).
LONG asIndex(MPARAM mp)
{
    auto value = reinterpret_cast<uintptr_t>(mp);
    // The top bit marks a whole index, held in the 31 bits below it: an upper half of 0x80009C40
    // gives 40000. Otherwise the low word is sign-extended, so 0xFFFF gives -1.
    if (value >> 63)
        return static_cast<LONG>((value >> 32) & 0x7FFFFFFF);
    return static_cast<SHORT>(value & 0xFFFF);
}

void notify(HWND hwnd, USHORT code)
{
    if (Window* window = processWide<WindowTable>().find(hwnd); window && !window->destroying)
        notifyOwner(*window, code);
}

// Texts each in its sorted place, after the equal items as LM_INSERTITEM
// puts them, in as few insertions as there are places: sorted first (in the
// order they came where equal), so that a directory's names, which come in
// order, go in at one place.
void insertSorted(ListWidget* list, const std::vector<std::string>& texts, int sign)
{
    // A sign of -1 turns the order round for descending lists, while equal texts stay equal.
    auto before = [sign](const std::string& a, const std::string& b) { return sign * dos::compareNames(a, b) < 0; };
    // Pointers avoid copying the texts during the sort; they point into texts, which must not
    // change meanwhile.
    std::vector<const std::string*> order;
    order.reserve(texts.size());
    for (const std::string& text : texts)
        order.push_back(&text);
    std::stable_sort(
        order.begin(), order.end(), [&before](const std::string* a, const std::string* b) { return before(*a, *b); });
    // The row each text goes to, after the items equal to it, all found
    // before anything is inserted; the last item is looked at first.
    int count = list->count();
    std::string last = count > 0 ? list->text(count - 1) : std::string();
    auto placeOf = [&](const std::string& text) {
        // A text that is not before the last item goes to the end, which saves the search when
        // texts arrive in order.
        if (count == 0 || !before(text, last))
            return count;
        // The text is known to sort before the last item, so count - 1 is the highest possible
        // answer. The search finds the first item that sorts after the text.
        int low = 0, high = count - 1;
        while (low < high) {
            int middle = low + (high - low) / 2;
            if (before(text, list->text(middle)))
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    };
    std::vector<int> places;
    places.reserve(order.size());
    for (const std::string* text : order)
        places.push_back(placeOf(*text));
    // From the last place to the first, so that each place is still where
    // it was found.
    size_t end = order.size();
    while (end > 0) {
        size_t first = end - 1;
        // The texts are sorted, so equal places lie side by side and form one run. Adding B, C and
        // D to A, C, E gives the places 1, 2 and 2: C and D go in at 2 first, then B at 1, which
        // makes A B C C D E.
        while (first > 0 && places[first - 1] == places[end - 1])
            --first;
        std::vector<std::string> run;
        run.reserve(end - first);
        for (size_t i = first; i < end; ++i)
            run.push_back(*order[i]);
        list->insertTexts(places[end - 1], run);
        end = first;
    }
}

} // namespace

ListWidget::ListWidget(HWND hwnd, bool takesEnter, QWidget* parent)
    : QListWidget(parent)
    , hwnd_(hwnd)
    , takesEnter_(takesEnter)
{
}

void ListWidget::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        if (takesEnter_) {
            notify(hwnd_, LN_ENTER);
            return;
        }
        // A list that does not take Enter leaves it to the dialog.
        event->ignore();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void ListWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListWidget::mouseDoubleClickEvent(event);
    // Tested against the item under the pointer, so a double click on the empty area below the
    // last item does nothing.
    if (takesEnter_ && event->button() == Qt::LeftButton && itemAt(event->position().toPoint()))
        notify(hwnd_, LN_ENTER);
}

std::string ListWidget::text(int row) const
{
    QListWidgetItem* it = item(row);
    // Reads the program's bytes, not the label, so the text comes back exactly as it was given. A
    // row that does not exist gives an empty string.
    return it ? it->data(kTextRole).toByteArray().toStdString() : std::string();
}

void ListWidget::insertText(int row, const std::string& text)
{
    auto* it = new QListWidgetItem(toQt(text));
    // Stored before the item joins the list, so no change is signalled for it.
    it->setData(kTextRole, QByteArray::fromStdString(text));
    insertItem(row, it);
}

void ListWidget::insertTexts(int row, const std::vector<std::string>& texts)
{
    QStringList labels;
    labels.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& text : texts)
        labels.append(toQt(text));
    // One insertion for the whole batch, so the view updates once instead of once per text.
    insertItems(row, labels);
    // The view shows the labels; the texts beside them are no news to it.
    QSignalBlocker quietModel(model());
    for (size_t i = 0; i < texts.size(); ++i)
        item(row + static_cast<int>(i))->setData(kTextRole, QByteArray::fromStdString(texts[i]));
}

void ListWidget::setText(int row, const std::string& text)
{
    // The row must exist, as item() gives null otherwise. Label and stored bytes have to change
    // together, or the list would show one text and return another.
    item(row)->setText(toQt(text));
    item(row)->setData(kTextRole, QByteArray::fromStdString(text));
}

ListWidget* makeListWidget(Window& window, bool takesEnter, QWidget* parent)
{
    auto* list = new ListWidget(window.hwnd, takesEnter, parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy((window.style & LS_HORZSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    list->setFocusPolicy((window.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    // Lets the view measure one item instead of all of them, which keeps long lists fast.
    list->setUniformItemSizes(true);
    return list;
}

bool listMessage(ListWidget* list, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& result)
{
    LONG count = list->count();
    auto valid = [count](LONG index) { return index >= 0 && index < count; };
    // Only LM_SELECTITEM notifies, like a user's choice.
    os2::ScopeExit restoreQuiet([list, was = list->quiet] { list->quiet = was; });
    // The previous value comes back on return, which matters when an owner handling LN_SELECT
    // sends another message to the same list.
    list->quiet = msg != LM_SELECTITEM;
    switch (msg) {
    case LM_QUERYITEMCOUNT:
        result = MRFROMLONG(count);
        return true;
    case LM_INSERTITEM: {
        std::string text = mp2 ? static_cast<const char*>(mp2) : "";
        LONG where = asIndex(mp1);
        LONG index;
        if (where == LIT_SORTASCENDING || where == LIT_SORTDESCENDING) {
            // After the equal items, so that equal texts keep the order they
            // came in. Texts mostly come in order (a directory's listing), so
            // the last item is looked at first.
            int sign = where == LIT_SORTASCENDING ? 1 : -1;
            // True when the item in that row sorts after the new text, in the direction asked for.
            auto after = [&](LONG row) { return sign * os2::dos::compareNames(list->text(row), text) > 0; };
            LONG low = 0, high = count;
            if (count > 0 && !after(count - 1))
                low = count;
            // Finds the first row that sorts after the text. Adding C to A, C, C, E tries row 2
            // (not after), then row 3 (after), and inserts at 3, behind both equal items.
            while (low < high) {
                LONG middle = low + (high - low) / 2;
                if (after(middle))
                    high = middle;
                else
                    low = middle + 1;
            }
            index = low;
        } else if (where == LIT_END || where >= count)
            index = count;
        else if (where >= 0)
            index = where;
        else {
            result = MRFROMLONG(LIT_ERROR);
            return true;
        }
        list->insertText(index, text);
        result = MRFROMLONG(index);
        return true;
    }
    case LM_INSERTMULTITEMS: {
        const auto* info = static_cast<const LBOXINFO*>(mp1);
        const auto* given = static_cast<const PCSZ*>(mp2);
        // A missing array is accepted only together with a count of zero.
        if (!info || (!given && info->ulItemCount)) {
            result = 0;
            return true;
        }
        std::vector<std::string> texts;
        texts.reserve(info->ulItemCount);
        // A null entry becomes an empty item, so the number of rows added still matches the count
        // given.
        for (ULONG i = 0; i < info->ulItemCount; ++i)
            texts.emplace_back(given[i] ? given[i] : "");
        LONG where = info->lItemIndex;
        auto inserted = static_cast<LONG>(texts.size());
        if (where == LIT_SORTASCENDING || where == LIT_SORTDESCENDING)
            insertSorted(list, texts, where == LIT_SORTASCENDING ? 1 : -1);
        else if (where == LIT_END || where >= count)
            list->insertTexts(count, texts);
        else if (where >= 0)
            list->insertTexts(where, texts);
        else
            inserted = 0;
        // The answer is the number of texts added, which is 0 for a negative position that is none
        // of the LIT_* values handled above.
        result = MRFROMLONG(inserted);
        return true;
    }
    case LM_DELETEITEM: {
        LONG index = asIndex(mp1);
        // takeItem hands ownership to the caller, hence the delete. A bad index changes nothing,
        // and the answer is the current count either way.
        if (valid(index))
            delete list->takeItem(index);
        result = MRFROMLONG(list->count());
        return true;
    }
    case LM_DELETEALL:
        list->clear();
        result = MRFROMLONG(TRUE);
        return true;
    case LM_SELECTITEM: {
        LONG index = asIndex(mp1);
        bool select = SHORT1FROMMP(mp2);
        if (index == LIT_NONE) {
            list->clearSelection();
            result = MRFROMLONG(TRUE);
        } else if (valid(index)) {
            // Selecting replaces the earlier selection; with select false the row is deselected.
            list->setCurrentRow(index, select ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Deselect);
            result = MRFROMLONG(TRUE);
        } else
            result = MRFROMLONG(FALSE);
        return true;
    }
    case LM_QUERYSELECTION: {
        LONG after = asIndex(mp1);
        LONG found = LIT_NONE;
        // The search starts behind the given row, so asking again with the row just returned gives
        // LIT_NONE in a single-selection list.
        for (LONG i = after == LIT_FIRST ? 0 : after + 1; i < count; ++i)
            if (list->item(i)->isSelected()) {
                found = i;
                break;
            }
        result = MRFROMLONG(found);
        return true;
    }
    case LM_SETITEMTEXT: {
        LONG index = asIndex(mp1);
        if (!valid(index) || !mp2) {
            result = MRFROMLONG(FALSE);
            return true;
        }
        list->setText(index, static_cast<const char*>(mp2));
        result = MRFROMLONG(TRUE);
        return true;
    }
    case LM_QUERYITEMTEXTLENGTH: {
        LONG index = asIndex(mp1);
        // Length in bytes of the program's text, without the terminating null.
        result = MRFROMLONG(valid(index) ? static_cast<LONG>(list->text(index).size()) : LIT_ERROR);
        return true;
    }
    case LM_QUERYITEMTEXT: {
        LONG index = asIndex(mp1);
        SHORT cchMax = static_cast<SHORT>(SHORT2FROMMP(mp1));
        auto* buffer = static_cast<char*>(mp2);
        if (!buffer || cchMax <= 0) {
            result = 0;
            return true;
        }
        // Set before the index is checked, so the caller gets an empty string even for a bad
        // index.
        buffer[0] = '\0';
        if (!valid(index)) {
            result = 0;
            return true;
        }
        std::string text = list->text(index);
        // cchMax includes the terminating null: with 5, "README" is cut to "READ" and the result
        // is 4.
        size_t length = std::min<size_t>(text.size(), static_cast<size_t>(cchMax - 1));
        std::memcpy(buffer, text.data(), length);
        buffer[length] = '\0';
        result = MRFROMSHORT(length);
        return true;
    }
    case LM_SEARCHSTRING: {
        USHORT flags = SHORT1FROMMP(mp1);
        auto start = static_cast<SHORT>(SHORT2FROMMP(mp1));
        std::string text = mp2 ? static_cast<const char*>(mp2) : "";
        LONG found = LIT_NONE;
        // From the item after the start, round to the start itself.
        LONG first = start == LIT_FIRST ? 0 : start + 1;
        // With 5 items and start 2 the order is 3, 4, 0, 1, 2. In an empty list the loop never
        // runs, so there is no division by zero.
        for (LONG n = 0; n < count; ++n) {
            LONG i = (first + n) % count;
            if (matches(list->text(i), text, flags)) {
                found = i;
                break;
            }
        }
        result = MRFROMLONG(found);
        return true;
    }
    case LM_SETTOPINDEX: {
        LONG index = asIndex(mp1);
        if (!valid(index)) {
            result = MRFROMLONG(FALSE);
            return true;
        }
        list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
        result = MRFROMLONG(TRUE);
        return true;
    }
    case LM_QUERYTOPINDEX: {
        // The item under a point just inside the view's corner is the top one; an empty list has
        // none there and gives LIT_NONE.
        QListWidgetItem* top = list->itemAt(1, 1);
        result = MRFROMLONG(top ? list->row(top) : LIT_NONE);
        return true;
    }
    default:
        return false;
    }
}

void makeListBox(Window& window, QWidget* parent)
{
    ListWidget* list = makeListWidget(window, true, parent);
    HWND hwnd = window.hwnd;
    // The lambda keeps the handle rather than the Window, which notify then looks up, so a window
    // already gone is skipped.
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [list, hwnd] {
        // A cleared selection is not reported, only one that holds an item.
        if (!list->quiet && !list->selectedItems().isEmpty())
            notify(hwnd, LN_SELECT);
    });
    window.widget = list;
}

MRESULT EXPENTRY ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* window = processWide<WindowTable>().find(hwnd);
    auto* list = window ? dynamic_cast<ListWidget*>(window->widget.data()) : nullptr;
    MRESULT result = 0;
    // Without a list widget behind the handle the message gets the default handling.
    if (list && listMessage(list, msg, mp1, mp2, result))
        return result;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

} // namespace os2::pm
