// SPDX-License-Identifier: GPL-2.0-or-later
#include "ses/helper/supervisor.h"

#include "ses/helper/child.h"
#include "ses/helper/log.h"
#include "ses/protocol.h"

#include "base/procstat.h"
#include "base/uniquefd.h"
#include "que/element.h"
#include "trace/trace.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace os2::ses {
namespace {

using Clock = std::chrono::steady_clock;

// How long a stopped session may take to end on SIGTERM before SIGKILL.
constexpr std::chrono::milliseconds kGraceTime { 2000 };

// A log keeps the last megabyte or two of a program's output.
constexpr size_t kLogLimit = 1 << 20;

void send(int fd, Message message)
{
    while (write(fd, &message, sizeof message) < 0 && errno == EINTR) { }
}

bool zombie(pid_t pid)
{
    std::optional<ProcessStat> stat = processStat(pid);
    return !stat || stat->state == 'Z';
}

// Every process below `root` in the process tree.
std::vector<pid_t> descendants(pid_t root)
{
    std::map<pid_t, std::vector<pid_t>> children;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc))
            if (pid_t pid = std::atoi(entry->d_name); pid > 0) {
                if (std::optional<ProcessStat> stat = processStat(pid))
                    children[stat->parent].push_back(pid);
            }
        closedir(proc);
    }
    std::vector<pid_t> found;
    std::vector<pid_t> pending = { root };
    while (!pending.empty()) {
        pid_t parent = pending.back();
        pending.pop_back();
        for (pid_t child : children[parent]) {
            found.push_back(child);
            pending.push_back(child);
        }
    }
    return found;
}

std::string selfPath()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : "os2-session";
}

class Supervisor {
public:
    explicit Supervisor(const SupervisorOptions& options)
        : options_(options)
    {
    }

    // Starts the program and answers the shell; false when it did not start.
    bool start();
    // Follows the session to its end and reports it.
    void follow();

private:
    bool fail(int error)
    {
        send(control_.get(), { MessageKind::failed, error, 0 });
        return false;
    }
    bool terminal() const { return !options_.terminal.empty(); }
    bool finished() const;
    void onControl();
    void onChildren();
    void onStatus();
    void onOutput();
    void signalSession(int signal);
    void writeElement(USHORT result);

    const SupervisorOptions& options_;
    UniqueFd control_ { kControlFd };
    UniqueFd signals_;
    UniqueFd status_; // the wrapper's reports, in a terminal window
    UniqueFd output_; // the program's output on its way to the log
    std::optional<Log> log_;
    pid_t child_ = 0; // the program, or the terminal
    pid_t group_ = 0; // the process group a stop ends: the program's, or the wrapper's
    bool childDone_ = false;
    int childStatus_ = 0;
    bool programEnded_ = false;
    int programStatus_ = 0;
    bool windowClosed_ = false;
    bool windowKept_ = false;
    bool recorded_ = false;
    bool stopping_ = false;
    bool killed_ = false;
    std::optional<Clock::time_point> killAt_;
};

