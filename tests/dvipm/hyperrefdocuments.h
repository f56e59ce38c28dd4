// SPDX-License-Identifier: GPL-2.0-or-later
// A real 3-page hyperref document in each of the forms that carry its links:
// DVI by hyperref's default driver and by its hypertex driver, and PDF by
// pdfLaTeX. "office" is on pages 1 and 3, page 1 links to page 3, page 3
// back to page 1, and page 1 to a web site and to a file beside it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <ostream>
#include <string>

namespace hyperrefdocuments {

struct Case {
    const char* name;
    const char* tex;
    const char* options;
    const char* output;
};

inline void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

inline const Case cases[] = {
    { "hdvips", "latex", "", "dvi" },
    { "hypertex", "latex", "[hypertex]", "dvi" },
    { "pdf", "pdflatex", "", "pdf" },
};

inline QByteArray source(const char* options)
{
    return QByteArray("\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\usepackage{lmodern}\n\\usepackage")
        + options
        + "{hyperref}\n\\begin{document}\n"
          "\\section{First}\\label{first}\n"
          "Über office fluffy. See page~\\pageref{third} and \\href{https://example.org}{the site}, "
          "\\href{run:notes.txt}{the notes}.\n"
          "\\newpage\n\\section{Second}\nNothing here.\n\\newpage\n"
          "\\section{Third}\\label{third}\n"
          "The office again, back to page~\\pageref{first}.\n"
          "\\end{document}\n";
}

// Writes and TeXes every case's document in directory, twice for the page
// references; the name of the case that failed, empty when none did.
inline std::string make(const QString& directory)
{
    for (const Case& c : cases) {
        QFile file(directory + "/" + QString::fromUtf8(c.name) + ".tex");
        if (!file.open(QIODevice::WriteOnly) || file.write(source(c.options)) < 0)
            return c.name;
        file.close();
        std::string run = "cd '" + directory.toStdString() + "' && " + c.tex + " -interaction=batchmode " + c.name
            + ".tex >/dev/null 2>&1";
        if (std::system((run + " && " + run).c_str()) != 0)
            return c.name;
    }
    return {};
}

} // namespace hyperrefdocuments
