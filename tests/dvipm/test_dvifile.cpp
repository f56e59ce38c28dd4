// SPDX-License-Identifier: GPL-2.0-or-later
// What dvipm reads from a DVI file before it draws it: whole files, files
// still being written, damaged files and other files told apart, the page
// count, and the paper size a special on the first page names.
#include "dvibuilder.h"
#include "dvifile.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

using State = DviFile::State;

// The position of the postamble and of the last bop, from the file's end.
qsizetype postamble(const QByteArray& dvi)
{
    // Steps back over the padding. Then end - 1 is the identification byte and the four bytes from
    // end - 5 are the pointer. The file must be whole, as nothing here checks the bounds.
    qsizetype end = dvi.size();
    while (quint8(dvi[end - 1]) == 223)
        --end;
    return qFromBigEndian<qint32>(dvi.constData() + end - 5);
}

void put32(QByteArray& dvi, qsizetype at, qint32 value)
{
    // Overwrites four bytes in place, highest first, so the file's length and all other offsets
    // stay as they were.
    qToBigEndian(value, dvi.data() + at);
}

TEST(DviFile, WholeFilesGiveTheirPagesAndPaper)
{
    // The page counts cover one byte, two bytes (300 is 1 and 44) and more than two bytes hold.
    // Sizes are converted to TeX points at 72.27 to the inch, so 8.5in is 614.295.
    struct Case {
        int pages;
        QList<QByteArray> specials;
        double width, height; // TeX points; 0: none named
    } cases[] = {
        { 1, {}, 0, 0 },
        { 4, {}, 0, 0 },
        { 300, {}, 0, 0 },
        { 2, { "papersize=597.50787pt,845.04684pt" }, 597.50787, 845.04684 },
        { 1, { "!papersize=210mm,297mm" }, 210 * 72.27 / 25.4, 297 * 72.27 / 25.4 },
        { 1, { "color push gray 0", " papersize=8.5in,11in " }, 8.5 * 72.27, 11 * 72.27 },
        { 1, { "papersize=612bp,792bp", "papersize=5in,7in" }, 5 * 72.27, 7 * 72.27 }, // the last one holds
        { 1, { "papersize=wide,tall" }, 0, 0 },
        { 1, { "papersize=10furlong,3in" }, 0, 0 },
        // Held to 200 inches and one point a side.
        { 1, { "papersize=100000in,0.001pt" }, 200 * 72.27, 1 },
        // Counted from the chain of pages: the postamble says 70000 % 65536.
        { 70000, {}, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pages << " pages, " << c.specials.size() << " specials");
        DviFile dvi = DviFile::read(DviBuilder { c.pages, c.specials }.build());
        // A special that cannot be understood costs only the paper size; the file is still good.
        EXPECT_EQ(dvi.state(), State::good);
        EXPECT_EQ(dvi.pageCount(), c.pages);
        // Zero is written as a literal in the table, so the exact comparison is sound.
        if (c.width == 0) {
            EXPECT_TRUE(dvi.paperSize().isEmpty());
        } else {
            EXPECT_NEAR(dvi.paperSize().width(), c.width, 1e-6);
            EXPECT_NEAR(dvi.paperSize().height(), c.height, 1e-6);
        }
    }
}

TEST(DviFile, AFileCutShortAnywhereIsNeverWhole)
{
    // Losing even the last byte shows: either fewer than four padding bytes are left, or the
    // length is no longer a multiple of four.
    QByteArray whole = DviBuilder { 3, { "papersize=5in,7in" } }.build();
    for (qsizetype length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        State state = DviFile::read(whole.left(length)).state();
        EXPECT_NE(state, State::good);
        EXPECT_NE(state, State::notDvi);
        // From the first byte on, a beginning of a DVI file counts as incomplete, since TeX may
        // still be writing it.
        EXPECT_EQ(state, length == 0 ? State::empty : State::incomplete);
    }
}

