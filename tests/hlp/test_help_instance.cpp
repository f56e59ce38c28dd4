// SPDX-License-Identifier: GPL-2.0-or-later
#include "hlp/help_instance.h"
#include "qt_app.h"
#include "support/scratch.h"
#include "support/trace.h"
#include "trace/trace.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace os2::hlp;
namespace fs = std::filesystem;

namespace {

// Each entry gives a window, its subtable and the panel of its extended help. Window 1030 is there
// for the failing path: it names a subtable that kSubtables lacks and a panel, 2999, that kLibrary
// lacks.
const HELPTABLEENTRYDEF kEntries[] = { { 1111, 1, 2100 }, { 1020, 1020, 2500 }, { 1030, 1030, 2999 } };
const HELPTABLEDEF kTables[] = { { 1, kEntries, 3 } };
// Pairs of an item and its panel. Item 105 is left out on purpose of the main window's list, as
// tests use it for an item without an entry.
const HELPSUBITEMDEF kMain[] = { { 208, 2111 }, { 108, 2121 }, { 0x8014, 2104 } };
const HELPSUBITEMDEF kChooser[] = { { 0x8014, 2500 } };
const HELPSUBTABLEDEF kSubtables[] = { { 1, kMain, 3 }, { 1020, kChooser, 1 } };
// Only the help tables and subtables are filled in. The counts 1 and 2 must follow the lengths of
// kTables and kSubtables when those change.
const RESOURCEMODULE kModule
    = { nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, kTables, 1, kSubtables, 2, nullptr, 0 };

// Panels 2100 and 2111 link to each other. Every link must name a panel defined here, or the
// library is refused as damaged. The titles sort differently from the panel numbers, which the
// index test needs.
const char* const kLibrary = ":helpfile 1\n"
                             ":panel 2100 Main window\nThe window. See [[2111]].\n"
                             ":panel 2104 General help\nText.\n"
                             ":panel 2107 Keys\nF1, F3, F4.\n"
                             ":panel 2111 Select\nChoose the file. Back to [[2100|the window]].\n"
                             ":panel 2121 TeX format\nPlain TeX.\n"
                             ":panel 2500 Choose file\nThe chooser.\n";

class HelpInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget, and help windows are widgets.
        testApplication();
        std::ofstream(dir_ / "TEST.HLP") << kLibrary;
        tracePath_ = (dir_ / "trace.jsonl").string();
        setenv("OS2_DEBUG", "help", 1);
        setenv("OS2_DEBUG_FILE", tracePath_.c_str(), 1);
        // The trace settings are read again here, after both variables are set; TearDown does the
        // same after clearing them.
        os2::trace::reconfigure();
    }
    void TearDown() override
    {
        unsetenv("OS2_DEBUG");
        unsetenv("OS2_DEBUG_FILE");
        os2::trace::reconfigure();
    }
    // A valid request that tests then spoil one field at a time. The low word of phtHelpTable is
    // the table's id in kTables, and 0xFFFF in the high word marks it as a resource id and not a
    // pointer.
    HELPINIT init(const char* library = "TEST.HLP")
    {
        HELPINIT hi = {};
        hi.cb = 44;
        hi.phtHelpTable = MAKEULONG(1, 0xFFFF);
        hi.pszHelpWindowTitle = title_;
        hi.pszHelpLibraryName = const_cast<PSZ>(library);
        return hi;
    }
    std::unique_ptr<HelpInstance> create(const HELPINIT& hi, ULONG& code)
    {
        // The first directory does not exist, so finding the library also shows that the search
        // goes on to the next one.
        return HelpInstance::create(hi, kModule, { dir_ / "none", dir_ }, code);
    }
    std::unique_ptr<HelpInstance> create()
    {
        // Starts at a value other than 0, so that the check proves create() has set it.
        ULONG code = 99;
        auto instance = create(init(), code);
        EXPECT_EQ(code, 0u);
        return instance;
    }
    static Page panel(uint16_t id) { return Page { Page::Kind::panel, id }; }
    bool shown(support::Fields wanted) const { return support::count(support::readTrace(tracePath_), wanted) > 0; }
    std::string trace()
    {
        std::ifstream in(tracePath_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Must stay above dir_, which is initialised from it; members are initialised in the order
    // they are declared.
    support::ScratchDir scratch_ { "hlp-instance" };
    const fs::path dir_ = scratch_.path();
    std::string tracePath_;
    CHAR title_[8] = "varek";
};

} // namespace

