// SPDX-License-Identifier: GPL-2.0-or-later
#include "tfm.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <limits>

namespace dvitext {

namespace {

// The TFM file's 32-bit words, read only inside the file.
class Words {
public:
    explicit Words(const QByteArray& bytes)
        : bytes_(bytes)
    {
    }
    qsizetype count() const { return bytes_.size() / 4; }
    quint8 byte(qsizetype word, int index) const { return quint8(bytes_[word * 4 + index]); }
    // Big-endian and signed: the bytes are joined unsigned, so the shift cannot overflow, then
    // read as two's complement. FF F0 00 00 gives -2^20, a fix_word of -1.
    qint32 number(qsizetype word) const
    {
        return qint32(
            quint32(byte(word, 0)) << 24 | quint32(byte(word, 1)) << 16 | quint32(byte(word, 2)) << 8 | byte(word, 3));
    }
    int half(qsizetype word, int which) const { return byte(word, 2 * which) << 8 | byte(word, 2 * which + 1); }

private:
    const QByteArray& bytes_;
};

} // namespace

std::optional<Tfm> Tfm::parse(const QByteArray& bytes)
{
    Words words(bytes);
    if (words.count() < 6)
        return std::nullopt;
    int lf = words.half(0, 0), lh = words.half(0, 1);
    int bc = words.half(1, 0), ec = words.half(1, 1);
    int nw = words.half(2, 0), nh = words.half(2, 1);
    int nd = words.half(3, 0), ni = words.half(3, 1);
    int nl = words.half(4, 0), nk = words.half(4, 1);
    int ne = words.half(5, 0), np = words.half(5, 1);
    // The table offsets below come from these sizes, so the sum must match and fit the bytes
    // before a table is read. bc may be ec + 1, a font without characters; bytes after lf words
    // are ignored.
    if (lf > words.count() || lh < 2 || bc > ec + 1 || ec > 255 || nw < 1 || nh < 1 || nd < 1 || ni < 1
        || lf != 6 + lh + (ec - bc + 1) + nw + nh + nd + ni + nl + nk + ne + np)
        return std::nullopt;

    Tfm tfm;
    qsizetype header = 6;
    if (lh >= 12) {
        // The first byte is the length and the text follows it: i = 5 is byte 1 of word header +
        // 3. A length of 40 or more leaves the scheme empty but does not reject the font.
        int length = words.byte(header + 2, 0);
        if (length < 40)
            for (int i = 1; i <= length; ++i)
                tfm.codingScheme_.append(QChar(words.byte(header + 2 + i / 4, i % 4)).toUpper());
    }
    // The tables lie end to end: with lh 18, codes 0 to 127 and 36 widths, info is 24, width 152
    // and height 188.
    qsizetype info = header + lh;
    qsizetype width = info + (ec - bc + 1);
    qsizetype height = width + nw;
    qsizetype depth = height + nh;
    qsizetype param = depth + nd + ni + nl + nk + ne;
    tfm.first_ = quint32(bc);
    for (int code = bc; code <= ec; ++code) {
        qsizetype word = info + (code - bc);
        // The second byte packs two indexes: 0x52 is height 5 and depth 2.
        int w = words.byte(word, 0), h = words.byte(word, 1) >> 4, d = words.byte(word, 1) & 15;
        // Width index 0 means no such character. The empty entry keeps the list in step with the
        // codes, as character() finds a code by its distance from first_.
        if (w == 0) {
            tfm.characters_.append(std::nullopt);
            continue;
        }
        if (w >= nw || h >= nh || d >= nd)
            return std::nullopt;
        tfm.characters_.append(
            Character { words.number(width + w), words.number(height + h), words.number(depth + d) });
    }
    // TeX counts parameters from 1: the space is number 2, the quad number 6. A font with fewer
    // keeps 0.
    if (np >= 2)
        tfm.space_ = words.number(param + 1);
    if (np >= 6)
        tfm.quad_ = words.number(param + 5);
    return tfm;
}

// The pointer leads into this object's list and is good as long as the object lives. The test
// against first_ comes first because the unsigned subtraction would wrap for a smaller code.
const Tfm::Character* Tfm::character(quint32 code) const
{
    if (code < first_ || code - first_ >= quint32(characters_.size()))
        return nullptr;
    const std::optional<Character>& character = characters_[qsizetype(code - first_)];
    return character ? &*character : nullptr;
}

// 64 bits hold the product before the division: half a design size, 524288, at scale 655360 gives
// 327680. The result is cut towards zero and clamped to 32 bits.
qint32 Tfm::scaled(qint32 fixWord, qint32 scale)
{
    qint64 value = (qint64(fixWord) * scale) / (1 << 20);
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

FontMetrics::FontMetrics()
    : FontMetrics([](const QStringList& files) {
        QStringList arguments = QStringList { QStringLiteral("-no-mktex=tfm") } + files;
        QProcess kpsewhich;
        kpsewhich.start(QStringLiteral("kpsewhich"), arguments);
        kpsewhich.closeWriteChannel();
        QHash<QString, QString> found;
        if (!kpsewhich.waitForFinished(30000)) {
            kpsewhich.kill();
            kpsewhich.waitForFinished();
            return found;
        }
        // It prints the files it found, one a line, and nothing for the others.
        for (const QByteArray& line : kpsewhich.readAllStandardOutput().split('\n')) {
            QString path = QString::fromLocal8Bit(line);
            if (!path.isEmpty())
                found.insert(QFileInfo(path).fileName(), path);
        }
        return found;
    })
{
}

// The finder runs while mutex_ is held, and that mutex is not recursive: a finder must not call
// back into this object.
FontMetrics::FontMetrics(Finder finder)
    : finder_(std::move(finder))
{
}

void FontMetrics::prepare(const QStringList& names)
{
    std::lock_guard lock(mutex_);
    lookUp(names);
}

std::shared_ptr<const Tfm> FontMetrics::metrics(const QString& name)
{
    std::lock_guard lock(mutex_);
    lookUp({ name });
    return known_.value(name);
}

// The caller holds mutex_. Each name ends up in known_, a failed one as null, so it is not
// searched for again. One finder call serves all the new names, which is why prepare with a whole
// list is cheaper than metrics font by font.
void FontMetrics::lookUp(const QStringList& names)
{
    // A name comes from the DVI file: only a plain font name goes to the
    // search, never one that could pass as an option or a path.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_+][A-Za-z0-9_.+-]*$"));
    QStringList unknown;
    for (const QString& name : names)
        if (!known_.contains(name) && !unknown.contains(name)) {
            if (plain.match(name).hasMatch())
                unknown.append(name);
            else
                known_.insert(name, nullptr);
        }
    if (unknown.isEmpty())
        return;
    QStringList files;
    for (const QString& name : unknown)
        files.append(name + QStringLiteral(".tfm"));
    QHash<QString, QString> found = finder_(files);
    for (const QString& name : unknown) {
        std::shared_ptr<const Tfm> metrics;
        QFile file(found.value(name + QStringLiteral(".tfm")));
        // A TFM file has at most 256 characters: a few kilobytes, never a megabyte.
        if (!file.fileName().isEmpty() && file.open(QIODevice::ReadOnly) && file.size() < (1 << 20))
            if (auto tfm = Tfm::parse(file.readAll()))
                metrics = std::make_shared<const Tfm>(std::move(*tfm));
        known_.insert(name, metrics);
    }
}

QString FontMetrics::encodingFile(const QString& name)
{
    std::lock_guard lock(mutex_);
    // Unset means the map was not tried yet; an empty table means it was, and it is not read
    // again.
    if (!encodingFiles_) {
        const QString map = QStringLiteral("pdftex.map");
        QFile file(finder_({ map }).value(map));
        // TeX Live's map is a few hundred kilobytes: a larger file is not one.
        encodingFiles_ = file.open(QIODevice::ReadOnly) && file.size() < (64 << 20) ? encodingFiles(file.readAll())
                                                                                    : QHash<QString, QString>();
    }
    return encodingFiles_->value(name);
}

QHash<QString, QString> FontMetrics::encodingFiles(const QByteArray& map)
{
    // "ec-lmr10 LMRoman10-Regular "enclmec ReEncodeFont" <lm-ec.enc <lmr10.pfb"
    static const QRegularExpression encoding(QStringLiteral("<\\[?([^\\s<\\[]+\\.enc)(\\s|$)"));
    QHash<QString, QString> files;
    for (const QByteArray& bytes : map.split('\n')) {
        QString line = QString::fromUtf8(bytes).trimmed();
        if (line.isEmpty() || line.startsWith(u'%') || line.startsWith(u'#'))
            continue;
        QString font = line.section(u' ', 0, 0, QString::SectionSkipEmpty);
        // The first line that names an encoding for a font counts; "<[lm-ec.enc" is taken as well
        // as "<lm-ec.enc", while "<lmr10.pfb" does not match.
        if (QRegularExpressionMatch match = encoding.match(line); match.hasMatch() && !files.contains(font))
            files.insert(font, match.captured(1));
    }
    return files;
}

} // namespace dvitext
