// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/desktop.h"

#include "support/wait.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace support {

std::vector<std::string> environmentWith(const std::vector<std::string>& changes)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& c : changes)
            replaced = replaced || c.substr(0, c.find('=')) == name;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), changes.begin(), changes.end());
    return env;
}

namespace {

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

std::optional<int> decode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return std::nullopt;
}

// The windows a property of the root window lists.
std::vector<unsigned long> rootWindows(Display* d, Atom property)
{
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    std::vector<unsigned long> windows;
    if (XGetWindowProperty(
            d, DefaultRootWindow(d), property, 0, 1024, False, XA_WINDOW, &type, &format, &count, &remaining, &data)
            == Success
        && data) {
        auto* list = reinterpret_cast<unsigned long*>(data);
        windows.assign(list, list + count);
    }
    if (data)
        XFree(data);
    return windows;
}

// A window manager has announced itself on the display.
bool hasCheckWindow(const std::string& display)
{
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return false;
    bool found = !rootWindows(d, XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False)).empty();
    XCloseDisplay(d);
    return found;
}

} // namespace

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keepFd, bool group)
    : group_(group)
{
    std::vector<std::string> args = argv;
    std::vector<std::string> vars = environmentWith(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (keepFd >= 0) {
        // The child keeps this descriptor open; every other one it inherits
        // is closed on exec.
        int flags = fcntl(keepFd, F_GETFD);
        fcntl(keepFd, F_SETFD, flags & ~FD_CLOEXEC);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (group) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    int rc = posix_spawnp(&pid_, args[0].c_str(), &actions, &attributes, pointers(args).data(), pointers(vars).data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        pid_ = -1;
        ADD_FAILURE() << "cannot start " << args[0] << ": " << std::strerror(rc);
    }
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        stop();
        pid_ = std::exchange(other.pid_, -1);
        status_ = other.status_;
        group_ = other.group_;
    }
    return *this;
}

Process::~Process()
{
    stop();
}

std::optional<int> Process::waitForExit(std::chrono::milliseconds timeout)
{
    auto reaped = [this] {
        if (pid_ <= 0 || status_)
            return true;
        int status;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_)
            status_ = decode(status);
        return r != 0;
    };
    if (!reaped())
        waitUntil(reaped, timeout);
    return status_;
}

void Process::stop()
{
    if (pid_ <= 0)
        return;
    pid_t target = group_ ? -pid_ : pid_;
    if (!status_) {
        kill(target, SIGTERM);
        // An instrumented program on a loaded machine may take seconds to
        // tear down what it made; every program of the tests ends on SIGTERM.
        if (!waitForExit(kWatchdog)) {
            kill(target, SIGKILL);
            waitForExit(5s);
        }
    }
    // What the leader left behind in its group (mutter under
    // dbus-run-session) goes too, also when the leader ended first.
    if (group_)
        kill(target, SIGKILL);
    group_ = false;
}

Desktop::Desktop(WindowManager wm)
{
    // A display whose server ends right after announcing itself (as when
    // another server is still leaving the same number) leaves openbox
    // nothing to connect to: start both again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        switch (start(wm)) {
        case Start::ready:
            return;
        case Start::noServer:
            ADD_FAILURE() << "Xvfb did not start";
            return;
        case Start::noWindowManager:
            ADD_FAILURE() << "the window manager did not start";
            display_.clear();
            return;
        case Start::lost:
            windowManager_.stop();
            xvfb_.stop();
            display_.clear();
            break;
        }
    }
    ADD_FAILURE() << "openbox could not connect to its display";
}

Desktop::~Desktop()
{
    children_.clear();
    windowManager_.stop();
    xvfb_.stop();
    if (!runtime_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime_, ignored);
    }
}

std::vector<std::string> Desktop::environment() const
{
    std::vector<std::string> env = { "DISPLAY=" + display_ };
    if (!wayland_.empty()) {
        env.push_back("XAUTHORITY=" + xauthority_);
        env.push_back("WAYLAND_DISPLAY=" + wayland_);
    }
    return env;
}

