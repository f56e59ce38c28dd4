// SPDX-License-Identifier: GPL-2.0-or-later
// The program-file and argument dialogs, driven by clicks, keys and typed
// text.
#include <gtest/gtest.h>

#include <QTest>

#include <cstring>
#include <string>

#include "core/globals.h"
#include "dialogs/dialog_driver.h"
#include "dialogs/drive_tree.h"
#include "resources/ids.h"
#include "settings/dialogs.h"
#include "settings/settings.h"

using namespace dialogtest;

namespace {

// The tests take their program files from this directory of drive C:; "ED1.EXE" becomes
// C:\EDITORS\ED1.EXE.
std::string program(const std::string& name)
{
    return "C:\\EDITORS\\" + name;
}

// The message box text is compared as a whole, so the padding and the carriage returns have to
// match the dialog's own text exactly.
std::string notFound(const std::string& name)
{
    return "         " + name + "\r         File could not be found! \r";
}

// Nothing checks the length here: the text and its closing zero have to fit the field.
void setProgram(CHAR* field, const std::string& text)
{
    strcpy(field, text.c_str());
}

// Every test starts from the same directory and the same complete set of programs, templates and
// names, because the dialogs change the globals themselves.
class SettingsDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        changeDirectory("C:\\TEX");
        // Clearing first also makes the bytes behind each string's end known, not just the strings
        // copied in below.
        memset(&programSettings, 0, sizeof programSettings);
        // Each field gets a name of its own beginning with OLD, so that a test can tell a path
        // left alone from one that was stored, and from one stored in the wrong field.
        setProgram(programSettings.texProgram, program("OLDTEX.EXE"));
        setProgram(programSettings.bigTexProgram, program("OLDBIG.EXE"));
        setProgram(programSettings.previewerProgram, program("OLDVIEW.EXE"));
        setProgram(programSettings.printerProgram, program("OLDPRINT.EXE"));
        setProgram(programSettings.morvilProgram, program("OLDMOR.EXE"));
        setProgram(programSettings.sabrelProgram, program("OLDSAB.EXE"));
        setProgram(programSettings.texArgs, "&plain %1.TEX");
        setProgram(programSettings.latexArgs, "&lplain %1.TEX");
        setProgram(programSettings.bigTexArgs, "&bplain %1.TEX");
        setProgram(programSettings.bigLatexArgs, "&blplain %1.TEX");
        setProgram(programSettings.previewerArgs, "%1");
        setProgram(programSettings.printer1Args, "/po:prn %1");
        setProgram(programSettings.printer2Args, "%1 A:%2.hp");
        setProgram(programSettings.morvilArgs, "-m %0");
        setProgram(programSettings.sabrelArgs, "-s %0");
        setProgram(programSettings.printer1Name, "HP-DeskJet");
        setProgram(programSettings.printer2Name, "HP-LaserJet");
        optionSettings = OptionSettings { 0, 1, 1, 0, 0 };
        takeFeedback();
    }
};

// Pairs an entry field with the setting behind it. The pointer leads into the global
// programSettings, so reading it after a dialog gives what the dialog stored.
struct ProgramField {
    ULONG id;
    CHAR* field;
};

// The tests number their files by the order of this table: the first entry gets ED1.EXE and the
// sixth ED6.EXE.
const ProgramField kProgramFields[] = {
    { IDE_TEXPROGRAM, programSettings.texProgram },
    { IDE_BIGTEXPROGRAM, programSettings.bigTexProgram },
    { IDE_PREVIEWERPROGRAM, programSettings.previewerProgram },
    { IDE_PRINTERPROGRAM, programSettings.printerProgram },
    { IDE_MORVILPROGRAM, programSettings.morvilProgram },
    { IDE_SABRELPROGRAM, programSettings.sabrelProgram },
};

} // namespace

TEST_F(SettingsDialogs, ProgramsShowsThePathsAndStoresThemWhenAllExist)
{
    ULONG result = runDialog(ProgramsDlgProc, IDD_PROGRAMS, [](HWND hwnd) {
        EXPECT_EQ(dlgItemText(hwnd, IDE_TEXPROGRAM), program("OLDTEX.EXE"));
        EXPECT_EQ(dlgItemText(hwnd, IDE_SABRELPROGRAM), program("OLDSAB.EXE"));
        int i = 1;
        // Every field gets a different existing file, so two fields stored crosswise would be
        // noticed.
        for (const ProgramField& field : kProgramFields)
            typeText(hwnd, field.id, program("ED" + std::to_string(i++) + ".EXE"));
        click(hwnd, DID_OK);
        EXPECT_TRUE(dialogEnded());
    });
    EXPECT_EQ(result, 1u);
    // Counting starts at 1 again over the same table, so each field is compared with the name
    // typed into it.
    int i = 1;
    for (const ProgramField& field : kProgramFields)
        EXPECT_EQ(field.field, program("ED" + std::to_string(i++) + ".EXE"));
    EXPECT_TRUE(takeFeedback().messages.empty());
}

