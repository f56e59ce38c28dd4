// SPDX-License-Identifier: GPL-2.0-or-later
// The shell's resource tables checked against each other and against the
// buffers the shell loads them into.
#include "resources/ids.h"

#include <os2/os2.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks the tables reached through ExeResources, reading them directly without loading anything
// through Presentation Manager. The find helpers look up an entry by id and return a pointer into
// the tables, or nullptr when the id is absent, and the tests build on them to follow ids from one
// table to another. Accelerator commands and help items, for example, must lead to a main menu
// item or a main window control. The tables are only read, so the tests share no changing state
// and can run in any order.
const char* findString(USHORT id)
{
    for (USHORT i = 0; i < ExeResources.cStrings; ++i)
        if (ExeResources.pStrings[i].id == id)
            return ExeResources.pStrings[i].psz;
    return nullptr;
}

// The first template with the id wins. The pointer leads into the table itself, so it stays valid,
// but callers have to handle nullptr for an unknown id.
const DLGTEMPLATEDEF* findDialog(USHORT id)
{
    for (USHORT i = 0; i < ExeResources.cDialogs; ++i)
        if (ExeResources.pDialogs[i].id == id)
            return &ExeResources.pDialogs[i];
    return nullptr;
}

// Walks the menu depth first: a submenu's own entry comes before the entries inside it. Separators
// and submenu titles are collected too, so they count towards the total that the MainMenu test
// expects.
void collectMenuItems(const MENUITEMDEF* items, USHORT count, std::vector<const MENUITEMDEF*>& out)
{
    for (USHORT i = 0; i < count; ++i) {
        out.push_back(&items[i]);
        if (items[i].afStyle & MIS_SUBMENU)
            collectMenuItems(items[i].pSubmenu, items[i].cSubmenu, out);
    }
}

// The vector is rebuilt on each call, but its elements point into the resource tables and outlive
// it. Without a menu of that id the result is empty.
std::vector<const MENUITEMDEF*> mainMenuItems()
{
    std::vector<const MENUITEMDEF*> items;
    for (USHORT i = 0; i < ExeResources.cMenus; ++i)
        if (ExeResources.pMenus[i].id == ID_MAINMENU)
            collectMenuItems(ExeResources.pMenus[i].pItems, ExeResources.pMenus[i].cItems, items);
    return items;
}

// Separators are passed over, so an id that a separator happens to carry cannot count as a
// command.
const MENUITEMDEF* findMenuItem(USHORT id)
{
    for (const MENUITEMDEF* item : mainMenuItems())
        if (item->id == id && !(item->afStyle & MIS_SEPARATOR))
            return item;
    return nullptr;
}

bool mainWindowHasControl(USHORT id)
{
    const DLGTEMPLATEDEF* dlg = findDialog(IDD_MAIN);
    // Items 0 and 1 are the frame and the client, so the controls start at 2. A missing template
    // ends the loop at once and gives false.
    for (USHORT i = 2; dlg && i < dlg->cItems; ++i)
        if (dlg->pItems[i].id == id)
            return true;
    return false;
}

// Checks that the cChildren counts describe one tree covering every item, and
// returns the index one past the subtree that starts at first.
USHORT subtreeEnd(const DLGTEMPLATEDEF& dlg, USHORT first)
{
    // An item without children ends right after itself. With a root at 0 that has two childless
    // children, next goes from 1 to 2 to 3, which equals cItems when the template has three items.
    // Counts that are too small give a result below cItems, which the caller's comparison catches.
    USHORT next = first + 1;
    for (USHORT child = 0; child < dlg.pItems[first].cChildren; ++child) {
        EXPECT_LT(next, dlg.cItems) << "template " << dlg.id << " item " << first;
        // EXPECT_LT records the failure but does not leave the function; without this return the
        // recursion would read past the last item.
        if (next >= dlg.cItems)
            return next;
        next = subtreeEnd(dlg, next);
    }
    return next;
}

} // namespace

