// SPDX-License-Identifier: GPL-2.0-or-later
// The controls of the dialogs: entry fields, list boxes, the simple
// combination box and the statics, driven by messages, clicks and keys.
#include "pm/dialog.h"
#include "pm/pmtest.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <cctype>

using namespace pmtest;

namespace {

// Each test gets its own test dialog, already visible and with an empty message record. The
// helpers address controls by id, and notifications are read back from the shared record rather
// than from the controls.
class Controls : public testing::Test {
protected:
    void SetUp() override
    {
        clearSeen();
        dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, RecordingDlgProc, NULLHANDLE, ID_TESTDIALOG, nullptr);
        ASSERT_NE(dialog, NULLHANDLE);
        // Clicks and item rectangles need a window that is shown and laid out, so the tests start
        // only after this.
        ASSERT_TRUE(runUntil([&] { return widgetOf(dialog)->isVisible(); }));
        clearSeen();
    }
    void TearDown() override
    {
        // The hook is not a member of the fixture; clearing it keeps one set during a test from
        // staying behind for the next.
        dialogHook = nullptr;
        WinDestroyWindow(dialog);
    }
    HWND item(ULONG id) { return WinWindowFromID(dialog, id); }
    MRESULT send(ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2 = 0)
    {
        return WinSendDlgItemMsg(dialog, id, msg, mp1, mp2);
    }
    SHORT insert(ULONG id, SHORT where, const char* text)
    {
        // The reply's low word is unsigned. The cast to SHORT brings back negative values such as
        // LIT_NONE, so they compare equal to the constants.
        return static_cast<SHORT>(SHORT1FROMMR(send(id, LM_INSERTITEM, MPFROMSHORT(where), MPFROMP(text))));
    }
    // Reads the list back through messages, as a program would. The count passes through a SHORT,
    // so this suits lists of up to 32,767 items; a text of 80 bytes or more comes back cut to 79.
    std::vector<std::string> items(ULONG id)
    {
        std::vector<std::string> result;
        SHORT count = static_cast<SHORT>(SHORT1FROMMR(send(id, LM_QUERYITEMCOUNT, 0)));
        for (SHORT i = 0; i < count; ++i) {
            char text[80];
            send(id, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text), MPFROMP(text));
            result.push_back(text);
        }
        return result;
    }
    std::vector<Seen> notifications(ULONG id)
    {
        std::vector<Seen> result;
        // The low word of mp1 is the control's id, the high word the notification code. The stored
        // mp2 is replaced by 0, so tests can compare whole records without knowing what it
        // carried.
        for (const Seen& s : seen())
            if (s.msg == WM_CONTROL && SHORT1FROMMP(s.mp1) == id)
                result.push_back({ s.hwnd, s.msg, s.mp1, 0 });
        return result;
    }
    // The rectangle is in the coordinates of the list's viewport, so clicks have to be aimed at
    // the viewport too. It works for a control whose own widget is the list; the combination box
    // tests find their inner list themselves.
    QRect itemRect(ULONG id, int row)
    {
        auto* list = dynamic_cast<QListWidget*>(widgetOf(item(id)));
        return list->visualItemRect(list->item(row));
    }
    HWND dialog = NULLHANDLE;
};

TEST_F(Controls, DialogFrameIsFixedTitledAndHoldsItsControlsFromTheBottom)
{
    QWidget* frame = widgetOf(dialog);
    // Template sizes are in dialog units that depend on the font, so the expected pixels are
    // computed from the font in use rather than written as numbers.
    os2::pm::DialogUnits units(QApplication::font());
    EXPECT_EQ(frame->size(), QSize(units.x(300), units.y(170)));
    // Equal minimum and maximum sizes are what keeps the user from resizing the frame.
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize());
    EXPECT_EQ(frame->windowTitle(), "Test dialog");
    Qt::WindowFlags flags = frame->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint); // FCF_SYSMENU
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    QWidget* ok = widgetOf(item(DID_OK));
    // The template counts y upward from the bottom edge, Qt downward from the top. In dialog units
    // the button's top is 170 - 4 - 13 = 153 below the top of the frame.
    EXPECT_EQ(ok->geometry(), QRect(units.x(10), frame->height() - units.y(4) - units.y(13), units.x(60), units.y(13)));
    // An entry field's margin lies outside the rectangle the template gives.
    QWidget* entry = widgetOf(item(ID_ENTRY));
    EXPECT_EQ(entry->geometry(),
        QRect(units.x(10), frame->height() - units.y(130) - units.y(8), units.x(150), units.y(8))
            .adjusted(-3, -3, 3, 3));
    SWP swp;
    // The PM call reports the position from the bottom again, so y is the template's 4 units
    // without any turning over.
    WinQueryWindowPos(item(DID_OK), &swp);
    EXPECT_EQ(swp.x, units.x(10));
    EXPECT_EQ(swp.y, units.y(4));
}

