// SPDX-License-Identifier: GPL-2.0-or-later
// A stand-in DVI previewer for tests: one window that takes dropped files the
// way a real previewer does (over XDND) and records what it was given.
//
//   dvipm.exe [ARGUMENTS...]
//
// DVIPM_RECORD names a file to which it appends one line per event:
// "start ARGUMENTS..." when it starts and "drop URI" for each file dropped on
// it (the URI as the drop carried it, percent-encoded). With DVIPM_REFUSE set
// it refuses every drop.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTextStream>
#include <QUrl>

namespace {

void record(const QString& line)
{
    QString path = qEnvironmentVariable("DVIPM_RECORD");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::Append | QIODevice::Text)) {
        QTextStream(&file) << line << '\n';
    }
}

class Viewer : public QLabel {
public:
    explicit Viewer(const QString& file)
        : QLabel(file.isEmpty() ? QStringLiteral("(no file)") : file)
    {
        setWindowTitle(QStringLiteral("dvipm - ") + (file.isEmpty() ? QStringLiteral("(no file)") : file));
        setAlignment(Qt::AlignCenter);
        setMinimumSize(320, 240);
        setAcceptDrops(!qEnvironmentVariableIsSet("DVIPM_REFUSE"));
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }

    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }

    void dropEvent(QDropEvent* event) override
    {
        for (const QUrl& url : event->mimeData()->urls()) {
            record(QStringLiteral("drop ") + QString::fromUtf8(url.toEncoded()));
            setText(url.toLocalFile());
        }
        event->acceptProposedAction();
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    record(QStringLiteral("start ") + arguments.join(' '));
    Viewer viewer(arguments.value(0));
    viewer.show();
    return app.exec();
}
