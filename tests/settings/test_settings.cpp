// SPDX-License-Identifier: GPL-2.0-or-later
// The settings at start-up and Save settings, on the main window's template
// and menu, with a real profile database in a temporary file and message
// boxes answered as a user would.
#include "app/startup.h"
#include "base/processwide.h"
#include "core/globals.h"
#include "dialogs/select.h"
#include "dos/drivetree.h"
#include "pm/window.h"
#include "resources/ids.h"
#include "settings/settings.h"
#include "support/pm.h"
#include "support/scratch.h"
#include "support/trace.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// One simulated set of drives shared by the whole test run: prepare() builds it before the first
// test and finish() drops it after the last. Tests use path() to get the Linux path behind a
// drive's directory. Directories a test adds stay for the tests after it unless that test removes
// them.
std::unique_ptr<DriveTree> drives;

// What the main window does with the commands that reach it here.
MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // The command id is in the low short of mp1. Two commands are handled here and end with 0;
    // other commands and messages fall through to the default procedure.
    if (msg == WM_COMMAND) {
        switch (SHORT1FROMMP(mp1)) {
        case IDM_SELECT:
            SelectFile(hwnd, mp2);
            return 0;
        case IDM_SAVESETTINGS:
            SaveSettings(hwnd);
            return 0;
        }
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class ShellEnvironment : public support::PmEnvironment {
public:
    ShellEnvironment()
        : support::PmEnvironment("msgbox")
    {
    }

protected:
    // The class has to be registered before start() loads the main template, because PM can only
    // create a window of a class it knows. The anchor kept in hab is the one drain() fetches
    // messages with.
    void prepare() override
    {
        drives = std::make_unique<DriveTree>();
        hab = anchor();
        ASSERT_TRUE(WinRegisterClass(hab, "VAREK", ClientProc, CS_SIZEREDRAW, 0));
        std::strcpy(szCaption, "varek");
    }
    void finish() override { drives.reset(); }
};

// AddGlobalTestEnvironment returns the pointer it was given, so the cast only restores the derived
// type. GoogleTest owns the object and deletes it. Registration happens during static
// initialization, before the tests are run.
auto* const environment = static_cast<ShellEnvironment*>(testing::AddGlobalTestEnvironment(new ShellEnvironment));

// Text and style are both compared, so a box with the right words but another icon, button set or
// default button fails the test.
struct Box {
    std::string text;
    long long style;
    bool operator==(const Box&) const = default;
};

// GoogleTest finds this by argument lookup and uses it when a comparison of boxes fails. The style
// is printed as a decimal number.
void PrintTo(const Box& box, std::ostream* os)
{
    *os << "{\"" << box.text << "\", " << box.style << "}";
}

// The message boxes shown since the last call.
std::vector<Box> takeBoxes()
{
    // Taking the events also empties the trace, so tests call this without using the result to
    // forget boxes from their preparation.
    std::vector<Box> boxes;
    for (const support::TraceEvent& event : environment->trace().take())
        boxes.push_back({ event.text("text").toStdString(), event.number("style") });
    return boxes;
}

// These are complete style words, compared for equality, so a flag added to or dropped from a box
// in the program has to be changed here too.
const long long kError = MB_OK | MB_ICONHAND | MB_MOVEABLE;
const long long kWarning = MB_OK | MB_ICONEXCLAMATION | MB_MOVEABLE;
const long long kInfo = MB_ENTER | MB_ICONASTERISK | MB_MOVEABLE;
const Box kSaved = { "         Settings are saved!\r", kInfo };
const Box kNotSaved = { "         Settings could not be saved!\r", kWarning };
// MB_DEFBUTTON2 makes No the default of the Yes/No pair. A BoxAnswerer without an answer therefore
// declines to overwrite.
const Box kOverwrite
    = { "         Settings could not be read at start!\r\r         Save the settings shown over them? \r ",
          MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2 | MB_MOVEABLE };
const char* const kLocked = "The profile is locked by another program;\r         the built-in settings are used.";
const char* const kUnreadable = "The profile cannot be read;\r         the built-in settings are used.";

// The message at start about a profile that could not be read, which names
// the profile as the platform gives its name.
Box notRead(const char* reason)
{
    // PRFPROFILE carries each buffer's length next to its pointer, and the query fills both names,
    // of which only the user profile's goes into the message. USER_INI must already point at the
    // test's profile when this is called.
    CHAR szProfile[512];
    CHAR szSystem[16];
    PRFPROFILE profile = { sizeof szProfile, szProfile, sizeof szSystem, szSystem };
    EXPECT_TRUE(PrfQueryProfile(0, &profile));
    return { std::string("         Settings could not be read!\r         ") + szProfile + "\r         " + reason,
        kWarning };
}

// Presses the default button of every message box that opens, or the
// button of the given answer (an MBID_ value) where the box has it.
class BoxAnswerer {
public:
    // A message box blocks its caller in a nested event loop, and the timer still fires there. The
    // answerer must therefore exist before the call that opens the box and outlive it. Destroying
    // it destroys the timer and with it the connection.
    explicit BoxAnswerer(ULONG answer = 0)
    {
        QObject::connect(&timer_, &QTimer::timeout, [answer] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                    // The default button is the starting choice, and only MBID_YES looks for
                    // another one. With MBID_YES and a box that has just one confirming button and
                    // no Yes role, such as the one after a successful save, the default is still
                    // pressed.
                    QAbstractButton* chosen = box->defaultButton();
                    for (QAbstractButton* button : box->buttons())
                        if (answer == MBID_YES && box->buttonRole(button) == QMessageBox::YesRole)
                            chosen = button;
                    chosen->click();
                }
        });
        timer_.start(10);
    }

private:
    QTimer timer_;
};

// Compares records by their raw memory, including what follows the terminator of a text. Records
// built in a test are therefore zeroed with {} first; otherwise leftover bytes could make equal
// settings look different.
template <typename Record> Bytes bytesOf(const Record& record)
{
    auto p = reinterpret_cast<const unsigned char*>(&record);
    return Bytes(p, p + sizeof record);
}

