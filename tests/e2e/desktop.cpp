/*
 * Starts a display server, with a window manager if asked, and runs a program on it in a temporary
 * home directory, driving it through xdotool and reading the trace it writes. Process owns the
 * long-lived children, while run() spawns and reaps a short-lived one per call. The desktop has to
 * be up first, since its environment() feeds both run() and the Varek constructor. The timed waits
 * poll against a steady-clock deadline, sleeping 20 or 50 ms between looks. Programs that cannot
 * be started are recorded as gtest failures, not thrown, so callers still have to check what they
 * get back.
 */
#include "e2e/desktop.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace e2e {
namespace {

// The environment of this process with the given NAME=value entries put in
// place of the same names.
std::vector<std::string> environmentWith(const std::vector<std::string>& changes)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // With a change "DISPLAY=:7", an inherited "DISPLAY=:0" has the same name and is dropped
        // here; the new entry is appended after the loop. An entry without '=' counts as a name as
        // a whole.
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

// Builds the null-terminated array that posix_spawnp expects. The pointers lead into the given
// strings, which must therefore outlive the result and stay unchanged while it is used.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Follows the shell's convention: a child ended by SIGTERM (15) gives 143. A status that is
// neither an exit nor a death by signal gives nothing.
std::optional<int> decode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return std::nullopt;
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
        // The flag is changed in this process before the spawn, because the child takes over the
        // descriptor with the flags it has then. This process's copy stays open, and closing it is
        // left to the caller.
        fcntl(keepFd, F_SETFD, flags & ~FD_CLOEXEC);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (group) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group whose id is the child's own pid, which is why stop() can
        // address the whole group as -pid_.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    // The temporary pointer arrays last until the end of this full expression, so they are valid
    // for the whole call. The error comes back as the return value, not through errno.
    int rc = posix_spawnp(&pid_, args[0].c_str(), &actions, &attributes, pointers(args).data(), pointers(vars).data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // With -1 both waitForExit() and stop() do nothing, so a failed start needs no special
        // care later. It also keeps kill() from being called with a meaningless pid.
        pid_ = -1;
        ADD_FAILURE() << "cannot start " << args[0] << ": " << std::strerror(rc);
    }
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        // The process held so far must be ended before its pid is overwritten, or nothing would be
        // left to end and reap it. The source gives up its pid, so its destructor leaves the child
        // alone.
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

// Once the child is reaped its status is kept, so later calls return it at once and never wait on
// a pid the system may have given away again. A timeout of 0ms still looks once, which makes it a
// test for "has it ended?".
std::optional<int> Process::waitForExit(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0 && !status_) {
        int status;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            status_ = decode(status);
            break;
        }
        // A negative result means there is no such child to wait for, and more polling would not
        // change that.
        if (r < 0 || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(20ms);
    }
    return status_;
}

void Process::stop()
{
    if (pid_ <= 0)
        return;
    pid_t target = group_ ? -pid_ : pid_;
    // A child with a known status is already reaped, so its pid is not signalled on its own any
    // more.
    if (!status_) {
        kill(target, SIGTERM);
        if (!waitForExit(5s)) {
            kill(target, SIGKILL);
            waitForExit(5s);
        }
    }
    // What the leader left behind in its group (mutter under
    // dbus-run-session) goes too, also when the leader ended first.
    if (group_)
        kill(target, SIGKILL);
    // A second stop(), as from the destructor after an explicit call, must not signal the group
    // again: its id may belong to others by then. pid_ is kept, so pid() still answers.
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
            ADD_FAILURE() << "openbox did not start";
            return;
        case Start::lost:
            windowManager_.stop();
            xvfb_.stop();
            // After the third lost start display() is thus empty, which is what the tests check
            // before they go on.
            display_.clear();
            break;
        }
    }
    ADD_FAILURE() << "openbox could not connect to its display";
}

