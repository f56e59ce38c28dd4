// SPDX-License-Identifier: GPL-2.0-or-later
// The text and links of DVI pages made byte by byte, with a font of our
// own metrics: words, lines, ligatures, accents and hyphens from where the
// characters are set; damaged files and pages that stop with a message and
// keep what came before; hyperref's specials in both of its forms.
#include "dvitext.h"
#include "encoding.h"
#include "hyperlinks.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using dvitext::Encoding;

constexpr qint32 point = 65536; // a DVI unit is a scaled point in TeX's files

// Takes the low 8 * bytes bits, highest byte first, so a negative value comes out in two's
// complement: -1 in 4 bytes is ff ff ff ff. Both TFM and DVI files store their numbers this way.
QByteArray bigEndian(qint64 value, int bytes)
{
    QByteArray out;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
    return out;
}

// A font of characters 0 to 127, each 5pt wide at 10pt, 7pt high, 2pt
// deep; its interword space is a third of its size.
QByteArray testFont(const QByteArray& scheme = "TEX TEXT")
{
    // Lengths in words of four bytes, except that the header of twelve halfwords makes the 6
    // below. Here lf is 6 + 12 + 128 + 2 + 2 + 2 + 1 + 7 = 160 words. A change to one of the
    // tables must change its count here too, or the file contradicts its own lengths.
    const int lh = 12, chars = 128, nw = 2, nh = 2, nd = 2, ni = 1, np = 7;
    const int lf = 6 + lh + chars + nw + nh + nd + ni + np;
    QByteArray tfm;
    // The order is fixed by the format: file and header length, first and last character, then the
    // table sizes. The four zeros before np and after ni stand for no ligature, kern or
    // extensible-character tables; the first and last character are 0 and 127.
    for (int half : { lf, lh, 0, chars - 1, nw, nh, nd, ni, 0, 0, 0, np })
        tfm += bigEndian(half, 2);
    // A checksum of 0, which the font definitions in dvi() repeat, and the design size as a number
    // with 20 fraction bits: 10 << 20 is 10pt.
    tfm += bigEndian(0, 4) + bigEndian(10 << 20, 4);
    // The coding scheme fills 40 bytes, its length first, then zeros. With the 8 bytes before it
    // that makes the 12 words of lh, so a scheme may have at most 39 characters.
    tfm += char(scheme.size()) + scheme + QByteArray(39 - scheme.size(), '\0');
    // Width index 1, then height and depth index 1 in the two halves of 0x11. The length 4 is
    // passed because the literal has zero bytes in it, at which it would otherwise end.
    for (int c = 0; c < chars; ++c)
        tfm += QByteArray("\x01\x11\x00\x00", 4);
    // Widths 0 and 0.5, heights 0 and 0.7, depths 0 and 0.2, and one italic correction, as
    // fractions of the size. Entry 0 of each table must be zero; entry 1 is the one the characters
    // use: 0.5 of 10pt is 5pt.
    for (qint32 value : { 0, 1 << 19, 0, (7 << 20) / 10, 0, (2 << 20) / 10, 0 })
        tfm += bigEndian(value, 4);
    // The parameters in TeX's order: slant, space, stretch, shrink, x-height, quad, extra space.
    // At 10pt the space is 3.33pt, against which the gaps in the page tests are to be read.
    for (qint32 value : { 0, (1 << 20) / 3, 0, 0, 0, 1 << 20, 0 })
        tfm += bigEndian(value, 4);
    return tfm;
}