TEST_F(Controls, MnemonicLettersPressTheirButtonsOutsideEntryFields)
{
    QWidget* radio1 = widgetOf(item(ID_RADIO1));
    radio1->setFocus();
    // The text "(Printer~2)" makes 2 the mnemonic. It works without Alt because a radio button has
    // no use for the typed character.
    QTest::keyClick(radio1, Qt::Key_2);
    EXPECT_EQ(SHORT1FROMMR(send(ID_RADIO2, BM_QUERYCHECK, 0)), 1);
    // The third field says which parameters are compared, here mp1 alone.
    const support::Expected clicked[] = { { dialog, WM_CONTROL, support::mp1, MAKEULONG(ID_RADIO2, BN_CLICKED) } };
    EXPECT_TRUE(support::matchesSequence(notifications(ID_RADIO2), clicked));
    // In an entry field the letter is typed.
    QWidget* entry = widgetOf(item(ID_ENTRY));
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_1);
    // The 1 is the mnemonic of this button, which must stay unchecked because the entry field had
    // the focus and took the key.
    EXPECT_EQ(SHORT1FROMMR(send(ID_RADIO1, BM_QUERYCHECK, 0)), 0);
    char text[8];
    WinQueryWindowText(item(ID_ENTRY), sizeof text, text);
    EXPECT_STREQ(text, "1");
}

TEST_F(Controls, EntryFieldLimitsAndKeepsToTheCodePage)
{
    HWND entry = item(ID_ENTRY);
    auto* edit = dynamic_cast<QLineEdit*>(widgetOf(entry));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->hasFrame()); // ES_MARGIN
    EXPECT_EQ(edit->font().pointSize(), 8);
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::black));
    // The limit that holds until EM_SETTEXTLIMIT sets another.
    EXPECT_EQ(edit->maxLength(), 32);
    send(ID_ENTRY, EM_SETTEXTLIMIT, MPFROMSHORT(5));
    edit->setFocus();
    // Characters beyond ASCII come as text, as an input method gives them.
    for (const char* typed : { "\u00fc", "\u20ac" }) {
        // The key code is 0 and the character travels as the event's text. The u with diaeresis
        // exists in the code page as 0x81; the euro sign does not and must be refused without
        // using up one of the five places.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(typed));
        QApplication::sendEvent(edit, &press);
    }
    // One of the five places is already taken, so of these seven letters a to d fit and the rest
    // are dropped.
    QTest::keyClicks(edit, "abcdefg");
    char text[80];
    EXPECT_EQ(WinQueryWindowText(entry, sizeof text, text), 5);
    // The literal is split because a to d are hexadecimal digits and would otherwise be read as
    // part of the escape.
    EXPECT_STREQ(text,
        "\x81"
        "abcd");
    // The query also resets the flag: the first call reports the typing, the second that nothing
    // has changed since.
    EXPECT_TRUE(LONGFROMMR(send(ID_ENTRY, EM_QUERYCHANGED, 0)));
    EXPECT_FALSE(LONGFROMMR(send(ID_ENTRY, EM_QUERYCHANGED, 0)));
    // A long text scrolls inside the field rather than being cut by it.
    send(ID_ENTRY, EM_SETTEXTLIMIT, MPFROMSHORT(80));
    // One less than the limit of 80, so the text must be kept whole.
    std::string longName(79, 'N');
    WinSetWindowText(entry, longName.c_str());
    EXPECT_EQ(WinQueryWindowTextLength(entry), 79);
    EXPECT_EQ(notifications(ID_ENTRY).back(), (Seen { dialog, WM_CONTROL, MAKEULONG(ID_ENTRY, EN_CHANGE), 0 }));
}