// The fields are checked in order and each one that passes is stored at
// once, so Cancel after a failure keeps the paths before it.
TEST_F(SettingsDialogs, ProgramsStoresTheFieldsUpToAFailingOne)
{
    // The fourth field fails. The first three are stored by then; the fifth, although its file
    // exists, is never reached and keeps OLDMOR.EXE.
    ULONG result = runDialog(ProgramsDlgProc, IDD_PROGRAMS, [](HWND hwnd) {
        typeText(hwnd, IDE_TEXPROGRAM, program("ED1.EXE"));
        typeText(hwnd, IDE_BIGTEXPROGRAM, program("ED2.EXE"));
        typeText(hwnd, IDE_PREVIEWERPROGRAM, program("ED3.EXE"));
        typeText(hwnd, IDE_PRINTERPROGRAM, program("MISSING.EXE"));
        typeText(hwnd, IDE_MORVILPROGRAM, program("ED5.EXE"));
        // Answering has to be switched on before the click, because the message box comes up while
        // OK is still being handled.
        answerMessageBoxes();
        click(hwnd, DID_OK);
        stopAnsweringMessageBoxes();
        ASSERT_FALSE(dialogEnded());
        EXPECT_EQ(takeFeedback().messages, std::vector<std::string> { notFound(program("MISSING.EXE")) });
        // The focus moves to the refused field, and the dialog stays open for a correction.
        EXPECT_EQ(focusId(hwnd), (ULONG)IDE_PRINTERPROGRAM);
        click(hwnd, DID_CANCEL);
    });
    // Cancel gives 0 although three paths have already been stored, so the result does not tell
    // whether the settings changed.
    EXPECT_EQ(result, 0u);
    EXPECT_STREQ(programSettings.texProgram, program("ED1.EXE").c_str());
    EXPECT_STREQ(programSettings.bigTexProgram, program("ED2.EXE").c_str());
    EXPECT_STREQ(programSettings.previewerProgram, program("ED3.EXE").c_str());
    EXPECT_STREQ(programSettings.printerProgram, program("OLDPRINT.EXE").c_str());
    EXPECT_STREQ(programSettings.morvilProgram, program("OLDMOR.EXE").c_str());
}

// An empty field is refused with one alarm and no message box, so nothing has to answer one here.
// As with a missing file, the field before it is already stored.
TEST_F(SettingsDialogs, ProgramsBeepsForAnEmptyField)
{
    runDialog(ProgramsDlgProc, IDD_PROGRAMS, [](HWND hwnd) {
        typeText(hwnd, IDE_TEXPROGRAM, program("ED1.EXE"));
        typeText(hwnd, IDE_BIGTEXPROGRAM, "");
        click(hwnd, DID_OK);
        ASSERT_FALSE(dialogEnded());
        Feedback feedback = takeFeedback();
        EXPECT_TRUE(feedback.messages.empty());
        EXPECT_EQ(feedback.alarms, 1);
        EXPECT_EQ(focusId(hwnd), (ULONG)IDE_BIGTEXPROGRAM);
        click(hwnd, DID_CANCEL);
    });
    EXPECT_STREQ(programSettings.texProgram, program("ED1.EXE").c_str());
    EXPECT_STREQ(programSettings.bigTexProgram, program("OLDBIG.EXE").c_str());
}

