// SPDX-License-Identifier: GPL-2.0-or-later
// The editor chooser on a drive tree with editor programs, driven by clicks
// and typed text.
#include <gtest/gtest.h>

#include <cstring>

#include "core/globals.h"
#include "dialogs/dialog_driver.h"
#include "dialogs/drive_tree.h"
#include "dialogs/editorchooser.h"
#include "resources/ids.h"
#include "settings/settings.h"

using namespace dialogtest;

namespace {

// Runs the editor chooser on the global editorList and checks what it shows while open and what it
// has stored once closed. A test fills the list with setEditors, drives the dialog through the
// fixture's run, and reads the result back with editors(). The list is stored oldest first but
// shown newest first, so the expected orders inside and outside a script are reversed. Changes
// made in the dialog reach editorList only through OK.
const char kMaxEditors[] = "         Max. number of editors reached!\r";

std::string editor(const std::string& name)
{
    return "C:\\EDITORS\\" + name;
}

void setEditors(const std::vector<std::string>& entries, const std::string& current)
{
    // Clears the entries of the previous test, which would otherwise stay in the array behind the
    // new count. The copies below are unchecked, so callers pass at most eight entries, each short
    // enough for its field.
    memset(&editorList, 0, sizeof editorList);
    editorList.count = (SHORT)entries.size();
    for (size_t i = 0; i < entries.size(); i++)
        strcpy(editorList.entries[i], entries[i].c_str());
    strcpy(editorList.current, current.c_str());
}

// Trusts the stored count, so it may be called only while that lies within the array; the test
// with a wrong count calls it only after OK has stored a corrected one.
std::vector<std::string> editors()
{
    std::vector<std::string> entries;
    for (SHORT i = 0; i < editorList.count; i++)
        entries.emplace_back(editorList.entries[i]);
    return entries;
}

class EditorChooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        changeDirectory("C:\\TEX");
        // Drops messages and alarms left over from earlier tests, so that a script sees only its
        // own.
        takeFeedback();
    }

    ULONG run(const std::function<void(HWND)>& script) { return runDialog(EditorChooserDlgProc, IDD_EDITOR, script); }
};

} // namespace

TEST_F(EditorChooser, AnEmptyListShowsTheCurrentEditorAndOkAddsIt)
{
    setEditors({}, editor("E.EXE"));
    ULONG result = run([](HWND hwnd) {
        EXPECT_TRUE(listItems(hwnd, IDC_EDITOR).empty());
        EXPECT_EQ(dlgItemText(hwnd, IDC_EDITOR), editor("E.EXE"));
        EXPECT_EQ(focusId(hwnd), (ULONG)IDC_EDITOR);
        click(hwnd, DID_OK);
        EXPECT_TRUE(dialogEnded());
    });
    // The result is 0 although OK was clicked; the outcome has to be read from editorList.
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(editors(), std::vector<std::string> { editor("E.EXE") });
    EXPECT_STREQ(editorList.current, editor("E.EXE").c_str());
}

TEST_F(EditorChooser, ShowsTheNewestFirstWithTheCurrentSelected)
{
    setEditors({ editor("ED1.EXE"), editor("ED2.EXE"), editor("ED3.EXE") }, editor("ED2.EXE"));
    run([](HWND hwnd) {
        // ED3.EXE was stored last and so comes first, while the selection follows the current
        // editor and not the position.
        EXPECT_EQ(listItems(hwnd, IDC_EDITOR),
            (std::vector<std::string> { editor("ED3.EXE"), editor("ED2.EXE"), editor("ED1.EXE") }));
        EXPECT_EQ(selectedItem(hwnd, IDC_EDITOR), editor("ED2.EXE"));
        EXPECT_EQ(dlgItemText(hwnd, IDC_EDITOR), editor("ED2.EXE"));
        click(hwnd, DID_CANCEL);
    });
}

TEST_F(EditorChooser, ANewExistingProgramIsAddedAndMadeCurrent)
{
    setEditors({ editor("ED1.EXE") }, editor("ED1.EXE"));
    run([](HWND hwnd) {
        typeText(hwnd, IDC_EDITOR, editor("VI.EXE"));
        click(hwnd, DID_OK);
        EXPECT_TRUE(dialogEnded());
    });
    // The new editor is appended to the stored list, which puts it at the top the next time the
    // dialog opens.
    EXPECT_EQ(editors(), (std::vector<std::string> { editor("ED1.EXE"), editor("VI.EXE") }));
    EXPECT_STREQ(editorList.current, editor("VI.EXE").c_str());
}

