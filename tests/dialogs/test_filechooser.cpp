// SPDX-License-Identifier: GPL-2.0-or-later
// The file chooser on a drive tree, driven by clicks, keys and typed text.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "core/globals.h"
#include "dialogs/dialog_driver.h"
#include "dialogs/drive_tree.h"
#include "dialogs/filechooser.h"
#include "resources/ids.h"

using namespace dialogtest;

namespace {

const char kInvalidPath[] = "         Invalid drive or path! \r";
const char kOldFile[] = "C:\\TEX\\OLD.TEX";

class FileChooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        changeDirectory("D:\\WORK");
        changeDirectory("C:\\TEX");
        strcpy(szCurrentFile, kOldFile);
        takeFeedback();
    }

    ULONG run(const std::function<void(HWND)>& script) { return runDialog(FileChooserDlgProc, IDD_FILE, script); }

    static void expectShowsDirectory(HWND hwnd, const std::string& directory, std::vector<std::string> subdirectories,
        std::vector<std::string> files)
    {
        EXPECT_EQ(dlgItemText(hwnd, IDT_DIRECTORY), directory);
        std::vector<std::string> expected = { " [A:]", " [C:]", " [D:]" };
        expected.insert(expected.end(), subdirectories.begin(), subdirectories.end());
        EXPECT_EQ(listItems(hwnd, IDL_DIRECTORIES), expected);
        EXPECT_EQ(listItems(hwnd, IDL_FILES), files);
    }
};

} // namespace

TEST_F(FileChooser, OpensOnTheCurrentDirectoryWithTheCurrentFile)
{
    run([](HWND hwnd) {
        expectShowsDirectory(hwnd, "C:\\TEX", { "..", "SUB" }, { "NOTES.TXT", "PAPER.TEX", "VERYLONGNAME.TEX" });
        EXPECT_EQ(dlgItemText(hwnd, IDE_FILENAME), kOldFile);
        click(hwnd, DID_CANCEL);
    });
}

TEST_F(FileChooser, ANewNameBecomesTheCurrentFile)
{
    ULONG result = run([](HWND hwnd) {
        typeText(hwnd, IDE_FILENAME, "NEW.TEX");
        click(hwnd, DID_OK);
        EXPECT_TRUE(dialogEnded());
    });
    EXPECT_EQ(result, 1u);
    EXPECT_STREQ(szCurrentFile, "C:\\TEX\\NEW.TEX");
    EXPECT_TRUE(takeFeedback().messages.empty());
}

// Each typed drive or directory is moved to: the dialog stays open, shows
// it and empties the entry field.
TEST_F(FileChooser, TypedDirectoriesAreMovedTo)
{
    struct Case {
        const char* typed;
        const char* directory;
        std::vector<std::string> subdirectories;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        { "SUB\\", "C:\\TEX\\SUB", { ".." }, { "INNER.TEX" } },
        { "..", "C:\\TEX", { "..", "SUB" }, { "NOTES.TXT", "PAPER.TEX", "VERYLONGNAME.TEX" } },
        { "\\", "C:\\", { "EDITORS", "TEX" }, {} },
        { "D:", "D:\\WORK", { ".." }, { "A.TEX" } },
        { "C:TEX", "C:\\TEX", { "..", "SUB" }, { "NOTES.TXT", "PAPER.TEX", "VERYLONGNAME.TEX" } },
    };
    ULONG result = run([&](HWND hwnd) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            typeText(hwnd, IDE_FILENAME, c.typed);
            // Enter in the entry field presses the default button, OK.
            pressKey(hwnd, IDE_FILENAME, Qt::Key_Return);
            ASSERT_FALSE(dialogEnded());
            expectShowsDirectory(hwnd, c.directory, c.subdirectories, c.files);
            EXPECT_EQ(dlgItemText(hwnd, IDE_FILENAME), "");
            EXPECT_EQ(currentDirectory(), c.directory);
        }
        click(hwnd, DID_CANCEL);
    });
    EXPECT_EQ(result, 0u);
    EXPECT_STREQ(szCurrentFile, kOldFile);
    EXPECT_TRUE(takeFeedback().messages.empty());
}

