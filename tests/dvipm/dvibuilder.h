// SPDX-License-Identifier: GPL-2.0-or-later
// DVI files made byte by byte, for tests of what dvipm reads from them.
#pragma once

#include <QByteArray>
#include <QList>

struct DviBuilder {
    int pages = 1;
    // At most 255 bytes each, as build() writes the length in one byte.
    QList<QByteArray> firstPageSpecials;

    QByteArray build() const
    {
        QByteArray out;
        auto u8 = [&](int v) { out.append(char(v & 0xff)); };
        // Highest byte first, as DVI stores numbers. A value of -1 becomes four 0xff bytes.
        auto u32 = [&](qint64 v) {
            for (int shift = 24; shift >= 0; shift -= 8)
                u8(int(v >> shift));
        };
        // Written on the first page and again in the postamble, since DVI wants each font defined
        // in both.
        auto fontDef = [&] {
            u8(243); // fnt_def1
            u8(0);
            u32(0x12345678);
            u32(10 << 16);
            u32(10 << 16);
            u8(0);
            u8(5);
            out.append("cmr10");
        };
        u8(247);
        u8(2);
        u32(25400000);
        u32(473628672);
        u32(1000);
        u8(3);
        out.append("dvi");
        // Stands for "no page before this one" in the first page's back pointer.
        qint64 previous = -1;
        for (int page = 1; page <= pages; ++page) {
            // Taken before the opcode is written, so the pointers lead to the bop byte itself. The
            // back pointer follows the opcode and ten four-byte counts, at bop + 41.
            qint64 bop = out.size();
            u8(139);
            u32(page);
            for (int c = 1; c < 10; ++c)
                u32(0);
            u32(previous);
            previous = bop;
            if (page == 1)
                fontDef();
            u8(171); // fnt_num_0
            u8(141); // push
            u8('H');
            u8(144); // right2
            u8(1);
            u8(0);
            u8(142); // pop
            if (page == 1)
                for (const QByteArray& special : firstPageSpecials) {
                    u8(239); // xxx1
                    u8(int(special.size()));
                    out.append(special);
                }
            u8(132); // set_rule
            u32(1000);
            u32(2000);
            u8(140);
        }
        qint64 post = out.size();
        u8(248);
        // By now the last page's bop, where a reader starts to follow the chain backwards.
        u32(previous);
        u32(25400000);
        u32(473628672);
        u32(1000);
        u32(1 << 24);
        u32(1 << 24);
        u8(0);
        u8(2);
        // Two bytes hold the count modulo 65536: 70000 pages are written as 4464, bytes 17 and
        // 112.
        u8(pages >> 8);
        u8(pages);
        fontDef();
        u8(249);
        // Leads a reader that begins at the file's end to the postamble.
        u32(post);
        u8(2);
        // Four to seven padding bytes, to a multiple of four.
        for (int padding = 0; padding < 4 || out.size() % 4 != 0; ++padding)
            u8(223);
        return out;
    }
};
