// SPDX-License-Identifier: GPL-2.0-or-later
// WC_MENU: the action bar of a frame, built from a menu template.
#include "base/processwide.h"
#include "cp850/cp850.h"
#include "pm/controls.h"
#include "pm/create.h"
#include "pm/frame.h"
#include "pm/resources.h"
#include "trace/trace.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace os2::pm {
namespace {

// Turns a menu template into a Qt menu bar and keeps, beside the widgets, a tree of items with
// their PM style, attributes and id. WinLoadMenu finds the template and creates the window, while
// build fills bar and tree together. A chosen action goes through selected, which posts a command
// message to the program; F1 posts a help message instead. MenuProc answers the attribute messages
// from the tree, which is the master copy: attributes change there first, and showAttributes
// copies them to the Qt action.
struct MenuItem {
    USHORT style = 0;
    USHORT attribute = 0;
    USHORT id = 0;
    // Becomes null when Qt deletes the action with its widget, so showAttributes can test it
    // before use.
    QPointer<QAction> action;
    std::vector<MenuItem> submenu;
};

struct MenuExtra : WindowExtra {
    std::vector<MenuItem> items;
};

// The item of an id, looked for in submenus too when asked to.
MenuItem* findItem(std::vector<MenuItem>& items, USHORT id, bool submenus)
{
    for (MenuItem& item : items) {
        // Separators are passed over, so one that shares an id with a real item cannot hide it.
        if (item.id == id && !(item.style & MIS_SEPARATOR))
            return &item;
        // The search goes depth first: a match inside this submenu wins over a later item on this
        // level.
        if (submenus)
            if (MenuItem* found = findItem(item.submenu, id, true))
                return found;
    }
    return nullptr;
}

void showAttributes(MenuItem& item)
{
    if (!item.action)
        return;
    item.action->setEnabled(!(item.attribute & MIA_DISABLED));
    // Checkable is switched on with the first check mark and stays on; an item never checked
    // remains a plain action.
    if (item.attribute & MIA_CHECKED)
        item.action->setCheckable(true);
    item.action->setChecked(item.attribute & MIA_CHECKED);
}

void selected(HWND menu, USHORT id)
{
    Window* window = processWide<WindowTable>().find(menu);
    MenuExtra* extra = window ? window->extraAs<MenuExtra>() : nullptr;
    if (!extra)
        return;
    MenuItem* item = findItem(extra->items, id, true);
    if (!item)
        return;
    // Qt toggles a checkable action itself; in PM the program does.
    showAttributes(*item);
    if (item->style & MIS_SYSCOMMAND)
        WinPostMsg(window->owner, WM_SYSCOMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, TRUE));
    else
        WinPostMsg(commandTarget(window->owner), WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, TRUE));
}

// The item whose action this is, looked for in submenus too.
MenuItem* findAction(std::vector<MenuItem>& items, const QAction* action)
{
    for (MenuItem& item : items) {
        if (item.action == action)
            return &item;
        if (MenuItem* found = findAction(item.submenu, action))
            return found;
    }
    return nullptr;
}

