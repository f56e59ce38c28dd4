// SPDX-License-Identifier: GPL-2.0-or-later
// What the tests of dvipm's window in this process (Qt's offscreen platform)
// share: the application, the page shown, and a drop of a file.
#pragma once

#include "pageview.h"
#include "support/wait.h"
#include "viewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <memory>

// The test program's application, named by it; the name outlives it.
inline std::unique_ptr<QApplication> offscreenApplication(char* name)
{
    static int argc = 1;
    static char* argv[] = { name, nullptr };
    return std::make_unique<QApplication>(argc, argv);
}

inline PageView* view(Viewer& viewer)
{
    return viewer.findChild<PageView*>();
}
inline QImage page(Viewer& viewer)
{
    return view(viewer)->page();
}

// Waits until a page other than the one given is drawn.
inline bool redrawn(Viewer& viewer, qint64 before)
{
    return support::waitUntil([&] { return !page(viewer).isNull() && page(viewer).cacheKey() != before; },
        std::chrono::seconds(10), support::runQtEvents);
}

inline void drop(Viewer& viewer, const QString& file)
{
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(file) });
    QPoint at(viewer.width() / 2, viewer.height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&viewer, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&viewer, &dropped);
    ASSERT_TRUE(dropped.isAccepted());
}