struct InsertCase {
    SHORT where;
    const char* text;
};

TEST_F(Controls, ListInsertsAtTheEndAtAnIndexAndSorted)
{
    // The file chooser's order: drive entries first by their blank, ".." with the names.
    for (InsertCase c : { InsertCase { LIT_SORTASCENDING, "sub" }, InsertCase { LIT_SORTASCENDING, " [H:]" },
             InsertCase { LIT_SORTASCENDING, "TEX" }, InsertCase { LIT_SORTASCENDING, ".." },
             InsertCase { LIT_SORTASCENDING, " [C:]" }, InsertCase { LIT_SORTASCENDING, "Alpha" } })
        insert(ID_LIST, c.where, c.text);
    // The blank sorts before the dot and the dot before letters. "sub" before "TEX" shows that
    // case is ignored, since by plain byte values the capital T would come first.
    EXPECT_EQ(items(ID_LIST), (std::vector<std::string> { " [C:]", " [H:]", "..", "Alpha", "sub", "TEX" }));
    // The reply is the index of the new item: six items hold 0 to 5, so the next one is 6.
    EXPECT_EQ(insert(ID_LIST, LIT_END, "last"), 6);
    EXPECT_EQ(insert(ID_LIST, 1, "second"), 1);
    EXPECT_EQ(SHORT1FROMMR(send(ID_LIST, LM_QUERYITEMCOUNT, 0)), 8);
    EXPECT_EQ(items(ID_LIST).back(), "last");
    EXPECT_EQ(items(ID_LIST)[1], "second");
    EXPECT_TRUE(LONGFROMMR(send(ID_LIST, LM_DELETEALL, 0)));
    EXPECT_EQ(SHORT1FROMMR(send(ID_LIST, LM_QUERYITEMCOUNT, 0)), 0);
    // Changes made by the program send no notification to the owner.
    EXPECT_TRUE(notifications(ID_LIST).empty());
}

// Many texts in one message go where one message each would put them: each
// in its sorted place after its equals, in the order given where equal.
TEST_F(Controls, ListInsertsManyTextsAsOneAtATime)
{
    // Both lists hold letters that differ only in case, and some occur in both, so a wrong place
    // among equals shows up in the comparison.
    const std::vector<const char*> before = { "m", "B", "x", "b" };
    const std::vector<const char*> batch = { "a", "M", "b", "z", "m", "A", "c", "B", "0" };
    for (SHORT where : { SHORT(LIT_SORTASCENDING), SHORT(LIT_SORTDESCENDING), SHORT(LIT_END), SHORT(2) }) {
        // For the fixed index 2 the starting items are appended, as the list is still empty and
        // index 2 does not exist yet.
        for (const char* text : before)
            insert(ID_LIST, where == 2 ? LIT_END : where, text);
        SHORT at = where;
        for (const char* text : batch) {
            insert(ID_LIST, at, text);
            // A real index moves on with each text, from 2 to 10 for the nine texts, so they stand
            // in the given order between B and x. The LIT_ values are negative and stay as they
            // are.
            if (at >= 0)
                ++at;
        }
        std::vector<std::string> oneByOne = items(ID_LIST);
        send(ID_LIST, LM_DELETEALL, 0);

        for (const char* text : before)
            insert(ID_LIST, where == 2 ? LIT_END : where, text);
        LBOXINFO info { where, ULONG(batch.size()), 0, 0 };
        // The reply is the number of items inserted, here 9.
        EXPECT_EQ(
            LONGFROMMR(send(ID_LIST, LM_INSERTMULTITEMS, MPFROMP(&info), MPFROMP(batch.data()))), LONG(batch.size()));
        EXPECT_EQ(items(ID_LIST), oneByOne) << where;
        send(ID_LIST, LM_DELETEALL, 0);
    }
    // -7 is neither an index nor one of the LIT_ values: nothing may be inserted and the reply is
    // 0.
    LBOXINFO bad { -7, 1, 0, 0 };
    EXPECT_EQ(LONGFROMMR(send(ID_LIST, LM_INSERTMULTITEMS, MPFROMP(&bad), MPFROMP(batch.data()))), 0);
    EXPECT_TRUE(items(ID_LIST).empty());
    EXPECT_TRUE(notifications(ID_LIST).empty());
}

