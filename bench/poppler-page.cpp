// SPDX-License-Identifier: GPL-2.0-or-later
// bench/dvipm's floor for a PDF page: poppler's Qt 6 binding called
// directly, as dvipm calls it, in a process already running.
//
//   poppler-page FILE PAGE DPI
//       reads FILE and draws PAGE (1 = the first) once, as a process
//       that has drawn before; then prints the ms that poppler takes to
//       open it from memory and draw PAGE at DPI with dvipm's render hints
#include <poppler-qt6.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: poppler-page FILE PAGE DPI\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QByteArray bytes = file.readAll();
    double dpi = std::atof(argv[3]);
    int number = std::atoi(argv[2]);
    auto draw = [&] {
        std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
        if (!document)
            return false;
        document->setRenderHint(Poppler::Document::Antialiasing);
        document->setRenderHint(Poppler::Document::TextAntialiasing);
        std::unique_ptr<Poppler::Page> page = document->page(number - 1);
        return page && !page->renderToImage(dpi, dpi).isNull();
    };
    if (!draw())
        return 1;
    QElapsedTimer clock;
    clock.start();
    if (!draw())
        return 1;
    std::printf("%.2f\n", clock.nsecsElapsed() / 1e6);
    return 0;
}
