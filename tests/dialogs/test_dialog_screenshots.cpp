// SPDX-License-Identifier: GPL-2.0-or-later
// Every dialog shown on a real X server (Xvfb with openbox), captured with
// its frame into SCREENSHOT_DIR (default: screenshots/ in the working
// directory) so that a person can look at the layout. The test program runs
// itself again as the X client.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/processwide.h"
#include "core/globals.h"
#include "dialogs/about.h"
#include "dialogs/dialog_driver.h"
#include "dialogs/drive_tree.h"
#include "dialogs/editorchooser.h"
#include "dialogs/filechooser.h"
#include "e2e/varek.h"
#include "pm/window.h"
#include "resources/ids.h"
#include "settings/dialogs.h"
#include "settings/settings.h"

using namespace dialogtest;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Shot {
    PFNWP proc;
    ULONG id;
    const char* name;
};

const Shot kShots[] = {
    { AboutDlgProc, IDD_ABOUT, "1010-about" },
    { FileChooserDlgProc, IDD_FILE, "1020-filechooser" },
    { EditorChooserDlgProc, IDD_EDITOR, "1030-editorchooser" },
    { ProgramsDlgProc, IDD_PROGRAMS, "1040-programs" },
    { ArgumentsDlgProc, IDD_ARGUMENTS, "1050-arguments" },
    { PrinterDlgProc, IDD_PRINTER, "1060-printer" },
    { TexOptionsDlgProc, IDD_TEXOPTIONS, "1070-texoptions" },
};

fs::path screenshotDir()
{
    const char* dir = std::getenv("SCREENSHOT_DIR");
    return dir ? fs::path(dir) : fs::current_path() / "screenshots";
}

// The settings of a fresh installation, as the dialogs show them.
void loadDefaultSettings()
{
    const struct {
        CHAR* field;
        ULONG id;
    } defaults[] = {
        { programSettings.texProgram, IDS_DEFTEXPROGRAM },
        { programSettings.bigTexProgram, IDS_DEFBIGTEXPROGRAM },
        { programSettings.previewerProgram, IDS_DEFPREVIEWERPROGRAM },
        { programSettings.printerProgram, IDS_DEFPRINTERPROGRAM },
        { programSettings.sabrelProgram, IDS_DEFSABRELPROGRAM },
        { programSettings.morvilProgram, IDS_DEFMORVILPROGRAM },
        { programSettings.texArgs, IDS_DEFTEXARGS },
        { programSettings.latexArgs, IDS_DEFLATEXARGS },
        { programSettings.bigTexArgs, IDS_DEFBIGTEXARGS },
        { programSettings.bigLatexArgs, IDS_DEFBIGLATEXARGS },
        { programSettings.previewerArgs, IDS_DEFPREVIEWERARGS },
        { programSettings.printer1Args, IDS_DEFPRINTER1ARGS },
        { programSettings.printer2Args, IDS_DEFPRINTER2ARGS },
        { programSettings.sabrelArgs, IDS_DEFSABRELARGS },
        { programSettings.morvilArgs, IDS_DEFMORVILARGS },
        { programSettings.printer1Name, IDS_DEFPRINTER1NAME },
        { programSettings.printer2Name, IDS_DEFPRINTER2NAME },
    };
    for (const auto& d : defaults)
        WinLoadString(hab, NULLHANDLE, d.id, CCHTEXT, d.field);
    editorList.count = 3;
    strcpy(editorList.entries[0], "C:\\EDITORS\\E.EXE");
    strcpy(editorList.entries[1], "C:\\EDITORS\\VI.EXE");
    strcpy(editorList.entries[2], "C:\\EDITORS\\NANO.EXE");
    strcpy(editorList.current, "C:\\EDITORS\\VI.EXE");
    optionSettings = OptionSettings { 0, 1, 1, 0, 0 };
    strcpy(szCurrentFile, "C:\\TEX\\PAPER.TEX");
}

// Colours in a sample of the picture's pixels.
int colourCount(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

// The window with its frame as the screen shows it, once it is drawn: in
// colours, and the same in two grabs a little apart, so that neither the
// window manager's placing nor the painting is still going on. After the
// watchdog's time, what the screen shows then.
QPixmap grabWhenDrawn(QWidget* top)
{
    QPixmap previous;
    for (QDeadlineTimer watchdog(20000);;) {
        QDeadlineTimer pause(200);
        while (!pause.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QRect frame = top->frameGeometry();
        QPixmap pixmap
            = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        QImage image = pixmap.toImage();
        bool drawn = !pixmap.isNull() && colourCount(image) > 8 && image == previous.toImage();
        if (drawn || watchdog.hasExpired())
            return pixmap;
        previous = pixmap;
    }
}

} // namespace

// Runs only as the X client started by the test below.
TEST(DialogScreenshotsClient, CaptureEveryDialog)
{
    if (!std::getenv("DIALOG_SCREENSHOT_CLIENT"))
        GTEST_SKIP() << "runs inside DialogScreenshots.EveryDialogLooksRightOnX11";
    loadDefaultSettings();
    fs::create_directories(screenshotDir());
    for (const Shot& shot : kShots) {
        changeDirectory("C:\\TEX");
        runDialog(shot.proc, shot.id, [&](HWND hwnd) {
            os2::pm::Window* window = os2::processWide<os2::pm::WindowTable>().find(hwnd);
            ASSERT_NE(window, nullptr);
            QWidget* top = window->widget->window();
            QPixmap pixmap = grabWhenDrawn(top);
            ASSERT_FALSE(pixmap.isNull())
                << "nothing grabbed at " << top->frameGeometry().x() << "," << top->frameGeometry().y();
            QString file = QString::fromStdString((screenshotDir() / (std::string(shot.name) + ".png")).string());
            EXPECT_TRUE(pixmap.save(file)) << file.toStdString();
            WinDismissDlg(hwnd, 0);
            dialogEnded();
        });
    }
}

TEST(DialogScreenshots, EveryDialogLooksRightOnX11)
{
    if (std::getenv("DIALOG_SCREENSHOT_CLIENT"))
        GTEST_SKIP();
    support::Desktop desktop(support::Desktop::WindowManager::openbox);
    ASSERT_TRUE(desktop.hasWindowManager());
    // The client moves its working directory with the current drive's, so
    // it gets the directory as an absolute path.
    fs::path dir = fs::absolute(screenshotDir());
    fs::remove_all(dir);

    // libxkbcommon-x11 reads past a string when Qt connects to the X
    // server; AddressSanitizer's strict string checks would stop there.
    const char* asan = std::getenv("ASAN_OPTIONS");
    support::Process client({ fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=DialogScreenshotsClient.*" },
        { "DISPLAY=" + desktop.display(), "QT_QPA_PLATFORM=xcb", "DIALOG_SCREENSHOT_CLIENT=1",
            "SCREENSHOT_DIR=" + dir.string(),
            "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":strict_string_checks=0" });
    EXPECT_EQ(client.waitForExit(180s), 0);

    for (const Shot& shot : kShots) {
        SCOPED_TRACE(shot.name);
        QImage image(QString::fromStdString((dir / (std::string(shot.name) + ".png")).string()));
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(image.width(), 100);
        EXPECT_GT(image.height(), 60);
        // A drawn dialog has a frame, texts and controls: many colours.
        EXPECT_GT(colourCount(image), 8);
    }
}