// F1 in the action bar or an open menu asks for help on the item it is at
// (the menu's own holder when no item is highlighted); the menu closes, as
// the help takes its place.
class MenuHelpKey : public QObject {
public:
    MenuHelpKey(HWND menu, QObject* parent)
        : QObject(parent)
        , menu_(menu)
    {
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        // A popup with nothing highlighted falls back to its menuAction, which build stored as the
        // holder's action, so findAction still reaches an id. A bar without an active action lets
        // the key pass on.
        QAction* active = nullptr;
        if (auto* popup = qobject_cast<QMenu*>(object))
            active = popup->activeAction() ? popup->activeAction() : popup->menuAction();
        else if (auto* bar = qobject_cast<QMenuBar*>(object))
            active = bar->activeAction();
        Window* window = processWide<WindowTable>().find(menu_);
        MenuExtra* extra = window ? window->extraAs<MenuExtra>() : nullptr;
        MenuItem* item = extra && active ? findAction(extra->items, active) : nullptr;
        if (!item)
            return false;
        // Nested menus are separate popups, so they are closed until none is left; the limit of 8
        // rounds ends the loop even if one refuses to close.
        for (int open = 0; open < 8 && QApplication::activePopupWidget(); ++open)
            QApplication::activePopupWidget()->close();
        WinPostMsg(window->owner, WM_HELP, MPFROMSHORT(item->id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        return true;
    }

private:
    HWND menu_;
};

void build(HWND menu, QWidget* widget, const MENUITEMDEF* defs, USHORT count, std::vector<MenuItem>& items)
{
    // Each popup gets its own filter, since Qt sends keys to the open popup and not to the bar.
    // The widget is the filter's parent and deletes it.
    widget->installEventFilter(new MenuHelpKey(menu, widget));
    for (USHORT i = 0; i < count; ++i) {
        const MENUITEMDEF& def = defs[i];
        MenuItem item { def.afStyle, def.afAttribute, def.id, nullptr, {} };
        // A '\t' in the text sets the key name apart; Qt shows it at the right.
        QString text = mnemonicToQt(def.pszText ? def.pszText : "");
        // Tested first, so a definition with both style bits becomes a separator and its submenu
        // is ignored.
        if (def.afStyle & MIS_SEPARATOR) {
            auto* separator = new QAction(widget);
            separator->setSeparator(true);
            widget->addAction(separator);
            item.action = separator;
        } else if (def.afStyle & MIS_SUBMENU) {
            auto* submenu = new QMenu(text, widget);
            widget->addAction(submenu->menuAction());
            item.action = submenu->menuAction();
            build(menu, submenu, def.pSubmenu, def.cSubmenu, item.submenu);
        } else {
            auto* action = new QAction(text, widget);
            USHORT id = def.id;
            // The lambda keeps the handle and id, not a MenuItem pointer, as items move in memory
            // while their vector grows.
            QObject::connect(action, &QAction::triggered, action, [menu, id] { selected(menu, id); });
            widget->addAction(action);
            item.action = action;
        }
        items.push_back(std::move(item));
        // The local item has been moved from by now, so the attributes are applied through the
        // stored one.
        showAttributes(items.back());
    }
}

} // namespace

MRESULT EXPENTRY MenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window* window = processWide<WindowTable>().find(hwnd);
    MenuExtra* extra = window ? window->extraAs<MenuExtra>() : nullptr;
    if (!extra)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case MM_SETITEMATTR: {
        MenuItem* item = findItem(extra->items, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        USHORT mask = SHORT1FROMMP(mp2);
        USHORT value = SHORT2FROMMP(mp2);
        if (trace::enabled(trace::Channel::menu))
            trace::Event(trace::Channel::menu)
                .text("op", "setattr")
                .number("item", SHORT1FROMMP(mp1))
                .number("mask", mask)
                .number("value", value & mask)
                .write();
        if (!item)
            return MRFROMLONG(FALSE);
        // Only bits in the mask change: attribute 0x6 with mask 0x2 and value 0x0 gives 0x4. Value
        // bits outside the mask are dropped.
        item->attribute = static_cast<USHORT>((item->attribute & ~mask) | (value & mask));
        showAttributes(*item);
        return MRFROMLONG(TRUE);
    }
    case MM_QUERYITEMATTR: {
        MenuItem* item = findItem(extra->items, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        // An unknown item gives 0, the same answer as an item with none of the asked bits set.
        return item ? MRFROMSHORT(item->attribute & SHORT1FROMMP(mp2)) : 0;
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace os2::pm

using namespace os2::pm;

HWND APIENTRY WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu)
{
    // Only module NULLHANDLE, the executable itself, is searched. This and the frame check come
    // before the old bar is destroyed, so a bad id or handle leaves it in place.
    const MENUDEF* def = hmod == NULLHANDLE ? findMenu(idMenu) : nullptr;
    if (!def) {
        setLastError(PMERR_RESOURCE_NOT_FOUND);
        return NULLHANDLE;
    }
    Window* frame = windowOf(hwndFrame);
    FrameExtra* frameExtra = frame ? frame->extraAs<FrameExtra>() : nullptr;
    if (!frameExtra) {
        setLastError(PMERR_INVALID_HWND);
        return NULLHANDLE;
    }
    // A frame has one action bar: a new one replaces the old.
    if (frameExtra->menu)
        WinDestroyWindow(frameExtra->menu);
    CreateParams params;
    params.parent = hwndFrame;
    params.owner = hwndFrame;
    params.className = WC_MENU;
    params.id = FID_MENU;
    params.style = WS_VISIBLE;
    QWidget* frameWidget = frame->widget;
    // Needs the new Window to have its handle already, because build copies it into the actions
    // and key filters.
    params.prepare = [def, frameWidget](Window& menu) {
        auto* bar = new QMenuBar(frameWidget);
        auto extra = std::make_unique<MenuExtra>();
        build(menu.hwnd, bar, def->pItems, def->cItems, extra->items);
        menu.extra = std::move(extra);
        menu.widget = bar;
        bar->hide();
    };
    HWND menu = createWindow(params);
    if (menu)
        frameExtra->menu = menu;
    return menu;
}
