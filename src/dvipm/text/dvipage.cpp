// SPDX-License-Identifier: GPL-2.0-or-later
#include "dvipage.h"

#include "dviopcodes.h"

#include <QHash>

namespace dvitext {

namespace {

using namespace dviopcodes;

// Reads within [begin, end) of the file, and fails past it.
class Reader {
public:
    // The end is cut to the file's size, so an offset taken from the file cannot lead a read
    // beyond the data. The bytes are held by reference and must outlive the reader.
    Reader(const QByteArray& bytes, qsizetype at, qsizetype end)
        : bytes_(bytes)
        , at_(at)
        , end_(std::min(end, bytes.size()))
    {
    }

    qsizetype at() const { return at_; }
    bool atEnd() const { return at_ >= end_; }
    // count bytes, big-endian; signed ones sign-extended.
    std::optional<quint32> unsignedNumber(int count)
    {
        // A failed read leaves the position where it was. The bytes left are found by subtraction,
        // which cannot overflow as at_ + count could.
        if (count < 1 || count > 4 || at_ < 0 || end_ - at_ < count)
            return std::nullopt;
        quint32 value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 8 | quint8(bytes_[at_ + i]);
        at_ += count;
        return value;
    }
    std::optional<qint32> signedNumber(int count)
    {
        auto value = unsignedNumber(count);
        if (!value)
            return std::nullopt;
        // The sign bit is moved to the top and back down: for the one byte 0xFE the shift is 24,
        // giving 0xFE000000 and then -2.
        int unused = 32 - 8 * count;
        return qint32(*value << unused) >> unused;
    }
    std::optional<QByteArray> take(qint64 count)
    {
        // The count is 64 bits wide so that a length from the file arrives whole; a negative one
        // is refused.
        if (count < 0 || end_ - at_ < count)
            return std::nullopt;
        QByteArray part = bytes_.mid(at_, qsizetype(count));
        at_ += qsizetype(count);
        return part;
    }

private:
    const QByteArray& bytes_;
    qsizetype at_;
    qsizetype end_;
};

// fnt_def's parameters after its opcode, the number's bytes given.
std::optional<DviFont> fontDefinition(Reader& reader, int numberBytes)
{
    // A four-byte number is signed in the file but kept as the same 32 bits unsigned, the form in
    // which play() looks it up. The 0 for a failed read does no harm: the checksum after it cannot
    // be read either, so the definition is refused.
    auto number = numberBytes == 4 ? std::optional<quint32>(reader.signedNumber(4).value_or(0))
                                   : reader.unsignedNumber(numberBytes);
    auto checksum = reader.unsignedNumber(4);
    auto scale = reader.signedNumber(4);
    auto design = reader.signedNumber(4);
    auto area = reader.unsignedNumber(1);
    auto length = reader.unsignedNumber(1);
    if (!number || !checksum || !scale || !design || !area || !length)
        return std::nullopt;
    // Read to get past it; the area is not part of the result.
    auto areaName = reader.take(*area);
    auto name = reader.take(*length);
    if (!areaName || !name)
        return std::nullopt;
    return DviFont { *number, QString::fromLatin1(*name), *scale, *design };
}

} // namespace

// Checks the file from both ends and builds the table of pages. The preamble tells where pages can
// start at the earliest, the end of the file leads to the postamble, and the postamble leads to
// the fonts and the last page. problem_ is set ahead of each stage, so that a plain return leaves
// the right message; only a pass through all of them clears it.
DviPages::DviPages(QByteArray bytes)
    : bytes_(std::move(bytes))
{
    const QByteArray& data = bytes_;
    if (data.size() < 2 || quint8(data[0]) != PRE || quint8(data[1]) != 2) {
        problem_ = QStringLiteral("not a DVI file");
        return;
    }
    qsizetype end = data.size();
    int padding = 0;
    while (end > 0 && quint8(data[end - 1]) == PADDING) {
        --end;
        ++padding;
    }
    problem_ = QStringLiteral("the DVI file has no whole postamble");
    // Counted back from the padding, the file ends in the opcode, a four-byte pointer to the
    // postamble and an identification byte. In a file of 100 bytes with 4 of padding, end is 96,
    // the opcode is at 90 and the pointer at 91 to 94.
    if (padding < 4 || end < 6 || quint8(data[end - 6]) != POST_POST)
        return;
    Reader tail(data, end - 5, end);
    auto post = tail.signedNumber(4);
    Reader preamble(data, 14, data.size());
    auto commentLength = preamble.unsignedNumber(1);
    if (!post || !commentLength)
        return;
    // The comment's length is at byte 14 and its text follows, so a comment of 27 bytes puts the
    // first possible page at 42.
    qsizetype firstPage = 15 + *commentLength;
    // The range is checked first, as the pointer comes from the file and is used as an index.
    if (*post < firstPage || *post >= end - 6 || quint8(data[*post]) != POST)
        return;

    problem_ = QStringLiteral("the DVI file is damaged");
    Reader postamble(data, *post + 1, end - 6);
    auto last = postamble.signedNumber(4);
    auto num = postamble.signedNumber(4);
    auto den = postamble.signedNumber(4);
    auto mag = postamble.signedNumber(4);
    postamble.take(8); // the tallest and widest page
    auto stack = postamble.unsignedNumber(2);
    auto pages = postamble.unsignedNumber(2);
    if (!last || !num || !den || !mag || !stack || !pages || *num <= 0 || *den <= 0 || *mag <= 0)
        return;
    while (!postamble.atEnd()) {
        auto command = postamble.unsignedNumber(1);
        if (!command || *command == POST_POST)
            break;
        if (*command == NOP)
            continue;
        std::optional<DviFont> font;
        // Opcodes 243 to 246 carry font numbers of 1 to 4 bytes. Anything but these and NOP leaves
        // font empty and ends the reading as damaged.
        if (*command >= FNT_DEF1 && *command < PRE)
            font = fontDefinition(postamble, int(*command - FNT_DEF1 + 1));
        if (!font)
            return;
        fonts_.append(*font);
    }

    // Every page's bop points back at the one before it; the first at -1.
    QList<qsizetype> bops;
    // Each bop must end at or before the start of the page found last, so the offsets fall with
    // every step and a circle of pointers cannot keep the loop going.
    qsizetype limit = *post;
    for (qint32 bop = *last; bop != -1;) {
        if (bop < firstPage || qsizetype(bop) + 45 > limit || quint8(data[bop]) != BOP
            || bops.size() >= qsizetype(*pages))
            return;
        bops.prepend(bop);
        limit = bop;
        // A bop is 45 bytes long: the opcode, ten counters of four bytes, and the pointer back at
        // byte 41. The check above makes sure that these bytes exist, so the read cannot fail.
        Reader back(data, bop + 41, bop + 45);
        bop = *back.signedNumber(4);
    }
    if (bops.size() != qsizetype(*pages))
        return;
    if (bops.isEmpty()) {
        problem_ = QStringLiteral("the DVI file has no pages");
        return;
    }
    // Starts at 42 and 200 with the postamble at 380 make the list 42, 200, 380: bops_ gets 42 and
    // 200, pageEnds_ gets 200 and 380.
    bops.append(*post); // where the last page ends
    bops_ = bops.mid(0, bops.size() - 1);
    pageEnds_ = bops.mid(1);
    // One DVI unit is num/den of 10^-7 m, magnified by mag/1000; a big
    // point is 254000/72 of those.
    bigPoints_ = double(*num) / double(*den) * (double(*mag) / 1000) / (254000.0 / 72);
    stackLimit_ = int(*stack);
    problem_.clear();
}

// Runs the commands of one page and reports characters and specials to events. The result is empty
// on success and a message on failure; what was reported before the failure stays reported. All
// state is local, so pages can be played in any order.
std::optional<QString> DviPages::play(int page, PageEvents& events) const
{
    if (page < 1 || page > pageCount())
        return QStringLiteral("there is no page %1").arg(page);
    // A copy for this page: a definition met in the page replaces one of the same number here and
    // leaves fonts_ as it was.
    QHash<quint32, DviFont> fonts;
    for (const DviFont& font : fonts_)
        fonts.insert(font.number, font);

    // A push saves all six values and a pop brings them back; the current font is not among them.
    struct Position {
        qint32 h = 0, v = 0, w = 0, x = 0, y = 0, z = 0;
    };
    Position at;
    QList<Position> stack;
    std::optional<DviFont> font;
    Reader reader(bytes_, bops_[page - 1] + 45, pageEnds_[page - 1]);
    auto damaged = [&](const char* what) {
        return QStringLiteral("page %1 is damaged at byte %2: %3").arg(page).arg(reader.at()).arg(QLatin1String(what));
    };
    // False on overflow, which ends the page: a damaged file could otherwise add up to signed
    // overflow, which C++ leaves undefined.
    auto move = [](qint32& coordinate, qint32 by) { return !__builtin_add_overflow(coordinate, by, &coordinate); };
    auto setCharacter = [&](quint32 code, bool advance) -> bool {
        if (!font)
            return false;
        // The character is reported where it stands before the move; the width to move by comes
        // from events.
        qint32 width = events.character(*font, code, at.h, at.v);
        return !advance || move(at.h, width);
    };

    while (true) {
        auto command = reader.unsignedNumber(1);
        if (!command)
            return damaged("the page has no end");
        quint8 c = quint8(*command);
        if (c < SET1) {
            if (!setCharacter(c, true))
                return damaged(font ? "the position overflows" : "a character before any font");
        } else if (c < SET_RULE || (c >= PUT1 && c < PUT_RULE)) {
            bool set = c < SET_RULE;
            // The distance from the group's first opcode gives the size: 134 is 134 - 133 + 1 = 2
            // bytes.
            int bytes = c - (set ? SET1 : PUT1) + 1;
            auto code = bytes == 4 ? std::optional<quint32>(reader.signedNumber(4)) : reader.unsignedNumber(bytes);
            if (!code)
                return damaged("the page has no end");
            if (!setCharacter(*code, set))
                return damaged(font ? "the position overflows" : "a character before any font");
        } else if (c == SET_RULE || c == PUT_RULE) {
            auto height = reader.signedNumber(4);
            auto width = reader.signedNumber(4);
            if (!height || !width)
                return damaged("the page has no end");
            // Rules are not reported to events; only the move of a set rule counts, for the
            // characters after it.
            if (c == SET_RULE && !move(at.h, *width))
                return damaged("the position overflows");
        } else if (c == NOP) {
        } else if (c == EOP) {
            return std::nullopt;
        } else if (c == PUSH) {
            // The limit keeps a damaged page from growing the stack without end; one level is
            // allowed even if the postamble says 0.
            if (stack.size() >= std::max(stackLimit_, 1))
                return damaged("pushes deeper than the postamble allows");
            stack.append(at);
        } else if (c == POP) {
            if (stack.isEmpty())
                return damaged("a pop without a push");
            at = stack.takeLast();
        } else if (c >= RIGHT1 && c < FNT_NUM_0) {
            // right, w, x, down, y, z; all but right and down have a form
            // without parameters that moves by the amount kept.
            struct Group {
                quint8 first;
                bool keeps;
                bool vertical;
                qint32 Position::*kept;
            };
            static const Group groups[] = {
                { RIGHT1, false, false, nullptr },
                { W0, true, false, &Position::w },
                { X0, true, false, &Position::x },
                { DOWN1, false, true, nullptr },
                { Y0, true, true, &Position::y },
                { Z0, true, true, &Position::z },
            };
            const Group* group = &groups[0];
            // The groups are in rising order, so the last one that starts at or below c is the
            // right one.
            for (const Group& g : groups)
                if (c >= g.first)
                    group = &g;
            // 144 is in the group from 143, which has no short form: 144 - 143 + 1 = 2 bytes. 149
            // is in the group from 147, which has one: 149 - 147 = 2 bytes. 147 itself gives 0, so
            // the kept amount is used; groups without a kept amount never get to 0.
            int bytes = c - group->first + (group->keeps ? 0 : 1);
            qint32 by = 0;
            if (bytes > 0) {
                auto amount = reader.signedNumber(bytes);
                if (!amount)
                    return damaged("the page has no end");
                by = *amount;
                // Kept for the short form, which repeats this move until another amount is given
                // or a pop restores an older one.
                if (group->kept)
                    at.*(group->kept) = by;
            } else {
                by = at.*(group->kept);
            }
            if (!move(group->vertical ? at.v : at.h, by))
                return damaged("the position overflows");
        } else if (c < FNT1 || (c >= FNT1 && c < XXX1)) {
            std::optional<quint32> number;
            // Opcodes 171 to 234 hold the font numbers 0 to 63 in themselves.
            if (c < FNT1)
                number = quint32(c - FNT_NUM_0);
            else if (c == FNT1 + 3)
                number = reader.signedNumber(4);
            else
                number = reader.unsignedNumber(c - FNT1 + 1);
            if (!number)
                return damaged("the page has no end");
            auto found = fonts.constFind(*number);
            if (found == fonts.constEnd())
                return damaged("a font that is not defined");
            // A copy, so a later definition of the same number has no effect until the font is
            // selected again.
            font = *found;
        } else if (c < FNT_DEF1) {
            int bytes = c - XXX1 + 1;
            auto length = bytes == 4 ? std::optional<quint32>(reader.signedNumber(4)) : reader.unsignedNumber(bytes);
            std::optional<QByteArray> text;
            // The cast back to signed makes a four-byte length with its top bit set negative,
            // which take() refuses.
            if (length)
                text = reader.take(qint64(qint32(*length)));
            if (!text)
                return damaged("a special longer than the page");
            events.special(*text, at.h, at.v);
        } else if (c < PRE) {
            auto defined = fontDefinition(reader, c - FNT_DEF1 + 1);
            if (!defined)
                return damaged("a font definition longer than the page");
            fonts.insert(defined->number, *defined);
        } else {
            // What is left is 247 and above, such as a preamble or postamble command in the middle
            // of a page.
            return damaged("a command that has no place in a page");
        }
    }
}

} // namespace dvitext
