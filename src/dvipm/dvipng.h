// SPDX-License-Identifier: GPL-2.0-or-later
// TeX Live's dvipng kept running for one DVI file, in its "-" mode: it reads
// option lines on its input and draws the page each "-pp N" names, its fonts
// loaded once; it reads the file again when the time stamp of the file it
// has open changes. It is driven through a pseudo-terminal: it writes its
// prompt, which says a line is done, without flushing it into a pipe.
//
// It runs in a process group of its own with all it starts (Ghostscript for
// PostScript), which is ended as a whole: when a page is given up, when a
// page takes longer than the time limit, and when this object goes. It is
// started again for the next page when it has ended.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <memory>
#include <sys/types.h>

class Dvipng : public QObject {
    Q_OBJECT

public:
    // How long a page may take before it is given up.
    static constexpr int timeLimitMs = 10000;

    struct Page {
        int number = 0;
        int dpi = 96;
        QSizeF paper; // TeX points
        bool postScript = false; // with Ghostscript, else without
    };

    // dviFile, its copy of the document, is read with workingDir as the
    // working directory (where the file's own pictures are found); pages are
    // written into outputDir.
    Dvipng(const QString& dviFile, const QString& workingDir, const QString& outputDir);
    // Ends the process and removes the copy.
    ~Dvipng() override;

    // The version drawn from the next page on; what went wrong in writing
    // it, empty when nothing did. It is put in the copy's place when dvipng
    // waits for its next line, so that it never reads a file that changes.
    QString setVersion(const QByteArray& bytes);

    // Draws a page; drawn or failed follows. One at a time.
    void draw(const Page& page);
    bool busy() const { return drawing_.number != 0; }
    const Page& drawing() const { return drawing_; }
    // How long the page being drawn has taken so far.
    qint64 elapsedMs() const { return clock_.elapsed(); }
    // Gives the page being drawn up: its processes are ended.
    void cancel();
    // The process id, 0 while none runs.
    pid_t pid() const { return pid_; }

signals:
    // output is what dvipng said while it drew the page.
    void drawn(const Dvipng::Page& page, const QImage& image, const QString& output);
    void failed(const Dvipng::Page& page, const QString& why);

private:
    bool start(int dpi);
    void stop();
    // Makes dvipng read its file again at the next line: the time stamp of
    // the one it has open changes.
    void reread();
    void send();
    void readable();
    void ended();
    void done();
    void fail(const QString& why);

    QString dviFile_;
    bool newVersion_ = false;
    int open_ = -1; // the copy dvipng has open
    QString workingDir_;
    QString outputDir_;
    QByteArray prompt_;
    pid_t pid_ = 0;
    int pidfd_ = -1;
    int terminal_ = -1;
    std::unique_ptr<QSocketNotifier> output_;
    std::unique_ptr<QSocketNotifier> end_;
    // The settings the running process has, so that only changes are sent.
    Page current_;
    bool fresh_ = true;
    Page drawing_;
    int tries_ = 0;
    int promptsDue_ = 0;
    QByteArray said_;
    QElapsedTimer clock_;
    QTimer limit_;
};