TEST_F(Controls, SortedInsertionKeepsALongListInOrderBothWays)
{
    // Many names in a scrambled order, with ties that only the letter case breaks.
    std::vector<std::string> names;
    // The factor 37 scatters the numbers 0 to 99. For i = 1 the name is b37, for i = 2 it is A74.
    // The pattern repeats after 100 steps, so each name is inserted three times and exact
    // duplicates are covered as well.
    for (int i = 0; i < 300; ++i)
        names.push_back(std::string(1, "abAB"[i % 4]) + std::to_string((i * 37) % 100));
    for (SHORT where : { LIT_SORTASCENDING, LIT_SORTDESCENDING }) {
        send(ID_LIST, LM_DELETEALL, 0);
        for (const std::string& name : names)
            insert(ID_LIST, where, name.c_str());
        std::vector<std::string> got = items(ID_LIST);
        ASSERT_EQ(got.size(), names.size());
        EXPECT_EQ(got.front(), where == LIT_SORTASCENDING ? "a0" : "B99");
        for (size_t i = 1; i < got.size(); ++i) {
            std::string a = got[i - 1], b = got[i];
            // Swapping the pair lets one ascending check serve both directions.
            if (where == LIT_SORTDESCENDING)
                std::swap(a, b);
            std::string upperA = a, upperB = b;
            // The cast to unsigned char is needed because toupper is undefined for negative
            // values, which a plain char may hold.
            for (std::string* s : { &upperA, &upperB })
                for (char& c : *s)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // Upper-cased texts decide first, and byte order breaks the tie, so a capital goes
            // before its small letter. The <= lets duplicates stand side by side.
            EXPECT_TRUE(upperA < upperB || (upperA == upperB && a <= b)) << a << " before " << b;
        }
    }
}

// OS/2's list boxes stop at 32,767 items; a directory may hold more. Around
// and past that count the list keeps its items in order, a sorted insert
// lands where it belongs, and indexes come and go whole.
TEST_F(Controls, ListHoldsMoreItemsThanOS2InOrder)
{
    // Padding to six digits makes the order of the texts the same as the order of the numbers.
    auto name = [](LONG i) {
        char text[16];
        std::snprintf(text, sizeof text, "n%06ld", long(i));
        return std::string(text);
    };
    // The buffer starts empty, so an index past the end reads as "". The index is packed with
    // MPFROMITEMINDEX because it goes beyond what a SHORT can hold.
    auto textAt = [&](LONG index) {
        char text[80] = "";
        send(ID_LIST, LM_QUERYITEMTEXT, MPFROMITEMINDEX(index, sizeof text), MPFROMP(text));
        return std::string(text);
    };
    // The last count a SHORT can hold, the first it cannot, and one well past it.
    for (LONG n : { 32767, 32768, 40000 }) {
        SCOPED_TRACE(n);
        send(ID_LIST, LM_DELETEALL, 0);
        // In order, as a directory's listing comes, but for the first item.
        LONG last = 0;
        // Items 1 to n - 1 go in already sorted, so each lands at the end and the last index is n
        // - 2. The temporary string behind c_str() lives until the whole statement is done, which
        // covers the send.
        for (LONG i = 1; i < n; ++i)
            last = LONG(
                LONGFROMMR(send(ID_LIST, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(name(i).c_str()))));
        EXPECT_EQ(last, n - 2);
        EXPECT_EQ(
            LONG(LONGFROMMR(send(ID_LIST, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(name(0).c_str())))),
            0);
        EXPECT_EQ(LONG(LONGFROMMR(send(ID_LIST, LM_QUERYITEMCOUNT, 0))), n);
        // One that belongs in the middle, and one at the end.
        std::string middle = name(n / 2) + "x";
        // With name(0) in front, each name's index equals its number, so the text with the added x
        // follows name(n / 2). For n = 40000 that is n020000x at index 20001.
        EXPECT_EQ(
            LONG(LONGFROMMR(send(ID_LIST, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(middle.c_str())))),
            n / 2 + 1);
        EXPECT_EQ(LONG(LONGFROMMR(send(ID_LIST, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP("z")))), n + 1);
        EXPECT_EQ(textAt(0), name(0));
        EXPECT_EQ(textAt(n / 2 + 1), middle);
        // The middle item moved the later names up by one, so the last of them, name(n - 1), is at
        // index n and name(n - 2) here.
        EXPECT_EQ(textAt(n - 1), name(n - 2));
        EXPECT_EQ(textAt(n + 1), "z");
        EXPECT_EQ(textAt(n + 2), "") << "past the end";
        // Samples neighbouring pairs at every 997th index instead of reading the whole list. The
        // comparison is strict because all the texts differ.
        for (LONG i = 1; i <= n + 1; i += 997)
            ASSERT_LT(textAt(i - 1), textAt(i)) << i;
        // The last item selected is the one queried.
        EXPECT_TRUE(LONGFROMMR(send(ID_LIST, LM_SELECTITEM, MPFROMITEMINDEX(n + 1, 0), MPFROMSHORT(TRUE))));
        EXPECT_EQ(LONG(LONGFROMMR(send(ID_LIST, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST)))), n + 1);
    }
    send(ID_LIST, LM_DELETEALL, 0);
}

