// SPDX-License-Identifier: GPL-2.0-or-later
// Whether a PDF file is whole, as far as its structure tells before poppler
// reads it: a PDF file begins with its header and ends with the pointer to
// its cross-reference table and "%%EOF", which TeX writes last. poppler
// itself reads a cut or damaged file as well as it can, rebuilding what is
// lost, which would show half a document as if it were the new version.
#pragma once

#include <QByteArray>

class PdfFile {
public:
    enum class State {
        good,
        empty, // nothing written yet
        notPdf, // does not begin as a PDF file does
        incomplete, // no end (yet): TeX writes it last
        damaged, // an end whose pointer leads nowhere
    };

    static State check(const QByteArray& bytes);
    // Whether bytes begin as a PDF file does (or as the start of one).
    static bool looksLikePdf(const QByteArray& bytes);
};
