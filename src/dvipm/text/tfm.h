// SPDX-License-Identifier: GPL-2.0-or-later
// A font's TeX metrics (its .tfm file): the width, height and depth of each
// character, the interword space and the coding scheme the font names.
// FontMetrics finds each font's file once, through kpsewhich, and keeps
// what it read; and it reads the encoding file TeX Live's font map
// (pdftex.map) names for a font, when it is asked.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace dvitext {

class Tfm {
public:
    struct Character {
        // In units of the design size, as fix_words: 2^20 is one.
        qint32 width = 0;
        qint32 height = 0;
        qint32 depth = 0;
    };

    // Nothing when the bytes are not a whole, consistent TFM file.
    static std::optional<Tfm> parse(const QByteArray& bytes);

    // Upper case, as fonts write it ("TEX TEXT"); empty when none.
    const QString& codingScheme() const { return codingScheme_; }
    const Character* character(quint32 code) const;
    qint32 space() const { return space_; }
    qint32 quad() const { return quad_; }

    // A fix_word at a font's scale (in DVI units), in DVI units.
    static qint32 scaled(qint32 fixWord, qint32 scale);

private:
    QString codingScheme_;
    quint32 first_ = 1;
    QList<std::optional<Character>> characters_;
    qint32 space_ = 0;
    qint32 quad_ = 0;
};

class FontMetrics {
public:
    // The paths of the files it is given ("cmr10.tfm", "pdftex.map"), by
    // file name; a file it does not find is left out.
    using Finder = std::function<QHash<QString, QString>(const QStringList& files)>;

    // Finds the files with kpsewhich, without making any that are missing.
    FontMetrics();
    explicit FontMetrics(Finder finder);

    // Looks the names not yet known up in one go.
    void prepare(const QStringList& names);
    // The metrics of a font; nothing for a font without a readable TFM file.
    std::shared_ptr<const Tfm> metrics(const QString& name);
    // The encoding file ("lm-ec.enc") the font map gives the font; empty
    // when it gives none. The map is read the first time.
    QString encodingFile(const QString& name);

    // The encoding files a font map's lines name, by font.
    static QHash<QString, QString> encodingFiles(const QByteArray& map);

private:
    void lookUp(const QStringList& names);

    Finder finder_;
    std::mutex mutex_;
    QHash<QString, std::shared_ptr<const Tfm>> known_;
    std::optional<QHash<QString, QString>> encodingFiles_;
};

} // namespace dvitext