TEST_F(Controls, ListItemTextIsCutToTheBuffer)
{
    insert(ID_LIST, LIT_END, "PAPER.TEX");
    char text[5];
    // The filler shows whether the control writes beyond the 4 bytes it is told of: three
    // characters and the ending zero fit, and text[4] must keep its mark.
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(SHORT1FROMMR(send(ID_LIST, LM_QUERYITEMTEXT, MPFROM2SHORT(0, 4), MPFROMP(text))), 3);
    EXPECT_STREQ(text, "PAP");
    EXPECT_EQ(text[4], '#');
    // There is no item 5, so the length is 0 and the buffer becomes an empty string rather than
    // keeping "PAP".
    EXPECT_EQ(SHORT1FROMMR(send(ID_LIST, LM_QUERYITEMTEXT, MPFROM2SHORT(5, 4), MPFROMP(text))), 0);
    EXPECT_STREQ(text, "");
}

struct SearchCase {
    USHORT flags;
    SHORT start;
    const char* text;
    SHORT expected;
};

TEST_F(Controls, ListSearchesByPrefixWithoutRegardToCase)
{
    for (const char* text : { "C:\\OS2\\E.EXE", "C:\\EMACS\\EMACS.EXE", "C:\\OS2\\EPM.EXE" })
        insert(ID_LIST, LIT_END, text);
    // The search begins after the start item and wraps around: from 0 the prefix finds item 2, and
    // from 2 it comes back to item 0. Flags of 0 ask for the whole text, so the short "c:\\os2\\e"
    // fails where the full name succeeds. An empty prefix fits the first item.
    for (SearchCase c :
        { SearchCase { LSS_PREFIX, LIT_FIRST, "c:\\os2\\e", 0 }, SearchCase { LSS_PREFIX, LIT_FIRST, "C:\\EMACS", 1 },
            SearchCase { LSS_PREFIX, 0, "c:\\os2\\e", 2 }, SearchCase { LSS_PREFIX, 2, "c:\\os2\\e", 0 },
            SearchCase { LSS_PREFIX, LIT_FIRST, "C:\\OS2\\E.EXE.BAK", LIT_NONE },
            SearchCase { LSS_PREFIX | LSS_CASESENSITIVE, LIT_FIRST, "c:\\os2", LIT_NONE },
            SearchCase { LSS_SUBSTRING, LIT_FIRST, "epm", 2 }, SearchCase { 0, LIT_FIRST, "c:\\os2\\e", LIT_NONE },
            SearchCase { 0, LIT_FIRST, "c:\\os2\\epm.exe", 2 }, SearchCase { LSS_PREFIX, LIT_FIRST, "", 0 } })
        EXPECT_EQ(static_cast<SHORT>(
                      SHORT1FROMMR(send(ID_LIST, LM_SEARCHSTRING, MPFROM2SHORT(c.flags, c.start), MPFROMP(c.text)))),
            c.expected)
            << c.text << " from " << c.start;
    send(ID_LIST, LM_DELETEALL, 0);
    EXPECT_EQ(static_cast<SHORT>(
                  SHORT1FROMMR(send(ID_LIST, LM_SEARCHSTRING, MPFROM2SHORT(LSS_PREFIX, LIT_FIRST), MPFROMP("C")))),
        LIT_NONE);
}