bool Supervisor::start()
{
    // Orphans of the session become this process's children, so that none
    // is left a zombie and the process tree keeps leading here.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    sigset_t children;
    sigemptyset(&children);
    sigaddset(&children, SIGCHLD);
    sigprocmask(SIG_BLOCK, &children, nullptr);
    signals_.reset(signalfd(-1, &children, SFD_NONBLOCK | SFD_CLOEXEC));
    if (!signals_)
        return fail(errno);

    // The program writes its output into a pipe that this process copies
    // into the log, so that the log keeps a bounded size.
    UniqueFd output;
    if (!options_.log.empty()) {
        UniqueFd file(open(options_.log.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        int pipe[2];
        // The lock tells the shell's clean-up of old logs that this one is in use.
        if (!file || flock(file.get(), LOCK_EX | LOCK_NB) != 0 || pipe2(pipe, O_CLOEXEC) != 0)
            return fail(errno);
        output_.reset(pipe[0]);
        output.reset(pipe[1]);
        log_.emplace(std::move(file), kLogLimit);
    }
    int error = 0;
    if (!terminal()) {
        child_ = startChild(options_.command, { true, output.get(), -1 }, error);
        output.reset();
        if (child_ < 0)
            return fail(error);
        group_ = child_;
        send(control_.get(), { MessageKind::started, child_, getpid() });
        return true;
    }

    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0)
        return fail(errno);
    status_.reset(pipe[0]);
    UniqueFd reportEnd(pipe[1]);
    std::vector<std::string> command = options_.terminal;
    for (std::string word : { std::string("-T"), options_.title, std::string("-e"), selfPath(),
             "--report=" + std::to_string(pipe[1]), std::string("--") })
        command.push_back(std::move(word));
    command.insert(command.end(), options_.command.begin(), options_.command.end());
    child_ = startChild(command, { true, -1, pipe[1] }, error);
    reportEnd.reset();
    if (child_ < 0)
        return fail(error);

    // The shell gives up waiting when the terminal takes too long to run the
    // program: then the terminal goes, and nothing of the session is left.
    pollfd fds[2] = { { status_.get(), POLLIN, 0 }, { control_.get(), POLLIN, 0 } };
    while (poll(fds, 2, -1) < 0 && errno == EINTR) { }
    if (!fds[0].revents) {
        kill(-child_, SIGKILL);
        while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) { }
        return false;
    }
    Message first {};
    ssize_t n;
    while ((n = read(status_.get(), &first, sizeof first)) < 0 && errno == EINTR) { }
    if (n == sizeof first && first.kind == MessageKind::started) {
        group_ = first.b;
        send(control_.get(), { MessageKind::started, first.a, getpid() });
        return true;
    }
    // The terminal could not run the program (or not start at all): it is
    // ending by itself.
    while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) { }
    return fail(n == sizeof first && first.kind == MessageKind::failed ? first.a : ENOEXEC);
}

bool Supervisor::finished() const
{
    // In a terminal the session is over when the terminal is gone and with it
    // the last writer of the wrapper's pipe, or when the program has failed
    // and its window stays open for the user to read.
    if (terminal() ? !windowKept_ && (!childDone_ || status_) : !childDone_)
        return false;
    // The shell hears of the end only after it has recorded the start.
    if (!recorded_ && control_)
        return false;
    // A stopped session is over when its whole group is, with every process
    // that left the group, or when it has been killed.
    if (!stopping_ || killed_)
        return true;
    if (kill(-group_, 0) == 0)
        return false;
    for (pid_t process : descendants(getpid()))
        if (!zombie(process) && (!terminal() || process != child_))
            return false;
    return true;
}

void Supervisor::follow()
{
    while (!finished()) {
        pollfd fds[4];
        nfds_t count = 0;
        fds[count++] = { signals_.get(), POLLIN, 0 };
        if (control_)
            fds[count++] = { control_.get(), POLLIN, 0 };
        if (status_)
            fds[count++] = { status_.get(), POLLIN, 0 };
        if (output_)
            fds[count++] = { output_.get(), POLLIN, 0 };
        int timeout = -1;
        if (killAt_) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*killAt_ - Clock::now());
            timeout = static_cast<int>(std::max<long long>(0, left.count() + 1));
        }
        if (poll(fds, count, timeout) < 0 && errno != EINTR)
            break;
        if (killAt_ && Clock::now() >= *killAt_) {
            signalSession(SIGKILL);
            killed_ = true;
            killAt_.reset();
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (!fds[i].revents)
                continue;
            if (fds[i].fd == signals_.get())
                onChildren();
            else if (fds[i].fd == control_.get())
                onControl();
            else if (fds[i].fd == status_.get())
                onStatus();
            else if (fds[i].fd == output_.get())
                onOutput();
        }
    }
    // What the program wrote before its end; a process it left behind may
    // keep the pipe open, so this does not wait for the pipe's end.
    if (output_) {
        fcntl(output_.get(), F_SETFL, O_NONBLOCK);
        while (output_)
            onOutput();
    }

    int status = childStatus_;
    if (terminal())
        status = programEnded_ ? programStatus_ : SIGKILL;
    // A closed window cancels the session whatever the program exits with:
    // it may have seen the end of its input before the hang-up ended it.
    USHORT result = windowClosed_ ? 2 : resultCode(status);
    if (trace::enabled(trace::Channel::session))
        trace::Event(trace::Channel::session)
            .text("op", "end")
            .number("id", options_.id)
            .number("result", result)
            .write();
    // The shell sees the session gone before its element can be read, so a
    // select after the element has been read finds no session. The report
    // tells that hang-up from this helper's death.
    if (control_)
        send(control_.get(), { MessageKind::ended, status, 0 });
    control_.reset();
    writeElement(result);
}