// A one-page DVI file with fonts 0 (at 10pt) and 1 (the same at 7pt)
// defined in the postamble; the page is body.
QByteArray dvi(const QByteArray& body, const QByteArray& fontName = "testfont")
{
    QByteArray fontDef;
    // Each definition holds the font's number, checksum, size, design size, an empty directory and
    // the name with its length before it. The size differs from the design size for font 1 only,
    // so one TFM file serves both.
    for (int size : { 10, 7 })
        fontDef += char(243) + QByteArray(1, char(size == 10 ? 0 : 1)) + bigEndian(0, 4) + bigEndian(size * point, 4)
            + bigEndian(10 * point, 4) + '\0' + char(fontName.size()) + fontName;
    // The preamble: format 2, then the fraction that makes a DVI unit 1/65536 of a TeX point, a
    // magnification of 1000 (none) and an empty comment.
    QByteArray out = QByteArray(1, char(247)) + char(2) + bigEndian(25400000, 4) + bigEndian(473628672, 4)
        + bigEndian(1000, 4) + '\0';
    // Taken before the page is appended, because the postamble has to point back to the last
    // page's first byte.
    qsizetype bop = out.size();
    // Page number 1 in the first of ten counters, nine zero counters, and -1 for "no page before
    // this one".
    out += char(139) + bigEndian(1, 4) + QByteArray(36, '\0') + bigEndian(-1, 4) + body + char(140);
    qsizetype post = out.size();
    // The 10 is the deepest stack the file declares, which the "too deep" case exceeds with 11
    // pushes; the 1 after it is the number of pages. The closing command points back to the
    // postamble, which is how a reader starting from the end finds it.
    out += char(248) + bigEndian(bop, 4) + bigEndian(25400000, 4) + bigEndian(473628672, 4) + bigEndian(1000, 4)
        + bigEndian(0, 8) + bigEndian(10, 2) + bigEndian(1, 2) + fontDef + char(249) + bigEndian(post, 4) + char(2);
    // At least four bytes of padding, and more until the length is a multiple of four, so 4 to 7
    // in all. Both conditions are needed: the first alone may leave an odd length, the second
    // alone may stop after a single byte.
    do
        out += char(223);
    while (out.size() % 4 != 0 || out.endsWith(QByteArray(4, char(223))) == false);
    return out;
}

// Moves by a signed distance of four bytes; a negative one goes left, which is how the tests lay a
// letter under an accent already set.
QByteArray right(qint64 by)
{
    return char(146) + bigEndian(by, 4);
}
// Positive is down the page, so a superscript needs a negative distance.
QByteArray down(qint64 by)
{
    return char(160) + bigEndian(by, 4);
}
// Selects font 0, the 10pt one. A page body has to begin with this or small before it sets a
// character.
const QByteArray font = QByteArray(1, char(171));
const QByteArray small = QByteArray(1, char(172));
const QByteArray push = QByteArray(1, char(141));
const QByteArray pop = QByteArray(1, char(142));

