// SPDX-License-Identifier: GPL-2.0-or-later
// The QApplication of a test program, made on first use (offscreen). It is
// never destroyed: at exit Qt's own globals are gone before a static one
// would be.
#pragma once

#include <QApplication>

inline QApplication& testApplication()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = { name, nullptr };
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