TEST_F(Controls, ListSelectionsNotifyTheOwner)
{
    for (const char* text : { "A.TEX", "B.TEX", "C.TEX" })
        insert(ID_LIST, LIT_END, text);
    EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMR(send(ID_LIST, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST)))), LIT_NONE);
    EXPECT_TRUE(LONGFROMMR(send(ID_LIST, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE))));
    EXPECT_EQ(SHORT1FROMMR(send(ID_LIST, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST))), 1);
    QWidget* list = widgetOf(item(ID_LIST));
    // The mouse events are aimed at the viewport, the child widget that receives them in a Qt
    // scroll area.
    QTest::mouseClick(list->focusProxy() ? list->focusProxy() : dynamic_cast<QListWidget*>(list)->viewport(),
        Qt::LeftButton, {}, itemRect(ID_LIST, 2).center());
    EXPECT_EQ(SHORT1FROMMR(send(ID_LIST, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST))), 2);
    QTest::mouseDClick(dynamic_cast<QListWidget*>(list)->viewport(), Qt::LeftButton, {}, itemRect(ID_LIST, 0).center());
    QTest::keyClick(list, Qt::Key_Return);
    const Seen select { dialog, WM_CONTROL, MAKEULONG(ID_LIST, LN_SELECT), 0 };
    const Seen enter { dialog, WM_CONTROL, MAKEULONG(ID_LIST, LN_ENTER), 0 };
    // The selects come from LM_SELECTITEM, the click and the first press of the double click; the
    // enters from the double click and the Return key.
    EXPECT_EQ(notifications(ID_LIST), (std::vector<Seen> { select, select, select, enter, enter }));
    // Enter was the list's: it did not press the default button.
    WinPostMsg(dialog, WM_USER, 0, 0);
    // The marker is queued behind any command Enter might have posted, so finding none afterwards
    // is conclusive.
    ASSERT_TRUE(runUntilSeen(WM_USER));
    for (const Seen& s : seen())
        EXPECT_NE(s.msg, static_cast<ULONG>(WM_COMMAND));
    EXPECT_EQ(dynamic_cast<QListWidget*>(list)->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

TEST_F(Controls, ListScrollsAnItemToTheTop)
{
    for (int i = 0; i < 40; ++i)
        insert(ID_LIST, LIT_END, ("ITEM" + std::to_string(i)).c_str());
    EXPECT_EQ(SHORT1FROMMR(send(ID_LIST, LM_QUERYTOPINDEX, 0)), 0);
    EXPECT_TRUE(LONGFROMMR(send(ID_LIST, LM_SETTOPINDEX, MPFROMSHORT(20))));
    EXPECT_EQ(SHORT1FROMMR(send(ID_LIST, LM_QUERYTOPINDEX, 0)), 20);
    // Forty items have the indexes 0 to 39, so 40 is the first that must be refused.
    EXPECT_FALSE(LONGFROMMR(send(ID_LIST, LM_SETTOPINDEX, MPFROMSHORT(40))));
}

TEST_F(Controls, SimpleComboShowsTheChosenItemInItsEntryField)
{
    send(ID_COMBO, EM_SETTEXTLIMIT, MPFROMSHORT(80));
    char text[80];
    WinQueryWindowText(item(ID_COMBO), sizeof text, text);
    EXPECT_STREQ(text, "Editor");
    for (const char* editor : { "C:\\OS2\\EPM.EXE", "C:\\OS2\\E.EXE" })
        insert(ID_COMBO, LIT_END, editor);
    SHORT found = static_cast<SHORT>(
        SHORT1FROMMR(send(ID_COMBO, LM_SEARCHSTRING, MPFROM2SHORT(LSS_PREFIX, LIT_FIRST), MPFROMP("c:\\os2\\e.exe"))));
    // The full name is given as the prefix, so EPM.EXE at index 0 does not match.
    EXPECT_EQ(found, 1);
    send(ID_COMBO, LM_SELECTITEM, MPFROMSHORT(found), MPFROMSHORT(TRUE));
    send(ID_COMBO, LM_SETTOPINDEX, MPFROMSHORT(found));
    WinQueryWindowText(item(ID_COMBO), sizeof text, text);
    EXPECT_STREQ(text, "C:\\OS2\\E.EXE");
    // The list is always shown under the entry field, and a click chooses.
    auto* list = widgetOf(item(ID_COMBO))->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    WinQueryWindowText(item(ID_COMBO), sizeof text, text);
    EXPECT_STREQ(text, "C:\\OS2\\EPM.EXE");
    // Typing replaces it; the focus goes to the entry field.
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, item(ID_COMBO)));
    auto* edit = widgetOf(item(ID_COMBO))->findChild<QLineEdit*>();
    // The handle belongs to the combination box, but Qt's focus is on the entry field inside it.
    // The last check of this test goes the other way: the focus query must name the box, not its
    // inner part.
    ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == edit; }));
    // The chosen item's text is still in the field; selecting it first makes the typing replace it
    // instead of adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, "D:\\VI.EXE");
    WinQueryWindowText(item(ID_COMBO), sizeof text, text);
    EXPECT_STREQ(text, "D:\\VI.EXE");
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), item(ID_COMBO));
}