void Supervisor::onControl()
{
    Message message {};
    ssize_t n = recv(control_.get(), &message, sizeof message, 0);
    if (n < 0 && errno == EINTR)
        return;
    if (n <= 0) {
        // The shell has gone; the program runs on.
        control_.reset();
        return;
    }
    if (n == sizeof message && message.kind == MessageKind::recorded)
        recorded_ = true;
    if (n == sizeof message && message.kind == MessageKind::stop && !stopping_) {
        stopping_ = true;
        signalSession(SIGTERM);
        killAt_ = Clock::now() + kGraceTime;
    }
}

void Supervisor::onChildren()
{
    signalfd_siginfo info;
    while (read(signals_.get(), &info, sizeof info) == sizeof info) { }
    int status;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0)
        if (pid == child_) {
            childDone_ = true;
            childStatus_ = status;
        }
}

void Supervisor::onStatus()
{
    Message message {};
    ssize_t n = read(status_.get(), &message, sizeof message);
    if (n < 0 && errno == EINTR)
        return;
    if (n <= 0) {
        status_.reset();
        return;
    }
    if (n == sizeof message && message.kind == MessageKind::ended) {
        programEnded_ = true;
        programStatus_ = message.a;
        windowClosed_ = message.b == kWindowClosed;
        windowKept_ = message.b == kWindowKept;
    }
}

void Supervisor::onOutput()
{
    char buffer[65536];
    ssize_t n = read(output_.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
        return;
    if (n <= 0) {
        output_.reset();
        return;
    }
    log_->append(buffer, static_cast<size_t>(n));
}

void Supervisor::signalSession(int signal)
{
    kill(-group_, signal);
    // Processes of the session that have left its group end with it too
    // (but for the terminal, which the program's end closes).
    for (pid_t process : descendants(getpid()))
        if (!terminal() || process != child_)
            kill(process, signal);
    // A terminal that outlives its program would keep the session open.
    if (terminal() && signal == SIGKILL)
        kill(-child_, SIGKILL);
}

void Supervisor::writeElement(USHORT result)
{
    if (!options_.queue)
        return;
    USHORT element[2] = { options_.id, result };
    // When the shell has gone, so has its queue: the element is dropped.
    que::sendElement(kQueueFd, 0, element, sizeof element);
}

} // namespace

int runSupervisor(const SupervisorOptions& options)
{
    signal(SIGPIPE, SIG_IGN);
    // Nothing of the shell reaches the program but the standard descriptors.
    fcntl(kControlFd, F_SETFD, FD_CLOEXEC);
    if (options.queue)
        fcntl(kQueueFd, F_SETFD, FD_CLOEXEC);
    close_range(options.queue ? kQueueFd + 1 : kControlFd + 1, ~0U, 0);
    Supervisor supervisor(options);
    if (!supervisor.start())
        return 1;
    supervisor.follow();
    return 0;
}

} // namespace os2::ses
