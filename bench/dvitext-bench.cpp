// SPDX-License-Identifier: GPL-2.0-or-later
// The time dvipm-text takes to read pages of a DVI file: the first page with
// its fonts' metrics still to find, each page after, and a find of a word
// through the whole document.  dvitext-bench FILE.dvi RUNS WORD
#include "dvitext.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QByteArray bytes = file.readAll();
    int runs = std::atoi(argv[2]);
    QString word = QString::fromLocal8Bit(argv[3]);
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        dvitext::FontMetrics fonts;
        dvitext::DviText dvi(bytes, fonts);
        dvitext::PageText first = dvi.page(1);
        double cold = timer.nsecsElapsed() / 1e6;
        for (int page = 2; page <= dvi.pageCount(); ++page) {
            timer.restart();
            dvitext::PageText text = dvi.page(page);
            std::printf("page %g\n", timer.nsecsElapsed() / 1e6);
        }
        timer.restart();
        int hits = 0;
        for (int page = 1; page <= dvi.pageCount(); ++page)
            hits += int(dvi.page(page).find(word).size());
        std::printf("cold %g\nfind %g\nhits %d\npages %d\nglyphs %lld\n", cold, timer.nsecsElapsed() / 1e6, hits,
            dvi.pageCount(), (long long)first.glyphs.size());
    }
    return 0;
}
