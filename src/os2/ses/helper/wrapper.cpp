// SPDX-License-Identifier: GPL-2.0-or-later
#include "ses/helper/wrapper.h"

#include "ses/helper/child.h"
#include "ses/protocol.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace os2::ses {
namespace {

volatile sig_atomic_t hungUp = 0;
volatile sig_atomic_t stopped = 0;

// When the window closes only the session leader, this process, gets the
// hang-up; the program would run on without a terminal if it were not passed
// on to the whole group.
void forwardHangUp(int)
{
    if (!hungUp) {
        hungUp = 1;
        kill(0, SIGHUP);
    }
}

// Interrupts and a stop's termination signal reach the program directly
// (it shares this group); the wrapper stays to report its end. A handler,
// not SIG_IGN, so that the program does not inherit the disposition.
void stayForTheEnd(int signal)
{
    if (signal == SIGTERM)
        stopped = 1;
}

// A closed window hangs up the terminal, and a program reading from it may
// see the end of its input and exit by itself before the hang-up reaches
// this process: the terminal shows the hang-up as well.
bool windowClosed()
{
    if (hungUp)
        return true;
    pollfd terminal { STDIN_FILENO, POLLIN, 0 };
    while (poll(&terminal, 1, 0) < 0 && errno == EINTR) { }
    return (terminal.revents & POLLHUP) != 0;
}

void report(int fd, Message message)
{
    while (write(fd, &message, sizeof message) < 0 && errno == EINTR) { }
}

// The last line of a window that stays open after its program failed.
void sayHowItEnded(const std::string& program, int status)
{
    std::string name = program.substr(program.rfind('/') + 1);
    if (WIFSIGNALED(status))
        std::printf("\n%s was ended by signal %d (%s). Press a key to close this window.", name.c_str(),
            WTERMSIG(status), strsignal(WTERMSIG(status)));
    else
        std::printf(
            "\n%s ended with exit status %d. Press a key to close this window.", name.c_str(), WEXITSTATUS(status));
    std::fflush(stdout);
}

// Keys typed while the program ran are not the answer; a key, a signal (an
// interrupt, the window's closing, a stop) or the end of the input is.
class KeyWait {
public:
    KeyWait()
    {
        saved_ = tcgetattr(STDIN_FILENO, &mode_) == 0;
        if (saved_) {
            termios keys = mode_;
            keys.c_lflag &= ~(ICANON | ECHO);
            keys.c_cc[VMIN] = 1;
            keys.c_cc[VTIME] = 0;
            tcsetattr(STDIN_FILENO, TCSANOW, &keys);
        }
        tcflush(STDIN_FILENO, TCIFLUSH);
    }
    ~KeyWait()
    {
        if (saved_)
            tcsetattr(STDIN_FILENO, TCSANOW, &mode_);
    }
    void wait()
    {
        if (hungUp || stopped)
            return;
        // A key, the end of the input and an error all end the wait.
        char key;
        [[maybe_unused]] ssize_t ended = read(STDIN_FILENO, &key, 1);
    }

private:
    termios mode_ {};
    bool saved_ = false;
};

} // namespace

int runWrapper(int reportFd, const std::vector<std::string>& command)
{
    fcntl(reportFd, F_SETFD, FD_CLOEXEC);
    // The terminal passes on whatever it inherited; the program gets none of it.
    if (reportFd > 3)
        close_range(3, reportFd - 1, 0);
    close_range(reportFd + 1, ~0U, 0);

    struct sigaction action { };
    action.sa_handler = forwardHangUp;
    sigaction(SIGHUP, &action, nullptr);
    action.sa_handler = stayForTheEnd;
    for (int signal : { SIGINT, SIGQUIT, SIGTERM })
        sigaction(signal, &action, nullptr);

    int error = 0;
    pid_t program = startChild(command, {}, error);
    if (program < 0) {
        report(reportFd, { MessageKind::failed, error, 0 });
        return 127;
    }
    report(reportFd, { MessageKind::started, program, getpid() });
    int status = 0;
    while (waitpid(program, &status, 0) < 0)
        if (errno != EINTR)
            return 1;
    // A program that failed keeps its window, with its output, until the
    // user has read it; its end is reported at once all the same. A stop or
    // a closed window leaves nothing to read.
    bool closed = windowClosed();
    bool failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    if (!failed || closed || stopped) {
        report(reportFd, { MessageKind::ended, status, closed ? kWindowClosed : 0 });
        return 0;
    }
    KeyWait key;
    sayHowItEnded(command[0], status);
    report(reportFd, { MessageKind::ended, status, kWindowKept });
    key.wait();
    return 0;
}

} // namespace os2::ses
