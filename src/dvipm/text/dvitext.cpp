// SPDX-License-Identifier: GPL-2.0-or-later
#include "dvitext.h"

#include "dvipage.h"
#include "encoding.h"
#include "hyperlinks.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace dvitext {

namespace {

// A character as set, in DVI units: left to right is its advance.
struct Set {
    // Doubles hold sums of 32-bit positions without overflow. v grows downwards, so top is the
    // smaller number and bottom the larger.
    double left = 0, right = 0, top = 0, bottom = 0, baseline = 0;
    QString text;
    double space = 0; // the font's interword space
    double size = 0; // the font's size
};

// What is kept for one font number while a page plays. The metrics are null when the font has
// none, and its characters are then skipped.
struct FontInfo {
    QString name;
    qint32 scale = 0;
    std::shared_ptr<const Tfm> metrics;
    Encoding encoding = Encoding::unknown;
    bool missingReported = false;
};

// Takes the events of DviPages::play() and keeps the characters in the order they come. The link
// reader is given positions in sets, so nothing may be removed from or put in front of the list
// while the page plays.
class Collector : public PageEvents {
public:
    Collector(FontMetrics& fonts, double unitsPerPoint)
        : links(unitsPerPoint)
        , fonts_(fonts)
    {
    }

    qint32 character(const DviFont& font, quint32 code, qint32 h, qint32 v) override
    {
        FontInfo& info = infoOf(font);
        if (!info.metrics)
            return 0;
        const Tfm::Character* metrics = info.metrics->character(code);
        if (!metrics) {
            // One message for each font is enough: a text in a font with gaps would otherwise fill
            // the problems with a line per character.
            if (!info.missingReported)
                problems.append(QStringLiteral("%1 has no character %2: left out").arg(font.name).arg(code));
            info.missingReported = true;
            return 0;
        }
        qint32 width = Tfm::scaled(metrics->width, font.scale);
        Set set;
        set.left = h;
        set.right = double(h) + width;
        set.top = double(v) - Tfm::scaled(metrics->height, font.scale);
        set.bottom = double(v) + Tfm::scaled(metrics->depth, font.scale);
        set.baseline = v;
        set.text = characterText(info.encoding, code);
        set.space = Tfm::scaled(info.metrics->space(), font.scale);
        set.size = font.scale;
        sets.append(set);
        return width;
    }

    // The size of sets is the index the next character will get, so a span opened here begins with
    // the character that follows the special.
    void special(const QByteArray& text, qint32 h, qint32 v) override { links.special(text, h, v, int(sets.size())); }

    QList<Set> sets;
    LinkReader links;
    QStringList problems;

private:
    FontInfo& infoOf(const DviFont& font)
    {
        // The operator puts in an entry with an empty name for a new number, which the test below
        // takes as not loaded yet. The reference holds only until another number is added to the
        // hash.
        FontInfo& info = fontsByNumber_[font.number];
        // A font number alone does not identify a font: if it comes back with another name or
        // scale, the entry is built anew, not reused.
        if (info.name != font.name || info.scale != font.scale || info.name.isEmpty()) {
            info = FontInfo { font.name, font.scale, fonts_.metrics(font.name), Encoding::unknown, false };
            // The conditions assign as they test: the name and coding scheme are asked first, the
            // encoding file only if they give unknown. If both fail, the characters still get
            // their places, but with empty text.
            if (!info.metrics)
                problems.append(
                    QStringLiteral("%1 has no TeX metrics (.tfm file): its characters are left out").arg(font.name));
            else if ((info.encoding = encodingOf(font.name, info.metrics->codingScheme())) == Encoding::unknown
                && (info.encoding = encodingOfFile(fonts_.encodingFile(font.name))) == Encoding::unknown)
                problems.append(
                    QStringLiteral("%1 has an encoding dvipm does not know (%2): its characters are no text")
                        .arg(font.name, info.metrics->codingScheme()));
        }
        return info;
    }

