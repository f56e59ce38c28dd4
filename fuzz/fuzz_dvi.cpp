// SPDX-License-Identifier: GPL-2.0-or-later
// dvipm's DVI reader on any bytes: it never reads past them nor overflows
// on pointers taken from them, and what it calls whole is sane.
#include "dvifile.h"

#include "fuzz.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that a read past it is seen.
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    DviFile dvi = DviFile::read(bytes);
    if (dvi.state() != DviFile::State::good) {
        FUZZ_CHECK(dvi.pageCount() == 0);
        return 0;
    }
    // Each page takes at least its bop and eop.
    FUZZ_CHECK(dvi.pageCount() >= 0 && qint64(dvi.pageCount()) * 46 <= qint64(size));
    QSizeF paper = dvi.paperSize();
    if (!paper.isEmpty())
        FUZZ_CHECK(
            paper.width() >= 1 && paper.height() >= 1 && paper.width() <= 200 * 72.27 && paper.height() <= 200 * 72.27);
    // The same file a byte shorter is never whole: the padding or the
    // postamble is cut.
    FUZZ_CHECK(DviFile::read(bytes.left(bytes.size() - 1)).state() != DviFile::State::good
        || quint8(bytes[bytes.size() - 1]) == 223);
    return 0;
}