// Both directions matter: an id missing from the table and an id nobody expects each make the sets
// differ. The expected set has 19 single ids, 31 from 370 to 400 and 4 from 420 to 423, 54 in all.
TEST(StringTable, HoldsExactlyTheShellsIds)
{
    // 355 and 356 are ours: the refusal of a job whose command would not fit;
    // so are 360 and 361, the reasons a name is refused, and 365, the
    // printer program that a print template pipes into when it is missing.
    std::set<USHORT> expected
        = { 303, 310, 311, 312, 313, 314, 315, 316, 317, 350, 351, 352, 353, 354, 355, 356, 360, 361, 365 };
    for (USHORT id = 370; id <= 400; ++id)
        expected.insert(id);
    // Ours: a profile that could not be read, and the question before Save
    // writes over it.
    for (USHORT id = 420; id <= 423; ++id)
        expected.insert(id);
    // A multiset keeps repeated ids. The set built from it below drops them, so a duplicate leaves
    // the sets equal and shows up only in the size comparison.
    std::multiset<USHORT> present;
    for (USHORT i = 0; i < ExeResources.cStrings; ++i)
        present.insert(ExeResources.pStrings[i].id);
    EXPECT_EQ(std::set<USHORT>(present.begin(), present.end()), expected);
    EXPECT_EQ(present.size(), expected.size()) << "an id appears twice";
}

TEST(StringTable, SharedDefaultsAndEmptyArguments)
{
    EXPECT_STREQ(findString(IDS_DEFMORVILPROGRAM), findString(IDS_DEFSABRELPROGRAM));
    EXPECT_STREQ(findString(IDS_DEFTEXARGS), findString(IDS_DEFBIGTEXARGS));
    EXPECT_STREQ(findString(IDS_DEFLATEXARGS), findString(IDS_DEFBIGLATEXARGS));
    EXPECT_STREQ(findString(IDS_DEFPREVIEWUPDATE), findString(IDS_DEFPREVIEWMINMAX));
    // An empty default still needs its own entry: findString gives nullptr for a missing id, which
    // is not the same as an empty text.
    ASSERT_NE(findString(IDS_DEFMORVILARGS), nullptr);
    ASSERT_NE(findString(IDS_DEFSABRELARGS), nullptr);
    EXPECT_STREQ(findString(IDS_DEFMORVILARGS), "");
    EXPECT_STREQ(findString(IDS_DEFSABRELARGS), "");
    EXPECT_STREQ(findString(IDS_DEFEDITOR), "C:\\OS2\\E.EXE");
}

TEST(StringTable, EveryStringFitsTheBufferItIsLoadedInto)
{
    // The class name is loaded into 10 bytes; the messages that get a name
    // appended into 160; everything else into 80.
    const std::set<USHORT> long_ = { IDS_ACTIVESESSIONS, IDS_INVALIDPATH, IDS_NOTSAVED, IDS_SAVED, IDS_TEXUNKNOWNERROR,
        IDS_TEXERROR, IDS_TEXINTERNALERROR, IDS_TITLE, IDS_NOTREAD, IDS_PROFILELOCKED, IDS_PROFILEUNREADABLE,
        IDS_OVERWRITEUNREAD };
    for (USHORT i = 0; i < ExeResources.cStrings; ++i) {
        const STRINGDEF& s = ExeResources.pStrings[i];
        // Each limit is the buffer size less one byte for the terminating NUL: 10 gives 9, 160
        // gives 159 and 80 gives 79.
        size_t limit = s.id == IDS_CLASSNAME ? 9 : long_.count(s.id) ? 159 : 79;
        EXPECT_LE(std::strlen(s.psz), limit) << "string " << s.id;
    }
}

TEST(StringTable, MessagesStartWithNineBlanks)
{
    const std::string nine(9, ' ');
    // The ids in these three lists must exist in the table, because a std::string cannot be built
    // from the nullptr that findString returns for an unknown id.
    for (USHORT id : { IDS_ACTIVESESSIONS, IDS_INVALIDPATH, IDS_MAXEDITORS, IDS_NOTSAVED, IDS_SAVED, IDS_NOTREAD,
             IDS_OVERWRITEUNREAD })
        EXPECT_EQ(std::string(findString(id)).substr(0, 9), nine) << "string " << id;
    // These texts follow a name in the message: the carriage return ends the name's line and the
    // nine blanks indent the next one, ten characters together.
    for (USHORT id : { IDS_FILENOTFOUND, IDS_NODRIVE, IDS_NAMETOOLONG, IDS_UNKEPTCHARACTER, IDS_SHELLNAME })
        EXPECT_EQ(std::string(findString(id)).substr(0, 10), "\r" + nine) << "string " << id;
    // The prefix is 12 visible characters and the carriage return, hence 13.
    for (USHORT id : { IDS_TEXUNKNOWNERROR, IDS_TEXERROR, IDS_TEXINTERNALERROR })
        EXPECT_EQ(std::string(findString(id)).substr(0, 13), "TeX-process:\r") << "string " << id;
}

