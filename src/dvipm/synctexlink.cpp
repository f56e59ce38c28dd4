// SPDX-License-Identifier: GPL-2.0-or-later
#include "synctexlink.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

namespace {

// Far more than a source file holds.
constexpr qint64 maxSourceBytes = qint64(64) << 20;

// The lines of a source file; as many as may be when it is no regular file
// of a sane size (a FIFO would block the window) or cannot be read.
int lineCount(const QString& source)
{
    QFileInfo info(source);
    QFile file(source);
    if (!info.isFile() || info.size() > maxSourceBytes || !file.open(QIODevice::ReadOnly))
        return std::numeric_limits<int>::max();
    QByteArray text = file.readAll();
    return int(text.count('\n')) + (text.endsWith('\n') ? 0 : 1);
}

} // namespace

SyncTexLink::SyncTexLink(QObject* parent)
    : QObject(parent)
{
    connect(&server_, &ForwardServer::requested, this, [this](const ForwardRequest& request, QLocalSocket* peer) {
        // An earlier request still waiting is overtaken by this one.
        if (waiting_)
            server_.answer(waiting_, {});
        // Before the page is asked for: one drawn already is there at once.
        waiting_ = peer;
        QString reason = forward(request);
        if (!reason.isEmpty()) {
            server_.answer(peer, reason);
            waiting_.clear();
        }
    });
}

void SyncTexLink::setDocument(const QString& file)
{
    if (file.isEmpty())
        return;
    // Another document may have data where this one had none.
    if (file != file_)
        noDataSaid_ = false;
    file_ = file;
    syncTex_.setOutput(file);
    server_.listenFor(file);
}

void SyncTexLink::noData()
{
    if (noDataSaid_)
        return;
    noDataSaid_ = true;
    emit message(tr("This document has no SyncTeX data: run TeX with -synctex=1 to go between pages and sources."));
}

void SyncTexLink::edit(int page, QPointF point)
{
    if (!syncTex_.hasData()) {
        noData();
        return;
    }
    std::optional<SourcePlace> place = syncTex_.sourceAt(page, point);
    if (!place) {
        emit message(tr("No source line is known for this place."));
        return;
    }
    QString problem = editor_.open(*place);
    emit message(problem.isEmpty()
            ? tr("Opening %1 at line %2.").arg(QFileInfo(place->file).fileName()).arg(place->line)
            : problem);
}

QString SyncTexLink::forward(const ForwardRequest& request)
{
    if (!syncTex_.hasData()) {
        noData();
        return tr("The document has no SyncTeX data: run TeX with -synctex=1.");
    }
    // SyncTeX answers for a line past the file's end with the nearest one.
    std::optional<PagePlace> place = request.line <= lineCount(request.source)
        ? syncTex_.pageOf(request.source, request.line, request.column)
        : std::nullopt;
    if (!place)
        return tr("Line %1 of %2 is not in the document.").arg(request.line).arg(request.source);
    waitingPage_ = place->page;
    emit showPlace(place->page, place->box);
    return {};
}

void SyncTexLink::pageShown(int page)
{
    if (waiting_ && page == waitingPage_) {
        server_.answer(waiting_, {});
        waiting_.clear();
    }
}
