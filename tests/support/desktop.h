// SPDX-License-Identifier: GPL-2.0-or-later
// A private desktop for tests: Xvfb on a display of its own choosing (or the
// XWayland of a headless mutter), with openbox or mutter as window manager
// when asked. Every process it starts ends with it.
//
//   support::Desktop desktop(support::Desktop::WindowManager::openbox);
//   ASSERT_TRUE(desktop.ready());
//   desktop.spawn({ "xclock" });          // ended with the desktop
//   desktop.run({ "xprop", "-root" });    // its standard output
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace support {

// A child process, ended (SIGTERM, then SIGKILL) and reaped when destroyed.
class Process {
public:
    Process() = default;
    // keepFd stays open in the child. A group process leads a process group
    // of its own, which stop() ends whole.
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

// The environment of this process with the given NAME=value entries put in
// place of the same names.
std::vector<std::string> environmentWith(const std::vector<std::string>& changes);

class Desktop {
public:
    // mutter: GNOME's compositor, headless, a Wayland desktop whose XWayland
    // is the display, with mutter as its window manager.
    enum class WindowManager { none, openbox, mutter };
    // A desktop that does not start fails the test and is not ready.
    explicit Desktop(WindowManager wm = WindowManager::none);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool ready() const { return !display_.empty(); }
    const std::string& display() const { return display_; }
    bool hasWindowManager() const { return hasWindowManager_; }
    // What a program needs to reach this desktop: DISPLAY, and on a Wayland
    // desktop XAUTHORITY and WAYLAND_DISPLAY.
    std::vector<std::string> environment() const;

    // Runs a program on this display and returns its standard output.
    std::string run(std::vector<std::string> argv) const;
    // Starts a program on this display (Qt programs on xcb); it is ended with
    // the desktop.
    pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
    // Ends a program started by spawn and reaps it.
    void stop(pid_t pid);

    // Returns once the window manager has handled everything asked of it
    // before: a probe window it maps is in its client list, and gone again.
    bool windowManagerCaughtUp() const;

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
    std::vector<Process> children_;
};

} // namespace support
