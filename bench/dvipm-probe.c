// SPDX-License-Identifier: GPL-2.0-or-later
/* bench/dvipm's measuring program: when a window first shows what it
 * finally settles on, read from the X server.
 *
 *   dvipm-probe start PROGRAM [ARGS...]
 *       starts the program (in a process group of its own) and prints
 *       "<pid> <ms to the first window mapped> <ms to that window first
 *       showing its settled image>"; the program is ended when the
 *       probe's input closes
 *   dvipm-probe drop WINDOW FILE
 *       drops FILE on WINDOW over XDND, as a file manager does, and prints
 *       "<ms from XdndDrop to XdndFinished> <ms from XdndDrop to the window
 *       first showing its settled image>"
 *   dvipm-probe key WINDOW KEYSYM
 *       presses and releases the key through XTest (WINDOW has the focus)
 *       and prints the ms from the press to the window first showing its
 *       settled image
 *   dvipm-probe scroll WINDOW KEYSYM COUNT
 *       presses the key COUNT times, one a frame at 60 Hz, and prints for
 *       each press the ms to the window's first change after it (-1 when
 *       none came before the next frame: a frame dropped)
 *   dvipm-probe change WINDOW FROM TO
 *       copies FROM over TO and prints the ms from the copy's end to the
 *       window first showing its settled image
 *
 * A window has settled when it has not changed for a second. Changes are
 * told by the DAMAGE extension, and the window's image is read once after
 * each burst of them: the probe does not poll, and takes no time from what
 * it measures.
 */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int ignore_errors(Display* d, XErrorEvent* e)
{
    (void)d;
    (void)e;
    return 0;
}

/* A hash of the window's image; 0 while it cannot be read. */
static uint64_t image_hash(Display* d, Window w)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable)
        return 0;
    XImage* image = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    uint64_t h = 1469598103934665603ULL ^ (uint64_t)a.width << 32 ^ (uint64_t)a.height;
    const unsigned char* p = (const unsigned char*)image->data;
    size_t n = (size_t)image->bytes_per_line * image->height;
    for (size_t i = 0; i < n; i += 4) {
        h ^= *(const uint32_t*)(p + i);
        h *= 1099511628211ULL;
    }
    XDestroyImage(image);
    return h ? h : 1;
}

/* A window watched for changes: each image it showed, from when. Changes
 * come in bursts of damage; the image is read once a burst has ended, and
 * was reached with the burst's last damage. No request waits for a reply
 * while a burst goes on, so each damage is seen when it comes. */
enum { MAX_CHANGES = 100000, BURST_MS = 30, QUIET_MS = 1000 };
static struct {
    Window window;
    Damage damage;
    int event;
    int n;
    double times[MAX_CHANGES];
    uint64_t hashes[MAX_CHANGES];
    uint64_t last;
    double last_damage; /* of the burst going on; 0 when none is */
    double last_change;
} watched;

static void watch(Display* d, Window w)
{
    int errors;
    if (!XDamageQueryExtension(d, &watched.event, &errors)) {
        fprintf(stderr, "dvipm-probe: the X server has no DAMAGE extension\n");
        exit(1);
    }
    watched.window = w;
    watched.damage = XDamageCreate(d, w, XDamageReportNonEmpty);
    watched.n = 0;
    watched.last = image_hash(d, w);
    watched.last_damage = 0;
    watched.last_change = now_ms();
    XSync(d, False);
}

/* Whether the event is a damage of the window. */
static int damaged(Display* d, const XEvent* ev)
{
    if (ev->type != watched.event + XDamageNotify)
        return 0;
    XDamageSubtract(d, watched.damage, None, None);
    watched.last_damage = watched.last_change = now_ms();
    return 1;
}

static void burst_ended(Display* d)
{
    uint64_t h = image_hash(d, watched.window);
    if (h != watched.last && watched.n < MAX_CHANGES) {
        watched.times[watched.n] = watched.last_damage;
        watched.hashes[watched.n++] = h;
        watched.last = h;
    }
    watched.last_damage = 0;
}

/* Waits until the window has not changed for a second (or 30 s have gone
 * since start) and returns the ms from start to the first moment it showed
 * its last image; -1 when it never changed. */
