// A private X server for tests: Xvfb on a display of its own choosing, and
// optionally openbox as the window manager. Everything it starts ends with it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testing_x11 {

class XServer {
public:
    enum class WindowManager { none, openbox };

    // nullptr (with the reason on stderr) when Xvfb or openbox cannot be started.
    static std::unique_ptr<XServer> start(WindowManager wm);
    ~XServer();

    const std::string& display() const { return display_; }

    // Starts a program on this display (Qt programs on xcb); it is ended with
    // the server.
    pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {});
    // Ends a program started by spawn and reaps it.
    void stop(pid_t pid);

private:
    XServer() = default;
    std::string display_;
    pid_t xvfb_ = -1;
    std::vector<pid_t> children_;
};

// Polls until the condition holds; false after the watchdog's time.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds watchdog = std::chrono::seconds(10));

} // namespace testing_x11