// Reads in binary, so that a comparison sees the file's exact bytes. A file that cannot be opened
// gives an empty string.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The stored value of an entry of the shell, whatever its size.
std::optional<Bytes> stored(const char* key)
{
    // The size goes in as the room available and comes back as the length stored, and the buffer
    // is then cut to that length. A query that fails, as for a key that was never written, gives
    // nullopt, which differs from an empty value.
    Bytes value(4096);
    ULONG size = value.size();
    if (!PrfQueryProfileData(HINI_USERPROFILE, "VAREK", key, value.data(), &size))
        return std::nullopt;
    value.resize(size);
    return value;
}

void store(const char* key, const Bytes& value)
{
    // The profile call takes a non-const pointer, hence the cast. A failed assertion marks the
    // test as failed but returns only from this helper, so the test itself goes on.
    ASSERT_TRUE(
        PrfWriteProfileData(HINI_USERPROFILE, "VAREK", key, const_cast<unsigned char*>(value.data()), value.size()));
}

template <typename Record> void storeRecord(const char* key, const Record& record)
{
    store(key, bytesOf(record));
}

// The size is checked before the copy, so a missing or odd-sized value records a failure and
// returns zeroed options instead of reading past the data.
OptionSettings storedOptions()
{
    OptionSettings options {};
    std::optional<Bytes> value = stored("OPTIONSETTINGS");
    EXPECT_TRUE(value && value->size() == sizeof options);
    if (value && value->size() == sizeof options)
        std::memcpy(&options, value->data(), sizeof options);
    return options;
}

// The fields not set here stay zero, which keeps byte comparisons exact. The TeX program differs
// from the built-in C:\EMTEX\TEXP.EXE, so a test can tell stored programs from the defaults.
ProgramSettings programsWithPreviewer(const char* previewer)
{
    ProgramSettings programs {};
    std::strcpy(programs.texProgram, "C:\\TEX\\TEX.EXE");
    std::strcpy(programs.previewerProgram, previewer);
    return programs;
}

// PM measures from the lower left corner with y growing upward, so a y of 10 means ten pixels
// above the bottom of the screen.
SWP framePos()
{
    SWP swp {};
    WinQueryWindowPos(hwndFrame, &swp);
    return swp;
}

std::string frameTitle()
{
    CHAR szTitle[CCHMESSAGE];
    WinQueryWindowText(hwndFrame, sizeof szTitle, szTitle);
    return szTitle;
}

// TRUE in the second short makes the query search the submenus too, where the items are. The reply
// holds only the attribute bits named in mask, so a nonzero result means that the attribute is
// set.
USHORT menuAttr(USHORT id, USHORT mask)
{
    HWND hwndMenu = WinWindowFromID(hwndFrame, FID_MENU);
    return SHORT1FROMMR(WinSendMsg(hwndMenu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(mask)));
}

bool menuChecked(USHORT id)
{
    return menuAttr(id, MIA_CHECKED) != 0;
}
bool menuDisabled(USHORT id)
{
    return menuAttr(id, MIA_DISABLED) != 0;
}

std::string currentDirectory()
{
    // Drives count from 1 for A, so disk 3 gives '@' + 3 = 'C'. Drive 0 in the directory query
    // means the current drive. The query returns the path without drive or leading backslash, so
    // both are put in front, and a root directory reads as D:\.
    ULONG disk = 0, map = 0;
    DosQueryCurrentDisk(&disk, &map);
    CHAR buf[256];
    ULONG cb = sizeof buf;
    if (DosQueryCurrentDir(0, (PBYTE)buf, &cb) != NO_ERROR)
        return "<error>";
    return std::string(1, char('@' + disk)) + ":\\" + buf;
}

// Makes the drive's directory current, and that drive.
void changeDirectory(ULONG disk, const char* dir)
{
    // The disk comes first because a directory given without a drive letter applies to the current
    // drive. Each drive keeps its own current directory, so a later change to another drive leaves
    // this one as set.
    ASSERT_EQ(DosSetDefaultDisk(disk), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir(dir), NO_ERROR);
}

// Handles what is queued now, and what that posts in turn.
void drain()
{
    // WM_QUIT serves as an end marker: WinGetMsg returns FALSE on it, which ends the inner loop
    // once the messages queued before it are handled. What those handlers post lands behind the
    // marker and is handled in the second round. Messages posted during the second round stay
    // queued, so a longer chain of posts would need more rounds.
    QMSG qmsg;
    for (int round = 0; round < 2; ++round) {
        WinPostMsg(WinWindowFromID(hwndFrame, FID_CLIENT), WM_QUIT, MPVOID, MPVOID);
        while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
            WinDispatchMsg(hab, &qmsg);
    }
}

class Settings : public ::testing::Test {
protected:
    // Each test starts with no profile file, since the path lies in the fixture's own scratch
    // directory. D: is put at its root first and C: last, so that C:\Docs is the current directory
    // when the test begins. Boxes left by an earlier test are dropped.
    void SetUp() override
    {
        profile_ = dir_ / "os2.ini";
        setenv("USER_INI", profile_.c_str(), 1);
        changeDirectory(4, "\\");
        changeDirectory(3, "\\Docs");
        takeBoxes();
    }
    void TearDown() override
    {
        // The frame handle is a global that outlives the fixture. It is cleared after the window
        // is destroyed because start() destroys whatever frame it still finds there.
        if (hwndFrame)
            WinDestroyWindow(hwndFrame);
        hwndFrame = NULLHANDLE;
        unsetenv("USER_INI");
    }

