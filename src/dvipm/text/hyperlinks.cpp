// SPDX-License-Identifier: GPL-2.0-or-later
#include "hyperlinks.h"

#include <QRegularExpression>

namespace dvitext {

namespace {

// The PostScript string that follows key in code ("/Dest (x)", "/URI(x)"),
// or the name where names count ("/Dest /x"); nothing when there is none.
std::optional<QString> valueOf(const QString& code, const QString& key, bool orName = false)
{
    static const QRegularExpression delimiter(QStringLiteral("[\\s()<>\\[\\]{}/%]"));
    qsizetype at = 0;
    while ((at = code.indexOf(key, at)) >= 0) {
        // Stepping past the key first means that a continue below resumes the search after this
        // occurrence, so the loop comes to an end.
        at += key.size();
        // A longer key (/Dest in /Destination) is another key.
        if (at < code.size() && !delimiter.match(code.mid(at, 1)).hasMatch())
            continue;
        while (at < code.size() && code[at].isSpace())
            ++at;
        if (at < code.size() && code[at] == u'/' && orName) {
            qsizetype end = code.indexOf(delimiter, at + 1);
            return code.mid(at + 1, (end < 0 ? code.size() : end) - at - 1);
        }
        // A key without a string after it is passed over and the search goes on: in "/Subtype /URI
        // /URI (x)" the first /URI is followed by a slash, the second by the string.
        if (at >= code.size() || code[at] != u'(')
            continue;
        // A string: balanced parentheses, backslash escapes.
        QString value;
        // Parentheses inside the string are kept and counted: in "(a(b)c)" the depth goes 1, 2, 1,
        // 0, and the value is a(b)c.
        int depth = 1;
        for (++at; at < code.size(); ++at) {
            QChar c = code[at];
            if (c == u'\\' && at + 1 < code.size()) {
                // The escaped character is taken here, so "\)" does not reach the depth count
                // below.
                QChar next = code[++at];
                static const QString escapes = QStringLiteral("nrtbf");
                static const QString escaped = QStringLiteral("\n\r\t\b\f");
                if (escapes.contains(next)) {
                    value.append(escaped[escapes.indexOf(next)]);
                } else if (next >= u'0' && next <= u'7') {
                    int octal = 0;
                    // Up to three octal digits make one character: \101 is 65, an A. The loop
                    // stops one past the last digit, and the step back lets the outer loop's own
                    // increment land on the next character.
                    for (int digits = 0; digits < 3 && at < code.size() && code[at] >= u'0' && code[at] <= u'7';
                         ++digits, ++at)
                        octal = octal * 8 + (code[at].unicode() - u'0');
                    --at;
                    value.append(QChar(octal & 0xff));
                } else if (next != u'\n') {
                    value.append(next);
                }
                continue;
            }
            if (c == u'(')
                ++depth;
            if (c == u')' && --depth == 0)
                return value;
            value.append(c);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

LinkReader::LinkReader(double unitsPerPoint)
    : unitsPerPoint_(unitsPerPoint)
    , border_(unitsPerPoint) // hyperref's HyperBorder: 1pt
{
}

void LinkReader::special(const QByteArray& text, qint32 h, qint32 v, int characters)
{
    // PostScript and HTML are ASCII; a name's other bytes are kept as Latin-1.
    QString special = QString::fromLatin1(text).trimmed();
    if (special.startsWith(QStringLiteral("ps:")))
        postScript(special.mid(3).trimmed(), h, v);
    else if (special.startsWith(QStringLiteral("html:")))
        html(special.mid(5).trimmed(), h, v, characters);
}

// State carries over from one special to the next: H.S sets the start, H.R, H.A or H.L the end and
// the raise, and the pdfmark that follows reads them. Specials must therefore arrive in page
// order.
void LinkReader::postScript(const QString& special, qint32 h, qint32 v)
{
    QString code = special;
    static const QRegularExpression sdict(
        QStringLiteral("^SDict\\s+begin\\s+(.*)\\s+end$"), QRegularExpression::DotMatchesEverythingOption);
    if (QRegularExpressionMatch match = sdict.match(code); match.hasMatch())
        code = match.captured(1).trimmed();

    static const QRegularExpression raised(QStringLiteral("^(-?[0-9]*\\.?[0-9]+)\\s+H\\.[AL]$"));
    static const QRegularExpression margin(
        QStringLiteral("^/HyperBorder\\s*\\{\\s*(-?[0-9]*\\.?[0-9]+)\\s+PDFToDvips\\s*\\}\\s*def$"));
    if (code == u"H.S") {
        start_ = Point { h, v };
        // Without this a pdfmark lacking its own end would take the corner of the link before.
        end_.reset();
    } else if (code == u"H.R") {
        end_ = Point { h, v };
        // A negative raise marks H.R: the link box uses its size and widens to the right, while a
        // destination counts it as zero.
        raise_ = -border_;
    } else if (QRegularExpressionMatch match = raised.match(code); match.hasMatch()) {
        end_ = Point { h, v };
        // The mark's number loses 2pt: "12 H.L" raises by 10pt.
        raise_ = (match.captured(1).toDouble() - 2) * unitsPerPoint_;
    } else if (QRegularExpressionMatch match = margin.match(code); match.hasMatch()) {
        border_ = match.captured(1).toDouble() * unitsPerPoint_;
    } else if (code.endsWith(QStringLiteral("/ANN pdfmark")) && code.contains(QStringLiteral("/Link"))) {
        if (!start_ || !end_) {
            problems_.append(QStringLiteral("a link without its H.S and H.R marks"));
            return;
        }
        Link link;
        // H.R's corner lies a border beyond the point, H.L's at it.
        double right = end_->h + (raise_ < 0 ? border_ : 0);
        // With start (1000, 5000), end (3000, 5000) and a border of 100, H.R gives left 900, top
        // 4900, right 3100, bottom 5100. After H.L with a raise of 800 the top is 4200 and the
        // right 3000.
        link.box = QRectF(QPointF(start_->h - border_, end_->v - std::abs(raise_)), QPointF(right, start_->v + border_))
                       .normalized();
        // The order decides when several keys are there: a file wins over a /Dest beside it, so
        // that name is not taken for a place in this document. A /F followed by a number is no
        // string and does not count.
        if (auto uri = valueOf(code, QStringLiteral("/URI"))) {
            link.target = *uri;
            link.external = true;
        } else if (auto file = valueOf(code, QStringLiteral("/F"))) {
            link.target = *file;
            link.external = true;
        } else if (auto dest = valueOf(code, QStringLiteral("/Dest"), true)) {
            link.target = *dest;
        } else {
            problems_.append(QStringLiteral("a link to nothing dvipm knows: %1").arg(code.left(80)));
            return;
        }
        links_.append(link);
    } else if (code.endsWith(QStringLiteral("/DEST pdfmark"))) {
        auto name = valueOf(code, QStringLiteral("/Dest"), true);
        if (!name)
            return;
        // The place the view is to show: H.S's left, the top H.A or H.R set.
        Point at = start_.value_or(Point { h, v });
        if (end_)
            at.v = qint32(end_->v - std::max(raise_, 0.0));
        destinations_.append({ *name, at.h, at.v });
    }
}

// Open anchors form a stack. A name anchor is pushed too, so that its closing tag does not end a
// link around it.
void LinkReader::html(const QString& tag, qint32 h, qint32 v, int characters)
{
    static const QRegularExpression open(
        QStringLiteral("^<a\\s+(href|name)\\s*=\\s*\"([^\"]*)\"\\s*>$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression close(QStringLiteral("^</a\\s*>$"), QRegularExpression::CaseInsensitiveOption);
    if (QRegularExpressionMatch match = open.match(tag); match.hasMatch()) {
        QString value = match.captured(2);
        if (match.captured(1).compare(QStringLiteral("name"), Qt::CaseInsensitive) == 0) {
            destinations_.append({ value, h, v });
            anchors_.append({ false, characters, value, false });
        } else if (value.startsWith(u'#')) {
            anchors_.append({ true, characters, value.mid(1), false });
        } else {
            anchors_.append({ true, characters, value, true });
        }
    } else if (close.match(tag).hasMatch()) {
        if (anchors_.isEmpty())
            return;
        Anchor anchor = anchors_.takeLast();
        // The end is exclusive: opened after 10 characters and closed after 15, the link covers 10
        // to 14.
        if (anchor.link)
            spans_.append({ anchor.firstCharacter, characters, anchor.target, anchor.external });
    }
}

} // namespace dvitext
