// SPDX-License-Identifier: GPL-2.0-or-later
// A program's own library that opens windows with the toolkit.
#include <QApplication>

int libraryCall(int argc, char** argv)
{
    QApplication app(argc, argv);
    return 0;
}