TEST_F(Controls, EnterInTheComboPressesTheDefaultButton)
{
    insert(ID_COMBO, LIT_END, "C:\\OS2\\E.EXE");
    auto* list = widgetOf(item(ID_COMBO))->findChild<QListWidget*>();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    // Return is sent to the inner list, not the entry field. In a plain list box it would be an
    // LN_ENTER; here it has to reach the dialog's default button.
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(runUntilSeen(WM_COMMAND));
    // The click put the item in the entry field; Enter pressed OK.
    const support::Expected expected[] = {
        { dialog, WM_CONTROL, support::mp1, MAKEULONG(ID_COMBO, EN_CHANGE) },
        { dialog, WM_COMMAND, support::mp1 | support::mp2, DID_OK, MAKEULONG(CMDSRC_PUSHBUTTON, TRUE) },
    };
    // The sequence checks the order as well: the entry field has changed before the command
    // arrives, so the handler of OK can read the new text.
    EXPECT_TRUE(support::matchesSequence(seen(), expected));
}

TEST_F(Controls, StaticsWrapAlignFrameAndShowIcons)
{
    // Ids 262 to 265 are the statics of the test dialog, with word wrap, right alignment, a frame
    // and an icon in that order.
    auto* wrapping = dynamic_cast<QLabel*>(widgetOf(item(262)));
    ASSERT_NE(wrapping, nullptr);
    EXPECT_TRUE(wrapping->wordWrap());
    auto* right = dynamic_cast<QLabel*>(widgetOf(item(263)));
    ASSERT_NE(right, nullptr);
    EXPECT_TRUE(right->alignment() & Qt::AlignRight);
    EXPECT_EQ(right->text(), "C:\\TEX\\TEX.EXE");
    auto* line = dynamic_cast<QFrame*>(widgetOf(item(264)));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->frameShape(), QFrame::Box);
    auto* icon = dynamic_cast<QLabel*>(widgetOf(item(265)));
    ASSERT_NE(icon, nullptr);
    // A pixmap shows that the text "#1" was resolved to the icon resource and not displayed as
    // text.
    EXPECT_FALSE(icon->pixmap().isNull());
    // Radio buttons without a tab stop still follow clicks and notify.
    QTest::mouseClick(widgetOf(item(ID_RADIO2)), Qt::LeftButton);
    EXPECT_EQ(SHORT1FROMMR(send(ID_RADIO2, BM_QUERYCHECK, 0)), 1);
    const support::Expected clicked[] = { { dialog, WM_CONTROL, support::mp1, MAKEULONG(ID_RADIO2, BN_CLICKED) } };
    EXPECT_TRUE(support::matchesSequence(notifications(ID_RADIO2), clicked));
}

} // namespace
