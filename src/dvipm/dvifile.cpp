// SPDX-License-Identifier: GPL-2.0-or-later
#include "dvifile.h"

#include "dviopcodes.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

using namespace dviopcodes;

// A reader that never goes past the end: a read beyond it fails.
class Bytes {
public:
    explicit Bytes(const QByteArray& bytes)
        : bytes_(bytes)
    {
    }

    qsizetype size() const { return bytes_.size(); }
    std::optional<quint32> unsignedAt(qint64 at, int count) const
    {
        if (at < 0 || count < 1 || count > 4 || at + count > bytes_.size())
            return std::nullopt;
        quint32 value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 8 | quint8(bytes_[at + i]);
        return value;
    }
    std::optional<qint32> signedAt(qint64 at) const
    {
        auto value = unsignedAt(at, 4);
        return value ? std::optional<qint32>(qint32(*value)) : std::nullopt;
    }
    QByteArray mid(qint64 at, qint64 count) const { return bytes_.mid(at, count); }

private:
    const QByteArray& bytes_;
};

// One dimension of a papersize special ("597.5pt", "210mm", "8.5in"), in
// TeX points; nothing for a unit TeX does not know.
std::optional<double> points(const QString& dimension)
{
    static const QRegularExpression form(QStringLiteral("^\\s*([0-9]*\\.?[0-9]+)\\s*(pt|bp|mm|cm|in|pc|dd|cc)\\s*$"));
    QRegularExpressionMatch match = form.match(dimension);
    if (!match.hasMatch())
        return std::nullopt;
    double value = match.captured(1).toDouble();
    QString unit = match.captured(2);
    const double perInch = 72.27;
    if (unit == u"pt")
        return value;
    if (unit == u"bp")
        return value * perInch / 72;
    if (unit == u"mm")
        return value * perInch / 25.4;
    if (unit == u"cm")
        return value * perInch / 2.54;
    if (unit == u"in")
        return value * perInch;
    if (unit == u"pc")
        return value * 12;
    if (unit == u"dd")
        return value * 1238 / 1157;
    return value * 12 * 1238 / 1157; // cc
}

// "papersize=W,H" (or "!papersize=W,H", as dvips's header form has it).
std::optional<QSizeF> paperSpecial(const QByteArray& special)
{
    QString text = QString::fromLatin1(special).trimmed();
    if (text.startsWith(u'!'))
        text.remove(0, 1);
    if (!text.startsWith(QStringLiteral("papersize=")))
        return std::nullopt;
    QStringList parts = text.mid(10).split(u',');
    if (parts.size() != 2)
        return std::nullopt;
    auto width = points(parts[0]);
    auto height = points(parts[1]);
    if (!width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    // No paper is larger than 200 inches a side (PDF's own bound) or smaller
    // than a point: what a special asks beyond that is held to it.
    auto bounded = [](double length) { return std::clamp(length, 1.0, 200 * 72.27); };
    return QSizeF(bounded(*width), bounded(*height));
}

// The number of parameter bytes that follow a command between a page's bop
// and eop, or nothing when it has no place there. Specials and font
// definitions carry lengths of their own; they are read by the caller.
std::optional<int> parameterBytes(quint8 command)
{
    if (command < SET1)
        return 0;
    if (command < SET_RULE)
        return command - SET1 + 1;
    if (command == SET_RULE || command == PUT_RULE)
        return 8;
    if (command < PUT_RULE)
        return command - PUT1 + 1;
    if (command == NOP || command == PUSH || command == POP)
        return 0;
    if (command >= RIGHT1 && command < FNT_NUM_0) {
        // right, w, x, down, y, z: each a group of five, the first without
        // parameters for w, x, y and z.
        static const quint8 groups[] = { RIGHT1, W0, X0, DOWN1, Y0, Z0 };
        for (int g = 5; g >= 0; --g)
            if (command >= groups[g]) {
                int offset = command - groups[g];
                bool hasZero = g == 1 || g == 2 || g == 4 || g == 5;
                return hasZero ? offset : offset + 1;
            }
    }
    if (command >= FNT_NUM_0 && command < FNT1)
        return 0;
    if (command >= FNT1 && command < XXX1)
        return command - FNT1 + 1;
    return std::nullopt;
}

// The paper size the specials of the page at bop ask for; the last one wins.
std::optional<QSizeF> pagePaper(const Bytes& bytes, qint64 bop, qint64 end)
{
    std::optional<QSizeF> paper;
    qint64 at = bop + 45;
    while (at < end) {
        auto command = bytes.unsignedAt(at, 1);
        if (!command || *command == EOP)
            break;
        ++at;
        if (*command >= XXX1 && *command < FNT_DEF1) {
            int lengthBytes = int(*command - XXX1 + 1);
            auto length = bytes.unsignedAt(at, lengthBytes);
            if (!length || qint64(*length) > end - at - lengthBytes)
                break;
            if (auto size = paperSpecial(bytes.mid(at + lengthBytes, *length)))
                paper = size;
            at += lengthBytes + *length;
        } else if (*command >= FNT_DEF1 && *command < PRE) {
            // k, checksum, scale, design size, then the name's two lengths.
            int numberBytes = int(*command - FNT_DEF1 + 1);
            auto area = bytes.unsignedAt(at + numberBytes + 12, 1);
            auto name = bytes.unsignedAt(at + numberBytes + 13, 1);
            if (!area || !name)
                break;
            at += numberBytes + 14 + *area + *name;
        } else if (auto parameters = parameterBytes(quint8(*command))) {
            at += *parameters;
        } else {
            break;
        }
    }
    return paper;
}

} // namespace