    FontMetrics& fonts_;
    QHash<quint32, FontInfo> fontsByNumber_;
};

// letter with the accent mark over or under it, as one character where
// Unicode has one.
QString accented(QString letter, QChar mark)
{
    // Unicode does not compose l with this mark, so the normalization below would leave two
    // characters. The two letters are mapped by hand; under the bar any other letter stays as it
    // is.
    if (mark == QChar(0x0337)) // the bar of Ł and ł
        return letter == u"l" ? QStringLiteral("ł") : letter == u"L" ? QStringLiteral("Ł") : letter;
    // TeX puts accents on the dotless letters, but Unicode composes them with the dotted ones: ı
    // with U+0301 goes through i to í.
    if (letter == u"ı")
        letter = QStringLiteral("i");
    else if (letter == u"ȷ")
        letter = QStringLiteral("j");
    return (letter + mark).normalized(QString::NormalizationForm_C);
}

// The characters with their accents joined: TeX sets an accent just
// before the letter it goes over (or after it, for a cedilla built by
// hand), overlapping it.
QList<Set> withAccents(const QList<Set>& sets)
{
    // Joining makes this list shorter than its input, so an index into one is no index into the
    // other.
    QList<Set> out;
    for (qsizetype i = 0; i < sets.size(); ++i) {
        Set set = sets[i];
        QChar mark = combiningMark(set.text);
        if (mark.isNull()) {
            out.append(set);
            continue;
        }
        double middle = (set.left + set.right) / 2;
        // A letter takes the accent if the accent's middle lies within its width and the baselines
        // differ by less than the accent's font size, which allows for accents raised over
        // capitals. Another accent or a character without text is no letter.
        auto under = [&](const Set& letter) {
            return !letter.text.isEmpty() && combiningMark(letter.text).isNull() && middle >= letter.left
                && middle <= letter.right && std::abs(letter.baseline - set.baseline) < set.size;
        };
        // The next character is tried before the last one kept, as the accent normally comes
        // first. The letter's own left, right and baseline are kept, so the accent does not
        // disturb the splitting into words and lines; only the height grows to cover both.
        if (i + 1 < sets.size() && under(sets[i + 1])) {
            Set letter = sets[++i];
            letter.text = accented(letter.text, mark);
            letter.top = std::min(letter.top, set.top);
            letter.bottom = std::max(letter.bottom, set.bottom);
            out.append(letter);
        } else if (!out.isEmpty() && under(out.last())) {
            out.last().text = accented(out.last().text, mark);
            out.last().top = std::min(out.last().top, set.top);
            out.last().bottom = std::max(out.last().bottom, set.bottom);
        } else {
            // An accent that belongs to no letter stays in the text as a character of its own.
            set.text = spacingAccent(mark);
            out.append(set);
        }
    }
    return out;
}

// A line's words, each the indices of its characters.
using Line = QList<QList<int>>;

// A new line where a character lies wholly above or below the line so far
// (a superscript or a footnote mark overlaps it), or where the position
// goes back by more than the font's size; a new word where the gap is more
// than a quarter of an interword space. Characters that are no text (a big
// operator's sign) hold the line together as the others do.
QList<Line> intoLines(const QList<Set>& sets)
{
    QList<Line> lines;
    double lineTop = 0, lineBottom = 0, lastLeft = 0;
    // The last character with text on this line, from which the next gap is measured; null at the
    // start of a line, so that the first character always opens a word.
    const Set* previous = nullptr;
    for (qsizetype i = 0; i < sets.size(); ++i) {
        const Set& set = sets[i];
        // A character without height or depth still has its baseline.
        double top = std::min(set.top, set.baseline - 1), bottom = std::max(set.bottom, set.baseline + 1);
        // With v downwards, a line from -7 to 2 is left by a character whose top is 3, while a
        // superscript from -10 to -3 overlaps and stays. The range then grows to -10, so what
        // follows is compared with the whole line so far.
        if (lines.isEmpty() || top >= lineBottom || bottom <= lineTop || set.left < lastLeft - set.size) {
            lines.append(Line());
            lineTop = top;
            lineBottom = bottom;
            previous = nullptr;
        } else {
            lineTop = std::min(lineTop, top);
            lineBottom = std::max(lineBottom, bottom);
        }
        lastLeft = set.left;
        // A character without text has already widened the line and moved lastLeft, but it enters
        // no word, and previous stays, so its width counts as part of the gap.
        if (set.text.isEmpty())
            continue;
        // A font that gives no interword space, as math fonts may, is taken to have a third of its
        // size: at size 12 that is 4, and a gap of more than 1 begins a word.
        double space = !previous ? 0 : previous->space > 0 ? previous->space : previous->size / 3;
        if (!previous || set.left - previous->right > space / 4)
            lines.last().append(QList<int>());
        lines.last().last().append(int(i));
        previous = &set;
    }
    return lines;
}

// A word broken with a hyphen at a line's end and going on in lower case
// on the next is one word, on the first line; the hyphen goes.
void joinHyphenated(QList<Line>& lines, const QList<Set>& sets)
{
    for (qsizetype l = 0; l + 1 < lines.size(); ++l) {
        if (lines[l].isEmpty())
            continue;
        QList<int>& last = lines[l].last();
        Line& next = lines[l + 1];
        // Words hold only characters with text, so back() and front() have something to read. A
        // hyphen standing alone is no broken word, hence the least size of 2.
        if (last.size() < 2 || sets[last.last()].text != u"-" || !sets[last[last.size() - 2]].text.back().isLetter()
            || next.isEmpty() || next.first().isEmpty() || !sets[next.first().first()].text.front().isLower())
            continue;
        last.removeLast();
        last.append(next.takeFirst());
        // A line whose only word moved up keeps one empty word, so the lines keep their numbers;
        // the next round and page() pass over it.
        if (next.isEmpty())
            next.append(QList<int>());
    }
}

} // namespace

