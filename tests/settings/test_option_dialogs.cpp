// SPDX-License-Identifier: GPL-2.0-or-later
// The printer, TeX options and product information dialogs, driven by
// clicks and keys.
#include <gtest/gtest.h>

#include <QTest>

#include <cstring>
#include <string>

#include "core/globals.h"
#include "dialogs/about.h"
#include "dialogs/dialog_driver.h"
#include "resources/ids.h"
#include "settings/dialogs.h"
#include "settings/settings.h"

using namespace dialogtest;

namespace {

// The dialogs read and write global settings that outlive a test, so each test starts by setting
// them afresh.
class SettingsDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        strcpy(programSettings.printer1Name, "HP-DeskJet");
        strcpy(programSettings.printer2Name, "HP-LaserJet");
        optionSettings = OptionSettings { 0, 1, 1, 0, 0 };
        // The result is dropped on purpose: messages and alarms left by an earlier test must not
        // be counted in this one.
        takeFeedback();
    }
};

} // namespace

// The first run changes nothing and must leave 2; the second starts from that 2, clicks the other
// button and must store 1.
TEST_F(SettingsDialogs, PrinterShowsTheChoiceAndOkKeepsOrChangesIt)
{
    optionSettings.printerChoice = 2;
    runDialog(PrinterDlgProc, IDD_PRINTER, [](HWND hwnd) {
        EXPECT_FALSE(isChecked(hwnd, IDB_PRINTER1));
        EXPECT_TRUE(isChecked(hwnd, IDB_PRINTER2));
        EXPECT_EQ(dlgItemText(hwnd, IDT_PRINTER1NAME), "HP-DeskJet");
        EXPECT_EQ(dlgItemText(hwnd, IDT_PRINTER2NAME), "HP-LaserJet");
        click(hwnd, DID_OK);
    });
    EXPECT_EQ(optionSettings.printerChoice, 2);

    runDialog(PrinterDlgProc, IDD_PRINTER, [](HWND hwnd) {
        // Only printer 1 is clicked; the button of printer 2 has to go off by itself, as the two
        // exclude each other.
        click(hwnd, IDB_PRINTER1);
        EXPECT_FALSE(isChecked(hwnd, IDB_PRINTER2));
        click(hwnd, DID_OK);
    });
    EXPECT_EQ(optionSettings.printerChoice, 1);
}

// The click changes only the button on the screen. The global is written on OK, so leaving with
// Esc keeps 2 although printer 1 was the last one clicked.
TEST_F(SettingsDialogs, PrinterEscKeepsTheChoiceWhateverWasClicked)
{
    optionSettings.printerChoice = 2;
    runDialog(PrinterDlgProc, IDD_PRINTER, [](HWND hwnd) {
        click(hwnd, IDB_PRINTER1);
        pressKey(hwnd, IDB_PRINTER1, Qt::Key_Escape);
        EXPECT_TRUE(dialogEnded());
    });
    EXPECT_EQ(optionSettings.printerChoice, 2);
}

// Variant 1 is shown as the BigTeX button and 0 as the TeX button. The second run begins with the
// 0 that the first one stored.
TEST_F(SettingsDialogs, TexOptionsShowsTheVariantAndOkStoresTheChoice)
{
    optionSettings.texVariant = 1;
    runDialog(TexOptionsDlgProc, IDD_TEXOPTIONS, [](HWND hwnd) {
        EXPECT_TRUE(isChecked(hwnd, IDB_VARIANTBIGTEX));
        EXPECT_FALSE(isChecked(hwnd, IDB_VARIANTTEX));
        click(hwnd, IDB_VARIANTTEX);
        click(hwnd, DID_OK);
        EXPECT_TRUE(dialogEnded());
    });
    EXPECT_EQ(optionSettings.texVariant, 0);

    runDialog(TexOptionsDlgProc, IDD_TEXOPTIONS, [](HWND hwnd) {
        EXPECT_TRUE(isChecked(hwnd, IDB_VARIANTTEX));
        click(hwnd, IDB_VARIANTBIGTEX);
        // BigTeX is checked when Esc comes, so a dialog that stored its choice at the click would
        // leave 1 here instead of 0.
        pressKey(hwnd, IDB_VARIANTBIGTEX, Qt::Key_Escape);
        EXPECT_TRUE(dialogEnded());
    });
    EXPECT_EQ(optionSettings.texVariant, 0);
}