// A typed program name: a Linux path under a drive is taken as its drive
// path; a name that cannot be used always gets a message.
TEST_F(SettingsDialogs, ProgramsTakeLinuxPathsAndExplainEveryRefusal)
{
    // The first two cases show that a converted path keeps the case as typed, "ed2.exe" included.
    // A drive path with a small drive letter is refused, even for a file that exists. The message
    // repeats the typed text, except in the last case, where the Linux path has already become
    // C:\EDITORS\MISSING.
    struct Case {
        std::string typed;
        const char* stored; // nullptr: refused
        std::string message;
    } cases[] = {
        { treePath("c/EDITORS/ED1.EXE"), "C:\\EDITORS\\ED1.EXE", "" },
        { treePath("c/editors/ed2.exe"), "C:\\editors\\ed2.exe", "" }, // drive paths ignore case
        { "c:\\EDITORS\\ED1.EXE", nullptr, notFound("c:\\EDITORS\\ED1.EXE") },
        { "Q:\\EDITORS\\ED1.EXE", nullptr, notFound("Q:\\EDITORS\\ED1.EXE") },
        { "/nowhere/tex", nullptr, notFound("/nowhere/tex") },
        { treePath("c/EDITORS/MISSING"), nullptr, notFound("C:\\EDITORS\\MISSING") },
    };
    // The other fields hold programs that exist.
    for (const ProgramField& field : kProgramFields)
        setProgram(field.field, program("ED3.EXE"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // An accepted case overwrites this field, so it is reset in each round; a refusal then has
        // to leave OLDTEX.EXE.
        setProgram(programSettings.texProgram, program("OLDTEX.EXE"));
        runDialog(ProgramsDlgProc, IDD_PROGRAMS, [&](HWND hwnd) {
            typeText(hwnd, IDE_TEXPROGRAM, c.typed);
            answerMessageBoxes();
            click(hwnd, DID_OK);
            stopAnsweringMessageBoxes();
            Feedback feedback = takeFeedback();
            if (c.stored) {
                EXPECT_TRUE(feedback.messages.empty());
                EXPECT_TRUE(dialogEnded());
            } else {
                EXPECT_EQ(feedback.messages, std::vector<std::string> { c.message });
                ASSERT_FALSE(dialogEnded());
                // A refusal leaves the dialog open, so it has to be cancelled for runDialog to
                // return.
                click(hwnd, DID_CANCEL);
            }
        });
        // Both branches become a std::string, but only the chosen one is evaluated, so the nullptr
        // of a refused case is never turned into a string.
        EXPECT_EQ(std::string(programSettings.texProgram), c.stored ? c.stored : program("OLDTEX.EXE"));
    }
}

// TeX and LaTeX run the same program with different templates, so both labels show the one path.
// Three fields are changed, and others are checked to come back from OK as they were.
TEST_F(SettingsDialogs, ArgumentsShowsThePathsAndStoresEveryTemplate)
{
    ULONG result = runDialog(ArgumentsDlgProc, IDD_ARGUMENTS, [](HWND hwnd) {
        EXPECT_EQ(dlgItemText(hwnd, IDT_ARGTEX), program("OLDTEX.EXE"));
        EXPECT_EQ(dlgItemText(hwnd, IDT_ARGLATEX), program("OLDTEX.EXE"));
        EXPECT_EQ(dlgItemText(hwnd, IDT_ARGBIGLATEX), program("OLDBIG.EXE"));
        EXPECT_EQ(dlgItemText(hwnd, IDT_ARGPRINTER), program("OLDPRINT.EXE"));
        EXPECT_EQ(dlgItemText(hwnd, IDT_ARGMORVIL), program("OLDMOR.EXE"));
        EXPECT_EQ(dlgItemText(hwnd, IDT_ARGSABREL), program("OLDSAB.EXE"));
        EXPECT_EQ(dlgItemText(hwnd, IDE_PRINTER2ARGS), "%1 A:%2.hp");
        EXPECT_EQ(dlgItemText(hwnd, IDE_PRINTER1NAME), "HP-DeskJet");
        // An empty template is accepted and stored, unlike an empty program path, which is
        // refused.
        typeText(hwnd, IDE_MORVILARGS, "");
        typeText(hwnd, IDE_TEXARGS, "&tex %1.TEX");
        typeText(hwnd, IDE_PRINTER2NAME, "Office");
        click(hwnd, DID_OK);
        EXPECT_TRUE(dialogEnded());
    });
    EXPECT_EQ(result, 1u);
    EXPECT_STREQ(programSettings.morvilArgs, "");
    EXPECT_STREQ(programSettings.texArgs, "&tex %1.TEX");
    EXPECT_STREQ(programSettings.printer2Name, "Office");
    EXPECT_STREQ(programSettings.sabrelArgs, "-s %0");
    EXPECT_STREQ(programSettings.printer1Args, "/po:prn %1");
    EXPECT_TRUE(takeFeedback().messages.empty());
}

TEST_F(SettingsDialogs, ArgumentsCancelChangesNothing)
{
    // A copy of the whole structure is compared byte by byte afterwards, so a change to any
    // setting is noticed, not only one to the field typed into.
    ProgramSettings before = programSettings;
    ULONG result = runDialog(ArgumentsDlgProc, IDD_ARGUMENTS, [](HWND hwnd) {
        typeText(hwnd, IDE_SABRELARGS, "changed");
        click(hwnd, DID_CANCEL);
    });
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(memcmp(&before, &programSettings, sizeof before), 0);
}

// The field takes 80 characters, and the 80-byte query stores 79 of them.
TEST_F(SettingsDialogs, ALongTemplateIsCutTo79Characters)
{
    // Of the 90 characters typed the field drops the last 10; of the 80 it shows, 79 are stored,
    // since the closing zero takes the last of the 80 bytes.
    std::string typed(90, 'a');
    runDialog(ArgumentsDlgProc, IDD_ARGUMENTS, [&](HWND hwnd) {
        typeText(hwnd, IDE_PREVIEWERARGS, typed);
        EXPECT_EQ(dlgItemText(hwnd, IDE_PREVIEWERARGS), std::string(80, 'a'));
        click(hwnd, DID_OK);
    });
    EXPECT_EQ(std::string(programSettings.previewerArgs), std::string(79, 'a'));
}