static double settle(Display* d, double start)
{
    for (;;) {
        double now = now_ms();
        if (watched.last_damage > 0 && now - watched.last_damage >= BURST_MS) {
            burst_ended(d);
            continue;
        }
        double left = watched.last_damage > 0 ? BURST_MS - (now - watched.last_damage)
                                              : QUIET_MS - (now - watched.last_change);
        if (watched.last_damage == 0 && (left <= 0 || now - start > 30000))
            break;
        if (!XPending(d)) {
            struct pollfd p = { ConnectionNumber(d), POLLIN, 0 };
            if (poll(&p, 1, (int)left + 1) <= 0)
                continue;
        }
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            damaged(d, &ev);
        }
        XFlush(d);
    }
    XDamageDestroy(d, watched.damage);
    int first = watched.n - 1;
    while (first > 0 && watched.hashes[first - 1] == watched.last)
        --first;
    return first >= 0 ? watched.times[first] - start : -1;
}

static Atom atom(Display* d, const char* name)
{
    return XInternAtom(d, name, False);
}

static int start(char** argv)
{
    Display* d = XOpenDisplay(NULL);
    if (!d)
        return 1;
    XSetErrorHandler(ignore_errors);
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    double t0 = now_ms();
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        execvp(argv[0], argv);
        _exit(127);
    }
    setpgid(pid, pid);
    Window w = 0;
    while (!w) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == MapNotify && !ev.xmap.override_redirect)
            w = ev.xmap.window;
    }
    double mapped = now_ms() - t0;
    watch(d, w);
    double visible = settle(d, t0);
    printf("%d %.2f %.2f\n", (int)pid, mapped, visible);
    fflush(stdout);
    char buffer[64];
    while (read(0, buffer, sizeof buffer) > 0) {
    }
    kill(-pid, SIGTERM);
    return 0;
}

static void send_message(Display* d, Window target, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = target;
    ev.xclient.message_type = type;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = l0;
    ev.xclient.data.l[1] = l1;
    ev.xclient.data.l[2] = l2;
    ev.xclient.data.l[3] = l3;
    ev.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &ev);
    XFlush(d);
}

static void answer(Display* d, XSelectionRequestEvent* r, const char* uri)
{
    Atom uriList = atom(d, "text/uri-list"), targets = atom(d, "TARGETS");
    XEvent reply;
    memset(&reply, 0, sizeof reply);
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r->requestor;
    reply.xselection.selection = r->selection;
    reply.xselection.target = r->target;
    reply.xselection.time = r->time;
    reply.xselection.property = r->property ? r->property : r->target;
    if (r->target == uriList) {
        XChangeProperty(d, r->requestor, reply.xselection.property, uriList, 8, PropModeReplace,
            (const unsigned char*)uri, (int)strlen(uri));
    } else if (r->target == targets) {
        Atom list[] = { targets, uriList };
        XChangeProperty(d, r->requestor, reply.xselection.property, XA_ATOM, 32, PropModeReplace,
            (const unsigned char*)list, 2);
    } else {
        reply.xselection.property = None;
    }
    XSendEvent(d, r->requestor, False, NoEventMask, &reply);
    XFlush(d);
}

static int drop(Window target, const char* file)
{
    Display* d = XOpenDisplay(NULL);
    if (!d)
        return 1;
    XSetErrorHandler(ignore_errors);
    char uri[4096];
    snprintf(uri, sizeof uri, "file://%s\r\n", file);
    Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, source, PropertyChangeMask);
    /* A real server time, from a property change of our own. */
    XChangeProperty(d, source, XA_WM_NAME, XA_STRING, 8, PropModeAppend, (const unsigned char*)"", 0);
    Time time = CurrentTime;
    for (XEvent ev; time == CurrentTime;) {
        XNextEvent(d, &ev);
        if (ev.type == PropertyNotify)
            time = ev.xproperty.time;
    }
    XSetSelectionOwner(d, atom(d, "XdndSelection"), source, time);
    watch(d, target);
    Window root = DefaultRootWindow(d), child;
    XWindowAttributes a;
    XGetWindowAttributes(d, target, &a);
    int x, y;
    XTranslateCoordinates(d, target, root, a.width / 2, a.height / 2, &x, &y, &child);
    send_message(d, target, atom(d, "XdndEnter"), (long)source, 5L << 24, (long)atom(d, "text/uri-list"), 0, 0);
    send_message(d, target, atom(d, "XdndPosition"), (long)source, 0, (long)x << 16 | y, (long)time,
        (long)atom(d, "XdndActionCopy"));
    double dropped = -1, finished = -1;
    while (finished < 0) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (damaged(d, &ev))
            continue;
        if (ev.type == SelectionRequest) {
            answer(d, &ev.xselectionrequest, uri);
        } else if (ev.type == ClientMessage && ev.xclient.message_type == atom(d, "XdndStatus") && dropped < 0) {
            if (!(ev.xclient.data.l[1] & 1)) {
                send_message(d, target, atom(d, "XdndLeave"), (long)source, 0, 0, 0, 0);
                fprintf(stderr, "dvipm-probe: the drop was refused\n");
                return 1;
            }
            dropped = now_ms();
            send_message(d, target, atom(d, "XdndDrop"), (long)source, 0, (long)time, 0, 0);
        } else if (ev.type == ClientMessage && ev.xclient.message_type == atom(d, "XdndFinished")) {
            finished = now_ms();
        }
    }
    double visible = settle(d, dropped);
    printf("%.2f %.2f\n", finished - dropped, visible);
    return 0;
}