TEST_F(HelpInstanceTest, ItemsWithAnEntryShowTheirPanel)
{
    auto help = create();
    ASSERT_TRUE(help);
    // The window is made only when there is something to show, so a null window means that no help
    // was given so far.
    EXPECT_EQ(help->window(), nullptr);
    bool asked = false;
    help->help(1111, 208, true, [&] { return asked = true; });
    EXPECT_FALSE(asked);
    ASSERT_NE(help->window(), nullptr);
    EXPECT_TRUE(help->window()->isVisible());
    EXPECT_EQ(help->window()->windowTitle(), "varek");
    EXPECT_EQ(help->window()->page(), panel(2111));
    EXPECT_TRUE(help->window()->browser()->toPlainText().contains("Choose the file."));
    // No callback is needed here: item 108 has an entry, so the window is not asked.
    help->help(1111, 108, false, nullptr);
    EXPECT_EQ(help->window()->page(), panel(2121));
    // This is the record of the first call; its third argument, true, is what is traced as "menu
    // item".
    EXPECT_TRUE(shown({ { "ch", "help" }, { "op", "show" }, { "page", "panel" }, { "panel", 2111 },
        { "why", "menu item" }, { "window", 1111 }, { "item", 208 } }))
        << trace();
}

TEST_F(HelpInstanceTest, ItemsWithoutAnEntryAskTheWindowFirst)
{
    struct Case {
        uint16_t window;
        uint16_t item;
        bool answer;
        std::optional<Page> shown;
    } cases[] = {
        { 1111, 105, false, panel(2100) }, // the help button: the window's extended help
        { 1111, 105, true, std::nullopt }, // the window has given help itself
        { 1020, 101, false, panel(2500) },
        { 1030, 101, false, Page { Page::Kind::missing, 2999 } }, // a panel the library lacks
        { 4444, 1, false, std::nullopt }, // a window without an entry
    };
    for (const Case& c : cases) {
        // A new instance for each case, as a window left from an earlier one would hide that
        // nothing was shown.
        auto help = create();
        int asked = 0;
        help->help(c.window, c.item, false, [&] {
            ++asked;
            return c.answer;
        });
        EXPECT_EQ(asked, 1) << c.window;
        if (c.shown) {
            ASSERT_NE(help->window(), nullptr) << c.window;
            EXPECT_EQ(help->window()->page(), *c.shown) << c.window;
        } else {
            EXPECT_EQ(help->window(), nullptr) << c.window;
        }
    }
}

TEST_F(HelpInstanceTest, KeysIndexAndUsingHelp)
{
    auto help = create();
    // Panel 0 stands for no keys help, and no window is opened for it.
    help->keysHelp(1111, 0);
    EXPECT_EQ(help->window(), nullptr);
    help->keysHelp(1111, 2107);
    EXPECT_EQ(help->window()->page(), panel(2107));
    help->index();
    EXPECT_EQ(help->window()->page(), (Page { Page::Kind::index, 0 }));
    QString index = help->window()->browser()->toPlainText();
    // The index is ordered by title: "Main window" comes last although its panel, 2100, has the
    // lowest number of the three.
    EXPECT_LT(index.indexOf("General help"), index.indexOf("Keys"));
    EXPECT_LT(index.indexOf("Keys"), index.indexOf("Main window"));
    help->usingHelp();
    EXPECT_EQ(help->window()->page(), (Page { Page::Kind::usingHelp, 0 }));
    help->extendedHelp(1020);
    EXPECT_EQ(help->window()->page(), panel(2500));
}

