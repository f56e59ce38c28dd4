// SPDX-License-Identifier: GPL-2.0-or-later
// What the characters of TeX's font encodings are in Unicode: OT1 (and its
// typewriter form), T1, TS1, LY1, and the letters and symbols of the math
// fonts (OML, OMS). Ligatures are their letters; an accent that TeX sets
// over a letter is its combining mark, for the caller to join.
#pragma once

#include <QString>

namespace dvitext {

enum class Encoding {
    unknown,
    ot1,
    ot1Typewriter,
    t1,
    ts1,
    ly1,
    mathItalic,
    mathSymbols,
};

// By the coding scheme the font's metrics name, else by the font's name.
Encoding encodingOf(const QString& fontName, const QString& codingScheme);
// By the name of the encoding file a font map gives the font ("lm-ec.enc").
Encoding encodingOfFile(const QString& encodingFile);

// The character's text; empty for one the encoding does not have or that
// is no text (a compound word mark).
QString characterText(Encoding encoding, quint32 code);

// The mark an accent character stands for, or a null character.
QChar combiningMark(const QString& text);
// The accent as a character of its own, for an accent over nothing.
QString spacingAccent(QChar mark);

} // namespace dvitext
