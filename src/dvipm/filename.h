// SPDX-License-Identifier: GPL-2.0-or-later
// The file named on the command line, as the shell's Preview hands it over
// (a drive path such as H:\DOCS\PAPER.DVI, a name without its extension, a
// name whose case differs from the file's) or as a user types it.
//
// Drive letters stand for directories as in the shell: C: is "/" and H: is
// $HOME, or what OS2_DRIVES ("C=/,D=/media/cdrom") says instead. Names are
// matched without regard to case, a name of the exact case first.
#pragma once

#include <QString>

class FileName {
public:
    // The Linux path of a drive path or a Linux path, with each name that
    // exists in another case written as it exists; the names from the
    // first one that does not exist on are kept as given.
    static QString linuxPath(const QString& name);
    // The DVI or PDF file for an argument: the name itself when it ends in
    // ".dvi" or ".pdf" in any case, else the name with ".dvi" or ".pdf" when
    // one exists (the one written last when both do: the other is left from
    // an earlier run), else the name when that exists, else the name with
    // ".dvi".
    static QString documentFile(const QString& argument);
};
