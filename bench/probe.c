// SPDX-License-Identifier: GPL-2.0-or-later
/* The benchmark's measuring program. It links Xlib, so that Varek takes it
 * for a PM program and starts it without a terminal window.
 *
 *   probe map PROGRAM [ARGS...]  starts the program, prints "<ms> <pid>" when
 *                                the first top-level window is mapped, and
 *                                ends the program when its input closes
 *   probe nextmap                prints "ready", then the time (CLOCK_MONOTONIC,
 *                                ns) at which the next top-level window is
 *                                mapped
 *   probe forkexec N FILE        forks and execs itself N times, as a bare
 *                                launcher does, and prints the milliseconds
 *                                from each fork to the child running
 *   probe key KEYS               presses KEYS ("F4", "ctrl+t") through XTest
 *                                and prints the time of the press (ns)
 *   probe keymap KEYS            presses KEYS and prints the time of the
 *                                press and that at which the next top-level
 *                                window is mapped (ns)
 *   probe run PROGRAM [ARGS...]  runs the program to its end and prints the
 *                                milliseconds from the fork
 *   probe [ANYTHING...]          with PROBE_STAMP set: appends the time it
 *                                started running (CLOCK_MONOTONIC, ns) to
 *                                the file it names, then exits 0
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long now_ns(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static void stamp(const char* file)
{
    long long t = now_ns();
    FILE* f = fopen(file, "a");
    if (f) {
        fprintf(f, "%lld\n", t);
        fclose(f);
    }
}

static long long last_stamp(const char* file)
{
    long long t = -1, v;
    FILE* f = fopen(file, "r");
    if (!f)
        return -1;
    while (fscanf(f, "%lld", &v) == 1)
        t = v;
    fclose(f);
    return t;
}

static int map(char** argv)
{
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "probe: no display\n");
        return 1;
    }
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);
    long long start = now_ns();
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        execvp(argv[0], argv);
        _exit(127);
    }
    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == MapNotify && !ev.xmap.override_redirect)
            break;
    }
    printf("%.2f %d\n", (now_ns() - start) / 1e6, (int)pid);
    fflush(stdout);
    char buffer[64];
    while (fread(buffer, 1, sizeof buffer, stdin) > 0) { }
    kill(-pid, SIGTERM);
    int status;
    for (int i = 0; i < 50 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        usleep(100000);
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
    XCloseDisplay(dpy);
    return 0;
}

static int nextmap(void)
{
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "probe: no display\n");
        return 1;
    }
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == MapNotify && !ev.xmap.override_redirect)
            break;
    }
    printf("%lld\n", now_ns());
    XCloseDisplay(dpy);
    return 0;
}

static int forkexec(int n, const char* file, const char* self)
{
    setenv("PROBE_STAMP", file, 1);
    for (int i = 0; i < n; ++i) {
        long long start = now_ns();
        pid_t pid = fork();
        if (pid == 0) {
            execl(self, self, "run", (char*)NULL);
            _exit(127);
        }
        int status;
        waitpid(pid, &status, 0);
        printf("%.3f\n", (last_stamp(file) - start) / 1e6);
    }
    return 0;
}

/* Presses and releases the keys of "mod+mod+key", the modifiers first, and
 * returns the time of the key's own press. */
static long long press(Display* dpy, const char* keys)
{
    KeyCode held[8];
    int n = 0;
    char copy[128];
    snprintf(copy, sizeof copy, "%s", keys);
    char* key = copy;
    for (char* plus; (plus = strchr(key, '+')) && n < 8; key = plus + 1) {
        *plus = '\0';
        const char* name = strcmp(key, "ctrl") == 0 ? "Control_L" : strcmp(key, "alt") == 0 ? "Alt_L" : "Shift_L";
        held[n] = XKeysymToKeycode(dpy, XStringToKeysym(name));
        XTestFakeKeyEvent(dpy, held[n++], True, CurrentTime);
    }
    KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(key));
    if (!code) {
        fprintf(stderr, "probe: no key %s\n", key);
        exit(1);
    }
    XSync(dpy, False);
    long long t = now_ns();
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XFlush(dpy);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    while (n > 0)
        XTestFakeKeyEvent(dpy, held[--n], False, CurrentTime);
    XSync(dpy, False);
    return t;
}

static int key(const char* keys, int map)
{
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "probe: no display\n");
        return 1;
    }
    if (map)
        XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);
    long long t = press(dpy, keys);
    if (!map) {
        printf("%lld\n", t);
        XCloseDisplay(dpy);
        return 0;
    }
    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == MapNotify && !ev.xmap.override_redirect)
            break;
    }
    printf("%lld %lld\n", t, now_ns());
    XCloseDisplay(dpy);
    return 0;
}

static int run(char** argv)
{
    long long start = now_ns();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execvp(argv[0], argv);
        _exit(127);
    }
    int status;
    waitpid(pid, &status, 0);
    printf("%.3f\n", (now_ns() - start) / 1e6);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    const char* file = getenv("PROBE_STAMP");
    if (file && *file) {
        stamp(file);
        return 0;
    }
    if (argc >= 3 && strcmp(argv[1], "map") == 0)
        return map(argv + 2);
    if (argc == 2 && strcmp(argv[1], "nextmap") == 0)
        return nextmap();
    if (argc == 4 && strcmp(argv[1], "forkexec") == 0)
        return forkexec(atoi(argv[2]), argv[3], "/proc/self/exe");
    if (argc == 3 && (strcmp(argv[1], "key") == 0 || strcmp(argv[1], "keymap") == 0))
        return key(argv[2], strcmp(argv[1], "keymap") == 0);
    if (argc >= 3 && strcmp(argv[1], "run") == 0)
        return run(argv + 2);
    fprintf(stderr, "usage: probe map PROGRAM [ARGS...] | probe nextmap | probe forkexec N FILE | probe key KEYS\n"
                    "       | probe keymap KEYS | probe run PROGRAM [ARGS...]\n");
    return 2;
}