TEST_F(HelpInstanceTest, LinksAndBackMoveThroughPanels)
{
    auto help = create();
    help->extendedHelp(1111);
    HelpWindow* window = help->window();
    // The browser's signal is raised directly, which spares the test finding the link's place in
    // the text. The history grows from 2100 to 2111 to the missing 777, and the two steps back
    // then undo it in reverse.
    emit window->browser()->anchorClicked(QUrl("panel:2111"));
    EXPECT_EQ(window->page(), panel(2111));
    emit window->browser()->anchorClicked(QUrl("panel:777"));
    EXPECT_EQ(window->page(), (Page { Page::Kind::missing, 777 }));
    QTest::keyClick(window->browser(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(window->page(), panel(2111));
    QPushButton* back = window->findChild<QPushButton*>();
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(window->page(), panel(2100));
    // At the first page nothing is left to go back to: the button is disabled and back() reports
    // false.
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(window->back());
    QTest::keyClick(window->browser(), Qt::Key_F1);
    EXPECT_EQ(window->page(), (Page { Page::Kind::usingHelp, 0 }));
    QTest::keyClick(window->browser(), Qt::Key_Escape);
    // Escape hides the window without destroying it, so the pointer may still be used.
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(shown({ { "panel", 2111 }, { "why", "link" } })) << trace();
    EXPECT_TRUE(shown({ { "panel", 2100 }, { "why", "back" } })) << trace();
}

TEST_F(HelpInstanceTest, NoInstanceWithoutAUsableLibraryOrTable)
{
    std::ofstream(dir_ / "BROKEN.HLP") << ":helpfile 1\n:panel 1 A\nsee [[2]]\n";
    struct Case {
        HELPINIT init;
        ULONG code;
        std::string traced;
    } cases[] = {
        { init("NONE.HLP"), HMERR_NO_LIBRARY, "\"library\":\"NONE.HLP\",\"error\":\"no help library" },
        { init("BROKEN.HLP"), HMERR_DAMAGED_LIBRARY, "BROKEN.HLP\",\"error\":\"line 3: the link names panel 2" },
        { init(nullptr), HMERR_INVALID_INIT, "names no help library" },
        { init(), HMERR_INVALID_INIT, "" },
        { init(), HMERR_HELPTABLE_NOT_FOUND, "the help table is not a resource" },
        { init(), HMERR_HELPTABLE_NOT_FOUND, "" },
        { init(), HMERR_HELPTABLE_NOT_FOUND, "" },
    };
    cases[3].init.cb = 40; // the library name lies past the filled part
    // The form is that of a resource id, but kTables holds table 1 only.
    cases[4].init.phtHelpTable = MAKEULONG(2, 0xFFFF);
    cases[5].init.phtHelpTable = 1; // not a resource id
    cases[6].init.hmodHelpTableModule = 5;
    for (const Case& c : cases) {
        // Starts at the value that means success, so each failure must set its own code.
        ULONG code = 0;
        EXPECT_EQ(create(c.init, code), nullptr);
        EXPECT_EQ(code, c.code);
        EXPECT_NE(trace().find(c.traced), std::string::npos) << trace();
    }
}

TEST_F(HelpInstanceTest, TitleIsTheCaptionInItsCodePage)
{
    HELPINIT hi = init();
    // The byte 0x81 alone is not valid UTF-8, so the title comes out right only if it is converted
    // from the code page.
    CHAR caption[] = "Varek \x81"; // CP850 u with diaeresis
    hi.pszHelpWindowTitle = caption;
    ULONG code = 0;
    auto help = create(hi, code);
    ASSERT_TRUE(help);
    // The title can be read only once a window exists, and the index opens one without naming a
    // panel.
    help->index();
    EXPECT_EQ(help->window()->windowTitle(), QString::fromUtf8("Varek \xC3\xBC"));
}
