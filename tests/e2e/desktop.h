// End-to-end test support: the real varek on a display of its own.
//
//   Desktop desktop(Desktop::WindowManager::openbox);  // Xvfb (-displayfd), openbox optional
//   Varek varek(desktop, {"paper.tex"});                 // temporary HOME and XDG dirs, OS2_DEBUG=all
//   unsigned long window = varek.waitForWindow();        // its visible top-level (by _NET_WM_PID)
//   varek.key(window, "F3");                             // keys as xdotool names them
//   EXPECT_EQ(varek.waitForExit(), 0);
//   varek.trace();                                       // the OS2_DEBUG lines so far
//
// Every process is ended and every directory removed by the destructors.
// Waits take seconds-long watchdogs and fail the test when they run out.
#pragma once

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// A child process, ended (SIGTERM, then SIGKILL) and reaped when destroyed.
class Process {
public:
    Process() = default;
    // A group process leads a process group of its own, which stop() ends whole.
    Process(
        const std::vector<std::string>& argv, const std::vector<std::string>& env, int keepFd = -1, bool group = false);
    Process(Process&& other) noexcept
        : pid_(std::exchange(other.pid_, -1))
        , status_(other.status_)
        , group_(other.group_)
    {
    }
    Process& operator=(Process&& other) noexcept;
    ~Process();

    pid_t pid() const { return pid_; }
    // Ends the process (SIGTERM, SIGKILL after a grace time) and reaps it.
    void stop();
    // The exit code, or 128 + signal; nothing when it still runs after the wait.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    bool group_ = false;
};

class Desktop {
public:
    // mutter: GNOME's compositor, headless, a Wayland desktop whose XWayland
    // is the display, with mutter as its window manager.
    enum class WindowManager { none, openbox, mutter };
    explicit Desktop(WindowManager wm = WindowManager::none);
    ~Desktop();

    const std::string& display() const { return display_; }
    bool hasWindowManager() const { return hasWindowManager_; }
    // What a program needs to reach this desktop: DISPLAY, and on a Wayland
    // desktop XAUTHORITY and WAYLAND_DISPLAY.
    std::vector<std::string> environment() const;

    // Runs a program on this display and returns its standard output.
    std::string run(std::vector<std::string> argv) const;

private:
    enum class Start { ready, noServer, noWindowManager, lost };
    Start start(WindowManager wm);
    Start startCompositor();

    std::string display_;
    std::filesystem::path runtime_; // the compositor's XDG_RUNTIME_DIR
    std::string xauthority_;
    std::string wayland_;
    bool hasWindowManager_ = false;
    Process xvfb_;
    Process windowManager_;
};

class Varek {
public:
    Varek(const Desktop& desktop, const std::vector<std::string>& args = {},
        std::initializer_list<std::pair<std::string, std::string>> env = {});
    ~Varek();

    const std::filesystem::path& home() const { return home_; }
    pid_t pid() const { return process_.pid(); }

    unsigned long waitForWindow(std::chrono::milliseconds timeout = 20s);
    void key(unsigned long window, const std::string& keys);
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = 20s) { return process_.waitForExit(timeout); }

    std::vector<std::string> trace() const;
    // Waits for a trace line that contains every one of the parts.
    bool waitForTrace(std::initializer_list<std::string> parts, std::chrono::milliseconds timeout = 20s) const;

private:
    const Desktop& desktop_;
    std::filesystem::path root_;
    std::filesystem::path home_;
    std::filesystem::path traceFile_;
    Process process_;
};

} // namespace e2e
