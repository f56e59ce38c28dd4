// SPDX-License-Identifier: GPL-2.0-or-later
#include "pdffile.h"

#include <QByteArrayView>

#include <cctype>

namespace {

constexpr QByteArrayView header = "%PDF-";
// Readers look for the header and the end this far in from either end of
// the file; some writers put a few bytes before the header.
constexpr qsizetype window = 1024;

bool isSpace(char c)
{
    // PDF's white space: NUL, tab, line feed, form feed, carriage return, blank.
    return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

qsizetype skipSpace(QByteArrayView bytes, qsizetype at)
{
    while (at < bytes.size() && isSpace(bytes[at]))
        ++at;
    return at;
}

// A non-negative decimal number at at, of at most 18 digits so that it
// cannot overflow; -1 when there is none.
qsizetype number(QByteArrayView bytes, qsizetype& at)
{
    qsizetype value = 0;
    qsizetype digits = 0;
    while (at < bytes.size() && isDigit(bytes[at])) {
        if (++digits > 18)
            return -1;
        value = value * 10 + (bytes[at++] - '0');
    }
    return digits == 0 ? -1 : value;
}

// Whether offset is where a cross-reference table ("xref") or stream
// ("N G obj") begins.
bool crossReferenceAt(QByteArrayView bytes, qsizetype offset)
{
    QByteArrayView rest = bytes.sliced(offset);
    if (rest.startsWith("xref"))
        return true;
    qsizetype at = 0;
    if (number(rest, at) < 0 || at >= rest.size() || !isSpace(rest[at]))
        return false;
    at = skipSpace(rest, at);
    if (number(rest, at) < 0)
        return false;
    at = skipSpace(rest, at);
    return rest.sliced(at).startsWith("obj");
}

} // namespace

bool PdfFile::looksLikePdf(const QByteArray& bytes)
{
    if (bytes.size() < header.size())
        return header.startsWith(QByteArrayView(bytes));
    return QByteArrayView(bytes).first(std::min(bytes.size(), window)).indexOf(header) >= 0;
}

PdfFile::State PdfFile::check(const QByteArray& data)
{
    QByteArrayView bytes(data);
    if (bytes.isEmpty())
        return State::empty;
    if (!looksLikePdf(data))
        return State::notPdf;
    qsizetype tailStart = std::max<qsizetype>(0, bytes.size() - window);
    QByteArrayView tail = bytes.sliced(tailStart);
    qsizetype end = tail.lastIndexOf("%%EOF");
    if (end < 0)
        return State::incomplete;
    qsizetype pointer = tail.first(end).lastIndexOf("startxref");
    if (pointer < 0)
        return State::damaged;
    qsizetype at = skipSpace(tail, pointer + 9);
    qsizetype offset = number(tail, at);
    if (offset < 0 || skipSpace(tail, at) != end)
        return State::damaged;
    if (offset >= tailStart + pointer || !crossReferenceAt(bytes, offset))
        return State::damaged;
    return State::good;
}