// Refused names: the message with its error beep, and the dialog stays.
TEST_F(FileChooser, InvalidNamesAreRefused)
{
    const char* cases[] = {
        "c:\\tex\\paper.tex", // a lower-case drive letter names no drive
        "A23456789012345678901234567890123456789012345678901234567890123456789012.TEX", // 80 with the directory C:\TEX
        "NODIR\\A.TEX", // a directory that does not exist
        "Q:", // a drive that does not exist
    };
    run([&](HWND hwnd) {
        for (const char* typed : cases) {
            SCOPED_TRACE(typed);
            changeDirectory("C:\\TEX");
            answerMessageBoxes();
            typeText(hwnd, IDE_FILENAME, typed);
            click(hwnd, DID_OK);
            stopAnsweringMessageBoxes();
            ASSERT_FALSE(dialogEnded());
            Feedback feedback = takeFeedback();
            EXPECT_EQ(feedback.messages, std::vector<std::string> { kInvalidPath });
            EXPECT_EQ(feedback.alarms, 1);
        }
        click(hwnd, DID_CANCEL);
    });
    EXPECT_STREQ(szCurrentFile, kOldFile);
}

TEST_F(FileChooser, ASingleClickOnAFileOnlyCopiesItsName)
{
    run([](HWND hwnd) {
        clickItem(hwnd, IDL_FILES, "NOTES.TXT");
        EXPECT_FALSE(dialogEnded());
        EXPECT_EQ(dlgItemText(hwnd, IDE_FILENAME), "NOTES.TXT");
        click(hwnd, DID_CANCEL);
    });
    EXPECT_STREQ(szCurrentFile, kOldFile);
}

TEST_F(FileChooser, ADoubleClickOnAFileChoosesIt)
{
    ULONG result = run([](HWND hwnd) {
        doubleClickItem(hwnd, IDL_FILES, "PAPER.TEX");
        EXPECT_TRUE(dialogEnded());
    });
    EXPECT_EQ(result, 1u);
    EXPECT_STREQ(szCurrentFile, "C:\\TEX\\PAPER.TEX");
}

// Linux names are longer than 8.3: the whole name has only to fit.
TEST_F(FileChooser, AChosenLongNameIsTaken)
{
    ULONG result = run([](HWND hwnd) {
        doubleClickItem(hwnd, IDL_FILES, "VERYLONGNAME.TEX");
        EXPECT_TRUE(dialogEnded());
    });
    EXPECT_EQ(result, 1u);
    EXPECT_STREQ(szCurrentFile, "C:\\TEX\\VERYLONGNAME.TEX");
    EXPECT_TRUE(takeFeedback().messages.empty());
}