// A name that a listed editor begins with, without regard to case, is not
// added again; it becomes current as typed.
TEST_F(EditorChooser, PrefixAndCaseMatchesAreNotAdded)
{
    // The first name differs from the listed VI.EXE only in case; the second is the beginning of
    // E.EXE.OLD. Both programs exist in the tree, so it is the match that keeps them from being
    // added.
    const char* cases[] = { "C:\\editors\\vi.exe", "C:\\EDITORS\\E.EXE" };
    for (const char* typed : cases) {
        SCOPED_TRACE(typed);
        setEditors({ editor("VI.EXE"), editor("E.EXE.OLD") }, editor("VI.EXE"));
        run([&](HWND hwnd) {
            typeText(hwnd, IDC_EDITOR, typed);
            click(hwnd, DID_OK);
            EXPECT_TRUE(dialogEnded());
        });
        EXPECT_EQ(editors(), (std::vector<std::string> { editor("VI.EXE"), editor("E.EXE.OLD") }));
        // The typed spelling is kept: the first case leaves the lower-case path as the current
        // editor, not the listed one.
        EXPECT_STREQ(editorList.current, typed);
    }
}

TEST_F(EditorChooser, ANinthEditorIsRefusedButAListedOneCanBeChosen)
{
    std::vector<std::string> eight;
    for (int i = 1; i <= 8; i++)
        eight.push_back(editor("ED" + std::to_string(i) + ".EXE"));
    setEditors(eight, eight[7]);
    run([&](HWND hwnd) {
        // The message box opens inside the click on OK and holds it up, so answering must be
        // switched on before the click.
        answerMessageBoxes();
        // ED9.EXE exists in the tree, so the refusal comes from the full list and not from a
        // missing file.
        typeText(hwnd, IDC_EDITOR, editor("ED9.EXE"));
        click(hwnd, DID_OK);
        stopAnsweringMessageBoxes();
        // An ASSERT leaves only the script; runDialog then dismisses a dialog that is still open.
        ASSERT_FALSE(dialogEnded());
        // takeFeedback empties what it reports, so messages and alarms are taken together in one
        // call and checked from the copy.
        Feedback feedback = takeFeedback();
        EXPECT_EQ(feedback.messages, std::vector<std::string> { kMaxEditors });
        EXPECT_EQ(feedback.alarms, 0);
        EXPECT_EQ(listItems(hwnd, IDC_EDITOR).size(), 8u);
        EXPECT_EQ(focusId(hwnd), (ULONG)IDC_EDITOR);

        // eight[2] is ED3.EXE. It is already listed, so OK has nothing to add and the limit does
        // not matter.
        clickItem(hwnd, IDC_EDITOR, eight[2]);
        click(hwnd, DID_OK);
        EXPECT_TRUE(dialogEnded());
    });
    EXPECT_EQ(editors(), eight);
    EXPECT_STREQ(editorList.current, eight[2].c_str());
}

TEST_F(EditorChooser, AMissingProgramIsReportedAndNothingChanges)
{
    setEditors({ editor("ED1.EXE") }, editor("ED1.EXE"));
    run([](HWND hwnd) {
        answerMessageBoxes();
        typeText(hwnd, IDC_EDITOR, editor("NONE.EXE"));
        click(hwnd, DID_OK);
        stopAnsweringMessageBoxes();
        ASSERT_FALSE(dialogEnded());
        // The path is reported in full, and the refusal leaves the dialog open with the focus back
        // in the field.
        EXPECT_EQ(takeFeedback().messages,
            std::vector<std::string> { "         C:\\EDITORS\\NONE.EXE\r         File could not be found! \r" });
        EXPECT_EQ(focusId(hwnd), (ULONG)IDC_EDITOR);
        click(hwnd, DID_CANCEL);
    });
    EXPECT_EQ(editors(), std::vector<std::string> { editor("ED1.EXE") });
    EXPECT_STREQ(editorList.current, editor("ED1.EXE").c_str());
}

TEST_F(EditorChooser, DeleteWithoutAMatchMakesTheNewestCurrent)
{
    setEditors({ editor("ED1.EXE"), editor("ED2.EXE"), editor("ED3.EXE") }, editor("ED1.EXE"));
    run([](HWND hwnd) {
        // The text matches no entry, so nothing is deleted, yet the field falls back to the newest
        // entry. OK then makes ED3.EXE current in place of ED1.EXE.
        typeText(hwnd, IDC_EDITOR, editor("NOMATCH.EXE"));
        click(hwnd, IDB_DELETEEDITOR);
        ASSERT_FALSE(dialogEnded());
        EXPECT_EQ(listItems(hwnd, IDC_EDITOR).size(), 3u);
        EXPECT_EQ(dlgItemText(hwnd, IDC_EDITOR), editor("ED3.EXE"));
        click(hwnd, DID_OK);
    });
    EXPECT_EQ(editors().size(), 3u);
    EXPECT_STREQ(editorList.current, editor("ED3.EXE").c_str());
}

