// SPDX-License-Identifier: GPL-2.0-or-later
// The window's way between its pages and the sources: a Ctrl+click on a
// page opens the editor at the line it comes from, and an editor's forward
// request turns to the page of a line and marks it.
#pragma once

#include "forward.h"
#include "synctex.h"
#include "synctexeditor.h"

#include <QLocalSocket>
#include <QObject>
#include <QPointer>

#include <optional>

class SyncTexLink : public QObject {
    Q_OBJECT

public:
    explicit SyncTexLink(QObject* parent = nullptr);

    void setEditor(const QString& command) { editor_.setCommand(command); }
    // The file the window shows (the original, not its copy): its SyncTeX
    // data, and the requests for it.
    void setDocument(const QString& file);
    SyncTex& syncTex() { return syncTex_; }

    // A Ctrl+click at point, in big points from the paper's top left corner.
    void edit(int page, QPointF point);
    // Shows the line (the request of an editor, or of the command line);
    // the reason when it cannot.
    QString forward(const ForwardRequest& request);
    // The window shows page now: the request waiting for it is answered.
    void pageShown(int page);

signals:
    // Turn to page and mark box there (big points from the top left corner).
    void showPlace(int page, QRectF box);
    // For the status bar.
    void message(const QString& text);

private:
    void noData();

    SyncTex syncTex_;
    SyncTexEditor editor_;
    ForwardServer server_;
    QString file_;
    QPointer<QLocalSocket> waiting_;
    int waitingPage_ = 0;
    bool noDataSaid_ = false;
};
