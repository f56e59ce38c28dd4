// SPDX-License-Identifier: GPL-2.0-or-later
#include "dvipng.h"

#include "instancedir.h"
#include "pagesource.h"

#include <QFile>
#include <QImageReader>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace {

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

Dvipng::Dvipng(const QString& dviFile, const QString& workingDir, const QString& outputDir)
    : dviFile_(dviFile)
    , workingDir_(workingDir)
    , outputDir_(outputDir)
    , prompt_(QFile::encodeName(dviFile) + "> ")
{
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, [this] {
        stop();
        fail(tr("it did not finish within %1 s and was ended").arg(timeLimitMs / 1000));
    });
}

Dvipng::~Dvipng()
{
    stop();
    if (open_ >= 0)
        close(open_);
    QFile::remove(dviFile_);
    QFile::remove(dviFile_ + QStringLiteral(".next"));
}

QString Dvipng::setVersion(const QByteArray& bytes)
{
    // A private copy needs no sync.
    QByteArray next = QFile::encodeName(dviFile_ + QStringLiteral(".next"));
    int fd = open(next.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    qsizetype at = 0;
    while (fd >= 0 && at < bytes.size()) {
        ssize_t n = write(fd, bytes.constData() + at, size_t(bytes.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        at += n;
    }
    QString why = fd < 0 || at != bytes.size() ? errorText(errno) : QString();
    if (fd >= 0 && close(fd) != 0 && why.isEmpty())
        why = errorText(errno);
    newVersion_ = why.isEmpty();
    return why;
}

void Dvipng::reread()
{
    struct stat st;
    if (open_ < 0 || fstat(open_, &st) != 0)
        return;
    // dvipng compares whole seconds.
    const timespec times[2] = { { 0, UTIME_OMIT }, { st.st_mtim.tv_sec > 1 ? st.st_mtim.tv_sec - 1 : 2, 0 } };
    futimens(open_, times);
}

bool Dvipng::start(int dpi)
{
    QString program = QStandardPaths::findExecutable(QStringLiteral("dvipng"));
    if (program.isEmpty()) {
        fail(tr("it is not installed (Debian package dvipng)"));
        return false;
    }
    int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0
        || ptsname_r(terminal, name, sizeof name) != 0) {
        int error = errno;
        if (terminal >= 0)
            close(terminal);
        fail(tr("no pseudo-terminal for it: %1").arg(errorText(error)));
        return false;
    }
    int child = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode;
    if (child < 0 || tcgetattr(child, &mode) != 0) {
        int error = errno;
        close(terminal);
        if (child >= 0)
            close(child);
        fail(tr("no pseudo-terminal for it: %1").arg(errorText(error)));
        return false;
    }
    // Neither echoed nor translated: what it writes comes as it is.
    cfmakeraw(&mode);
    tcsetattr(child, TCSANOW, &mode);
    fcntl(terminal, F_SETFL, fcntl(terminal, F_GETFL) | O_NONBLOCK);

    // The resolution is given before the file: dvipng takes its scale when
    // it opens the file.
    std::vector<QByteArray> strings = { QFile::encodeName(program), "-D", QByteArray::number(dpi), "-o",
        QFile::encodeName(outputDir_ + QStringLiteral("/page%d.png")), QFile::encodeName(dviFile_), "-" };
    std::vector<char*> argv;
    for (QByteArray& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, QFile::encodeName(workingDir_).constData());
    for (int fd : { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO })
        posix_spawn_file_actions_adddup2(&actions, child, fd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, which all it starts joins; signals as a new
    // program has them, whatever dvipm does with its own.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t mask;
    sigfillset(&mask);
    posix_spawnattr_setsigdefault(&attributes, &mask);
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&attributes, &mask);
    pid_t pid = 0;
    int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(child);
    if (error != 0) {
        close(terminal);
        fail(tr("it could not be started: %1").arg(errorText(error)));
        return false;
    }
    pid_ = pid;
    InstanceDir::addGroup(pid_);
    terminal_ = terminal;
    pidfd_ = int(syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd_ < 0) {
        error = errno;
        stop();
        fail(tr("it could not be watched: %1").arg(errorText(error)));
        return false;
    }
    output_ = std::make_unique<QSocketNotifier>(terminal_, QSocketNotifier::Read);
    connect(output_.get(), &QSocketNotifier::activated, this, &Dvipng::readable);
    // A pidfd reads as ready once the process has ended.
    end_ = std::make_unique<QSocketNotifier>(pidfd_, QSocketNotifier::Read);
    connect(end_.get(), &QSocketNotifier::activated, this, &Dvipng::ended);
    fresh_ = true;
    current_ = {};
    current_.dpi = dpi;
    said_.clear();
    promptsDue_ = 1; // its first
    return true;
}

// Ends the group, and waits for all of it that is dvipm's to wait for
// (what dvipng started is, once dvipng has gone: dvipm takes orphans).
void Dvipng::stop()
{
    output_.reset();
    end_.reset();
    if (pid_ > 0) {
        kill(-pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) { }
        while (waitpid(-pid_, nullptr, 0) > 0 || errno == EINTR) { }
        InstanceDir::removeGroup(pid_);
        pid_ = 0;
    }
    if (pidfd_ >= 0)
        close(pidfd_);
    if (terminal_ >= 0)
        close(terminal_);
    pidfd_ = terminal_ = -1;
}

void Dvipng::draw(const Page& page)
{
    drawing_ = page;
    tries_ = 1;
    clock_.start();
    limit_.start(timeLimitMs);
    if (newVersion_) {
        // dvipng waits for a line: the file it has open is not read now.
        QByteArray file = QFile::encodeName(dviFile_);
        if (rename(QFile::encodeName(dviFile_ + QStringLiteral(".next")).constData(), file.constData()) != 0) {
            fail(tr("its copy of the file cannot be written: %1").arg(errorText(errno)));
            return;
        }
        newVersion_ = false;
        reread();
        if (open_ >= 0)
            close(open_);
        open_ = open(file.constData(), O_RDONLY | O_CLOEXEC);
    }
    if (pid_ == 0 && !start(page.dpi))
        return;
    send();
}

void Dvipng::cancel()
{
    limit_.stop();
    drawing_ = {};
    stop();
}

// The settings that differ from the process's, then the page: a prompt
// follows each line.
void Dvipng::send()
{
    QByteArray lines;
    auto set = [&](bool differs, const QByteArray& line) {
        if (fresh_ || differs) {
            lines += line + '\n';
            ++promptsDue_;
        }
    };
    // The paper and the offset are taken in dots at the resolution of the
    // moment: they follow it. The whole paper (dvipng's default is the box
    // around the ink), with TeX's origin one inch in from the top left
    // corner, which dvipng leaves out once it is given the size.
    bool dpi = drawing_.dpi != current_.dpi;
    // It takes its scale again when it reads its file again.
    if (dpi && !fresh_)
        reread();
    set(dpi, "-D " + QByteArray::number(drawing_.dpi));
    set(dpi || drawing_.paper != current_.paper,
        "-T " + QByteArray::number(drawing_.paper.width(), 'f', 3) + "pt,"
            + QByteArray::number(drawing_.paper.height(), 'f', 3) + "pt");
    set(dpi, "-O 1in,1in");
    set(drawing_.postScript != current_.postScript, drawing_.postScript ? "--nogs0" : "--nogs");
    fresh_ = true;
    set(true, "-pp " + QByteArray::number(drawing_.number));
    fresh_ = false;
    current_ = drawing_;
    said_.clear();
    if (write(terminal_, lines.constData(), size_t(lines.size())) != lines.size()) {
        // It has ended, and that is not seen yet.
        int error = errno;
        stop();
        if (tries_++ >= 2)
            fail(tr("it does not take its input: %1").arg(errorText(error)));
        else if (start(drawing_.dpi))
            send();
    }
}

void Dvipng::readable()
{
    char buffer[4096];
    for (;;) {
        ssize_t n = read(terminal_, buffer, sizeof buffer);
        if (n > 0) {
            qsizetype from = std::max<qsizetype>(0, said_.size() - prompt_.size() + 1);
            said_.append(buffer, n);
            for (qsizetype at = said_.indexOf(prompt_, from); at >= 0 && promptsDue_ > 0;
                 at = said_.indexOf(prompt_, at + prompt_.size()))
                --promptsDue_;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno != EAGAIN)
            output_->setEnabled(false); // nobody writes any more
        break;
    }
    if (busy() && promptsDue_ == 0)
        done();
}

void Dvipng::ended()
{
    if (output_ && output_->isEnabled())
        readable();
    if (pid_ == 0)
        return;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_)
        return;
    // Already reaped: what it started is ended all the same.
    kill(-pid_, SIGKILL);
    while (waitpid(-pid_, nullptr, 0) > 0 || errno == EINTR) { }
    InstanceDir::removeGroup(pid_);
    pid_ = 0;
    stop();
    if (!busy())
        return;
    QString why = WIFEXITED(status) ? tr("it ended with %1").arg(WEXITSTATUS(status))
                                    : tr("it was ended by signal %1").arg(WTERMSIG(status));
    // Once more, in a new process; a page that ends it twice fails.
    if (tries_++ < 2) {
        if (start(drawing_.dpi))
            send();
        return;
    }
    fail(
        why + (said_.trimmed().isEmpty() ? QString() : QStringLiteral(": ") + QString::fromLocal8Bit(said_.trimmed())));
}

void Dvipng::done()
{
    limit_.stop();
    QString file = outputDir_ + QStringLiteral("/page%1.png").arg(drawing_.number);
    QImageReader reader(file);
    // A page as large as a page may be, with its colours.
    reader.setAllocationLimit(int(PageSource::maxPixels * 4 / (1024 * 1024)) + 64);
    QImage image = reader.read();
    QFile::remove(file);
    QString output = QString::fromLocal8Bit(said_);
    Page page = drawing_;
    drawing_ = {};
    if (image.isNull()) {
        QString why = output;
        why.remove(QString::fromLocal8Bit(prompt_));
        int fatal = why.indexOf(QStringLiteral("Fatal error, "));
        why = fatal >= 0 ? why.mid(fatal + 13) : why;
        why = why.simplified();
        emit failed(page, why.isEmpty() ? tr("it wrote no page (%1)").arg(reader.errorString()) : why);
        return;
    }
    emit drawn(page, image, output);
}

void Dvipng::fail(const QString& why)
{
    limit_.stop();
    Page page = drawing_;
    drawing_ = {};
    emit failed(page, why);
}