TEST(MainWindowTemplate, FrameClientAndFifteenControls)
{
    const DLGTEMPLATEDEF* dlg = findDialog(IDD_MAIN);
    ASSERT_NE(dlg, nullptr);
    // Starting at the root, the child counts have to account for the whole template, so no item is
    // left over behind the tree.
    EXPECT_EQ(subtreeEnd(*dlg, 0), dlg->cItems);

    const DLGTITEM& frame = dlg->pItems[0];
    EXPECT_STREQ(frame.pszClass, WC_FRAME);
    EXPECT_EQ(frame.id, ID_MAINFRAME);
    EXPECT_EQ(frame.flCreateFlags, 0x0000CE17u);
    EXPECT_EQ(frame.flStyle & WS_VISIBLE, 0u) << "the frame is shown only once it is placed";
    EXPECT_EQ(frame.cx, 437);
    EXPECT_EQ(frame.cy, 42);
    ASSERT_EQ(frame.cPresParams, 1);
    EXPECT_EQ(frame.pPresParams[0].id, ULONG(PP_BACKGROUNDCOLOR));
    EXPECT_EQ(frame.pPresParams[0].ulValue, 0x00FFFFFFu);
    // With a single child, the item at index 1 must be the client, which the lines below rely on.
    ASSERT_EQ(frame.cChildren, 1);

    const DLGTITEM& client = dlg->pItems[1];
    EXPECT_STREQ(client.pszClass, findString(IDS_CLASSNAME));
    EXPECT_EQ(client.id, FID_CLIENT);
    EXPECT_EQ(client.cChildren, 15);
    // One frame, one client and 15 controls.
    EXPECT_EQ(dlg->cItems, 17);

    std::set<USHORT> ids;
    for (USHORT i = 2; i < dlg->cItems; ++i) {
        const DLGTITEM& c = dlg->pItems[i];
        // The second member of insert's result is false when the id was already there. Lookups by
        // id need each control's id to be unique.
        EXPECT_TRUE(ids.insert(c.id).second) << "control " << c.id << " twice";
        EXPECT_TRUE(c.flStyle & WS_VISIBLE) << "control " << c.id;
        EXPECT_GE(c.x, 0);
        EXPECT_GE(c.y, 0);
        // The far edge counts, not just the origin: in a frame 437 wide, a control at x 400 may be
        // at most 37 wide.
        EXPECT_LE(c.x + c.cx, frame.cx) << "control " << c.id;
        EXPECT_LE(c.y + c.cy, frame.cy) << "control " << c.id;
    }
}

namespace {

// What a control's style word makes of it, in words: its kind for its class
// and the window styles; a bit that means nothing here shows as a number.
std::string meaningOf(const DLGTITEM& item)
{
    ULONG style = item.flStyle;
    std::string words;
    auto add = [&](const std::string& word) { words += words.empty() ? word : " " + word; };
    // Takes a style only when all its bits are set, and clears them so that the end of the
    // function sees just what nobody named. The order of the calls fixes the order of the words,
    // which the expected texts in ControlStyles depend on.
    auto take = [&](ULONG bits, const char* word) {
        if ((style & bits) == bits) {
            add(word);
            style &= ~bits;
        }
    };
    take(WS_VISIBLE, "visible");
    take(WS_GROUP, "group");
    take(WS_TABSTOP, "tabstop");
    // Below the window styles, the meaning of a bit depends on the window class, so button and
    // static styles are tried only for their own class.
    if (std::strcmp(item.pszClass, WC_BUTTON) == 0) {
        take(BS_HELP, "help");
        // The low four bits hold one number for the button's kind, not separate flags, so they are
        // compared as a whole. BS_PUSHBUTTON is 0: it has no bits to clear and is therefore added
        // without take.
        if ((style & 0xF) == BS_AUTORADIOBUTTON)
            take(BS_AUTORADIOBUTTON, "auto-radio-button");
        else if ((style & 0xF) == BS_PUSHBUTTON)
            add("push-button");
    } else if (std::strcmp(item.pszClass, WC_STATIC) == 0) {
        if ((style & 0xF) == SS_GROUPBOX)
            take(SS_GROUPBOX, "group-box");
        else if ((style & 0xF) == SS_TEXT)
            take(SS_TEXT, "text");
        take(DT_CENTER, "centred");
    }
    // An unnamed 0x2000, for instance, would append 8192 and make the comparison fail.
    if (style != 0)
        add(std::to_string(style));
    return words;
}

} // namespace

