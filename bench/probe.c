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
 *   probe [ANYTHING...]          with PROBE_STAMP set: appends the time it
 *                                started running (CLOCK_MONOTONIC, ns) to
 *                                the file it names, then exits 0
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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
    fprintf(stderr, "usage: probe map PROGRAM [ARGS...] | probe nextmap | probe forkexec N FILE\n");
    return 2;
}
