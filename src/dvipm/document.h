// SPDX-License-Identifier: GPL-2.0-or-later
// The file shown, and the last good version of it. The file is read, never
// more than its size and only when it is a regular file of a sane size, and
// each version is handed to the PageSource of its kind (see pagesource.h);
// a version that does not read as a whole document leaves the last good one
// in place.
//
// The file is watched: a change is read after a short quiet time, as TeX
// writes its output in several pieces; a file that never stops changing is
// read all the same after a while, and said to be incomplete. A change that
// a TeX run wrote while it failed, as its log tells, is not taken.
#pragma once

#include "pagesource.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class Document : public QObject {
    Q_OBJECT

public:
    // The largest file read, far more than a real document needs.
    static constexpr qint64 maxBytes = qint64(256) << 20;

    explicit Document(QObject* parent = nullptr);
    ~Document() override;

    // Shows path from now on (a dropped file, or the same one again) and
    // reads it at once.
    void open(const QString& path);
    // Reads the file again now.
    void reload();

    const QString& path() const { return path_; }
    // The source of the last good version, and the file it is of (the one
    // dropped before, when a dropped file was no good); null and empty while
    // there is none.
    PageSource* source() const { return source_.get(); }
    const QString& shownPath() const { return shownPath_; }
    // What is wrong with the file as it is now; empty when nothing is.
    const QString& problem() const { return problem_; }

signals:
    // A new good version is there; source() may be another object.
    void changed();
    // The problem changed (it may have gone).
    void problemChanged();

private:
    // The kinds of document, told by their first bytes, else by the name's
    // extension (kindOf): a file TeX has only begun, or neither kind. Another
    // kind is a PageSource of its own, made by makeSource.
    enum class Kind { dvi, pdf };
    static Kind kindOf(const QByteArray& bytes, const QString& path);
    static std::unique_ptr<PageSource> makeSource(Kind kind);

    void watch();
    void changedOnDisk();
    void takeChange();
    void setProblem(const QString& problem);
    // The file's bytes, or nothing with the problem set.
    std::optional<QByteArray> read();

    QString path_;
    QString shownPath_;
    QByteArray bytes_;
    std::unique_ptr<PageSource> source_;
    Kind kind_ = Kind::dvi;
    QString problem_;
    QFileSystemWatcher watcher_;
    QTimer quiet_;
    QElapsedTimer changing_;
};