// The check box chooses the output, and with it the programs and templates
// of that output; Esc leaves both as they were.
TEST_F(SettingsDialogs, TexOptionsChoosesTheOutputWithItsPrograms)
{
    // The fixture does not set the output or the other set of programs, so the test sets both
    // itself.
    outputSettings.output = OUTPUT_DVI;
    strcpy(programSettings.previewerArgs, "%1.DVI");
    // programSettings holds the set of the chosen output and otherProgramSettings that of the
    // other one. The previewer's arguments differ between them, which makes an exchange of the two
    // sets visible.
    strcpy(otherProgramSettings.previewerArgs, "%1.PDF");
    runDialog(TexOptionsDlgProc, IDD_TEXOPTIONS, [](HWND hwnd) {
        EXPECT_FALSE(isChecked(hwnd, IDB_OUTPUTPDF));
        click(hwnd, IDB_OUTPUTPDF);
        click(hwnd, DID_OK);
    });
    EXPECT_EQ(outputSettings.output, OUTPUT_PDF);
    // OK has exchanged the sets: the PDF arguments are now the current ones and the DVI arguments
    // wait in the other set.
    EXPECT_STREQ(programSettings.previewerArgs, "%1.PDF");
    EXPECT_STREQ(otherProgramSettings.previewerArgs, "%1.DVI");

    runDialog(TexOptionsDlgProc, IDD_TEXOPTIONS, [](HWND hwnd) {
        EXPECT_TRUE(isChecked(hwnd, IDB_OUTPUTPDF));
        click(hwnd, IDB_OUTPUTPDF);
        pressKey(hwnd, IDB_OUTPUTPDF, Qt::Key_Escape);
        EXPECT_TRUE(dialogEnded());
    });
    EXPECT_EQ(outputSettings.output, OUTPUT_PDF);
    EXPECT_STREQ(programSettings.previewerArgs, "%1.PDF");

    // The box is still checked after the Esc above, so this click clears it, and OK brings the DVI
    // set back.
    runDialog(TexOptionsDlgProc, IDD_TEXOPTIONS, [](HWND hwnd) {
        click(hwnd, IDB_OUTPUTPDF);
        click(hwnd, DID_OK);
    });
    EXPECT_EQ(outputSettings.output, OUTPUT_DVI);
    EXPECT_STREQ(programSettings.previewerArgs, "%1.DVI");
}

// The title is the caption read at start-up, whatever the main frame shows
// by now; the texts come from the string table.
TEST_F(SettingsDialogs, AboutShowsTheCaptionAndTheStrings)
{
    // The caption is a global that other tests may read, so it is saved here and copied back at
    // the end.
    CHAR szSaved[CCHTEXT];
    strcpy(szSaved, szCaption);
    strcpy(szCaption, "varek");
    ULONG result = runDialog(AboutDlgProc, IDD_ABOUT, [](HWND hwnd) {
        CHAR szTitle[CCHTEXT];
        WinQueryWindowText(hwnd, sizeof szTitle, szTitle);
        EXPECT_STREQ(szTitle, "varek");
        // Each string's id is also the id of the control that shows it, so the ids from
        // IDS_ABOUTVERSION to IDS_COPYRIGHT have to be consecutive, with a string and a control
        // for each.
        for (ULONG id = IDS_ABOUTVERSION; id <= IDS_COPYRIGHT; id++) {
            CHAR szString[CCHTEXT];
            WinLoadString(hab, NULLHANDLE, id, sizeof szString, szString);
            // Without this check, a missing string and an empty control would compare as equal.
            EXPECT_NE(szString[0], '\0');
            EXPECT_EQ(dlgItemText(hwnd, id), szString);
        }
        EXPECT_EQ(dlgItemText(hwnd, IDS_ABOUTVERSION), "VAREK 2.2 (01.07.93) int.");
        pressKey(hwnd, DID_CANCEL, Qt::Key_Escape);
        EXPECT_TRUE(dialogEnded());
    });
    // Leaving with Esc gives 1 here.
    EXPECT_EQ(result, 1u);
    strcpy(szCaption, szSaved);
}
