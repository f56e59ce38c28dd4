// SPDX-License-Identifier: GPL-2.0-or-later
// PDF files made object by object, for tests of what dvipm reads and draws
// from them: pages of a given size, each with its own drawing (PDF's
// operators, in points from the bottom left corner), and the
// cross-reference table with its true offsets.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSizeF>

struct PdfBuilder {
    struct Page {
        QSizeF size { 595, 842 }; // points
        QByteArray drawing;
    };
    QList<Page> pages;
    // The dictionary of the file's encryption; none when empty.
    QByteArray encryption;

    QByteArray build() const
    {
        QList<QByteArray> objects;
        QByteArray kids;
        int firstPage = 3;
        for (int i = 0; i < pages.size(); ++i)
            kids += QByteArray::number(firstPage + 2 * i) + " 0 R ";
        objects << "<< /Type /Catalog /Pages 2 0 R >>";
        objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>";
        for (int i = 0; i < pages.size(); ++i) {
            const Page& page = pages[i];
            objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(page.size.width()) + " "
                    + QByteArray::number(page.size.height()) + "] /Contents "
                    + QByteArray::number(firstPage + 2 * i + 1) + " 0 R >>";
            objects << "<< /Length " + QByteArray::number(page.drawing.size()) + " >>\nstream\n" + page.drawing
                    + "\nendstream";
        }
        QByteArray trailer = "/Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R";
        if (!encryption.isEmpty()) {
            objects << encryption;
            trailer = "/Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R /Encrypt "
                + QByteArray::number(objects.size()) + " 0 R /ID [<0123456789abcdef0123456789abcdef> "
                + "<0123456789abcdef0123456789abcdef>]";
        }
        QByteArray out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
        QList<qsizetype> offsets;
        for (int i = 0; i < objects.size(); ++i) {
            offsets << out.size();
            out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        qsizetype xref = out.size();
        out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
        for (qsizetype offset : offsets)
            out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<< " + trailer + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }

    // A black square of side points with its lower left corner at x, y.
    static QByteArray square(int x, int y, int side)
    {
        return "0 g " + QByteArray::number(x) + " " + QByteArray::number(y) + " " + QByteArray::number(side) + " "
            + QByteArray::number(side) + " re f\n";
    }
};
