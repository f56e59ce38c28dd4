// SPDX-License-Identifier: GPL-2.0-or-later
// dvipm: a DVI and PDF previewer whose window shows a dropped file in place
// of the one it shows, on the same page; the previewer the shell keeps up to
// date after each TeX run by dropping the new DVI file on it.
#include "filename.h"
#include "forward.h"
#include "instancedir.h"
#include "viewer.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = { -1, -1 };

void onSignal(int signal)
{
    unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] ssize_t n = write(signalPipe[1], &number, 1);
}

const char description[] = "Shows a DVI or PDF file and the files dropped on its window.";
const char editorHelp[]
    = "The editor a Ctrl+click on a page opens at the line: a program, or a command in which %f stands for the "
      "file, %l for the line and %c for the column. Default: $VISUAL, else $EDITOR.";
const char forwardHelp[] = "Shows the page of the source line in the window that shows the file, or in a new one.";
const char fileHelp[] = "The DVI or PDF file, with or without .dvi or .pdf, or as a drive path (H:\\DOCS\\PAPER.DVI). "
                        "Arguments before it are those of other previewers, and are not used.";

const char keysHelp[]
    = "Keys:\n"
      "  Page Down, N, Space              The next page.\n"
      "  Page Up, P, Backspace            The page before.\n"
      "  Home, End                        The first page, the last page.\n"
      "  G                                Go to a page.\n"
      "  +, -, W                          Zoom in, zoom out, fit the width.\n"
      "  C                                The pages one under the other (the default), or one at a "
      "time.\n"
      "  Ctrl+I                           Dark pages: the colours inverted, kept for the next start.\n"
      "  Ctrl+F, /                        Find: open the find bar.\n"
      "  Enter, F3; Shift+Enter, Shift+F3 The next place found; the one before.\n"
      "  Escape                           Close the find bar.\n"
      "  a click on a link                Follow it; Alt+Left goes back.\n"
      "  a drag, Ctrl+C                   Select text on a page; copy it.\n"
      "  R, F5                            Read the file again.\n"
      "  Q                                Quit.\n";

// --help and --version are answered before Qt is started, so that they
// need no display.
bool answered(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-?") == 0) {
            std::printf("Usage: dvipm [options] [file]\n%s\n\nOptions:\n"
                        "  -h, --help                       Displays help on commandline options.\n"
                        "  -v, --version                    Displays version information.\n"
                        "  --editor <command>               %s\n"
                        "  --forward <line[:column]:source> %s\n\n"
                        "Arguments:\n  file                             %s\n\n%s",
                description, editorHelp, forwardHelp, fileHelp, keysHelp);
            return true;
        }
        if (std::strcmp(argv[i], "-v") == 0 || std::strcmp(argv[i], "--version") == 0) {
            std::printf("dvipm %s\n", DVIPM_VERSION);
            return true;
        }
    }
    return false;
}

void addOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QString::fromUtf8(description));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({ QStringLiteral("editor"), QString::fromUtf8(editorHelp), QStringLiteral("command") });
    parser.addOption(
        { QStringLiteral("forward"), QString::fromUtf8(forwardHelp), QStringLiteral("line[:column]:source") });
    parser.addPositionalArgument(QStringLiteral("file"), QString::fromUtf8(fileHelp));
}

} // namespace

int main(int argc, char** argv)
{
    if (answered(argc, argv))
        return 0;
    // A forward request to a window that is there is answered without
    // starting the toolkit.
    QStringList commandLine;
    for (int i = 0; i < argc; ++i)
        commandLine << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser early;
    addOptions(early);
    std::optional<ForwardRequest> request;
    if (early.parse(commandLine) && early.isSet(QStringLiteral("forward"))) {
        request = ForwardRequest::parse(early.value(QStringLiteral("forward")));
        QStringList arguments = early.positionalArguments();
        if (!request || arguments.isEmpty()) {
            std::fprintf(stderr, "dvipm: --forward takes LINE[:COLUMN]:SOURCE, and the DVI file follows it\n");
            return 2;
        }
        QString answer;
        switch (forwardToWindow(FileName::documentFile(arguments.last()), *request, &answer)) {
        case ForwardResult::shown:
            return 0;
        case ForwardResult::notShown:
            std::fprintf(stderr, "dvipm: %s\n", qPrintable(answer));
            return 1;
        case ForwardResult::noWindow:
            break;
        }
    }
    // What the renderer starts is dvipm's to wait for once the renderer has
    // gone, so that none of it is left.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("dvipm"));
    QApplication::setApplicationVersion(QStringLiteral(DVIPM_VERSION));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("dvipm")));

    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);

    // Ended as by Q on the signals a session ends with: the renderer's
    // processes and the temporary directory go too.
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        for (int signal : { SIGTERM, SIGINT, SIGHUP })
            sigaction(signal, &action, nullptr);
    }
    QSocketNotifier ending(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&ending, &QSocketNotifier::activated, &app, [] { QApplication::quit(); });
    InstanceDir::get();

    // The file is the last argument: a template written for another
    // previewer puts that one's options first.
    QStringList arguments = parser.positionalArguments();
    Viewer viewer(arguments.isEmpty() ? QString() : FileName::documentFile(arguments.last()));
    viewer.syncTexLink().setEditor(parser.value(QStringLiteral("editor")));
    if (request) {
        // No window shows the file yet: this one does, from the line's page.
        QString reason = viewer.syncTexLink().forward(*request);
        if (!reason.isEmpty()) {
            std::fprintf(stderr, "dvipm: %s\n", qPrintable(reason));
            return 1;
        }
    }
    viewer.show();
    return app.exec();
}
