// SPDX-License-Identifier: GPL-2.0-or-later
// The start-up floor of the benchmarks: a bare Qt window with four buttons,
// about the size of the shell's, shown as soon as the program runs.
#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Bare");
    auto* layout = new QHBoxLayout(&window);
    for (const char* label : { "&Edit", "&TeX", "Pre&view", "&Print" })
        layout->addWidget(new QPushButton(label));
    window.resize(660, 90);
    window.show();
    return app.exec();
}