TEST(MainWindowTemplate, ControlStyles)
{
    struct Case {
        USHORT id;
        const char* meaning;
    };
    // One row for each of the client's 15 controls, with the words in the order meaningOf produces
    // them.
    const Case cases[] = {
        { IDB_EDIT, "visible tabstop push-button" },
        { IDB_TEX, "visible tabstop push-button" },
        { IDB_PREVIEW, "visible tabstop push-button" },
        { IDB_PRINT, "visible tabstop push-button" },
        { IDT_EDIT, "visible text centred" },
        { IDT_TEX, "visible text centred" },
        { IDT_PREVIEW, "visible text centred" },
        { IDT_PRINT, "visible text centred" },
        { IDG_FORMAT, "visible group group-box" },
        { IDB_FORMATTEX, "visible auto-radio-button" },
        { IDB_FORMATLATEX, "visible auto-radio-button" },
        { IDB_END, "visible tabstop push-button" },
        { IDB_HELP, "visible tabstop help push-button" },
        // Reached by their keys only, not by Tab.
        { IDB_MORVIL, "visible push-button" },
        { IDB_SABREL, "visible push-button" },
    };
    const DLGTEMPLATEDEF* dlg = findDialog(IDD_MAIN);
    ASSERT_NE(dlg, nullptr);
    for (const Case& c : cases) {
        const DLGTITEM* item = nullptr;
        for (USHORT i = 2; i < dlg->cItems; ++i)
            if (dlg->pItems[i].id == c.id)
                item = &dlg->pItems[i];
        ASSERT_NE(item, nullptr) << "control " << c.id;
        EXPECT_EQ(meaningOf(*item), c.meaning) << "control " << c.id;
    }
}

TEST(MainMenu, ItemsStartEnabledAndHelpItemsAreSystemCommands)
{
    std::vector<const MENUITEMDEF*> items = mainMenuItems();
    ASSERT_FALSE(items.empty());
    int separators = 0;
    for (const MENUITEMDEF* item : items) {
        EXPECT_EQ(item->afAttribute, 0) << "item " << item->id;
        // Separators are counted and then skipped, since the text and style rules below apply only
        // to entries that can be chosen or opened.
        if (item->afStyle & MIS_SEPARATOR) {
            ++separators;
            continue;
        }
        ASSERT_NE(item->pszText, nullptr) << "item " << item->id;
        bool help = item->id == SC_HELPINDEX || item->id == SC_HELPEXTENDED || item->id == SC_HELPKEYS;
        // The whole style word is compared, so an extra bit fails. Help entries carry
        // MIS_SYSCOMMAND alone, submenu titles add MIS_SUBMENU to MIS_TEXT, and other entries have
        // just MIS_TEXT.
        EXPECT_EQ(item->afStyle,
            help                                ? MIS_SYSCOMMAND
                : (item->afStyle & MIS_SUBMENU) ? MIS_TEXT | MIS_SUBMENU
                                                : MIS_TEXT)
            << "item " << item->id;
    }
    EXPECT_EQ(separators, 4);
    // Submenu titles and the 4 separators are included, which leaves 21 entries with text.
    EXPECT_EQ(items.size(), 25u);
    ASSERT_NE(findMenuItem(IDM_END), nullptr);
    EXPECT_STREQ(findMenuItem(IDM_END)->pszText, "~End \tF3");
    EXPECT_STREQ(findMenuItem(IDM_SELECT)->pszText, "~Select...\tF4");
}

