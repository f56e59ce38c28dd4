/*
 * Runs Xvfb and the programs meant for it as child processes, and ends them with signals. The
 * display number comes back from Xvfb through a pipe, and every later program is pointed at it by
 * its environment. When openbox is wanted, the server is handed out only after a probe window has
 * been managed and forgotten again. A start that fails half way drops the XServer object, whose
 * destructor ends whatever was already running.
 */
#include "x11/xserver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

extern char** environ;

namespace testing_x11 {
namespace {

// The child gets this process's environment with the extra entries in place of variables of the
// same name. Returns -1 when the program cannot be started.
pid_t spawnWith(
    const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, posix_spawn_file_actions_t* actions)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        bool replaced = std::any_of(extraEnv.begin(), extraEnv.end(), [&](const std::string& x) {
            auto eq = x.find('=');
            // The comparison includes the equals sign: for DISPLAY=:5 it covers the eight
            // characters DISPLAY=, so a longer name such as DISPLAY_X is kept. Each extra entry
            // must contain an equals sign, or the length would wrap to zero and match every
            // variable.
            return std::strncmp(*e, x.c_str(), eq + 1) == 0;
        });
        if (!replaced)
            env.emplace_back(*e);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // These arrays only point into argv and env, which must stay unchanged until the spawn call
    // returns.
    std::vector<char*> args, envp;
    for (auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), envp.data()) != 0)
        return -1;
    return pid;
}

// Allows 200 rounds of 10 ms, about two seconds, for a clean exit before SIGKILL. The pid must be
// a child not yet reaped, since the system may give a reaped number to another process.
void endProcess(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// openbox announces itself before it manages windows: a probe window that
// shows up in its client list says it is ready. The probe is gone from the
// list again before the tests look at it.
bool windowManagerManages(const std::string& display)
{
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return false;
    Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(d, probe);
    XSync(d, False);
    Atom clientList = XInternAtom(d, "_NET_CLIENT_LIST", False);
    auto listed = [&] {
        Atom type;
        int format;
        unsigned long count, remaining;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(d, DefaultRootWindow(d), clientList, 0, 1024, False, XA_WINDOW, &type, &format, &count,
                &remaining, &data)
                == Success
            && data) {
            // Xlib delivers format 32 items as unsigned long, whatever the size of a long.
            auto* windows = reinterpret_cast<unsigned long*>(data);
            found = std::find(windows, windows + count, probe) != windows + count;
        }
        if (data)
            XFree(data);
        return found;
    };
    bool managed = waitFor(listed, std::chrono::seconds(30));
    XDestroyWindow(d, probe);
    XSync(d, False);
    bool forgotten = waitFor([&] { return !listed(); }, std::chrono::seconds(30));
    XCloseDisplay(d);
    return managed && forgotten;
}

} // namespace

std::unique_ptr<XServer> XServer::start(WindowManager wm)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return nullptr;
    std::unique_ptr<XServer> server(new XServer);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's copy of the pipe loses O_CLOEXEC through dup2.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    // -noreset keeps the server up between clients: a reset when the last
    // one goes refuses whoever connects meanwhile.
    server->xvfb_ = spawnWith(
        { "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0", "1024x768x24" }, {}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's writing end closed, an Xvfb that exits early gives end of file at once
    // instead of a wait for the timeout.
    close(fds[1]);
    std::string number;
    if (server->xvfb_ > 0) {
        pollfd p { fds[0], POLLIN, 0 };
        char c;
        // The limit of 10 seconds applies to each byte. A server that writes 5 and a newline
        // becomes display :5.
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return nullptr;
    }
    server->display_ = ":" + number;
    if (wm == WindowManager::openbox) {
        server->spawn({ "openbox", "--sm-disable" });
        if (!windowManagerManages(server->display_)) {
            std::fprintf(stderr, "openbox did not start\n");
            return nullptr;
        }
    }
    return server;
}

XServer::~XServer()
{
    // Programs go before the server, so that they do not lose their display while still running.
    for (pid_t pid : children_)
        endProcess(pid);
    if (xvfb_ > 0)
        endProcess(xvfb_);
}

pid_t XServer::spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> env = extraEnv;
    env.push_back("DISPLAY=" + display_);
    // Qt programs would otherwise take the tests' offscreen platform.
    env.push_back("QT_QPA_PLATFORM=xcb");
    pid_t pid = spawnWith(argv, env, nullptr);
    // A failed start must not be stored: kill with -1 would signal every process it may reach.
    if (pid > 0)
        children_.push_back(pid);
    return pid;
}

void XServer::stop(pid_t pid)
{
    auto it = std::find(children_.begin(), children_.end(), pid);
    if (it == children_.end())
        return;
    // Taken off the list so that the destructor does not signal the same number again. A pid that
    // spawn did not record is ignored.
    children_.erase(it);
    endProcess(pid);
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds watchdog)
{
    auto end = std::chrono::steady_clock::now() + watchdog;
    // The condition is tested before the clock, so it gets at least one try, and another after the
    // sleep that passes the deadline.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace testing_x11
