// SPDX-License-Identifier: GPL-2.0-or-later
// dvipm's check of a PDF file's structure on any bytes: it never reads past
// them nor overflows on the offset taken from them, and what it calls whole
// begins and ends as a PDF file does.
#include "pdffile.h"

#include "fuzz.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that a read past it is seen.
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    PdfFile::State state = PdfFile::check(bytes);
    FUZZ_CHECK((state == PdfFile::State::empty) == bytes.isEmpty());
    if (state == PdfFile::State::good) {
        FUZZ_CHECK(PdfFile::looksLikePdf(bytes));
        FUZZ_CHECK(bytes.contains("startxref") && bytes.contains("%%EOF"));
    }
    return 0;
}
