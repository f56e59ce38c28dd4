// SPDX-License-Identifier: GPL-2.0-or-later
// What a window shows on an X display, read from the server.
#pragma once

#include <QImage>

#include <string>

// A null image when the window cannot be read (it is gone or not mapped).
QImage windowImage(const std::string& display, unsigned long window);