Desktop::~Desktop()
{
    // The window manager goes before the server it is connected to, and the runtime directory
    // last, when the processes using it have been stopped.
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
    // The shell's exec lets dbus-run-session take over the shell's pid, so pid_ is the session's
    // leader. The last argument makes it a group, through which stop() also reaches mutter.
    windowManager_ = Process({ "sh", "-c",
                                 "exec dbus-run-session -- mutter --headless --wayland --virtual-monitor 1280x1024 "
                                 "--wayland-display=wayland-varek >'"
                                     + log.string() + "' 2>&1" },
        { "XDG_RUNTIME_DIR=" + runtime_.string() }, -1, true);
    const std::string announce = "Using public X11 display :";
    for (auto deadline = std::chrono::steady_clock::now() + 30s; display_.empty();) {
        // The log is read from its start on each pass, as it grows meanwhile. atoi stops at the
        // first character that is no digit, so text after the display number does no harm.
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            if (size_t at = line.find(announce); at != std::string::npos)
                display_ = ":" + std::to_string(std::atoi(line.c_str() + at + announce.size()));
        // The test is whether there is an exit status at all, so an end with code 0 counts as a
        // failed start too.
        if (windowManager_.waitForExit(0ms) || std::chrono::steady_clock::now() >= deadline) {
            std::ifstream text(log);
            std::stringstream all;
            all << text.rdbuf();
            ADD_FAILURE() << "mutter did not start:\n" << all.str();
            return Start::noServer;
        }
        std::this_thread::sleep_for(50ms);
    }
    for (const auto& entry : std::filesystem::directory_iterator(runtime_))
        if (entry.path().filename().string().starts_with(".mutter-Xwaylandauth."))
            xauthority_ = entry.path().string();
    // This must be set before the first run() below: environment() passes XAUTHORITY and
    // WAYLAND_DISPLAY on only when wayland_ is not empty.
    wayland_ = (runtime_ / "wayland-varek").string();
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         run({ "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }).find("window id") == std::string::npos;) {
        if (std::chrono::steady_clock::now() >= deadline)
            return Start::noWindowManager;
        std::this_thread::sleep_for(50ms);
    }
    hasWindowManager_ = true;
    return Start::ready;
}

Desktop::Start Desktop::start(WindowManager wm)
{
    if (wm == WindowManager::mutter)
        return startCompositor();
    int fds[2];
    // Both ends start out close-on-exec; Process lifts that for the write end alone, so Xvfb does
    // not inherit the read end.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return Start::noServer;
    }
    // -noreset: else the server resets whenever its last client (an xprop or
    // xdotool of ours) goes, and a program connecting just then is refused.
    xvfb_ = Process({ "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                        "-noreset" },
        {}, fds[1]);
    // While this process held the write end open, the read below would never see the end of the
    // pipe if Xvfb ended without announcing a display.
    close(fds[1]);
    // Xvfb writes the display number it chose, then a newline, once it is ready.
    std::string number;
    char c;
    // Reading stops at the newline and does not wait for the pipe to close. "99" and a newline
    // give the display ":99"; an empty number means that the server ended without one.
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        return Start::noServer;
    display_ = ":" + number;
    if (wm == WindowManager::openbox) {
        windowManager_ = Process({ "openbox", "--sm-disable" }, { "DISPLAY=" + display_ });
        // openbox is managing the screen once it has set its check window.
        auto deadline = std::chrono::steady_clock::now() + 30s;
        while (run({ "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }).find("window id") == std::string::npos) {
            // An openbox that has ended is reported as lost, which the constructor answers with a
            // fresh server. One that still runs but sets no check window within 30 seconds is not
            // tried again.
            if (windowManager_.waitForExit(0ms))
                return Start::lost;
            if (std::chrono::steady_clock::now() >= deadline)
                return Start::noWindowManager;
            std::this_thread::sleep_for(50ms);
        }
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
    // The copy made on standard output does not carry the close-on-exec flag, while the pipe's own
    // descriptors do, so the program keeps only that copy. Its standard error stays that of the
    // test.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, pointers(argv).data(), pointers(vars).data());
    posix_spawn_file_actions_destroy(&actions);
    // The read loop ends only when no write end is left open, this process's own included.
    close(fds[1]);
    std::string out;
    char buffer[512];
    ssize_t n;
    // The output is drained before waitpid: a program writing more than the pipe holds would
    // otherwise block while this process waited for its end.
    while (rc == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    close(fds[0]);
    if (rc == 0) {
        int status;
        // The exit code is dropped. A search that finds nothing shows as empty output, which the
        // polling callers take as "not yet".
        waitpid(pid, &status, 0);
    } else {
        ADD_FAILURE() << "cannot run " << argv[0] << ": " << std::strerror(rc);
    }
    return out;
}

// Keeps a reference to the desktop, which must outlive this object; declaring the desktop first in
// a test ensures that.
Varek::Varek(const Desktop& desktop, const std::vector<std::string>& args,
    std::initializer_list<std::pair<std::string, std::string>> env)
    : desktop_(desktop)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "varek-e2e-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
        // root_ is still empty and process_ holds no child, so the destructor has nothing to end
        // or remove.
        return;
    }
    root_ = pattern;
    home_ = root_ / "home";
    traceFile_ = root_ / "trace.jsonl";
    for (const char* dir : { "home", "home/.config", "home/.local/share", "home/.cache", "runtime" })
        std::filesystem::create_directories(root_ / dir);
    std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all);

    std::vector<std::string> vars = desktop.environment();
    std::vector<std::string> defaults = {
        "HOME=" + home_.string(),
        "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
        "XDG_DATA_HOME=" + (home_ / ".local/share").string(),
        "XDG_CACHE_HOME=" + (home_ / ".cache").string(),
        "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(),
        "OS2_DEBUG=all",
        "OS2_DEBUG_FILE=" + traceFile_.string(),
        "QT_QPA_PLATFORM=xcb",
    };
    // The caller's settings replace the defaults of the same names.
    for (const std::string& setting : defaults) {
        std::string name = setting.substr(0, setting.find('='));
        bool replaced = false;
        for (const auto& e : env)
            replaced = replaced || e.first == name;
        if (!replaced)
            vars.push_back(setting);
    }
    // A caller's QT_QPA_PLATFORM of "offscreen" has kept "QT_QPA_PLATFORM=xcb" out above and is
    // added here, so the name appears once.
    for (const auto& [name, value] : env)
        vars.push_back(name + "=" + value);
    std::vector<std::string> argv = { VAREK_BINARY };
    argv.insert(argv.end(), args.begin(), args.end());
    // The temporary hands its pid over in the move assignment, so its destructor does not end the
    // program just started.
    process_ = Process(argv, vars);
}

Varek::~Varek()
{
    // The program writes its trace and settings below root_, so it is ended before the directory
    // is removed.
    process_.stop();
    if (!root_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
}

unsigned long Varek::waitForWindow(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::string out = desktop_.run({ "xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid()) });
        // xdotool prints one id per line and stoul stops at the first newline, so "4194307"
        // followed by further lines gives 4194307.
        if (!out.empty())
            return std::stoul(out);
        // A program that has ended will show no window, so the wait is cut short. The status seen
        // here is kept, and a later waitForExit() still returns it. 0 is no valid window id.
        if (std::chrono::steady_clock::now() >= deadline || waitForExit(0ms)) {
            ADD_FAILURE() << "varek showed no window";
            return 0;
        }
        std::this_thread::sleep_for(50ms);
    }
}

void Varek::key(unsigned long window, const std::string& keys)
{
    std::string id = std::to_string(window);
    // windowactivate asks a window manager to activate the window; without one the input focus is
    // set directly. The keys are then sent to whatever has the focus, so --sync has to wait for
    // the change first.
    if (desktop_.hasWindowManager())
        desktop_.run({ "xdotool", "windowactivate", "--sync", id });
    else
        desktop_.run({ "xdotool", "windowfocus", "--sync", id });
    desktop_.run({ "xdotool", "key", "--clearmodifiers", keys });
}

std::vector<std::string> Varek::trace() const
{
    std::vector<std::string> lines;
    // A trace file that does not exist yet simply gives no lines.
    std::ifstream in(traceFile_);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Rereads the whole trace on each pass, so a line written before the call counts as well. Running
// out of time is only returned as false; recording a failure is left to the caller.
bool Varek::waitForTrace(std::initializer_list<std::string> parts, std::chrono::milliseconds timeout) const
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (const std::string& line : trace()) {
            // The parts may stand in any order but must all be in the same line. An empty list
            // matches the first line there is.
            bool all = true;
            for (const std::string& part : parts)
                all = all && line.find(part) != std::string::npos;
            if (all)
                return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
}

} // namespace e2e