QStringList PageText::words() const
{
    static const QRegularExpression separator(QStringLiteral("[ \n]"));
    return text.split(separator, Qt::SkipEmptyParts);
}

QList<QList<QRectF>> PageText::find(const QString& words) const
{
    QList<QList<QRectF>> hits;
    QString needle = words.simplified();
    if (needle.isEmpty())
        return hits;
    QString haystack = text;
    // One character replaces one, so positions in haystack remain positions in glyphOf.
    haystack.replace(u'\n', u' ');
    for (qsizetype at = 0; (at = haystack.indexOf(needle, at, Qt::CaseInsensitive)) >= 0; at += needle.size()) {
        QList<QRectF> boxes;
        int lastLine = -1, lastGlyph = -1;
        for (qsizetype i = at; i < at + needle.size(); ++i) {
            // Blanks have no glyph and add no box. The three letters of an ffi ligature name the
            // same glyph, so its box is taken once, whole, even if only one of them is in the hit.
            int glyph = glyphOf[i];
            if (glyph < 0 || glyph == lastGlyph)
                continue;
            lastGlyph = glyph;
            if (glyphs[glyph].line == lastLine)
                boxes.last() = boxes.last().united(glyphs[glyph].box);
            else
                boxes.append(glyphs[glyph].box);
            lastLine = glyphs[glyph].line;
        }
        hits.append(boxes);
    }
    return hits;
}

DviText::DviText(QByteArray bytes, FontMetrics& fonts)
    : pages_(std::make_unique<DviPages>(std::move(bytes)))
    , fonts_(fonts)
{
}

// Defined here because the header only declares DviPages, and deleting it through the unique_ptr
// needs the full type.
DviText::~DviText() = default;

int DviText::pageCount() const
{
    return pages_->pageCount();
}

QString DviText::problem() const
{
    return pages_->problem();
}

