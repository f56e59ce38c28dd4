// SPDX-License-Identifier: GPL-2.0-or-later
// What a DVI file holds, as far as a previewer needs to know before it
// hands the file to the renderer: whether it is a whole DVI file, how many
// pages it has, and the paper size its first page asks for.
#pragma once

#include <QByteArray>
#include <QSizeF>

class DviFile {
public:
    enum class State {
        good,
        empty, // nothing written yet
        notDvi, // does not begin as a DVI file does
        incomplete, // no postamble (yet): TeX writes it last
        damaged, // a postamble whose pointers lead nowhere
    };

    static DviFile read(const QByteArray& bytes);

    State state() const { return state_; }
    int pageCount() const { return pages_; }
    // In TeX points (72.27 to the inch); empty when the file names none.
    QSizeF paperSize() const { return paper_; }

private:
    State state_ = State::empty;
    int pages_ = 0;
    QSizeF paper_;
};
