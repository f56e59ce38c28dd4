// SPDX-License-Identifier: GPL-2.0-or-later
// A program with windows, for the program type tests.
#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return 0;
}