    // Starts the shell's window as the program does, with the command
    // line's argument when given, and runs it until it is complete.
    void start(std::optional<std::string> argument = std::nullopt)
    {
        // Many starts share one process, so the globals are put back by hand to values that stand
        // for a new one. The format is 0 here while the default after loading is 1, so a load that
        // leaves the field alone shows up in the tests.
        programSettings = {};
        editorList = {};
        optionSettings = { 0, 1, 0, 0, 0 };
        idProfileUnread = 0;
        std::string program = "varek";
        std::string name = argument.value_or("");
        // The strings are local and mutable because argv holds plain char pointers. Without an
        // argument the count is 1, so the empty name behind the program is not counted as an
        // argument.
        char* argv[] = { program.data(), name.data(), nullptr };
        TakeStartupFile(argument ? 2 : 1, argv);
        // From here to the end of the start, a box gets its default button pressed; without this,
        // a box about an unreadable profile would wait for a user and hang the test.
        BoxAnswerer answerer;
        if (hwndFrame)
            WinDestroyWindow(hwndFrame);
        hwndFrame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, IDD_MAIN, nullptr);
        ASSERT_NE(hwndFrame, NULLHANDLE);
        hwndClient_ = WinWindowFromID(hwndFrame, FID_CLIENT);
        // The menu is attached before the settings are loaded, because the update modes read from
        // the profile show as checked or disabled items in it. WM_UPDATEFRAME tells the frame that
        // it has gained a control and must lay itself out again.
        WinLoadMenu(hwndFrame, NULLHANDLE, ID_MAINMENU);
        WinSendMsg(hwndFrame, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), MPVOID);
        LoadSettings(hwndClient_);
        // Both buttons begin disabled. For a .MOR or .SAB file, the matching one must be enabled
        // by the time start() returns, so this has to stay ahead of drain(), which handles the
        // commands still queued.
        WinEnableWindow(WinWindowFromID(hwndClient_, IDB_SABREL), FALSE);
        WinEnableWindow(WinWindowFromID(hwndClient_, IDB_MORVIL), FALSE);
        RestoreWindowPosition(hwndFrame);
        drain();
    }

    // A command from the menu, as the main window receives it.
    void command(USHORT id)
    {
        // The command is posted rather than sent and takes effect inside drain(), so the answerer
        // has to live until drain() returns.
        BoxAnswerer answerer;
        WinPostMsg(hwndClient_, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        drain();
    }

    // Save settings with its message boxes answered as a user would: with
    // their default button, or the answer given.
    void save(ULONG answer = 0)
    {
        // Calls SaveSettings directly, without the menu and the queue, which lets a test choose
        // the answer; command() always takes the default buttons.
        BoxAnswerer answerer(answer);
        SaveSettings(hwndClient_);
    }

    bool isChecked(ULONG id)
    {
        return SHORT1FROMMR(WinSendDlgItemMsg(hwndClient_, id, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
    }

    std::string itemText(ULONG id)
    {
        CHAR sz[CCHTEXT];
        WinQueryDlgItemText(hwndClient_, id, sizeof sz, sz);
        return sz;
    }

    void click(ULONG id)
    {
        // Finds the Qt widget behind the PM window and clicks it with the mouse, so the button
        // changes its state as it would for a user. Qt's events are processed first, then the PM
        // messages they may have posted.
        os2::pm::Window* window = os2::processWide<os2::pm::WindowTable>().find(WinWindowFromID(hwndClient_, id));
        ASSERT_TRUE(window && window->widget);
        QTest::mouseClick(window->widget.data(), Qt::LeftButton);
        QApplication::processEvents();
        drain();
    }

    // Members are initialized in the order they are declared, so scratch_ must stay above dir_,
    // which takes its path. GoogleTest makes a new fixture for each test, and so a new directory.
    support::ScratchDir scratch_ { "varek-settings" };
    const fs::path dir_ = scratch_.path();
    fs::path profile_;
    HWND hwndClient_ = NULLHANDLE;
};

TEST_F(Settings, EmptyProfileGivesEveryDefault)
{
    start();
    // The pairs point into the global record, so they show what start() has just loaded. Each text
    // is checked on its own, and a failure prints the value that is wrong.
    const std::pair<const CHAR*, const char*> fields[] = {
        { programSettings.texProgram, "C:\\EMTEX\\TEXP.EXE" },
        { programSettings.bigTexProgram, "C:\\EMTEX\\BTEXP.EXE" },
        { programSettings.previewerProgram, "C:\\EMTEX\\DVISCR.EXE" },
        { programSettings.printerProgram, "C:\\EMTEX\\DVIHPLJ.EXE" },
        { programSettings.sabrelProgram, "C:\\EMTEX\\DUMMY.EXE" },
        { programSettings.morvilProgram, "C:\\EMTEX\\DUMMY.EXE" },
        { programSettings.texArgs, "&plain %1.TEX" },
        { programSettings.latexArgs, "&lplain %1.TEX" },
        { programSettings.bigTexArgs, "&plain %1.TEX" },
        { programSettings.bigLatexArgs, "&lplain %1.TEX" },
        { programSettings.previewerArgs, "@lj.cnf // /ocr=2/fl=-1/o2/s2/oucm/hx1in/hy1in %1" },
        { programSettings.printer1Args, "@lj.cnf // /od+ /po:prn %1" },
        { programSettings.printer2Args, "@lj.cnf // %1 A:%2.hp" },
        { programSettings.sabrelArgs, "" },
        { programSettings.morvilArgs, "" },
        { programSettings.printer1Name, "HP-DeskJet" },
        { programSettings.printer2Name, "HP-LaserJet" },
    };
    for (const auto& [field, expected] : fields)
        EXPECT_STREQ(field, expected);
    EXPECT_EQ(editorList.count, 0);
    EXPECT_STREQ(editorList.current, "C:\\OS2\\E.EXE");
    EXPECT_EQ(optionSettings.texVariant, 0);
    EXPECT_EQ(optionSettings.printerChoice, 1);
    EXPECT_EQ(optionSettings.format, 1);
    EXPECT_EQ(optionSettings.previewUpdate, 0);
    EXPECT_EQ(optionSettings.previewMinMax, 0);

    EXPECT_TRUE(isChecked(IDB_FORMATLATEX));
    EXPECT_FALSE(isChecked(IDB_FORMATTEX));
    for (USHORT id : { IDM_MINMAX, IDM_RESTART, IDM_DRAGDROP })
        EXPECT_FALSE(menuChecked(id)) << id;
    for (ULONG id : { IDT_EDIT, IDT_TEX, IDT_PREVIEW, IDT_PRINT })
        EXPECT_EQ(itemText(id), "-") << id;

    // The new file's name is built from the current directory, which SetUp() left at C:\Docs.
    EXPECT_STREQ(szCurrentFile, "C:\\Docs\\NEWTEX.TEX");
    EXPECT_EQ(takeBoxes(), std::vector<Box> {});
}

TEST_F(Settings, FirstStartPlacesTheWindowAtTheBottomRight)
{
    start();
    SWP swp = framePos();
    EXPECT_TRUE(WinIsWindowVisible(hwndFrame));
    EXPECT_GT(swp.cx, 0);
    // The frame's right edge lies ten pixels inside the screen. On a screen 1024 wide, for
    // example, a frame 400 wide would stand at x = 614.
    EXPECT_EQ(swp.x + swp.cx, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - 10);
    EXPECT_EQ(swp.y, 10);
    EXPECT_EQ(frameTitle(), "Varek:  C:\\Docs\\NEWTEX.TEX");
}

TEST_F(Settings, StoredRecordsAreTakenWhole)
{
    ProgramSettings programs = programsWithPreviewer("C:\\EMTEX\\DVIPM.EXE");
    // What follows a text in its field is kept as it came.
    std::strcpy(programs.printer2Name, "LONGER PRINTER NAME");
    // The shorter text overwrites only the first three characters with L, P and the terminator, so
    // GER PRINTER NAME remains behind it. The byte comparison below would fail if loading copied
    // the texts as strings.
    std::strcpy(programs.printer2Name, "LP");
    EditorList editors {};
    editors.count = 2;
    std::strcpy(editors.entries[0], "C:\\BIN\\VI.EXE");
    std::strcpy(editors.entries[1], "C:\\BIN\\NANO.EXE");
    std::strcpy(editors.current, "C:\\BIN\\NANO.EXE");
    // In order these are the TeX variant, the printer choice, the format, the preview update and
    // min/max. The first four differ from the defaults 0, 1, 1, 0, and so does the last, so a
    // field left at its default is noticed.
    const OptionSettings options = { 1, 2, 0, 1, 1 };
    storeRecord("PROGSETTINGS", programs);
    storeRecord("EDSETTINGS", editors);
    storeRecord("OPTIONSETTINGS", options);

    start();
    EXPECT_EQ(bytesOf(programSettings), bytesOf(programs));
    EXPECT_EQ(bytesOf(editorList), bytesOf(editors));
    EXPECT_EQ(bytesOf(optionSettings), bytesOf(options));
    EXPECT_TRUE(isChecked(IDB_FORMATTEX));
    EXPECT_FALSE(isChecked(IDB_FORMATLATEX));
}

TEST_F(Settings, StoredUpdateModesShowInTheMenu)
{
    struct Case {
        SHORT previewUpdate, previewMinMax;
        // The min/max value expected after loading, which can differ from the stored one: an
        // update of 2 with min/max 1 loads as 2 and 0, and its menu item is then unchecked and
        // disabled.
        SHORT loadedMinMax;
        bool minMaxChecked, minMaxDisabled, restartChecked, dragDropChecked;
    };
    const Case cases[] = {
        { 2, 1, 0, false, true, true, false }, // restart leaves nothing to minimize
        { 2, 0, 0, false, true, true, false }, { 1, 0, 0, false, false, false, true }, // drag and drop
        { 1, 1, 1, true, false, false, true }, { 0, 1, 1, true, false, false, false },
        { 7, 0, 0, false, false, false, false }, // out of range: used as read
    };
    // Written once, since the loop replaces only the options. Each start() resets the globals and
    // reads both records again.
    storeRecord("PROGSETTINGS", programsWithPreviewer("C:\\DVIPM\\DVIPM.EXE"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "update " << c.previewUpdate << ", min/max " << c.previewMinMax);
        storeRecord("OPTIONSETTINGS", OptionSettings { 0, 1, 1, c.previewUpdate, c.previewMinMax });
        start();
        EXPECT_EQ(optionSettings.previewUpdate, c.previewUpdate);
        EXPECT_EQ(optionSettings.previewMinMax, c.loadedMinMax);
        EXPECT_EQ(menuChecked(IDM_MINMAX), c.minMaxChecked);
        EXPECT_EQ(menuDisabled(IDM_MINMAX), c.minMaxDisabled);
        EXPECT_EQ(menuChecked(IDM_RESTART), c.restartChecked);
        EXPECT_EQ(menuChecked(IDM_DRAGDROP), c.dragDropChecked);
    }
}

TEST_F(Settings, RestartModeIsSavedWithoutMinMax)
{
    storeRecord("PROGSETTINGS", programsWithPreviewer("C:\\DVIPM\\DVIPM.EXE"));
    // Update 2 together with min/max 1 is the pair that loading reduces to 2 and 0. Saving without
    // any change by the user then writes the reduced pair, so the stored 1 becomes 0.
    storeRecord("OPTIONSETTINGS", OptionSettings { 0, 1, 1, 2, 1 });
    start();
    command(IDM_SAVESETTINGS);
    OptionSettings options = storedOptions();
    EXPECT_EQ(options.previewUpdate, 2);
    EXPECT_EQ(options.previewMinMax, 0);
}

// A value the shell did not write, by its size or its contents, is absent:
// its record takes the defaults, the others are read.
TEST_F(Settings, UnusableValuesCountAsAbsent)
{
    // Filling a whole field with letters leaves it without a terminator. These records have the
    // right length, so only a look at their contents can reject them, as with the editor counts 9
    // and -1.
    ProgramSettings unterminated = programsWithPreviewer("C:\\X.EXE");
    std::memset(unterminated.morvilArgs, 'A', CCHTEXT);
    EditorList tooMany {};
    tooMany.count = 9;
    EditorList negative {};
    negative.count = -1;
    EditorList unterminatedEditor {};
    std::memset(unterminatedEditor.current, 'E', CCHTEXT);

    struct Case {
        const char* key;
        Bytes value;
    };
    // The rows given as plain bytes are rejected for their length, the rows from bytesOf for what
    // they hold.
    const Case cases[] = {
        { "PROGSETTINGS", Bytes(1359, 'A') },
        { "PROGSETTINGS", Bytes(1361, 0) },
        { "PROGSETTINGS", bytesOf(unterminated) },
        { "EDSETTINGS", Bytes(720, 0) },
        { "EDSETTINGS", Bytes(724, 0) },
        { "EDSETTINGS", bytesOf(tooMany) },
        { "EDSETTINGS", bytesOf(negative) },
        { "EDSETTINGS", bytesOf(unterminatedEditor) },
        { "OPTIONSETTINGS", Bytes { 0, 0, 2, 0, 0, 0, 1, 0 } },
        { "OPTIONSETTINGS", Bytes(12, 1) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << ", " << c.value.size() << " bytes");
        // Each case starts from an empty profile and three good records, then replaces one with
        // the bad value. This shows both that the bad record falls back to its defaults and that
        // the other two are still read.
        fs::remove(profile_);
        EditorList editors {};
        editors.count = 1;
        std::strcpy(editors.entries[0], "C:\\VI.EXE");
        std::strcpy(editors.current, "C:\\VI.EXE");
        storeRecord("PROGSETTINGS", programsWithPreviewer("C:\\DVIPM.EXE"));
        storeRecord("EDSETTINGS", editors);
        storeRecord("OPTIONSETTINGS", OptionSettings { 1, 2, 0, 0, 0 });
        store(c.key, c.value);
        start();
        const std::string key = c.key;
        if (key == "PROGSETTINGS")
            EXPECT_STREQ(programSettings.previewerProgram, "C:\\EMTEX\\DVISCR.EXE");
        else
            EXPECT_STREQ(programSettings.previewerProgram, "C:\\DVIPM.EXE");
        if (key == "EDSETTINGS") {
            EXPECT_EQ(editorList.count, 0);
            EXPECT_STREQ(editorList.current, "C:\\OS2\\E.EXE");
        } else {
            EXPECT_EQ(bytesOf(editorList), bytesOf(editors));
        }
        // The stored record and the defaults differ in the first three fields, 1, 2, 0 against 0,
        // 1, 1, so a load that mixed the two would match neither.
        if (key == "OPTIONSETTINGS")
            EXPECT_EQ(bytesOf(optionSettings), bytesOf(OptionSettings { 0, 1, 1, 0, 0 }));
        else
            EXPECT_EQ(bytesOf(optionSettings), bytesOf(OptionSettings { 1, 2, 0, 0, 0 }));
    }
}

TEST_F(Settings, SaveWritesTheFourEntries)
{
    start();
    // The globals are changed directly, as saving takes the programs, the editors and the TeX
    // variant from them. The window position comes from the frame itself.
    std::strcpy(programSettings.texArgs, "&plain \\nonstopmode %1.TEX");
    editorList.count = 1;
    std::strcpy(editorList.entries[0], "C:\\BIN\\VI.EXE");
    optionSettings.texVariant = 1;
    // With SWP_MOVE alone the two zeros for the size are ignored, so the frame keeps its width and
    // height.
    WinSetWindowPos(hwndFrame, HWND_TOP, 30, 40, 0, 0, SWP_MOVE);
    command(IDM_SAVESETTINGS);

    EXPECT_EQ(takeBoxes(), std::vector<Box> { kSaved });
    EXPECT_EQ(stored("PROGSETTINGS"), bytesOf(programSettings));
    EXPECT_EQ(stored("EDSETTINGS"), bytesOf(editorList));
    // The first 1 is the variant set above; the printer choice and the format keep their defaults
    // of 1.
    EXPECT_EQ(bytesOf(storedOptions()), bytesOf(OptionSettings { 1, 1, 1, 0, 0 }));
    SWP swp = framePos();
    WindowPosition pos = { 30, 40, (SHORT)swp.cx, (SHORT)swp.cy };
    EXPECT_EQ(stored("WINPOSSETTINGS1"), bytesOf(pos));
}

TEST_F(Settings, SavedFormatIsTheButtonsNotTheField)
{
    start();
    ASSERT_EQ(optionSettings.format, 1);
    click(IDB_FORMATTEX);
    ASSERT_TRUE(isChecked(IDB_FORMATTEX));
    command(IDM_SAVESETTINGS);
    // The click changes the button but leaves the global at 1, and the save writes 0: the stored
    // format is read from the buttons at the time of saving. Code that sets only the field would
    // not change what is saved.
    EXPECT_EQ(storedOptions().format, 0);
    EXPECT_EQ(optionSettings.format, 1);

    click(IDB_FORMATLATEX);
    command(IDM_SAVESETTINGS);
    EXPECT_EQ(storedOptions().format, 1);
}

TEST_F(Settings, RepeatedSaveWritesTheSameBytes)
{
    start();
    command(IDM_SAVESETTINGS);
    std::vector<std::optional<Bytes>> first;
    for (const char* key : { "WINPOSSETTINGS1", "OPTIONSETTINGS", "PROGSETTINGS", "EDSETTINGS" })
        first.push_back(stored(key));
    command(IDM_SAVESETTINGS);
    std::vector<std::optional<Bytes>> second;
    for (const char* key : { "WINPOSSETTINGS1", "OPTIONSETTINGS", "PROGSETTINGS", "EDSETTINGS" })
        second.push_back(stored(key));
    EXPECT_EQ(first, second);
    // Two missing values would compare equal, so the comparison above proves nothing until each
    // entry is known to exist.
    for (const auto& value : first)
        EXPECT_TRUE(value.has_value());
    EXPECT_EQ(takeBoxes(), std::vector<Box>(2, kSaved));
}

TEST_F(Settings, PositionComesBackAfterRestart)
{
    start();
    SWP before = framePos();
    const LONG cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    const struct {
        // Neither place is the one used on a first start, ten pixels from the right and the
        // bottom, so a position that was not restored is noticed. The second leaves five pixels
        // free at the right edge.
        LONG x, y;
    } places[] = { { 5, 25 }, { cxScreen - before.cx - 5, 300 } };
    for (const auto& place : places) {
        SCOPED_TRACE(place.x);
        WinSetWindowPos(hwndFrame, HWND_TOP, place.x, place.y, 0, 0, SWP_MOVE);
        command(IDM_SAVESETTINGS);
        // Stands for a restart: the old frame is destroyed and a new one is loaded, so the
        // position can only come from the profile.
        start();
        SWP after = framePos();
        EXPECT_EQ(after.x, place.x);
        EXPECT_EQ(after.y, place.y);
        EXPECT_EQ(after.cx, before.cx);
        EXPECT_EQ(after.cy, before.cy);
        EXPECT_TRUE(WinIsWindowVisible(hwndFrame));
    }
}

// A stored position that cannot be right (a damaged or foreign profile, a
// window dragged partly off the screen, a larger screen): the frame keeps
// its own size and comes wholly onto the screen; the stored value stays as
// it is.
TEST_F(Settings, UnusableStoredPositionKeepsTheFrameItsSizeAndOnTheScreen)
{
    // This first start has no stored position and gives the frame's own size, against which every
    // case below is measured.
    start();
    const SWP own = framePos();
    const LONG cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    const LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    const SHORT cx = (SHORT)own.cx, cy = (SHORT)own.cy;
    // The rows cover extremes of the SHORT range, an empty size, places far off the screen and
    // places partly off it. With y at cyScreen - cy / 4, only the lowest quarter of the frame
    // would be on the screen, as y counts from the bottom.
    const WindowPosition places[] = {
        { 32767, 32767, 32767, 32767 }, { 0, 0, 0, 0 }, { 10, 2000, cx, cy }, { -5000, 10, cx, cy },
        { -32768, -32768, -32768, -32768 }, { 10, (SHORT)(cyScreen - cy / 4), cx, cy },
        { -40, 25, cx, cy }, // dragged partly off the left edge
    };
    for (const WindowPosition& place : places) {
        SCOPED_TRACE(std::to_string(place.x) + "," + std::to_string(place.y));
        storeRecord("WINPOSSETTINGS1", place);
        start();
        SWP swp = framePos();
        EXPECT_EQ(swp.cx, own.cx);
        EXPECT_EQ(swp.cy, own.cy);
        EXPECT_GE(swp.x, 0);
        EXPECT_LE(swp.x + swp.cx, cxScreen);
        EXPECT_GE(swp.y, 0);
        EXPECT_LT(swp.y + swp.cy, cyScreen);
        EXPECT_TRUE(WinIsWindowVisible(hwndFrame));
        // Correcting the position touches only the window. The profile keeps the odd value until
        // the user saves.
        EXPECT_EQ(stored("WINPOSSETTINGS1"), bytesOf(place));
    }

    // Moved as little as it takes: its frame's left edge to the screen's.
    storeRecord("WINPOSSETTINGS1", WindowPosition { -40, 25, cx, cy });
    start();
    // Qt's frameGeometry() includes the window's decoration, so this checks the outer left edge.
    // The y of 25 was already usable and must not change: only the direction that is off the
    // screen is corrected.
    QWidget* widget = os2::processWide<os2::pm::WindowTable>().find(hwndFrame)->widget;
    EXPECT_EQ(widget->frameGeometry().x(), 0);
    EXPECT_EQ(framePos().y, 25);
}

TEST_F(Settings, DamagedProfileGivesDefaultsAndIsNotOverwritten)
{
    // Plain text is not an SQLite database, so the profile exists but cannot be read. The position
    // in it must not be used, and the frame stands at y = 10 as on a first start.
    const std::string damaged = "[VAREK]\nWINPOSSETTINGS1=10 10 200 100\n";
    std::ofstream(profile_, std::ios::binary) << damaged;
    start();
    EXPECT_STREQ(programSettings.texProgram, "C:\\EMTEX\\TEXP.EXE");
    EXPECT_STREQ(editorList.current, "C:\\OS2\\E.EXE");
    EXPECT_EQ(optionSettings.format, 1);
    EXPECT_EQ(framePos().y, 10);
    EXPECT_EQ(takeBoxes(), std::vector<Box> { notRead(kUnreadable) });

    // Asked first, with No the default: nothing is written.
    save();
    EXPECT_EQ(takeBoxes(), std::vector<Box> { kOverwrite });
    EXPECT_EQ(readFile(profile_), damaged);
}

TEST_F(Settings, LockedProfileIsSaidAndSaveAsksBeforeItOverwrites)
{
    ProgramSettings programs = programsWithPreviewer("C:\\BIN\\DVIPM.EXE");
    const OptionSettings options = { 1, 2, 0, 1, 1 };
    storeRecord("PROGSETTINGS", programs);
    storeRecord("OPTIONSETTINGS", options);
    // The file's bytes are kept so that the test can later show that a declined save changed
    // nothing at all, not just that the records read the same.
    const std::string before = readFile(profile_);

    // Another program holds the profile's write lock for the whole start.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(profile_.c_str(), &holder), SQLITE_OK);
    // With SQLite's rollback journal, an exclusive transaction keeps other connections from
    // reading as well as writing, so the start finds a profile it cannot read although nothing in
    // it is damaged.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    start();
    EXPECT_TRUE(WinIsWindowVisible(hwndFrame));
    EXPECT_STREQ(programSettings.texProgram, "C:\\EMTEX\\TEXP.EXE");
    EXPECT_EQ(takeBoxes(), std::vector<Box> { notRead(kLocked) });

    // The lock is gone; Save asks, and No (the default) writes nothing.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    // The transaction wrote nothing, so rolling it back leaves the file as it was. It must end
    // before save(), so that the only thing protecting the stored settings is the user's answer.
    sqlite3_close(holder);
    save();
    EXPECT_EQ(takeBoxes(), std::vector<Box> { kOverwrite });
    EXPECT_EQ(readFile(profile_), before);
    EXPECT_EQ(stored("PROGSETTINGS"), bytesOf(programs));
    EXPECT_EQ(storedOptions().previewUpdate, 1);

    // A start that reads them has the user's settings, and says nothing.
    start();
    EXPECT_EQ(bytesOf(programSettings), bytesOf(programs));
    EXPECT_EQ(takeBoxes(), std::vector<Box> {});
}

TEST_F(Settings, SaveOverUnreadSettingsWhenTheUserSaysYes)
{
    storeRecord("PROGSETTINGS", programsWithPreviewer("C:\\BIN\\DVIPM.EXE"));
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(profile_.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    start();
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // Drops the message about the locked profile, so that the next check sees only the boxes of
    // the save.
    takeBoxes();

    save(MBID_YES);
    EXPECT_EQ(takeBoxes(), (std::vector<Box> { kOverwrite, kSaved }));
    // The TeX program is the first text in the record, so the value's start reads as a C string.
    // Saying Yes has replaced the stored C:\TEX\TEX.EXE with the built-in program that the failed
    // start had put in place.
    EXPECT_STREQ(reinterpret_cast<const char*>(stored("PROGSETTINGS")->data()), "C:\\EMTEX\\TEXP.EXE");
    // Once saved, the next save does not ask again.
    save();
    EXPECT_EQ(takeBoxes(), std::vector<Box> { kSaved });
}

TEST_F(Settings, FailedThirdWriteKeepsTheLaterEntries)
{
    // The old records are stored first for two reasons: the refusing trigger fires on updates, so
    // the program entry must already exist, and each entry needs an old value that can be told
    // from the new one.
    const WindowPosition oldPos = { 1, 2, 3, 4 };
    const OptionSettings oldOptions = { 0, 1, 1, 0, 0 };
    const ProgramSettings oldPrograms = programsWithPreviewer("C:\\OLD.EXE");
    EditorList oldEditors {};
    std::strcpy(oldEditors.current, "C:\\OLD\\E.EXE");
    storeRecord("WINPOSSETTINGS1", oldPos);
    storeRecord("OPTIONSETTINGS", oldOptions);
    storeRecord("PROGSETTINGS", oldPrograms);
    storeRecord("EDSETTINGS", oldEditors);
    start();

    {
        // The profile refuses every change of the program settings.
        sqlite3* db = nullptr;
        // A trigger is kept in the database file, so it still applies to the shell's own writes
        // after this connection is closed. RAISE(ABORT) makes the one statement fail and undoes
        // its change.
        ASSERT_EQ(sqlite3_open(profile_.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db,
                      "CREATE TRIGGER refuse BEFORE UPDATE ON profile WHEN new.key = 'PROGSETTINGS' "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                      nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    WinSetWindowPos(hwndFrame, HWND_TOP, 5, 60, 0, 0, SWP_MOVE);
    optionSettings.printerChoice = 2;
    std::strcpy(programSettings.texProgram, "C:\\NEW.EXE");
    std::strcpy(editorList.current, "C:\\NEW\\E.EXE");
    takeBoxes();
    command(IDM_SAVESETTINGS);

    // One box reports the failure, and none says that the settings are saved. The entries are
    // written as position, options, programs, editors: the first two hold new values, while the
    // refused third and the fourth after it keep their old ones.
    EXPECT_EQ(takeBoxes(), std::vector<Box> { kNotSaved });
    SWP swp = framePos();
    EXPECT_EQ(stored("WINPOSSETTINGS1"), bytesOf(WindowPosition { 5, 60, (SHORT)swp.cx, (SHORT)swp.cy }));
    EXPECT_EQ(storedOptions().printerChoice, 2);
    EXPECT_EQ(stored("PROGSETTINGS"), bytesOf(oldPrograms));
    EXPECT_EQ(stored("EDSETTINGS"), bytesOf(oldEditors));
}

// The start-up file: the command line's name when its drive and directory
// exist, else the new file where the attempt left the current directory.
TEST_F(Settings, StartupFile)
{
    const std::string invalid = "         Invalid drive or path! \r\r         ";
    // 8 characters of path, 90 letters and the extension of 4 make 102, too long for a name that
    // has to fit in 80 bytes.
    const std::string tooLong = "C:\\DOCS\\" + std::string(90, 'A') + ".TEX";
    struct Case {
        std::optional<std::string> argument;
        const char* currentFile;
        const char* directory;
        std::optional<std::string> shown; // the name in the message
    };
    // Directories come back in the case they have on the disk, while the file name stays as typed.
    // With D:\NODIR\A.TEX, the change to drive D: succeeds and the one to the directory fails, so
    // the new file is D:\NEWTEX.TEX. With E: there is no drive to change to, so C:\Docs stays
    // current and the message shows the full name.
    const Case cases[] = {
        { std::nullopt, "C:\\Docs\\NEWTEX.TEX", "C:\\Docs", std::nullopt },
        { "C:\\DOCS\\SUB\\INNER.TEX", "C:\\Docs\\Sub\\INNER.TEX", "C:\\Docs\\Sub", std::nullopt },
        { "SUB\\NEW.TEX", "C:\\Docs\\Sub\\NEW.TEX", "C:\\Docs\\Sub", std::nullopt },
        { "paper.tex", "C:\\Docs\\paper.tex", "C:\\Docs", std::nullopt },
        { "D:\\WORK\\A.TEX", "D:\\Work\\A.TEX", "D:\\Work", std::nullopt },
        { "C:\\NODIR\\A.TEX", "C:\\Docs\\NEWTEX.TEX", "C:\\Docs", "C:\\NODIR" },
        { "D:\\NODIR\\A.TEX", "D:\\NEWTEX.TEX", "D:\\", "D:\\NODIR" },
        { "E:\\A.TEX", "C:\\Docs\\NEWTEX.TEX", "C:\\Docs", "E:\\A.TEX" },
        { "VERYLONGNAME.TEX", "C:\\Docs\\VERYLONGNAME.TEX", "C:\\Docs", std::nullopt },
        // A file manager's Linux path: TeX's output lands beside the file.
        { drives->path("d/Work/my paper.tex"), "D:\\Work\\my paper.tex", "D:\\Work", std::nullopt },
        { drives->path("elsewhere/a.tex"), "C:\\Docs\\NEWTEX.TEX", "C:\\Docs", drives->path("elsewhere/a.tex") },
        // The reason follows the name where the message alone does not say it.
        { tooLong, "C:\\Docs\\NEWTEX.TEX", "C:\\Docs", tooLong + "\r         Filename is too long! \r" },
        { "docs/\xE2\x82\xACuro.tex", "C:\\Docs\\NEWTEX.TEX", "C:\\Docs",
            "docs/?uro.tex\r         Filename holds a character Varek cannot keep! \r" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument.value_or("no argument"));
        // A start can change the drive and the directory, so both are set again for each case. D:
        // must be at its root for the case that ends in D:\NEWTEX.TEX.
        changeDirectory(4, "\\");
        changeDirectory(3, "\\Docs");
        takeBoxes();
        {
            // start() makes its own answerer only after it has called TakeStartupFile, so this one
            // covers that call too.
            BoxAnswerer answerer;
            start(c.argument);
        }
        EXPECT_STREQ(szCurrentFile, c.currentFile);
        EXPECT_EQ(currentDirectory(), c.directory);
        std::vector<Box> expected;
        if (c.shown)
            expected.push_back({ invalid + *c.shown, kError });
        EXPECT_EQ(takeBoxes(), expected);
        EXPECT_EQ(frameTitle(), std::string("Varek:  ") + c.currentFile);
    }
}

TEST_F(Settings, PrescannerButtonsFollowTheExtension)
{
    struct Case {
        const char* file;
        bool morvil, sabrel;
    };
    // The extension is compared with its case, so TEXT.mor enables neither button, and a file
    // named just MOR has no extension to match.
    const Case cases[] = {
        { "C:\\TEX\\TEXT.MOR", true, false },
        { "C:\\TEX\\TEXT.SAB", false, true },
        { "C:\\TEX\\TEXT.mor", false, false },
        { "C:\\TEX\\TEXT.TEX", false, false },
        { "C:\\TEX\\MOR", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        start(std::string(c.file));
        // Had the directory been refused, the current file would be NEWTEX.TEX and both buttons
        // would be disabled for the wrong reason, so the case stops here.
        ASSERT_STREQ(szCurrentFile, c.file);
        EXPECT_EQ(WinIsWindowEnabled(WinWindowFromID(hwndClient_, IDB_MORVIL)) != FALSE, c.morvil);
        EXPECT_EQ(WinIsWindowEnabled(WinWindowFromID(hwndClient_, IDB_SABREL)) != FALSE, c.sabrel);
    }
}

} // namespace

// A current directory too deep for an 80-byte name leaves the new file
// relative to it, and says nothing.
TEST_F(Settings, NewFileInADeepDirectoryStaysRelative)
{
    const std::string deep = "Docs/" + std::string(40, 'D') + "/" + std::string(40, 'E');
    fs::create_directories(drives->path("c/" + deep));
    changeDirectory(3, ("\\" + std::string(deep)).c_str());
    start();
    EXPECT_STREQ(szCurrentFile, "NEWTEX.TEX");
    EXPECT_EQ(frameTitle(), "Varek:  NEWTEX.TEX");
    EXPECT_EQ(takeBoxes(), std::vector<Box> {});
    // The drive tree is shared by all tests, so the added directories are removed again.
    fs::remove_all(drives->path("c/Docs/" + std::string(40, 'D')));
}

// A profile from before the output could be chosen holds neither the output
// nor programs for PDF: it reads as DVI, and PDF output starts from its
// programs. Stored PDF output takes the PDF programs, and needs them.
TEST_F(Settings, OutputIsDviUnlessTheProfileChoosesPdfWithItsPrograms)
{
    ProgramSettings dvi = programsWithPreviewer("C:\\BIN\\DVIPM");
    std::strcpy(dvi.previewerArgs, "%1.DVI");
    // Both records name the same previewer and differ in the TeX program and the previewer's
    // arguments, which is enough for a byte comparison to tell whose programs were loaded.
    ProgramSettings pdf = programsWithPreviewer("C:\\BIN\\DVIPM");
    std::strcpy(pdf.texProgram, "C:\\BIN\\LATEXMK");
    std::strcpy(pdf.previewerArgs, "%1.PDF");
    struct Case {
        const char* name;
        // With nullopt no output entry is written at all, which is different from storing DVI.
        std::optional<SHORT> output;
        bool pdfPrograms;
        SHORT chosen;
    } cases[] = {
        { "stored before", std::nullopt, false, OUTPUT_DVI },
        { "DVI", OUTPUT_DVI, true, OUTPUT_DVI },
        { "PDF", OUTPUT_PDF, true, OUTPUT_PDF },
        { "PDF without its programs", OUTPUT_PDF, false, OUTPUT_DVI },
        { "unknown output", SHORT(7), true, OUTPUT_DVI },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(profile_);
        storeRecord("PROGSETTINGS", dvi);
        if (c.output)
            storeRecord("OUTPUTSETTINGS", OutputSettings { *c.output });
        if (c.pdfPrograms)
            storeRecord("PDFPROGSETTINGS", pdf);
        start();
        EXPECT_EQ(outputSettings.output, c.chosen);
        EXPECT_STREQ(OutputExtension(), c.chosen == OUTPUT_PDF ? ".PDF" : ".DVI");
        EXPECT_EQ(bytesOf(programSettings), bytesOf(c.chosen == OUTPUT_PDF ? pdf : dvi));
        // The programs of the output not in use. With PDF chosen these are the DVI ones; with DVI
        // chosen they are the stored PDF ones, or a copy of the DVI ones where the profile has
        // none.
        const ProgramSettings& other = c.chosen == OUTPUT_PDF ? dvi : c.pdfPrograms ? pdf : dvi;
        EXPECT_EQ(bytesOf(otherProgramSettings), bytesOf(other));

        // Save keeps each output's programs under their own key.
        command(IDM_SAVESETTINGS);
        // This is the only box since the case began, so an unknown output or missing PDF programs
        // were replaced by DVI at the start without a message.
        EXPECT_EQ(takeBoxes(), std::vector<Box> { kSaved });
        EXPECT_EQ(stored("PROGSETTINGS"), bytesOf(dvi));
        // After a save the PDF entry exists in every case. Where it was missing it now holds the
        // copy of the DVI programs, and an output that could not be used has been replaced by DVI.
        EXPECT_EQ(stored("PDFPROGSETTINGS"), bytesOf(c.pdfPrograms ? pdf : dvi));
        EXPECT_EQ(stored("OUTPUTSETTINGS"), bytesOf(OutputSettings { c.chosen }));
    }
}

TEST_F(Settings, ChosenOutputComesBackWithItsProgramsAfterRestart)
{
    ProgramSettings dvi = programsWithPreviewer("C:\\BIN\\DVIPM");
    ProgramSettings pdf = programsWithPreviewer("C:\\BIN\\DVIPM");
    std::strcpy(pdf.latexArgs, "-pdf %1.TEX");
    storeRecord("PROGSETTINGS", dvi);
    storeRecord("PDFPROGSETTINGS", pdf);
    start();
    ASSERT_EQ(outputSettings.output, OUTPUT_DVI);
    // Choosing an output exchanges the programs in use: the PDF record becomes programSettings,
    // and the DVI record has to be kept for the way back.
    ChooseOutput(OUTPUT_PDF);
    EXPECT_EQ(bytesOf(programSettings), bytesOf(pdf));
    // A template changed with PDF output belongs to PDF output.
    std::strcpy(programSettings.previewerArgs, "%1.PDF");
    command(IDM_SAVESETTINGS);
    // The start clears programSettings first, so the changed template can only come from the
    // profile, where the save put it with the PDF programs.
    start();
    EXPECT_EQ(outputSettings.output, OUTPUT_PDF);
    EXPECT_STREQ(programSettings.latexArgs, "-pdf %1.TEX");
    EXPECT_STREQ(programSettings.previewerArgs, "%1.PDF");
    // The way back shows that the edit made under PDF did not reach the DVI programs, neither in
    // memory nor through the save and the restart.
    ChooseOutput(OUTPUT_DVI);
    EXPECT_EQ(bytesOf(programSettings), bytesOf(dvi));
}