TEST(AcceleratorTable, EveryKeyPressesAnExistingCommand)
{
    ASSERT_EQ(ExeResources.cAccelTables, 1);
    const ACCELTABLEDEF& table = ExeResources.pAccelTables[0];
    EXPECT_EQ(table.id, ID_ACCELTABLE);
    EXPECT_EQ(table.cAccels, 10);
    // The flags are part of the key, so the same key may appear twice with different modifiers.
    std::set<std::pair<USHORT, USHORT>> keys;
    for (USHORT i = 0; i < table.cAccels; ++i) {
        const ACCELDEF& a = table.pAccels[i];
        EXPECT_TRUE(keys.insert({ a.fs, a.key }).second) << "key " << a.key << " twice";
        // A key may stand for a menu command or for a button of the main window; either one is
        // enough.
        EXPECT_TRUE(findMenuItem(a.cmd) || mainWindowHasControl(a.cmd)) << "command " << a.cmd;
        // Only character keys have to be lower-case letters; the range does not apply to virtual
        // keys.
        if (a.fs & AF_CHAR) {
            EXPECT_TRUE(a.key >= 'a' && a.key <= 'z') << "key " << a.key;
        }
    }
}

TEST(HelpTables, EveryWindowHasItsSubtableAndEveryItemExists)
{
    ASSERT_EQ(ExeResources.cHelpTables, 1);
    const HELPTABLEDEF& table = ExeResources.pHelpTables[0];
    EXPECT_EQ(table.id, ID_HELPTABLE);
    EXPECT_EQ(table.cEntries, 8);
    for (USHORT i = 0; i < table.cEntries; ++i) {
        const HELPTABLEENTRYDEF& e = table.pEntries[i];
        const HELPSUBTABLEDEF* sub = nullptr;
        for (USHORT j = 0; j < ExeResources.cHelpSubtables; ++j)
            if (ExeResources.pHelpSubtables[j].id == e.idSubtable)
                sub = &ExeResources.pHelpSubtables[j];
        ASSERT_NE(sub, nullptr) << "subtable " << e.idSubtable;
        // The main window's subtable covers many items, each of which must exist as a menu item or
        // control. Other windows have a single entry, for extended help, and it must name the same
        // panel as the help table does.
        if (e.idAppWindow == ID_MAINFRAME) {
            EXPECT_EQ(sub->cItems, 22);
            for (USHORT k = 0; k < sub->cItems; ++k)
                EXPECT_TRUE(findMenuItem(sub->pItems[k].idItem) || mainWindowHasControl(sub->pItems[k].idItem))
                    << "item " << sub->pItems[k].idItem;
        } else {
            ASSERT_EQ(sub->cItems, 1) << "subtable " << sub->id;
            EXPECT_EQ(sub->pItems[0].idItem, SC_HELPEXTENDED);
            EXPECT_EQ(sub->pItems[0].idPanel, e.idExtPanel) << "subtable " << sub->id;
        }
    }
}

TEST(Icon, EveryPictureIsAPngOfItsStatedSize)
{
    ASSERT_EQ(ExeResources.cPointers, 1);
    const POINTERDEF& icon = ExeResources.pPointers[0];
    EXPECT_EQ(icon.id, ID_ICON);
    std::set<USHORT> sizes;
    for (USHORT i = 0; i < icon.cImages; ++i) {
        const ICONIMAGEDEF& image = icon.pImages[i];
        // The 8-byte signature, the chunk's length and type of 4 bytes each, and the width and
        // height of 4 bytes each make 24 bytes. The assertion keeps the reads below inside the
        // data.
        ASSERT_GT(image.cbPng, 24u);
        EXPECT_EQ(std::memcmp(image.pbPng, "\x89PNG\r\n\x1a\n", 8), 0);
        // PNG stores numbers with the high byte first. Putting them together byte by byte works on
        // any host byte order and alignment: 00 00 00 30 gives 48.
        auto be32 = [&](int at) {
            const BYTE* p = image.pbPng + at;
            return ULONG(p[0]) << 24 | ULONG(p[1]) << 16 | ULONG(p[2]) << 8 | p[3];
        };
        EXPECT_EQ(be32(16), image.cx); // the IHDR chunk's width and height
        EXPECT_EQ(be32(20), image.cy);
        sizes.insert(image.cx);
    }
    // The set makes the order of the pictures irrelevant.
    EXPECT_EQ(sizes, (std::set<USHORT> { 16, 20, 32, 40, 48, 64 }));
}