TEST_F(EditorChooser, DeleteComparesWithCase)
{
    setEditors({ editor("ED1.EXE"), editor("ED2.EXE") }, editor("ED2.EXE"));
    run([](HWND hwnd) {
        // Differs from the listed ED1.EXE only in case. OK would treat the two as the same editor,
        // but Delete does not, so both entries stay.
        typeText(hwnd, IDC_EDITOR, "C:\\EDITORS\\ed1.exe");
        click(hwnd, IDB_DELETEEDITOR);
        EXPECT_EQ(listItems(hwnd, IDC_EDITOR), (std::vector<std::string> { editor("ED2.EXE"), editor("ED1.EXE") }));
        click(hwnd, DID_OK);
    });
    EXPECT_EQ(editors(), (std::vector<std::string> { editor("ED1.EXE"), editor("ED2.EXE") }));
}

TEST_F(EditorChooser, DeletionsReachTheSettingsOnlyByOk)
{
    setEditors({ editor("ED1.EXE"), editor("ED2.EXE"), editor("ED3.EXE") }, editor("ED3.EXE"));
    run([](HWND hwnd) {
        clickItem(hwnd, IDC_EDITOR, editor("ED2.EXE"));
        click(hwnd, IDB_DELETEEDITOR);
        // The followers move down, and the newest remaining is current.
        EXPECT_EQ(listItems(hwnd, IDC_EDITOR), (std::vector<std::string> { editor("ED3.EXE"), editor("ED1.EXE") }));
        EXPECT_EQ(dlgItemText(hwnd, IDC_EDITOR), editor("ED3.EXE"));
        click(hwnd, DID_CANCEL);
    });
    // Cancel left all three entries stored, so the second run starts from the same list and
    // repeats the deletion with OK.
    EXPECT_EQ(editors(), (std::vector<std::string> { editor("ED1.EXE"), editor("ED2.EXE"), editor("ED3.EXE") }));

    run([](HWND hwnd) {
        clickItem(hwnd, IDC_EDITOR, editor("ED2.EXE"));
        click(hwnd, IDB_DELETEEDITOR);
        click(hwnd, DID_OK);
    });
    // ED3.EXE has moved from index 2 to index 1, closing the gap without changing the order.
    EXPECT_EQ(editors(), (std::vector<std::string> { editor("ED1.EXE"), editor("ED3.EXE") }));
    EXPECT_STREQ(editorList.current, editor("ED3.EXE").c_str());
}

TEST_F(EditorChooser, AfterDeletingTheLastEntryOkOnlyBeepsAndCancelDiscards)
{
    setEditors({ editor("ED1.EXE") }, editor("ED1.EXE"));
    run([](HWND hwnd) {
        // The field already shows ED1.EXE when the dialog opens, so Delete removes it without a
        // click in the list.
        click(hwnd, IDB_DELETEEDITOR);
        EXPECT_TRUE(listItems(hwnd, IDC_EDITOR).empty());
        EXPECT_EQ(dlgItemText(hwnd, IDC_EDITOR), "");
        click(hwnd, DID_OK);
        ASSERT_FALSE(dialogEnded());
        Feedback feedback = takeFeedback();
        EXPECT_TRUE(feedback.messages.empty());
        // With an empty field OK sounds an alarm and opens no message box, so this script needs no
        // answerMessageBoxes.
        EXPECT_EQ(feedback.alarms, 1);
        click(hwnd, DID_CANCEL);
    });
    EXPECT_EQ(editors(), std::vector<std::string> { editor("ED1.EXE") });
    EXPECT_STREQ(editorList.current, editor("ED1.EXE").c_str());
}

// A damaged profile record may hold any count: the chooser keeps to the
// eight entries there are.
TEST_F(EditorChooser, ACountOutsideTheListIsKeptWithinIt)
{
    std::vector<std::string> eight;
    for (int i = 1; i <= 8; i++)
        eight.push_back(editor("ED" + std::to_string(i) + ".EXE"));
    setEditors(eight, eight[0]);
    // Set after setEditors, which derives the count from its vector and would overwrite it.
    editorList.count = 20;
    run([](HWND hwnd) {
        EXPECT_EQ(listItems(hwnd, IDC_EDITOR).size(), 8u);
        click(hwnd, DID_OK);
    });
    // OK has written the count back as 8; with 20 still stored, editors() would read past the
    // array.
    EXPECT_EQ(editors(), eight);

    setEditors({}, editor("E.EXE"));
    // A negative count is treated as an empty list: the field shows the current editor, and OK
    // stores it as the first entry, making the count 1.
    editorList.count = -3;
    run([](HWND hwnd) {
        EXPECT_TRUE(listItems(hwnd, IDC_EDITOR).empty());
        click(hwnd, DID_OK);
    });
    EXPECT_EQ(editors(), std::vector<std::string> { editor("E.EXE") });
}