DviFile DviFile::read(const QByteArray& data)
{
    DviFile file;
    Bytes bytes(data);
    if (data.isEmpty())
        return file;
    if (quint8(data[0]) != PRE || (data.size() >= 2 && quint8(data[1]) != 2)) {
        file.state_ = State::notDvi;
        return file;
    }
    file.state_ = State::incomplete;
    // The postamble ends with post_post, its pointer, the identification
    // byte and four to seven padding bytes.
    qsizetype end = data.size();
    int padding = 0;
    while (end > 0 && quint8(data[end - 1]) == PADDING) {
        --end;
        ++padding;
    }
    if (padding < 4 || end < 6 || (quint8(data[end - 1]) != 2 && quint8(data[end - 1]) != 3)
        || quint8(data[end - 6]) != POST_POST)
        return file;

    // Every pointer from the file is taken as the signed number it is and
    // checked against the bytes there are before it is used: 64 bits hold
    // any sum of them with a small offset.
    file.state_ = State::damaged;
    auto post = bytes.signedAt(end - 5);
    auto k = bytes.unsignedAt(14, 1);
    if (!post || !k)
        return file;
    qint64 firstPage = 15 + qint64(*k);
    if (*post < firstPage || *post >= end - 6 || quint8(data[*post]) != POST)
        return file;
    auto pages = bytes.unsignedAt(qint64(*post) + 27, 2);
    auto last = bytes.signedAt(qint64(*post) + 1);
    if (!pages || !last)
        return file;

    // Every page's bop points back at the one before, the first at -1,
    // each before the last: the chain ends. Its length is the page count,
    // which the postamble gives only modulo 65536.
    qint64 count = 0;
    qint64 first = -1, second = -1;
    qint64 limit = *post;
    for (qint64 bop = *last; bop != -1;) {
        if (bop < firstPage || bop + 45 > limit || quint8(data[bop]) != BOP)
            return file;
        auto before = bytes.signedAt(bop + 41);
        if (!before)
            return file;
        ++count;
        second = first;
        first = bop;
        limit = bop;
        bop = *before;
    }
    if (count % 65536 != *pages || count > std::numeric_limits<int>::max())
        return file;
    if (first >= 0)
        if (auto paper = pagePaper(bytes, first, second >= 0 ? second : qint64(*post)))
            file.paper_ = *paper;
    file.pages_ = int(count);
    file.state_ = State::good;
    return file;
}
