// SPDX-License-Identifier: GPL-2.0-or-later
// Stands in for the desktop's programs: the URLs handed to
// QDesktopServices::openUrl with the schemes given are recorded instead.
#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

class UrlRecorder : public QObject {
    Q_OBJECT

public:
    explicit UrlRecorder(QStringList schemes
        = { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"), QStringLiteral("file") })
        : schemes_(std::move(schemes))
    {
        for (const QString& scheme : schemes_)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlRecorder() override
    {
        for (const QString& scheme : schemes_)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }

private:
    QStringList schemes_;
};