// Directories whose drive path takes 62 characters and more. The lists
// follow every one the current file can still be named in; one deeper than
// that is refused, and the drive and directory stay where the lists show
// them, so that a name typed next lands there.
TEST_F(FileChooser, DeepDirectoriesAreShownOrRefusedWhole)
{
    struct Case {
        size_t length; // of the directory's drive path
        bool entered;
    } cases[] = { { 62, true }, { 63, true }, { 64, true }, { 70, true }, { 79, true }, { 80, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // "C:\TEX\" and a name.
        std::string name(c.length - 7, 'd');
        std::filesystem::create_directories(treePath("c/TEX/" + name));
        changeDirectory("C:\\TEX");
        answerMessageBoxes();
        run([&](HWND hwnd) {
            doubleClickItem(hwnd, IDL_DIRECTORIES, name);
            std::string shown = c.entered ? "C:\\TEX\\" + name : "C:\\TEX";
            EXPECT_EQ(dlgItemText(hwnd, IDT_DIRECTORY), shown);
            EXPECT_EQ(currentDirectory(), shown);
            Feedback feedback = takeFeedback();
            EXPECT_EQ(
                feedback.messages, c.entered ? std::vector<std::string> {} : std::vector<std::string> { kInvalidPath });
            if (!c.entered) {
                EXPECT_EQ(listItems(hwnd, IDL_FILES),
                    (std::vector<std::string> { "NOTES.TXT", "PAPER.TEX", "VERYLONGNAME.TEX" }));
            }
            // A typed name lands in the directory shown, or is refused when
            // the whole name would not fit.
            typeText(hwnd, IDE_FILENAME, "A.TEX");
            click(hwnd, DID_OK);
            std::string file = shown + "\\A.TEX";
            if (file.size() <= CCHTEXT - 1) {
                EXPECT_TRUE(dialogEnded());
                EXPECT_EQ(szCurrentFile, file);
            } else {
                EXPECT_FALSE(dialogEnded());
                EXPECT_EQ(takeFeedback().messages, std::vector<std::string> { kInvalidPath });
                EXPECT_EQ(dlgItemText(hwnd, IDT_DIRECTORY), shown);
                EXPECT_EQ(currentDirectory(), shown);
                click(hwnd, DID_CANCEL);
            }
        });
        stopAnsweringMessageBoxes();
        std::filesystem::remove_all(treePath("c/TEX/" + name));
        strcpy(szCurrentFile, kOldFile);
    }
}

// More files than OS/2's list boxes hold: listed in order, and a click on
// one past the 32,767th fills the Filename field.
TEST_F(FileChooser, ALargeDirectoryIsListedInOrderAndClickable)
{
    std::string big = treePath("c/BIG");
    std::filesystem::create_directories(big);
    const int count = 40000;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%05d.tex", i);
        std::ofstream(big + "/" + name);
    }
    changeDirectory("C:\\BIG");
    run([&](HWND hwnd) {
        std::vector<std::string> files = listItems(hwnd, IDL_FILES);
        ASSERT_EQ(files.size(), size_t(count));
        EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
        clickItem(hwnd, IDL_FILES, "f39999.tex");
        EXPECT_EQ(dlgItemText(hwnd, IDE_FILENAME), "f39999.tex");
        clickItem(hwnd, IDL_FILES, "f32768.tex");
        EXPECT_EQ(dlgItemText(hwnd, IDE_FILENAME), "f32768.tex");
        click(hwnd, DID_CANCEL);
    });
    std::filesystem::remove_all(big);
}

// A directory the user may not enter is refused the same way.
TEST_F(FileChooser, ADirectoryThatCannotBeEnteredIsRefused)
{
    std::string locked = treePath("c/TEX/LOCKED");
    std::filesystem::create_directories(locked);
    chmod(locked.c_str(), 0);
    if (access(locked.c_str(), X_OK) == 0) {
        std::filesystem::remove_all(locked);
        GTEST_SKIP() << "the superuser enters every directory";
    }
    run([](HWND hwnd) {
        answerMessageBoxes();
        doubleClickItem(hwnd, IDL_DIRECTORIES, "LOCKED");
        stopAnsweringMessageBoxes();
        EXPECT_EQ(takeFeedback().messages, std::vector<std::string> { kInvalidPath });
        EXPECT_EQ(dlgItemText(hwnd, IDT_DIRECTORY), "C:\\TEX");
        EXPECT_EQ(currentDirectory(), "C:\\TEX");
        click(hwnd, DID_CANCEL);
    });
    chmod(locked.c_str(), 0700);
    std::filesystem::remove_all(locked);
}

