// SPDX-License-Identifier: GPL-2.0-or-later
// dvipm: a DVI previewer whose window shows a dropped DVI file in place of
// the one it shows, on the same page; the previewer the shell keeps up to
// date after each TeX run by dropping the new DVI file on it.
#include "filename.h"
#include "forward.h"
#include "viewer.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

namespace {

void addOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("Shows a DVI file and the files dropped on its window."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({ QStringLiteral("editor"),
        QStringLiteral("The editor a Ctrl+click on a page opens at the line: a program, or a command in which %f "
                       "stands for the file, %l for the line and %c for the column. Default: $VISUAL, else $EDITOR."),
        QStringLiteral("command") });
    parser.addOption({ QStringLiteral("forward"),
        QStringLiteral("Shows the page of the source line in the window that shows the file, or in a new one."),
        QStringLiteral("line[:column]:source") });
    parser.addPositionalArgument(QStringLiteral("file"),
        QStringLiteral("The DVI file, with or without .dvi, or as a drive path (H:\\DOCS\\PAPER.DVI). "
                       "Arguments before it are those of other previewers, and are not used."));
}

} // namespace

int main(int argc, char** argv)
{
    // A forward request to a window that is there is answered without
    // starting the toolkit.
    QStringList commandLine;
    for (int i = 0; i < argc; ++i)
        commandLine << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser early;
    addOptions(early);
    std::optional<ForwardRequest> request;
    QString file;
    if (early.parse(commandLine) && early.isSet(QStringLiteral("forward")) && !early.isSet(QStringLiteral("help"))) {
        request = ForwardRequest::parse(early.value(QStringLiteral("forward")));
        QStringList arguments = early.positionalArguments();
        if (!request || arguments.isEmpty()) {
            std::fprintf(stderr, "dvipm: --forward takes LINE[:COLUMN]:SOURCE, and the DVI file follows it\n");
            return 2;
        }
        file = FileName::dviFile(arguments.last());
        QString answer;
        switch (forwardToWindow(file, *request, &answer)) {
        case ForwardResult::shown:
            return 0;
        case ForwardResult::notShown:
            std::fprintf(stderr, "dvipm: %s\n", qPrintable(answer));
            return 1;
        case ForwardResult::noWindow:
            break;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("dvipm"));
    QApplication::setApplicationVersion(QStringLiteral(DVIPM_VERSION));
    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);

    // The file is the last argument: a template written for another
    // previewer puts that one's options first.
    QStringList arguments = parser.positionalArguments();
    Viewer viewer(arguments.isEmpty() ? QString() : FileName::dviFile(arguments.last()));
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
