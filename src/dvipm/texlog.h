// SPDX-License-Identifier: GPL-2.0-or-later
// Whether the TeX run that wrote a document failed, as the log TeX writes
// beside it tells. Only the log is looked at, so that this holds for any
// kind of document a TeX run writes.
#pragma once

#include <QByteArray>
#include <QString>

namespace TexLog {

// The most of a log that is read, from its end: far more than the log of a
// long book, bounded all the same.
constexpr qint64 maxBytes = qint64(4) << 20;

// The log of the run that wrote document: beside it, of the same base name.
QString pathOf(const QString& document);

// Whether a log's text reports an error: a line that begins "! ", or
// "FILE:LINE: " as -file-line-error writes it. Warnings (undefined
// references, overfull boxes, pdfTeX's warnings) are not errors.
bool reportsError(const QByteArray& text);

// Whether the log of document is a regular file at least as new as
// document (or document is gone) and reports an error.
bool runFailed(const QString& document);

} // namespace TexLog
