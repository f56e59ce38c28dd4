// SPDX-License-Identifier: GPL-2.0-or-later
#include "encoding.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>

#include <array>
#include <initializer_list>

namespace dvitext {

namespace {

// One code of a font and what it reads as: a single character, several for a ligature, or a
// combining mark for an accent, which withAccents() later joins to its letter.
struct Entry {
    // Eight bits, so an entry cannot point outside the 256 places of a table.
    quint8 code;
    const char16_t* text;
};

using Table = std::array<QString, 256>;

// Printable ASCII where the encoding keeps it, then the encoding's own.
Table table(bool ascii, std::initializer_list<std::initializer_list<Entry>> parts)
{
    // Every place starts as a null string, so a code that no part lists reads as no text.
    Table table;
    // The blank, 0x20, is left out because these encodings do not use it as a space: TeX moves the
    // position instead of setting one. Where the place holds a sign, the parts below name it.
    if (ascii)
        for (int code = 0x21; code < 0x7f; ++code)
            table[code] = QChar(code);
    // Later parts win over earlier ones and over ASCII, so the order in the braces matters: 0x27
    // is first the straight quote and then, from the OT1 part, the curly one.
    for (const auto& part : parts)
        for (const Entry& entry : part)
            table[entry.code] = QString::fromUtf16(entry.text);
    return table;
}

// Greek capitals of Knuth's text and math italic fonts.
const std::initializer_list<Entry> greekCapitals = {
    { 0x00, u"Γ" },
    { 0x01, u"Δ" },
    { 0x02, u"Θ" },
    { 0x03, u"Λ" },
    { 0x04, u"Ξ" },
    { 0x05, u"Π" },
    { 0x06, u"Σ" },
    { 0x07, u"Υ" },
    { 0x08, u"Φ" },
    { 0x09, u"Ψ" },
    { 0x0a, u"Ω" },
};
// Ligatures, accents and letters that LY1 keeps where Knuth's text fonts have them.
const std::initializer_list<Entry> knuthLetters = {
    { 0x0e, u"ffi" },
    { 0x0f, u"ffl" },
    { 0x10, u"ı" },
    { 0x11, u"ȷ" },
    { 0x12, u"\u0300" },
    { 0x13, u"\u0301" },
    { 0x14, u"\u030c" },
    { 0x15, u"\u0306" },
    { 0x16, u"\u0304" },
    { 0x17, u"\u030a" },
    { 0x18, u"\u0327" },
    { 0x19, u"ß" },
    { 0x1a, u"æ" },
    { 0x1b, u"œ" },
    { 0x1c, u"ø" },
    { 0x1d, u"Æ" },
    { 0x1e, u"Œ" },
    { 0x1f, u"Ø" },
};
// Apart from the letters above because LY1 shares those but not these: it has fl at 0x08 and
// leaves 0x0d without text.
const std::initializer_list<Entry> ot1Ligatures = {
    { 0x0b, u"ff" },
    { 0x0c, u"fi" },
    { 0x0d, u"fl" },
};
// Several of these replace ASCII: a font in this encoding has an opening double quote where ASCII
// has the backslash, and a dash where it has the left brace. The accents are combining marks, as
// combiningMark() looks for them.
const std::initializer_list<Entry> ot1Text = {
    { 0x20, u"\u0337" }, // the bar of ł and Ł
    { 0x22, u"”" },
    { 0x27, u"’" },
    { 0x3c, u"¡" },
    { 0x3e, u"¿" },
    { 0x5c, u"“" },
    { 0x5e, u"\u0302" },
    { 0x5f, u"\u0307" },
    { 0x60, u"‘" },
    { 0x7b, u"–" },
    { 0x7c, u"—" },
    { 0x7d, u"\u030b" },
    { 0x7e, u"\u0303" },
    { 0x7f, u"\u0308" },
};
// Has to come last in its table: 0x0b to 0x0f replace the ligatures that the two parts before it
// put there. Unlike the text fonts, it leaves the backslash, the braces and the signs < and > as
// ASCII has them.
const std::initializer_list<Entry> ot1Typewriter = {
    { 0x0b, u"↑" },
    { 0x0c, u"↓" },
    { 0x0d, u"'" },
    { 0x0e, u"¡" },
    { 0x0f, u"¿" },
    { 0x20, u"␣" },
    { 0x27, u"’" },
    { 0x60, u"‘" },
    { 0x7f, u"\u0308" },
};

// The accents fill 0x00 to 0x0c. 0x17 and 0x18 are not listed and read as no text. The hyphen at
// 0x7f reads as the ordinary one, so a word broken with it is joined like any other.
const std::initializer_list<Entry> t1Lower = {
    { 0x00, u"\u0300" },
    { 0x01, u"\u0301" },
    { 0x02, u"\u0302" },
    { 0x03, u"\u0303" },
    { 0x04, u"\u0308" },
    { 0x05, u"\u030b" },
    { 0x06, u"\u030a" },
    { 0x07, u"\u030c" },
    { 0x08, u"\u0306" },
    { 0x09, u"\u0304" },
    { 0x0a, u"\u0307" },
    { 0x0b, u"\u0327" },
    { 0x0c, u"\u0328" },
    { 0x0d, u"‚" },
    { 0x0e, u"‹" },
    { 0x0f, u"›" },
    { 0x10, u"“" },
    { 0x11, u"”" },
    { 0x12, u"„" },
    { 0x13, u"«" },
    { 0x14, u"»" },
    { 0x15, u"–" },
    { 0x16, u"—" },
    { 0x19, u"ı" },
    { 0x1a, u"ȷ" },
    { 0x1b, u"ff" },
    { 0x1c, u"fi" },
    { 0x1d, u"fl" },
    { 0x1e, u"ffi" },
    { 0x1f, u"ffl" },
    { 0x20, u"␣" },
    { 0x27, u"’" },
    { 0x60, u"‘" },
    { 0x7f, u"-" },
};
// Everything from 0x80 to 0xbf, and then the four places above it that differ from Latin-1: 0xd7,
// 0xdf, 0xf7 and 0xff. ÿ, for one, is at 0xb8, as 0xff holds ß.
const std::initializer_list<Entry> t1Upper = {
    { 0x80, u"Ă" },
    { 0x81, u"Ą" },
    { 0x82, u"Ć" },
    { 0x83, u"Č" },
    { 0x84, u"Ď" },
    { 0x85, u"Ě" },
    { 0x86, u"Ę" },
    { 0x87, u"Ğ" },
    { 0x88, u"Ĺ" },
    { 0x89, u"Ľ" },
    { 0x8a, u"Ł" },
    { 0x8b, u"Ń" },
    { 0x8c, u"Ň" },
    { 0x8d, u"Ŋ" },
    { 0x8e, u"Ő" },
    { 0x8f, u"Ŕ" },
    { 0x90, u"Ř" },
    { 0x91, u"Ś" },
    { 0x92, u"Š" },
    { 0x93, u"Ş" },
    { 0x94, u"Ť" },
    { 0x95, u"Ţ" },
    { 0x96, u"Ű" },
    { 0x97, u"Ů" },
    { 0x98, u"Ÿ" },
    { 0x99, u"Ź" },
    { 0x9a, u"Ž" },
    { 0x9b, u"Ż" },
    { 0x9c, u"Ĳ" },
    { 0x9d, u"İ" },
    { 0x9e, u"đ" },
    { 0x9f, u"§" },
    { 0xa0, u"ă" },
    { 0xa1, u"ą" },
    { 0xa2, u"ć" },
    { 0xa3, u"č" },
    { 0xa4, u"ď" },
    { 0xa5, u"ě" },
    { 0xa6, u"ę" },
    { 0xa7, u"ğ" },
    { 0xa8, u"ĺ" },
    { 0xa9, u"ľ" },
    { 0xaa, u"ł" },
    { 0xab, u"ń" },
    { 0xac, u"ň" },
    { 0xad, u"ŋ" },
    { 0xae, u"ő" },
    { 0xaf, u"ŕ" },
    { 0xb0, u"ř" },
    { 0xb1, u"ś" },
    { 0xb2, u"š" },
    { 0xb3, u"ş" },
    { 0xb4, u"ť" },
    { 0xb5, u"ţ" },
    { 0xb6, u"ű" },
    { 0xb7, u"ů" },
    { 0xb8, u"ÿ" },
    { 0xb9, u"ź" },
    { 0xba, u"ž" },
    { 0xbb, u"ż" },
    { 0xbc, u"ĳ" },
    { 0xbd, u"¡" },
    { 0xbe, u"¿" },
    { 0xbf, u"£" },
    { 0xd7, u"Œ" },
    { 0xdf, u"SS" },
    { 0xf7, u"œ" },
    { 0xff, u"ß" },
};

// Its table is built without ASCII, since most letter codes mean something else or nothing here:
// 0x62 is an asterisk, and 0x41 reads as no text. The digits therefore have to be listed.
const std::initializer_list<Entry> ts1 = {
    { 0x0d, u"‚" },
    { 0x12, u"„" },
    { 0x15, u"–" },
    { 0x16, u"—" },
    { 0x18, u"←" },
    { 0x19, u"→" },
    { 0x24, u"$" },
    { 0x27, u"'" },
    { 0x2a, u"*" },
    { 0x2c, u"," },
    { 0x2d, u"-" },
    { 0x2e, u"." },
    { 0x2f, u"⁄" },
    { 0x30, u"0" },
    { 0x31, u"1" },
    { 0x32, u"2" },
    { 0x33, u"3" },
    { 0x34, u"4" },
    { 0x35, u"5" },
    { 0x36, u"6" },
    { 0x37, u"7" },
    { 0x38, u"8" },
    { 0x39, u"9" },
    { 0x3c, u"〈" },
    { 0x3d, u"−" },
    { 0x3e, u"〉" },
    { 0x4d, u"℧" },
    { 0x4f, u"○" },
    { 0x57, u"Ω" },
    { 0x5b, u"⟦" },
    { 0x5d, u"⟧" },
    { 0x5e, u"↑" },
    { 0x5f, u"↓" },
    { 0x60, u"`" },
    { 0x62, u"*" },
    { 0x64, u"†" },
    { 0x6e, u"♪" },
    { 0x7e, u"~" },
    { 0x84, u"†" },
    { 0x85, u"‡" },
    { 0x86, u"‖" },
    { 0x87, u"‰" },
    { 0x88, u"•" },
    { 0x89, u"℃" },
    { 0x8a, u"$" },
    { 0x8b, u"¢" },
    { 0x8c, u"ƒ" },
    { 0x8d, u"₡" },
    { 0x8e, u"₩" },
    { 0x8f, u"₦" },
    { 0x90, u"₲" },
    { 0x91, u"₱" },
    { 0x92, u"₤" },
    { 0x93, u"℞" },
    { 0x94, u"‽" },
    { 0x96, u"₫" },
    { 0x97, u"™" },
    { 0x98, u"‱" },
    { 0x99, u"¶" },
    { 0x9a, u"฿" },
    { 0x9b, u"№" },
    { 0x9c, u"⁒" },
    { 0x9d, u"℮" },
    { 0x9e, u"◦" },
    { 0x9f, u"℠" },
    { 0xa0, u"⁅" },
    { 0xa1, u"⁆" },
    { 0xa2, u"¢" },
    { 0xa3, u"£" },
    { 0xa4, u"¤" },
    { 0xa5, u"¥" },
    { 0xa6, u"¦" },
    { 0xa7, u"§" },
    { 0xa8, u"¨" },
    { 0xa9, u"©" },
    { 0xaa, u"ª" },
    { 0xac, u"¬" },
    { 0xad, u"℗" },
    { 0xae, u"®" },
    { 0xaf, u"¯" },
    { 0xb0, u"°" },
    { 0xb1, u"±" },
    { 0xb2, u"²" },
    { 0xb3, u"³" },
    { 0xb4, u"´" },
    { 0xb5, u"µ" },
    { 0xb6, u"¶" },
    { 0xb7, u"·" },
    { 0xb8, u"※" },
    { 0xb9, u"¹" },
    { 0xba, u"º" },
    { 0xbb, u"√" },
    { 0xbc, u"¼" },
    { 0xbd, u"½" },
    { 0xbe, u"¾" },
    { 0xbf, u"€" },
    { 0xd6, u"×" },
    { 0xf6, u"÷" },
};

// Laid over ASCII and the letters shared with Knuth's fonts. Accents appear in two kinds: 0x5e and
// 0x7e are combining marks that join a letter, while 0x88, 0x8e, 0x98 and 0x9e are characters that
// stand alone.
const std::initializer_list<Entry> ly1 = {
    { 0x01, u"€" },
    { 0x04, u"⁄" },
    { 0x05, u"\u0307" },
    { 0x06, u"\u030b" },
    { 0x07, u"\u0328" },
    { 0x08, u"fl" },
    { 0x0b, u"ff" },
    { 0x0c, u"fi" },
    { 0x27, u"’" },
    { 0x5e, u"\u0302" },
    { 0x60, u"‘" },
    { 0x7e, u"\u0303" },
    { 0x7f, u"\u0308" },
    { 0x80, u"Ł" },
    { 0x81, u"'" },
    { 0x82, u"‚" },
    { 0x83, u"ƒ" },
    { 0x84, u"„" },
    { 0x85, u"…" },
    { 0x86, u"†" },
    { 0x87, u"‡" },
    { 0x88, u"ˆ" },
    { 0x89, u"‰" },
    { 0x8a, u"Š" },
    { 0x8b, u"‹" },
    { 0x8c, u"Œ" },
    { 0x8d, u"Ž" },
    { 0x8e, u"^" },
    { 0x8f, u"−" },
    { 0x90, u"ł" },
    { 0x91, u"‘" },
    { 0x92, u"’" },
    { 0x93, u"“" },
    { 0x94, u"”" },
    { 0x95, u"•" },
    { 0x96, u"–" },
    { 0x97, u"—" },
    { 0x98, u"˜" },
    { 0x99, u"™" },
    { 0x9a, u"š" },
    { 0x9b, u"›" },
    { 0x9c, u"œ" },
    { 0x9d, u"ž" },
    { 0x9e, u"~" },
    { 0x9f, u"Ÿ" },
    { 0xa0, u"\u00a0" },
    { 0xad, u"-" },
};

// The Latin letters and the digits are not listed: they come from ASCII and read as plain
// characters, so a formula's x is found by searching for x. Punctuation does move: 0x3a is the
// full stop and 0x3d the slash.
const std::initializer_list<Entry> mathItalic = {
    { 0x0b, u"α" },
    { 0x0c, u"β" },
    { 0x0d, u"γ" },
    { 0x0e, u"δ" },
    { 0x0f, u"ϵ" },
    { 0x10, u"ζ" },
    { 0x11, u"η" },
    { 0x12, u"θ" },
    { 0x13, u"ι" },
    { 0x14, u"κ" },
    { 0x15, u"λ" },
    { 0x16, u"μ" },
    { 0x17, u"ν" },
    { 0x18, u"ξ" },
    { 0x19, u"π" },
    { 0x1a, u"ρ" },
    { 0x1b, u"σ" },
    { 0x1c, u"τ" },
    { 0x1d, u"υ" },
    { 0x1e, u"ϕ" },
    { 0x1f, u"χ" },
    { 0x20, u"ψ" },
    { 0x21, u"ω" },
    { 0x22, u"ε" },
    { 0x23, u"ϑ" },
    { 0x24, u"ϖ" },
    { 0x25, u"ϱ" },
    { 0x26, u"ς" },
    { 0x27, u"φ" },
    { 0x28, u"↼" },
    { 0x29, u"↽" },
    { 0x2a, u"⇀" },
    { 0x2b, u"⇁" },
    { 0x2e, u"▹" },
    { 0x2f, u"◃" },
    { 0x3a, u"." },
    { 0x3b, u"," },
    { 0x3c, u"<" },
    { 0x3d, u"/" },
    { 0x3e, u">" },
    { 0x3f, u"⋆" },
    { 0x40, u"∂" },
    { 0x5b, u"♭" },
    { 0x5c, u"♮" },
    { 0x5d, u"♯" },
    { 0x5e, u"⌣" },
    { 0x5f, u"⌢" },
    { 0x60, u"ℓ" },
    { 0x7b, u"ı" },
    { 0x7c, u"ȷ" },
    { 0x7d, u"℘" },
};

// Built without ASCII, so a code missing here, such as 0x36, reads as no text. The gap from 0x41
// to 0x5a is filled with the capitals in tableOf().
const std::initializer_list<Entry> mathSymbols = {
    { 0x00, u"−" },
    { 0x01, u"·" },
    { 0x02, u"×" },
    { 0x03, u"∗" },
    { 0x04, u"÷" },
    { 0x05, u"⋄" },
    { 0x06, u"±" },
    { 0x07, u"∓" },
    { 0x08, u"⊕" },
    { 0x09, u"⊖" },
    { 0x0a, u"⊗" },
    { 0x0b, u"⊘" },
    { 0x0c, u"⊙" },
    { 0x0d, u"◯" },
    { 0x0e, u"∘" },
    { 0x0f, u"∙" },
    { 0x10, u"≍" },
    { 0x11, u"≡" },
    { 0x12, u"⊆" },
    { 0x13, u"⊇" },
    { 0x14, u"≤" },
    { 0x15, u"≥" },
    { 0x16, u"⪯" },
    { 0x17, u"⪰" },
    { 0x18, u"∼" },
    { 0x19, u"≈" },
    { 0x1a, u"⊂" },
    { 0x1b, u"⊃" },
    { 0x1c, u"≪" },
    { 0x1d, u"≫" },
    { 0x1e, u"≺" },
    { 0x1f, u"≻" },
    { 0x20, u"←" },
    { 0x21, u"→" },
    { 0x22, u"↑" },
    { 0x23, u"↓" },
    { 0x24, u"↔" },
    { 0x25, u"↗" },
    { 0x26, u"↘" },
    { 0x27, u"≃" },
    { 0x28, u"⇐" },
    { 0x29, u"⇒" },
    { 0x2a, u"⇑" },
    { 0x2b, u"⇓" },
    { 0x2c, u"⇔" },
    { 0x2d, u"↖" },
    { 0x2e, u"↙" },
    { 0x2f, u"∝" },
    { 0x30, u"′" },
    { 0x31, u"∞" },
    { 0x32, u"∈" },
    { 0x33, u"∋" },
    { 0x34, u"△" },
    { 0x35, u"▽" },
    { 0x38, u"∀" },
    { 0x39, u"∃" },
    { 0x3a, u"¬" },
    { 0x3b, u"∅" },
    { 0x3c, u"ℜ" },
    { 0x3d, u"ℑ" },
    { 0x3e, u"⊤" },
    { 0x3f, u"⊥" },
    { 0x40, u"ℵ" },
    { 0x5b, u"∪" },
    { 0x5c, u"∩" },
    { 0x5d, u"⊎" },
    { 0x5e, u"∧" },
    { 0x5f, u"∨" },
    { 0x60, u"⊢" },
    { 0x61, u"⊣" },
    { 0x62, u"⌊" },
    { 0x63, u"⌋" },
    { 0x64, u"⌈" },
    { 0x65, u"⌉" },
    { 0x66, u"{" },
    { 0x67, u"}" },
    { 0x68, u"⟨" },
    { 0x69, u"⟩" },
    { 0x6a, u"|" },
    { 0x6b, u"‖" },
    { 0x6c, u"↕" },
    { 0x6d, u"⇕" },
    { 0x6e, u"\\" },
    { 0x6f, u"≀" },
    { 0x70, u"√" },
    { 0x71, u"⨿" },
    { 0x72, u"∇" },
    { 0x73, u"∫" },
    { 0x74, u"⊔" },
    { 0x75, u"⊓" },
    { 0x76, u"⊑" },
    { 0x77, u"⊒" },
    { 0x78, u"§" },
    { 0x79, u"†" },
    { 0x7a, u"‡" },
    { 0x7b, u"¶" },
    { 0x7c, u"♣" },
    { 0x7d, u"♢" },
    { 0x7e, u"♡" },
    { 0x7f, u"♠" },
};

// Gives the table by reference; the tables live as long as the program, so the reference stays
// good.
const Table& tableOf(Encoding encoding)
{
    static const Table none;
    // Built once, at the first call; the language makes that start safe when several threads read
    // pages at once. The switch below picks by position, so a table put in between shifts the
    // numbers of all after it.
    static const Table tables[] = {
        table(true, { greekCapitals, ot1Ligatures, knuthLetters, ot1Text }),
        table(true, { greekCapitals, ot1Ligatures, knuthLetters, ot1Typewriter }),
        [] {
            // The upper half of T1 is Latin-1 but for a few places.
            Table t = table(true, { t1Lower });
            // Latin-1 goes in first and T1's own places over it; the other way round, 0xd7 would
            // read as × and not as Œ.
            for (int code = 0xc0; code < 0x100; ++code)
                t[code] = QChar(code);
            for (const Entry& entry : t1Upper)
                t[entry.code] = QString::fromUtf16(entry.text);
            return t;
        }(),
        table(false, { ts1 }),
        [] {
            Table t = table(true, { knuthLetters, ly1 });
            // Runs after the LY1 part, so it must spare 0xad: Latin-1 has the soft hyphen there,
            // which would replace the plain hyphen and keep broken words from being joined. 0xa0
            // was set by that part already.
            for (int code = 0xa1; code < 0x100; ++code)
                if (code != 0xad)
                    t[code] = QChar(code);
            return t;
        }(),
        table(true, { greekCapitals, mathItalic }),
        [] {
            // The capitals of cmsy are calligraphic: as letters they are A to Z.
            Table t = table(false, { mathSymbols });
            for (int code = 'A'; code <= 'Z'; ++code)
                t[code] = QChar(code);
            return t;
        }(),
    };
    // No default case, so a compiler can warn when an encoding is added to the enumeration and not
    // here.
    switch (encoding) {
    case Encoding::ot1:
        return tables[0];
    case Encoding::ot1Typewriter:
        return tables[1];
    case Encoding::t1:
        return tables[2];
    case Encoding::ts1:
        return tables[3];
    case Encoding::ly1:
        return tables[4];
    case Encoding::mathItalic:
        return tables[5];
    case Encoding::mathSymbols:
        return tables[6];
    case Encoding::unknown:
        // An unknown encoding gets the table of null strings, so callers can index the result
        // without a test of their own.
        break;
    }
    return none;
}

} // namespace

// The coding scheme decides if it is one of those known; the font's name is asked only if the
// scheme says nothing definite. Unknown is an ordinary answer, on which the caller goes on to the
// encoding file.
Encoding encodingOf(const QString& fontName, const QString& codingScheme)
{
    struct Rule {
        QRegularExpression pattern;
        Encoding encoding;
    };
    // Matching minds the case, and a pattern without ^ may match anywhere: CORK is found in the
    // middle of a scheme, while ^OT1 must begin it.
    auto rule = [](const char* pattern, Encoding encoding) {
        return Rule { QRegularExpression(QLatin1String(pattern)), encoding };
    };
    // The coding schemes that TeX Live's metrics write for these encodings.
    static const Rule schemes[] = {
        rule("^TEX TEXT$|^TEX TEXT WITHOUT F-LIGATURES$|^OT1", Encoding::ot1),
        rule("^TEX TYPEWRITER TEXT$", Encoding::ot1Typewriter),
        rule("^EXTENDED TEX FONT ENCODING - LATIN$|^EC ENCODING|CORK|^T1 ", Encoding::t1),
        rule("TS1|TEXT COMPANION", Encoding::ts1),
        rule("^LY1|TEXNANSI|TEX'N'ANSI", Encoding::ly1),
        rule("^TEX MATH ITALIC", Encoding::mathItalic),
    };
    // The families' names, for metrics whose scheme says too little (the
    // Latin Modern OT1 fonts say "RMATH ENCODING") and to tell Knuth's
    // math symbols from other fonts that call themselves so.
    static const Rule names[] = {
        rule("^(cm|lm)b?sy\\d", Encoding::mathSymbols),
        rule("^(cm|lcm|lm)(mi|mib)\\d", Encoding::mathItalic),
        rule("^(cm|rm-lm|lm)tt\\d", Encoding::ot1Typewriter),
        rule("^(tc|ts1-)", Encoding::ts1),
        rule("^(ec|sf|t1-|ec-|cs-)", Encoding::t1),
        rule("^(texnansi-|ly1-)", Encoding::ly1),
        rule("^(cm|rm-lm|lm)", Encoding::ot1),
    };
    // The first rule that matches ends the search.
    for (const Rule& scheme : schemes)
        if (scheme.pattern.match(codingScheme).hasMatch())
            return scheme.encoding;
    // A scheme that is definite but not known must not fall through to the names: cmex10 with the
    // scheme TEX MATH EXTENSION would match the last rule there and its signs would be read as OT1
    // text.
    static const QRegularExpression unspecific(QStringLiteral("^$|^RMATH ENCODING$|^UNSPECIFIED|^TEX MATH SYMBOLS$"));
    if (!unspecific.match(codingScheme).hasMatch())
        return Encoding::unknown;
    // The order counts here: the last rule takes any name beginning with cm or lm, so cmsy10,
    // cmmi10 and cmtt10 have to meet their own rules before it.
    for (const Rule& name : names)
        if (name.pattern.match(fontName).hasMatch()) {
            // If the scheme speaks of math symbols, the name has to agree: cmsy10 gets the
            // symbols, while cmr10 with that scheme is unknown, not OT1. Only the first matching
            // name is judged; later rules are not tried.
            bool symbols = codingScheme.endsWith(QStringLiteral("MATH SYMBOLS"));
            return !symbols || name.encoding == Encoding::mathSymbols ? name.encoding : Encoding::unknown;
        }
    return Encoding::unknown;
}

// The second source for an encoding, used when encodingOf() finds none. It goes by the file's name
// alone and does not read the file.
Encoding encodingOfFile(const QString& encodingFile)
{
    struct Rule {
        QRegularExpression pattern;
        Encoding encoding;
    };
    // Case is ignored here, unlike in the rules of encodingOf().
    auto rule = [](const char* pattern, Encoding encoding) {
        return Rule { QRegularExpression(QLatin1String(pattern), QRegularExpression::CaseInsensitiveOption), encoding };
    };
    // The names TeX Live's fonts give their encoding files: lm-ec.enc,
    // q-ec-sc.enc, cm-super-t1.enc, texnansi.enc, lm-rm.enc (OT1), ...
    static const Rule files[] = {
        rule("(^|[-_])(ec|t1|cork)(-sc)?\\.enc$", Encoding::t1),
        rule("(^|[-_])ts1(-sc)?\\.enc$", Encoding::ts1),
        rule("(^|[-_])(texnansi|ly1)(-sc)?\\.enc$", Encoding::ly1),
        rule("(^|[-_])(rmtt|ot1tt)\\.enc$", Encoding::ot1Typewriter),
        rule("(^|[-_])(rm|ot1)(-sc)?\\.enc$", Encoding::ot1),
    };
    // The key word must begin the name or follow a hyphen or underscore, and .enc must end it:
    // lm-ec.enc is T1, spec.enc is nothing. So ts1.enc does not match the T1 rule, nor rmtt.enc
    // the OT1 one, and the order of the rules does not matter.
    for (const Rule& file : files)
        if (file.pattern.match(encodingFile).hasMatch())
            return file.encoding;
    return Encoding::unknown;
}

// A DVI file can give codes of up to four bytes, while the tables have 256 places; anything beyond
// reads as no text, as an unlisted code does.
QString characterText(Encoding encoding, quint32 code)
{
    return code < 256 ? tableOf(encoding)[code] : QString();
}

// The mark if the text is one combining mark and nothing else, or a null character. A spacing
// accent such as ´ is not in that category, so it is never joined to a letter.
QChar combiningMark(const QString& text)
{
    return text.size() == 1 && text[0].category() == QChar::Mark_NonSpacing ? text[0] : QChar();
}

// For an accent with no letter to stand on: a bare combining mark would attach itself to whatever
// character comes before it in the text.
QString spacingAccent(QChar mark)
{
    static const QHash<char16_t, char16_t> spacing = {
        { 0x0300, u'`' },
        { 0x0301, u'´' },
        { 0x0302, u'^' },
        { 0x0303, u'~' },
        { 0x0304, u'¯' },
        { 0x0306, u'˘' },
        { 0x0307, u'˙' },
        { 0x0308, u'¨' },
        { 0x030a, u'˚' },
        { 0x030b, u'˝' },
        { 0x030c, u'ˇ' },
        { 0x0327, u'¸' },
        { 0x0328, u'˛' },
        { 0x0337, u'/' },
    };
    // A mark without an entry is returned as it is.
    return QString(QChar(spacing.value(mark.unicode(), mark.unicode())));
}

} // namespace dvitext