// Gives each test a directory of its own with testfont.tfm in it, and metrics that look nowhere
// else, so the results don't depend on an installed TeX.
class Pages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        write("testfont.tfm", testFont());
    }

    // The file is closed, and so flushed, when the function returns; metrics looked up afterwards
    // see all of it. A failed assertion leaves only this function, not the test that called it.
    void write(const char* name, const QByteArray& bytes)
    {
        QFile file(dir_.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    dvitext::PageText page(const QByteArray& body, const QByteArray& fontName = "testfont")
    {
        dvitext::DviText text(dvi(body, fontName), fonts_);
        // An EXPECT, since an ASSERT can't be used in a function that returns a value. Pages are
        // counted from 1.
        EXPECT_EQ(text.pageCount(), 1) << text.problem().toStdString();
        return text.page(1);
    }

    QTemporaryDir dir_;
    // Declared after dir_, and so destroyed before it, because the lookup reads dir_. Files that
    // don't exist are left out of the answer rather than given an empty path.
    dvitext::FontMetrics fonts_ { [this](const QStringList& files) {
        QHash<QString, QString> found;
        for (const QString& file : files)
            if (QFile::exists(dir_.filePath(file)))
                found.insert(file, dir_.filePath(file));
        return found;
    } };
};

struct PageCase {
    const char* name;
    QByteArray body;
    const char* text;
    const char* problem; // a part of the one problem, or nothing
};

TEST_F(Pages, TextFromWhereTheCharactersAreSet)
{
    // Characters are 5pt wide, so a move of -5pt puts the next one exactly over the last. A 3pt
    // gap counts as a space though the font's own is 3.33pt; half a point does not. After a pop
    // the position is back at the line's start, so 12pt down begins a new line. In the hyphenated
    // word the hyphen goes and the line break moves behind the joined word: "ab-", "cd ef" gives
    // "abcd", "ef". In the overflow case "a" ends at 327680, and 0x7fffffff more is already past
    // 32 signed bits.
    const PageCase cases[] = {
        { "a space between words", font + "ab" + right(3 * point) + "cd", "ab cd", "" },
        { "a kern within a word", font + "ab" + right(point / 2) + "cd", "abcd", "" },
        { "a ligature", font + "\x0c" + "x", "fix", "" },
        { "an accent set over its letter", font + "\x7f" + right(-5 * point) + "U", "Ü", "" },
        { "an accent over the dotless i", font + "\x7f" + right(-5 * point) + "\x10", "ï", "" },
        { "the bar of l", font + "\x20" + right(-5 * point) + "l", "ł", "" },
        { "an accent alone", font + "\x7f" + right(5 * point) + "a", "¨ a", "" },
        { "a line below", font + push + "ab" + pop + down(12 * point) + "cd", "ab\ncd", "" },
        { "a superscript", font + "a" + down(-3 * point) + "b", "ab", "" },
        { "a superscript in a smaller size", font + "a" + small + down(-4 * point) + "b", "ab", "" },
        { "a hyphenated word", font + push + "ab-" + pop + down(12 * point) + "cd" + right(3 * point) + "ef",
            "abcd\nef", "" },
        { "a hyphen before a capital", font + push + "ab-" + pop + down(12 * point) + "Cd", "ab-\nCd", "" },
        { "a position that overflows", font + "a" + right(0x7fffffff) + right(0x7fffffff) + "b", "a", "overflows" },
        { "a pop without a push", font + "a" + pop + "b", "a", "a pop without a push" },
        { "too deep", font + "a" + push.repeated(11) + "b", "a", "deeper" },
        { "no font", "a", "", "before any font" },
        { "a font not defined", char(175) + QByteArray("a"), "", "not defined" },
        { "a special past the page", font + "a" + char(239) + char(200) + "x", "a", "longer than the page" },
        { "a character the font lacks", font + char(128) + char(200) + "a", "a", "no character 200" },
        { "a command of the postamble", font + "a" + char(248) + "b", "a", "no place in a page" },
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        dvitext::PageText text = page(c.body);
        EXPECT_EQ(text.text, QString::fromUtf8(c.text));
        // One entry for each UTF-16 unit of the text, the spaces and line breaks put in between
        // words included; a ligature's glyph stands for several.
        EXPECT_EQ(text.glyphOf.size(), text.text.size());
        if (*c.problem) {
            // Exactly one, since reading the page stops at the first problem; the check also keeps
            // the index below within the list.
            ASSERT_EQ(text.problems.size(), 1);
            EXPECT_TRUE(text.problems[0].contains(QLatin1String(c.problem))) << text.problems[0].toStdString();
        } else {
            EXPECT_EQ(text.problems, QStringList());
        }
    }
}

TEST_F(Pages, PlacesInBigPointsFromThePapersCorner)
{
    // In points from the origin, a covers 0 to 5, b 5 to 10 and, after the gap of 10, c 20 to 25.
    dvitext::PageText text = page(font + "ab" + right(10 * point) + "c");
    ASSERT_EQ(text.glyphs.size(), 3);
    // A TeX point is 1/72.27 inch and a big point 1/72.
    const double bp = 72 / 72.27;
    // TeX's origin is an inch in; a character is 5pt wide, 7pt high, 2pt deep.
    EXPECT_NEAR(text.glyphs[0].box.left(), 72, 1e-6);
    EXPECT_NEAR(text.glyphs[0].box.top(), 72 - 7 * bp, 1e-3);
    EXPECT_NEAR(text.glyphs[0].box.bottom(), 72 + 2 * bp, 1e-3);
    EXPECT_NEAR(text.glyphs[1].box.left(), 72 + 5 * bp, 1e-3);
    EXPECT_NEAR(text.glyphs[2].box.right(), 72 + 25 * bp, 1e-3);

    // The search ignores case and takes two spaces for the one in the text. Both letters are on
    // one line, so the hit is one box that also covers the gap.
    auto hits = text.find(QStringLiteral("B  C"));
    ASSERT_EQ(hits.size(), 1);
    ASSERT_EQ(hits[0].size(), 1);
    EXPECT_EQ(hits[0][0], text.glyphs[1].box.united(text.glyphs[2].box));
}

TEST_F(Pages, AFontWithoutMetricsIsLeftOutAndSaid)
{
    // A lookup that finds nothing. The reader is built here because the fixture's page() uses
    // fonts_, which would find the font.
    dvitext::FontMetrics none([](const QStringList&) { return QHash<QString, QString>(); });
    dvitext::DviText text(dvi(font + "ab" + right(3 * point) + "cd"), none);
    dvitext::PageText page = text.page(1);
    EXPECT_TRUE(page.glyphs.isEmpty());
    EXPECT_TRUE(page.text.isEmpty());
    // One problem for the font, not one for each of its four characters.
    ASSERT_EQ(page.problems.size(), 1);
    EXPECT_TRUE(page.problems[0].contains(QStringLiteral("testfont has no TeX metrics")));
}

TEST_F(Pages, AnEncodingFromTheFontMap)
{
    // A scheme and a name that say nothing: T1's "fi" is OT1's "ø".
    write("otherfont.tfm", testFont("FONTSPECIFIC"));
    dvitext::PageText unknown = page(font + "\x1c", "otherfont");
    EXPECT_EQ(unknown.text, QString());
    ASSERT_EQ(unknown.problems.size(), 1);
    EXPECT_TRUE(unknown.problems[0].contains(QStringLiteral("otherfont has an encoding dvipm does not know")));

    write("pdftex.map", "otherfont Other-Regular \"EncOther ReEncodeFont\" <[lm-ec.enc <other.pfb\n");
    // Unlike the fixture's lookup, this one gives a path for whatever is asked. lm-ec.enc isn't
    // written, so the encoding has to come from its name.
    dvitext::FontMetrics fonts([this](const QStringList& files) {
        QHash<QString, QString> found;
        for (const QString& file : files)
            found.insert(file, dir_.filePath(file));
        return found;
    });
    dvitext::DviText text(dvi(font + "\x1c", "otherfont"), fonts);
    EXPECT_EQ(text.page(1).text, QStringLiteral("fi"));
    EXPECT_EQ(text.page(1).problems, QStringList());
}

TEST(FontMap, EncodingFilesByFont)
{
    // Covers a comment line that names an encoding, a font without one, leading spaces, both "<"
    // and "<[", and a font listed twice, where the first line wins.
    QByteArray map = "% a comment <x.enc\n"
                     "cmr10 CMR10 <cmr10.pfb\n"
                     "ec-lmr10 LMRoman10-Regular \"enclmec ReEncodeFont\" <lm-ec.enc <lmr10.pfb\n"
                     "  texnansi-qtmr TeXGyreTermes-Regular \"encqtexnansi ReEncodeFont\" <[q-texnansi.enc <qtmr.pfb\n"
                     "ec-lmr10 Again <other.enc\n";
    QHash<QString, QString> expected { { QStringLiteral("ec-lmr10"), QStringLiteral("lm-ec.enc") },
        { QStringLiteral("texnansi-qtmr"), QStringLiteral("q-texnansi.enc") } };
    EXPECT_EQ(dvitext::FontMetrics::encodingFiles(map), expected);

    const struct {
        const char* file;
        Encoding encoding;
    } files[] = {
        { "lm-ec.enc", Encoding::t1 },
        { "q-ec-sc.enc", Encoding::t1 },
        { "cm-super-t1.enc", Encoding::t1 },
        { "lm-ts1.enc", Encoding::ts1 },
        { "texnansi.enc", Encoding::ly1 },
        { "q-texnansi.enc", Encoding::ly1 },
        { "lm-rm.enc", Encoding::ot1 },
        { "lm-rmtt.enc", Encoding::ot1Typewriter },
        { "8r.enc", Encoding::unknown },
        { "lm-l7x.enc", Encoding::unknown },
        { "", Encoding::unknown },
    };
    for (const auto& c : files)
        EXPECT_EQ(dvitext::encodingOfFile(QString::fromUtf8(c.file)), c.encoding) << c.file;
}

TEST(DviFiles, APieceOrADamagedFileIsSaid)
{
    dvitext::FontMetrics none([](const QStringList&) { return QHash<QString, QString>(); });
    QByteArray whole = dvi(font + "ab");
    // Every shorter piece, and the whole with a byte of its postamble changed.
    // A whole file whose postamble says it has no pages, as TeX never writes.
    QByteArray noPages = QByteArray(1, char(247)) + char(2) + bigEndian(25400000, 4) + bigEndian(473628672, 4)
        + bigEndian(1000, 4) + '\0';
    qsizetype post = noPages.size();
    // Points to no last page with -1, counts 0 pages and defines no fonts; otherwise it is laid
    // out as in dvi().
    noPages += char(248) + bigEndian(-1, 4) + bigEndian(25400000, 4) + bigEndian(473628672, 4) + bigEndian(1000, 4)
        + bigEndian(0, 8) + bigEndian(10, 2) + bigEndian(0, 2) + char(249) + bigEndian(post, 4) + char(2)
        + QByteArray(4, char(223));
    QList<QByteArray> broken { QByteArray("not a DVI file") };
    // Starts at the empty file. A piece of n bytes lands at index n + 1, behind the text that is
    // no DVI file; the loop below tells the pieces by that index.
    for (qsizetype size = 0; size < whole.size(); ++size)
        broken.append(whole.left(size));
    // The search finds the postamble only as long as no byte before it is 248, which holds for
    // this body. The last 8 bytes stay as they are.
    for (qsizetype at = whole.indexOf(char(248)) + 1; at < whole.size() - 8; ++at)
        broken.append(QByteArray(whole).replace(at, 1, QByteArray(1, char(0xff))));
    for (qsizetype i = 0; i < broken.size(); ++i) {
        dvitext::DviText text(broken[i], none);
        // A piece is whole only when it keeps four bytes of the padding.
        bool piece = i > 0 && i <= whole.size();
        // The whole is 147 bytes and 5 of padding, 152 in all, so the piece of 151 still ends in
        // four and is a complete file.
        if (piece && broken[i].endsWith(QByteArray(4, char(223))))
            continue;
        if (piece) {
            EXPECT_EQ(text.pageCount(), 0) << broken[i].size();
        }
        // A changed byte may leave a file that can still be read, so only a refusal is checked: it
        // must give its reason, and asking for a page must report a problem too.
        if (text.pageCount() == 0) {
            EXPECT_FALSE(text.problem().isEmpty());
            EXPECT_FALSE(text.page(1).problems.isEmpty());
        }
    }
    EXPECT_EQ(dvitext::DviText(whole, none).pageCount(), 1);
    dvitext::DviText empty(noPages, none);
    EXPECT_EQ(empty.pageCount(), 0);
    EXPECT_EQ(empty.problem(), QStringLiteral("the DVI file has no pages"));
}

TEST(Encodings, ChosenByCodingSchemeOrName)
{
    // The name can overrule the scheme: msbm10 and cmsy10 share one, yet only cmsy10 has the math
    // symbols encoding. Where the scheme is empty or says nothing, as for sfrm1000 and rm-lmtt10,
    // the name decides.
    const struct {
        const char* name;
        const char* scheme;
        Encoding encoding;
    } cases[] = {
        { "cmr10", "TEX TEXT", Encoding::ot1 },
        { "cmtt10", "TEX TYPEWRITER TEXT", Encoding::ot1Typewriter },
        { "ecrm1000", "EXTENDED TEX FONT ENCODING - LATIN", Encoding::t1 },
        { "ec-lmr10", "EC ENCODING /CORK/", Encoding::t1 },
        { "tcrm1000", "TEX TEXT COMPANION SYMBOLS 1---TS1", Encoding::ts1 },
        { "texnansi-lmr10", "LY1 ENCODING /TEX'N'ANSI, Y&Y/", Encoding::ly1 },
        { "cmmi10", "TEX MATH ITALIC", Encoding::mathItalic },
        { "cmsy10", "TEX MATH SYMBOLS", Encoding::mathSymbols },
        { "sfrm1000", "", Encoding::t1 },
        { "rm-lmr10", "", Encoding::ot1 },
        { "cmex10", "TEX MATH EXTENSION", Encoding::unknown },
        { "msbm10", "TEX MATH SYMBOLS", Encoding::unknown },
        { "rm-lmtt10", "RMATH ENCODING", Encoding::ot1Typewriter },
        { "ptmr8r", "TEXBASE1ENCODING", Encoding::unknown },
    };
    for (const auto& c : cases)
        EXPECT_EQ(dvitext::encodingOf(QString::fromUtf8(c.name), QString::fromUtf8(c.scheme)), c.encoding) << c.name;

    // One code may give several letters, and the same code differs by encoding: 0x3c is "¡" in OT1
    // but "<" in its typewriter form. An empty text means the code gives none, as for 300, beyond
    // a font's 256 characters.
    const struct {
        Encoding encoding;
        quint32 code;
        const char* text;
    } characters[] = {
        { Encoding::t1, 0xdc, "Ü" },
        { Encoding::t1, 0xdf, "SS" },
        { Encoding::t1, 0x1e, "ffi" },
        { Encoding::ot1, 0x0e, "ffi" },
        { Encoding::ot1, 0x7b, "–" },
        { Encoding::ot1, 0x3c, "¡" },
        { Encoding::ot1Typewriter, 0x3c, "<" },
        { Encoding::ly1, 0x85, "…" },
        { Encoding::ly1, 0xdc, "Ü" },
        { Encoding::ts1, 0xbf, "€" },
        { Encoding::mathItalic, 0x0b, "α" },
        { Encoding::mathSymbols, 0x14, "≤" },
        { Encoding::mathSymbols, 0x41, "A" },
        { Encoding::t1, 0x17, "" },
        { Encoding::ot1, 300, "" },
    };
    for (const auto& c : characters)
        EXPECT_EQ(dvitext::characterText(c.encoding, c.code), QString::fromUtf8(c.text)) << c.code;
}

struct Special {
    const char* text;
    // The position in DVI units, v growing downwards.
    qint32 h, v;
    // How many characters the page has set before this special; the hypertex form marks its links
    // by these counts.
    int characters;
};

struct LinkCase {
    const char* name;
    QList<Special> specials;
    // Links with a box of their own, from the ps: form; the html: form gives spans of characters
    // instead.
    QList<dvitext::LinkReader::Link> links;
    QList<dvitext::LinkReader::Span> spans;
    QList<dvitext::LinkReader::Destination> destinations;
    int problems;
};

TEST(Hyperlinks, BothFormsOfHyperrefsSpecials)
{
    // Ten DVI units to the point: a border of 1pt is 10.
    const char* toSection = "ps:SDict begin [/Color [1 0 0]/H /I/Border [0 0 1]BorderArrayPatch/Subtype /Link"
                            "/Dest (section.2) cvn H.B /ANN pdfmark end";
    // In the first case the marks span 100 to 300 and 420 to 500, and a margin of 10 on each side
    // gives 90 to 310 and 410 to 510. With H.L the top is 500 - (12 - 2) * 10 = 400, and neither
    // top nor right gets the margin; H.A raises its destination by the same 100. HyperBorder 3
    // makes the margin 30. In the URI, \051 is an octal ")".
    const LinkCase cases[] = {
        { "H.S to H.R",
            { { "ps:SDict begin H.S end", 100, 500, 0 }, { "ps:SDict begin H.R end", 300, 420, 0 },
                { toSection, 300, 500, 0 } },
            { { QRectF(QPointF(90, 410), QPointF(310, 510)), "section.2", false } }, {}, {}, 0 },
        { "H.S to H.L, a baselineskip up",
            { { "ps:SDict begin H.S end", 100, 500, 0 }, { "ps:SDict begin 12 H.L end", 300, 500, 0 },
                { toSection, 300, 500, 0 } },
            { { QRectF(QPointF(90, 400), QPointF(300, 510)), "section.2", false } }, {}, {}, 0 },
        { "a wider margin",
            { { "ps:SDict begin /HyperBorder{3 PDFToDvips}def end", 0, 0, 0 },
                { "ps:SDict begin H.S end", 100, 500, 0 }, { "ps:SDict begin H.R end", 300, 420, 0 },
                { toSection, 300, 500, 0 } },
            { { QRectF(QPointF(70, 390), QPointF(330, 530)), "section.2", false } }, {}, {}, 0 },
        { "a URI with parentheses",
            { { "ps:SDict begin H.S end", 0, 10, 0 }, { "ps:SDict begin H.R end", 10, 0, 0 },
                { "ps:SDict begin [/H /I/Border [0 0 1]BorderArrayPatch/Color [0 1 1]/Action <</Subtype/URI"
                  "/URI(https://example.org/a\\(b\\)\\051)>>/Subtype /Link H.B /ANN pdfmark end",
                    10, 10, 0 } },
            { { QRectF(QPointF(-10, -10), QPointF(20, 20)), "https://example.org/a(b))", true } }, {}, {}, 0 },
        { "a destination a baselineskip above its mark",
            { { "ps:SDict begin H.S end", 100, 500, 0 }, { "ps:SDict begin 12 H.A end", 100, 500, 0 },
                { "ps:SDict begin [/View [/XYZ H.V]/Dest (section.1) cvn /DEST pdfmark end", 100, 500, 0 } },
            {}, {}, { { "section.1", 100, 400 } }, 0 },
        { "an outline entry is no link",
            { { "ps:SDict begin [/Count -0/Dest (section.1) cvn/Title (One) /OUT pdfmark end", 0, 0, 0 } }, {}, {}, {},
            0 },
        { "a link without its marks", { { toSection, 0, 0, 0 } }, {}, {}, {}, 1 },
        { "hypertex",
            { { "html:<a name=\"page.1\">", 5, 6, 0 }, { "html:</a>", 5, 6, 0 },
                { "html:<a href=\"#section.3\">", 0, 0, 2 }, { "html:</a>", 0, 0, 5 },
                { "html:<a href=\"https://example.org\">", 0, 0, 7 }, { "html:</a>", 0, 0, 9 } },
            {}, { { 2, 5, "section.3", false }, { 7, 9, "https://example.org", true } }, { { "page.1", 5, 6 } }, 0 },
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new reader for each case, so that a margin or mark set by one can't reach the next.
        dvitext::LinkReader reader(10);
        for (const Special& special : c.specials)
            reader.special(special.text, special.h, special.v, special.characters);
        EXPECT_EQ(reader.links(), c.links);
        EXPECT_EQ(reader.spans(), c.spans);
        EXPECT_EQ(reader.destinations(), c.destinations);
        EXPECT_EQ(reader.problems().size(), c.problems);
    }
}

} // namespace
