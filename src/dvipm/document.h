// SPDX-License-Identifier: GPL-2.0-or-later
// The DVI file shown, and the last good version of it. Each version that
// reads as a whole DVI file is copied aside, so that the renderer always
// reads a complete file, however the original is being rewritten meanwhile;
// a version that does not read so leaves the last good one in place.
//
// The file is watched: a change is read after a short quiet time, as TeX
// writes its output in several pieces.
#pragma once

#include "dvifile.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

class Document : public QObject {
    Q_OBJECT

public:
    explicit Document(QObject* parent = nullptr);

    // Shows path from now on (a dropped file, or the same one again) and
    // reads it at once.
    void open(const QString& path);
    // Reads the file again now.
    void reload();

    const QString& path() const { return path_; }
    // The copy of the last good version, and the file it is of (the one
    // dropped before, when a dropped file was no good); empty while there
    // is none.
    const QString& copy() const { return copy_; }
    const QString& copyOf() const { return copyOf_; }
    int pageCount() const { return pages_; }
    // In TeX points.
    QSizeF paperSize() const { return paper_; }
    // What is wrong with the file as it is now; empty when nothing is.
    const QString& problem() const { return problem_; }

signals:
    // A new good version is there.
    void changed();
    // The problem changed (it may have gone).
    void problemChanged();

private:
    void watch();
    void setProblem(const QString& problem);

    QString path_;
    QString copy_;
    QString copyOf_;
    QByteArray bytes_;
    int pages_ = 0;
    QSizeF paper_;
    QString problem_;
    int version_ = 0;
    QTemporaryDir dir_;
    QFileSystemWatcher watcher_;
    QTimer quiet_;
};
