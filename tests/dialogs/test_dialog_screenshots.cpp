// Every dialog shown on a real X server (Xvfb with openbox), captured with
// its frame into SCREENSHOT_DIR (default: screenshots/ in the working
// directory) so that a person can look at the layout. The test program runs
// itself again as the X client.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTime>
#include <QWidget>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "app/varek.h"
#include "dialogs/dialog_driver.h"
#include "dialogs/drive_tree.h"
#include "dialogs/editorchooser.h"
#include "dialogs/filechooser.h"
#include "pm/window.h"
#include "resources/ids.h"
#include "settings/dialogs.h"
#include "settings/settings.h"

using namespace dialogtest;
namespace fs = std::filesystem;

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

void settle(int ms)
{
    QTime until = QTime::currentTime().addMSecs(ms);
    while (QTime::currentTime() < until)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Xvfb on a display it picks itself, and openbox on it.
class XServer {
public:
    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        xvfb_ = fork();
        if (xvfb_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes the number and the newline apart; closing the pipe
        // before the newline has come makes it fail.
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return false;
        display_ = ":" + number;
        wm_ = fork();
        if (wm_ == 0) {
            setenv("DISPLAY", display_.c_str(), 1);
            execlp("openbox", "openbox", (char*)nullptr);
            _exit(127);
        }
        sleep(1); // openbox takes about a second to manage new windows
        return true;
    }
    ~XServer()
    {
        for (pid_t pid : { wm_, xvfb_ }) {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t xvfb_ = -1;
    pid_t wm_ = -1;
    std::string display_;
};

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
            settle(600);
            os2::pm::Window* window = os2::pm::WindowTable::instance().find(hwnd);
            ASSERT_NE(window, nullptr);
            QWidget* top = window->widget->window();
            QRect frame = top->frameGeometry();
            QPixmap pixmap
                = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
            ASSERT_FALSE(pixmap.isNull()) << "nothing grabbed at " << frame.x() << "," << frame.y();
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
    XServer server;
    ASSERT_TRUE(server.start());
    // The client moves its working directory with the current drive's, so
    // it gets the directory as an absolute path.
    fs::path dir = fs::absolute(screenshotDir());
    fs::remove_all(dir);

    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    pid_t client = fork();
    if (client == 0) {
        setenv("DISPLAY", server.display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("DIALOG_SCREENSHOT_CLIENT", "1", 1);
        setenv("SCREENSHOT_DIR", dir.c_str(), 1);
        // libxkbcommon-x11 reads past a string when Qt connects to the X
        // server; AddressSanitizer's strict string checks would stop there.
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::string options = std::string(asan ? asan : "") + ":strict_string_checks=0";
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        execl(self, self, "--gtest_filter=DialogScreenshotsClient.*", (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(client, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    for (const Shot& shot : kShots) {
        SCOPED_TRACE(shot.name);
        QImage image(QString::fromStdString((dir / (std::string(shot.name) + ".png")).string()));
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(image.width(), 100);
        EXPECT_GT(image.height(), 60);
        // A drawn dialog has a frame, texts and controls: many colours.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 8);
    }
}