TEST_F(FileChooser, DoubleClicksMoveThroughDirectoriesAndDrives)
{
    run([](HWND hwnd) {
        doubleClickItem(hwnd, IDL_DIRECTORIES, "SUB");
        expectShowsDirectory(hwnd, "C:\\TEX\\SUB", { ".." }, { "INNER.TEX" });
        doubleClickItem(hwnd, IDL_DIRECTORIES, "..");
        expectShowsDirectory(hwnd, "C:\\TEX", { "..", "SUB" }, { "NOTES.TXT", "PAPER.TEX", "VERYLONGNAME.TEX" });
        clickItem(hwnd, IDL_FILES, "PAPER.TEX");
        doubleClickItem(hwnd, IDL_DIRECTORIES, " [D:]");
        expectShowsDirectory(hwnd, "D:\\WORK", { ".." }, { "A.TEX" });
        EXPECT_EQ(dlgItemText(hwnd, IDE_FILENAME), "");
        EXPECT_EQ(currentDirectory(), "D:\\WORK");
        click(hwnd, DID_CANCEL);
    });
    EXPECT_TRUE(takeFeedback().messages.empty());
}

// Drive A has no disk: the dialog goes back to the drive it came from,
// silently, and keeps its lists and the typed text.
TEST_F(FileChooser, ADriveThatCannotBeReadIsLeftAgain)
{
    run([](HWND hwnd) {
        typeText(hwnd, IDE_FILENAME, "KEPT.TEX");
        doubleClickItem(hwnd, IDL_DIRECTORIES, " [A:]");
        expectShowsDirectory(hwnd, "C:\\TEX", { "..", "SUB" }, { "NOTES.TXT", "PAPER.TEX", "VERYLONGNAME.TEX" });
        EXPECT_EQ(dlgItemText(hwnd, IDE_FILENAME), "KEPT.TEX");
        EXPECT_EQ(currentDirectory(), "C:\\TEX");
        click(hwnd, DID_CANCEL);
    });
    Feedback feedback = takeFeedback();
    EXPECT_TRUE(feedback.messages.empty());
    EXPECT_EQ(feedback.alarms, 0);
}

TEST_F(FileChooser, CancelKeepsTheFileButNotTheDirectory)
{
    ULONG result = run([](HWND hwnd) {
        doubleClickItem(hwnd, IDL_DIRECTORIES, "SUB");
        clickItem(hwnd, IDL_FILES, "INNER.TEX");
        pressKey(hwnd, IDL_FILES, Qt::Key_Escape);
        EXPECT_TRUE(dialogEnded());
    });
    EXPECT_EQ(result, 0u);
    EXPECT_STREQ(szCurrentFile, kOldFile);
    EXPECT_EQ(currentDirectory(), "C:\\TEX\\SUB");
}

TEST_F(FileChooser, TheNextOpeningStartsWhereTheLastOneEnded)
{
    run([](HWND hwnd) {
        doubleClickItem(hwnd, IDL_DIRECTORIES, " [D:]");
        click(hwnd, DID_CANCEL);
    });
    run([](HWND hwnd) {
        EXPECT_EQ(dlgItemText(hwnd, IDT_DIRECTORY), "D:\\WORK");
        click(hwnd, DID_CANCEL);
    });
}

// Enter in a list acts on its selected item, as a double click does; it
// does not press OK with the entry field's text.
TEST_F(FileChooser, EnterInTheListsActsOnTheSelectedItem)
{
    ULONG result = run([](HWND hwnd) {
        clickItem(hwnd, IDL_DIRECTORIES, "SUB");
        pressKey(hwnd, IDL_DIRECTORIES, Qt::Key_Return);
        ASSERT_FALSE(dialogEnded());
        expectShowsDirectory(hwnd, "C:\\TEX\\SUB", { ".." }, { "INNER.TEX" });
        clickItem(hwnd, IDL_FILES, "INNER.TEX");
        pressKey(hwnd, IDL_FILES, Qt::Key_Return);
        EXPECT_TRUE(dialogEnded());
    });
    EXPECT_EQ(result, 1u);
    EXPECT_STREQ(szCurrentFile, "C:\\TEX\\SUB\\INNER.TEX");
}
