// SPDX-License-Identifier: GPL-2.0-or-later
// A DVI page as the marks it makes: each character set with its font and
// place, and each special with the place it was met. The file is outside
// input: every read is bounded by the file and the page, every move of the
// position is checked for overflow, and a page that breaks a rule ends
// there with a message, keeping what came before.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace dvitext {

struct DviFont {
    quint32 number = 0;
    QString name;
    qint32 scale = 0; // DVI units
    qint32 designSize = 0;
};

// What a page does, in the order it does it; h and v in DVI units from
// TeX's origin, v down.
struct PageEvents {
    virtual ~PageEvents() = default;
    // A character set or put; its advance is the caller's (the font's
    // metrics), and returned: set moves h by it, put does not.
    virtual qint32 character(const DviFont& font, quint32 code, qint32 h, qint32 v) = 0;
    virtual void special(const QByteArray& text, qint32 h, qint32 v) = 0;
};

class DviPages {
public:
    // Reads the preamble, the postamble and the chain of pages; problem()
    // says what was wrong when pageCount() is 0.
    explicit DviPages(QByteArray bytes);

    int pageCount() const { return int(bops_.size()); }
    const QString& problem() const { return problem_; }
    // The fonts the postamble defines.
    const QList<DviFont>& fonts() const { return fonts_; }
    // Big points per DVI unit, the file's magnification applied.
    double bigPointsPerUnit() const { return bigPoints_; }

    // Plays page (from 1) to events; what stopped it early, or nothing.
    std::optional<QString> play(int page, PageEvents& events) const;

private:
    QByteArray bytes_;
    QList<qsizetype> bops_;
    QList<qsizetype> pageEnds_;
    QList<DviFont> fonts_;
    double bigPoints_ = 0;
    int stackLimit_ = 0;
    QString problem_;
};

} // namespace dvitext