PageText DviText::page(int page) const
{
    PageText result;
    QStringList names;
    for (const DviFont& font : pages_->fonts())
        names.append(font.name);
    fonts_.prepare(names);

    // Big points per unit. A TeX point is 72/72.27 big points, so dividing by this gives units per
    // point: 65536 when a unit is one scaled point. A scale of 0 is replaced by 1 there to avoid
    // the division by zero.
    const double scale = pages_->bigPointsPerUnit();
    // One TeX point in DVI units: hyperref's PostScript counts in points.
    Collector collector(fonts_, 72 / 72.27 / (scale > 0 ? scale : 1));
    if (auto stopped = pages_->play(page, collector))
        collector.problems.append(*stopped);
    result.problems = collector.problems + collector.links.problems();

    auto point = [&](double h, double v) { return QPointF(72 + h * scale, 72 + v * scale); };
    auto box = [&](double left, double top, double right, double bottom) {
        return QRectF(point(left, top), point(right, bottom)).normalized();
    };

    QList<Set> sets = withAccents(collector.sets);
    QList<Line> lines = intoLines(sets);
    // These indices, like those in lines, count the characters after the accents were joined, not
    // those in collector.sets.
    QList<int> glyphIndex(sets.size(), -1);
    for (qsizetype l = 0; l < lines.size(); ++l)
        for (const QList<int>& word : lines[l])
            for (int i : word) {
                glyphIndex[i] = int(result.glyphs.size());
                const Set& set = sets[i];
                result.glyphs.append({ box(set.left, set.top, set.right, set.bottom), set.text, int(l) });
            }

    // Only after the glyphs are made: each letter keeps the line it is printed on, and the hyphen
    // keeps its glyph though it leaves the text. A hit on a joined word therefore gets a box on
    // both lines.
    joinHyphenated(lines, sets);

    for (const Line& line : lines) {
        bool firstWord = true;
        for (const QList<int>& word : line) {
            if (word.isEmpty())
                continue;
            // The separator goes before a word, not after it, so the text neither begins nor ends
            // with one, and a line without words leaves no empty line.
            if (!firstWord || !result.text.isEmpty()) {
                result.text.append(firstWord ? u'\n' : u' ');
                result.glyphOf.append(-1);
            }
            firstWord = false;
            for (int i : word) {
                result.text.append(sets[i].text);
                // glyphOf must stay as long as text: an ffi from glyph 7 adds 7, 7, 7, as find()
                // looks up every position of a hit.
                result.glyphOf.append(QList<int>(sets[i].text.size(), glyphIndex[i]));
            }
        }
    }

    for (const LinkReader::Link& link : collector.links.links())
        result.links.append(
            { QRectF(point(link.box.left(), link.box.top()), point(link.box.right(), link.box.bottom())), link.target,
                link.external });
    // A hypertex link covers its characters, one box for each line.
    for (const LinkReader::Span& span : collector.links.spans()) {
        // Spans count characters as they were played, where an accent and its letter are two, so
        // they must be read against this list and not against sets.
        const QList<Set>& raw = collector.sets;
        std::optional<QRectF> current;
        double baseline = 0;
        for (int i = span.firstCharacter; i < span.endCharacter && i < raw.size(); ++i) {
            QRectF glyph = box(raw[i].left, raw[i].top, raw[i].right, raw[i].bottom);
            if (current && std::abs(raw[i].baseline - baseline) <= raw[i].size / 2) {
                current = current->united(glyph);
                continue;
            }
            if (current)
                result.links.append({ *current, span.target, span.external });
            current = glyph;
            baseline = raw[i].baseline;
        }
        if (current)
            result.links.append({ *current, span.target, span.external });
    }
    for (const LinkReader::Destination& destination : collector.links.destinations())
        result.destinations.append({ destination.name, point(destination.h, destination.v) });
    return result;
}

} // namespace dvitext
