// SPDX-License-Identifier: GPL-2.0-or-later
// dvipm: a DVI previewer whose window shows a dropped DVI file in place of
// the one it shows, on the same page; the previewer the shell keeps up to
// date after each TeX run by dropping the new DVI file on it.
#include "filename.h"
#include "viewer.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("dvipm"));
    QApplication::setApplicationVersion(QStringLiteral(DVIPM_VERSION));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("dvipm")));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows a DVI file and the files dropped on its window."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"),
        QStringLiteral("The DVI file, with or without .dvi, or as a drive path (H:\\DOCS\\PAPER.DVI). "
                       "Arguments before it are those of other previewers, and are not used."));
    parser.process(app);

    // The file is the last argument: a template written for another
    // previewer puts that one's options first.
    QStringList arguments = parser.positionalArguments();
    Viewer viewer(arguments.isEmpty() ? QString() : FileName::dviFile(arguments.last()));
    viewer.show();
    return app.exec();
}
