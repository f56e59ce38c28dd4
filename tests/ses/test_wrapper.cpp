// SPDX-License-Identifier: GPL-2.0-or-later
// The helper's wrapper in a terminal of the test's own (a pseudo-terminal):
// a program that fails leaves its output and a last line saying how it ended,
// its end is reported before anyone has read that, and a key closes the
// window; a program that succeeds, or a stopped one, closes it by itself.
#include "ses/protocol.h"
#include "ses/sessiontest.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using os2::ses::Message;
using os2::ses::MessageKind;
using namespace std::chrono_literals;

namespace {

constexpr auto kWatchdog = 20s;

class Wrapped {
public:
    Wrapped(const std::string& probe, const std::vector<std::string>& command)
    {
        int report[2];
        if (pipe2(report, O_CLOEXEC) != 0)
            return;
        std::string helper = probe.substr(0, probe.rfind('/') + 1) + "os2-session";
        std::vector<std::string> words = { helper, "--report=3", "--" };
        words.insert(words.end(), command.begin(), command.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_ = forkpty(&terminal_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            dup2(report[1], 3);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(report[1]);
        report_ = report[0];
    }
    ~Wrapped()
    {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (terminal_ >= 0)
            close(terminal_);
        if (report_ >= 0)
            close(report_);
    }

    pid_t pid() const { return pid_; }

    // The next report, or one of kind 0 after the watchdog.
    Message nextReport()
    {
        Message message {};
        pollfd fd { report_, POLLIN, 0 };
        if (poll(&fd, 1, std::chrono::milliseconds(kWatchdog).count()) == 1
            && read(report_, &message, sizeof message) != sizeof message)
            message = {};
        return message;
    }

    // What the terminal shows, read until it holds `text`.
    bool waitForOutput(const std::string& text)
    {
        auto deadline = std::chrono::steady_clock::now() + kWatchdog;
        while (output_.find(text) == std::string::npos)
            if (std::chrono::steady_clock::now() > deadline || !readSome())
                return false;
        return true;
    }
    const std::string& output() const { return output_; }

    void type(const std::string& keys) { ASSERT_EQ(write(terminal_, keys.data(), keys.size()), ssize_t(keys.size())); }

    bool running()
    {
        int status;
        return !exited_ && waitpid(pid_, &status, WNOHANG) == 0;
    }

    // The wrapper's exit status, or -1 after the watchdog.
    int waitForExit()
    {
        int status = 0;
        bool ended = support::waitUntil(
            [this, &status] {
                if (waitpid(pid_, &status, WNOHANG) == pid_)
                    return true;
                // Keep reading, so that a full terminal never holds it up.
                readSome();
                return false;
            },
            kWatchdog);
        if (!ended)
            return -1;
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    // False when the terminal's other side is gone.
    bool readSome()
    {
        pollfd fd { terminal_, POLLIN, 0 };
        if (poll(&fd, 1, 50) < 0)
            return false;
        if (!fd.revents)
            return true;
        char buffer[512];
        ssize_t n = read(terminal_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        output_.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int terminal_ = -1;
    int report_ = -1;
    bool exited_ = false;
    std::string output_;
};

const char* kLastWords = ". Press a key to close this window.";

class Wrapper : public testing_ses::SessionTest { };

} // namespace

TEST_F(Wrapper, FailedProgramKeepsItsWindowUntilAKeyIsPressed)
{
    struct Case {
        std::vector<std::string> command;
        std::string shown; // the program's output
        std::string lastLine;
        int status; // as waitpid gives it
    } cases[] = {
        { { "sh", "-c", "echo 'lpr: not found' >&2; exit 3" }, "lpr: not found", "sh ended with exit status 3",
            3 << 8 },
        { { probe_, "raise", "10" }, "", "ses_probe was ended by signal 10 (User defined signal 1)", SIGUSR1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastLine);
        Wrapped wrapped(probe_, c.command);
        ASSERT_GT(wrapped.pid(), 0);
        ASSERT_EQ(wrapped.nextReport().kind, MessageKind::started);
        ASSERT_TRUE(wrapped.waitForOutput(kLastWords)) << wrapped.output();
        Message ended = wrapped.nextReport();
        EXPECT_EQ(ended.kind, MessageKind::ended);
        EXPECT_EQ(ended.a, c.status);
        EXPECT_EQ(ended.b, os2::ses::kWindowKept);
        EXPECT_NE(wrapped.output().find(c.shown), std::string::npos) << wrapped.output();
        std::string last = wrapped.output().substr(wrapped.output().rfind('\n') + 1);
        EXPECT_EQ(last, c.lastLine + kLastWords);
        EXPECT_TRUE(wrapped.running()) << "the window closed before a key was pressed";
        wrapped.type("q");
        EXPECT_EQ(wrapped.waitForExit(), 0);
    }
}

TEST_F(Wrapper, SucceededOrStoppedProgramClosesItsWindowByItself)
{
    {
        Wrapped wrapped(probe_, { "sh", "-c", "echo done" });
        ASSERT_EQ(wrapped.nextReport().kind, MessageKind::started);
        Message ended = wrapped.nextReport();
        EXPECT_EQ(ended.kind, MessageKind::ended);
        EXPECT_EQ(ended.a, 0);
        EXPECT_EQ(ended.b, 0);
        EXPECT_EQ(wrapped.waitForExit(), 0);
        EXPECT_EQ(wrapped.output().find(kLastWords), std::string::npos) << wrapped.output();
    }
    {
        // A stop ends the session's whole group, the wrapper with it.
        Wrapped wrapped(probe_, { probe_, "sleep" });
        Message started = wrapped.nextReport();
        ASSERT_EQ(started.kind, MessageKind::started);
        ASSERT_EQ(kill(-started.b, SIGTERM), 0);
        Message ended = wrapped.nextReport();
        EXPECT_EQ(ended.kind, MessageKind::ended);
        EXPECT_EQ(ended.a, SIGTERM);
        EXPECT_EQ(ended.b, 0);
        EXPECT_EQ(wrapped.waitForExit(), 0);
        EXPECT_EQ(wrapped.output().find(kLastWords), std::string::npos) << wrapped.output();
    }
}