static int change(Window target, const char* from, const char* to)
{
    Display* d = XOpenDisplay(NULL);
    if (!d)
        return 1;
    XSetErrorHandler(ignore_errors);
    watch(d, target);
    char command[8192];
    snprintf(command, sizeof command, "cp '%s' '%s'", from, to);
    if (system(command) != 0)
        return 1;
    double written = now_ms();
    printf("%.2f\n", settle(d, written));
    return 0;
}

static int key(Window target, const char* name)
{
    Display* d = XOpenDisplay(NULL);
    if (!d)
        return 1;
    XSetErrorHandler(ignore_errors);
    KeyCode code = XKeysymToKeycode(d, XStringToKeysym(name));
    if (!code) {
        fprintf(stderr, "dvipm-probe: no key %s\n", name);
        return 1;
    }
    watch(d, target);
    double pressed = now_ms();
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XFlush(d);
    printf("%.2f\n", settle(d, pressed));
    return 0;
}

static int scroll(Window target, const char* name, int count)
{
    Display* d = XOpenDisplay(NULL);
    if (!d)
        return 1;
    XSetErrorHandler(ignore_errors);
    KeyCode code = XKeysymToKeycode(d, XStringToKeysym(name));
    if (!code) {
        fprintf(stderr, "dvipm-probe: no key %s\n", name);
        return 1;
    }
    int errors, event;
    if (!XDamageQueryExtension(d, &event, &errors)) {
        fprintf(stderr, "dvipm-probe: the X server has no DAMAGE extension\n");
        return 1;
    }
    Damage damage = XDamageCreate(d, target, XDamageReportNonEmpty);
    XSync(d, False);
    const double frame = 1000.0 / 60;
    double start = now_ms();
    for (int i = 0; i < count; ++i) {
        /* What came before this press is not its answer. */
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
        }
        XDamageSubtract(d, damage, None, None);
        double pressed = now_ms();
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XFlush(d);
        double answered = -1;
        double next = start + (i + 1) * frame;
        while (answered < 0) {
            double left = next - now_ms();
            if (left <= 0)
                break;
            if (!XPending(d)) {
                struct pollfd p = { ConnectionNumber(d), POLLIN, 0 };
                if (poll(&p, 1, (int)left + 1) <= 0)
                    continue;
            }
            while (XPending(d)) {
                XEvent ev;
                XNextEvent(d, &ev);
                if (ev.type == event + XDamageNotify && answered < 0)
                    answered = now_ms() - pressed;
            }
        }
        printf("%.2f\n", answered);
        /* The rest of the frame. */
        double left = next - now_ms();
        if (left > 0)
            usleep((useconds_t)(left * 1000));
    }
    XDamageDestroy(d, damage);
    XCloseDisplay(d);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc >= 3 && !strcmp(argv[1], "start"))
        return start(argv + 2);
    if (argc == 4 && !strcmp(argv[1], "drop"))
        return drop(strtoul(argv[2], NULL, 0), argv[3]);
    if (argc == 5 && !strcmp(argv[1], "change"))
        return change(strtoul(argv[2], NULL, 0), argv[3], argv[4]);
    if (argc == 4 && !strcmp(argv[1], "key"))
        return key(strtoul(argv[2], NULL, 0), argv[3]);
    if (argc == 5 && !strcmp(argv[1], "scroll"))
        return scroll(strtoul(argv[2], NULL, 0), argv[3], atoi(argv[4]));
    fprintf(stderr,
        "usage: dvipm-probe start PROGRAM [ARGS...] | drop WINDOW FILE | key WINDOW KEYSYM | scroll WINDOW KEYSYM "
        "COUNT | change WINDOW FROM TO\n");
    return 2;
}