TEST(DviFile, OtherFilesAndDamagedOnesAreToldApart)
{
    QByteArray good = DviBuilder { 3, {} }.build();
    // Both offsets are read from the intact file. They hold for the altered copies too, because
    // those cases change bytes without moving any.
    qsizetype post = postamble(good);
    qint32 lastBop = qFromBigEndian<qint32>(good.constData() + post + 1);

    struct Case {
        const char* what;
        QByteArray bytes;
        State state;
    } cases[] = {
        { "a PDF file", "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n", State::notDvi },
        { "another DVI version", QByteArray(good).replace(1, 1, "\x05"), State::notDvi },
        { "a text file", "\\documentclass{article}\n", State::notDvi },
        { "the pre byte alone", "\xf7", State::incomplete },
        { "no padding", good.left(good.lastIndexOf('\x02') + 1), State::incomplete },
        { "postamble pointer past the end",
            [&] {
                QByteArray b = good;
                // Only padding follows the last byte of value 2, the identification byte, so the
                // pointer's four bytes begin 4 before it.
                put32(b, b.lastIndexOf('\x02') - 4, qint32(b.size() + 10));
                return b;
            }(),
            State::damaged },
        { "postamble pointer at a page",
            [&] {
                QByteArray b = good;
                // A valid offset, but it holds a bop (139) where the postamble's opcode (248)
                // belongs.
                put32(b, b.lastIndexOf('\x02') - 4, lastBop);
                return b;
            }(),
            State::damaged },
        { "more pages counted than there are",
            [&] {
                QByteArray b = good;
                // The low byte of the page count: in the postamble the opcode, six four-byte
                // numbers and the two-byte stack depth take 27 bytes, and the high byte is at 27.
                // The chain still has 3 pages.
                b[post + 28] = 4;
                return b;
            }(),
            State::damaged },
        { "fewer pages counted than there are",
            [&] {
                QByteArray b = good;
                b[post + 28] = 2;
                return b;
            }(),
            State::damaged },
        { "a page pointing at itself",
            [&] {
                QByteArray b = good;
                // Following this chain would never end, so a back pointer has to lead to an
                // earlier place in the file.
                put32(b, lastBop + 41, lastBop);
                return b;
            }(),
            State::damaged },
        // Pointers near the largest signed 32-bit number, and negative ones,
        // which sums with small offsets must not wrap.
        { "postamble pointer near 2^31",
            [&] {
                QByteArray b = good;
                // 16 below 2^31, so adding the length of a postamble in 32 bits would turn
                // negative and could pass for a place inside the file.
                put32(b, b.lastIndexOf('\x02') - 4, 0x7ffffff0);
                return b;
            }(),
            State::damaged },
        { "last page pointer near 2^31",
            [&] {
                QByteArray b = good;
                put32(b, post + 1, 0x7fffffe0);
                return b;
            }(),
            State::damaged },
        { "a back pointer near 2^31",
            [&] {
                QByteArray b = good;
                // 43 below 2^31: adding 41 to reach the back pointer still fits, but adding the 45
                // bytes of a whole bop does not.
                put32(b, lastBop + 41, 0x7fffffd5);
                return b;
            }(),
            State::damaged },
        { "a back pointer below -1",
            [&] {
                QByteArray b = good;
                // Only -1 ends the chain; another negative value is no end mark.
                put32(b, lastBop + 41, -0x7fffffff);
                return b;
            }(),
            State::damaged },
        { "a page pointing into the preamble",
            [&] {
                QByteArray b = good;
                // The builder's preamble takes 18 bytes, so the first page begins at 18 and offset
                // 3 lies before any page.
                put32(b, lastBop + 41, 3);
                return b;
            }(),
            State::damaged },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DviFile::read(c.bytes).state(), c.state);
    }
}

TEST(DviFile, ASpecialRunningPastItsPageDoesNotReadPastTheFile)
{
    QByteArray dvi = DviBuilder { 1, { "papersize=5in,7in" } }.build();
    // The special's length byte now claims more than the page holds.
    qsizetype at = dvi.indexOf("papersize") - 1;
    // The special has 17 bytes, and fewer than 250 remain in the whole file, so trusting the
    // length would read beyond its end.
    dvi[at] = char(250);
    DviFile file = DviFile::read(dvi);
    // The pointers and the page count are untouched, so the file stays good and only the paper
    // size is lost.
    EXPECT_EQ(file.state(), State::good);
    EXPECT_TRUE(file.paperSize().isEmpty());
}

} // namespace