// mutter starts its XWayland at once and says which display it is; the
// display's key is in a file of its runtime directory. It needs a session
// bus, which dbus-run-session gives it and ends with it.
Desktop::Start Desktop::startCompositor()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "varek-wl-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return Start::noServer;
    runtime_ = pattern;
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
    std::filesystem::path log = runtime_ / "mutter.log";
    windowManager_ = Process({ "sh", "-c",
                                 "exec dbus-run-session -- mutter --headless --wayland --virtual-monitor 1280x1024 "
                                 "--wayland-display=wayland-varek >'"
                                     + log.string() + "' 2>&1" },
        { "XDG_RUNTIME_DIR=" + runtime_.string() }, -1, true);
    const std::string announce = "Using public X11 display :";
    for (auto deadline = std::chrono::steady_clock::now() + 30s; display_.empty();) {
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            if (size_t at = line.find(announce); at != std::string::npos)
                display_ = ":" + std::to_string(std::atoi(line.c_str() + at + announce.size()));
        if (windowManager_.waitForExit(0ms) || std::chrono::steady_clock::now() >= deadline) {
            std::ifstream text(log);
            std::stringstream all;
            all << text.rdbuf();
            ADD_FAILURE() << "mutter did not start:\n" << all.str();
            return Start::noServer;
        }
        pause();
    }
    for (const auto& entry : std::filesystem::directory_iterator(runtime_))
        if (entry.path().filename().string().starts_with(".mutter-Xwaylandauth."))
            xauthority_ = entry.path().string();
    wayland_ = (runtime_ / "wayland-varek").string();
    // XWayland wants its key, which only the programs run here are given.
    auto announced = [this] {
        return run({ "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }).find("window id") != std::string::npos;
    };
    if (!waitUntil(announced, 30s))
        return Start::noWindowManager;
    hasWindowManager_ = true;
    return Start::ready;
}

Desktop::Start Desktop::start(WindowManager wm)
{
    if (wm == WindowManager::mutter)
        return startCompositor();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return Start::noServer;
    }
    // -noreset: else the server resets whenever its last client (an xprop or
    // xdotool of ours) goes, and a program connecting just then is refused.
    xvfb_ = Process({ "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                        "-noreset" },
        {}, fds[1]);
    close(fds[1]);
    // Xvfb writes the display number it chose, then a newline, once it is ready.
    std::string number;
    pollfd ready { fds[0], POLLIN, 0 };
    char c;
    while (poll(&ready, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        return Start::noServer;
    display_ = ":" + number;
    if (wm == WindowManager::openbox) {
        windowManager_ = Process({ "openbox", "--sm-disable" }, { "DISPLAY=" + display_ });
        // openbox sets its check window first, and manages windows a little
        // later: a probe window that it lists says it does.
        bool announced = waitUntil([this] { return windowManager_.waitForExit(0ms) || hasCheckWindow(display_); }, 30s);
        if (windowManager_.waitForExit(0ms))
            return Start::lost;
        if (!announced || !windowManagerCaughtUp())
            return Start::noWindowManager;
        hasWindowManager_ = true;
    }
    return Start::ready;
}

std::string Desktop::run(std::vector<std::string> argv) const
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {};
    std::vector<std::string> vars = environmentWith(environment());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, pointers(argv).data(), pointers(vars).data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buffer[512];
    ssize_t n;
    while (rc == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    close(fds[0]);
    if (rc == 0) {
        int status;
        waitpid(pid, &status, 0);
    } else {
        ADD_FAILURE() << "cannot run " << argv[0] << ": " << std::strerror(rc);
    }
    return out;
}

pid_t Desktop::spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    std::vector<std::string> vars = environment();
    // Qt programs would otherwise take the tests' offscreen platform.
    vars.push_back("QT_QPA_PLATFORM=xcb");
    vars.insert(vars.end(), env.begin(), env.end());
    children_.emplace_back(argv, vars);
    return children_.back().pid();
}

void Desktop::stop(pid_t pid)
{
    std::erase_if(children_, [pid](const Process& child) { return child.pid() == pid; });
}

bool Desktop::windowManagerCaughtUp() const
{
    Display* d = XOpenDisplay(display_.c_str());
    if (!d)
        return false;
    Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(d, probe);
    XSync(d, False);
    Atom clientList = XInternAtom(d, "_NET_CLIENT_LIST", False);
    auto listed = [&] {
        std::vector<unsigned long> windows = rootWindows(d, clientList);
        return std::find(windows.begin(), windows.end(), probe) != windows.end();
    };
    // A window mapped while the window manager starts may be seen by neither
    // its first look at the screen nor its redirection: it is mapped again.
    int looks = 0;
    bool managed = waitUntil(
        [&] {
            if (listed())
                return true;
            if (++looks % 25 == 0) {
                XUnmapWindow(d, probe);
                XMapWindow(d, probe);
                XSync(d, False);
            }
            return false;
        },
        30s);
    XDestroyWindow(d, probe);
    XSync(d, False);
    bool forgotten = waitUntil([&] { return !listed(); }, 30s);
    XCloseDisplay(d);
    return managed && forgotten;
}

} // namespace support
