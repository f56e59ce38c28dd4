// SPDX-License-Identifier: GPL-2.0-or-later
// Any bytes as a DVI file, read for the text and links of its pages: the
// reader never reads past the file or a page, and what it gives holds
// together (each character of the text from a glyph, each word found).
// Every font gets the metrics of cmr10, so that characters are set.
#include "dvitext.h"

#include "fuzz.h"

#include <QProcess>

namespace {

QString cmr10()
{
    QProcess kpsewhich;
    kpsewhich.start(QStringLiteral("kpsewhich"), { QStringLiteral("cmr10.tfm") });
    kpsewhich.waitForFinished();
    return QString::fromLocal8Bit(kpsewhich.readAllStandardOutput()).trimmed();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString metrics = cmr10();
    static dvitext::FontMetrics fonts([](const QStringList& files) {
        QHash<QString, QString> found;
        for (const QString& file : files)
            if (file.endsWith(QStringLiteral(".tfm")))
                found.insert(file, metrics);
        return found;
    });
    dvitext::DviText dvi(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), fonts);
    FUZZ_CHECK((dvi.pageCount() == 0) != dvi.problem().isEmpty());
    for (int page = 1; page <= std::min(dvi.pageCount(), 8); ++page) {
        dvitext::PageText text = dvi.page(page);
        FUZZ_CHECK(text.glyphOf.size() == text.text.size());
        for (int glyph : text.glyphOf)
            FUZZ_CHECK(glyph >= -1 && glyph < text.glyphs.size());
        if (QStringList words = text.words(); !words.isEmpty())
            FUZZ_CHECK(!text.find(words.first()).isEmpty());
    }
    return 0;
}
