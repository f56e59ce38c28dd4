// SPDX-License-Identifier: GPL-2.0-or-later
/* bench/synctex's measuring program.
 *
 *   synctex-probe click X Y
 *       a Ctrl+click at the screen's point X, Y through XTEST; prints the
 *       CLOCK_MONOTONIC ms at which the button went down
 *   synctex-probe record FILE ARGS...
 *       the editor: writes the CLOCK_MONOTONIC ms of its start and its
 *       arguments into FILE, one a line
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

int main(int argc, char** argv)
{
    if (argc >= 3 && strcmp(argv[1], "record") == 0) {
        double start = now_ms();
        FILE* f = fopen(argv[2], "w");
        if (!f)
            return 1;
        fprintf(f, "%.3f\n", start);
        for (int i = 3; i < argc; i++)
            fprintf(f, "%s\n", argv[i]);
        fclose(f);
        return 0;
    }
    if (argc == 4 && strcmp(argv[1], "click") == 0) {
        Display* d = XOpenDisplay(NULL);
        if (!d)
            return 1;
        KeyCode control = XKeysymToKeycode(d, XK_Control_L);
        XTestFakeMotionEvent(d, -1, atoi(argv[2]), atoi(argv[3]), CurrentTime);
        XTestFakeKeyEvent(d, control, True, CurrentTime);
        XSync(d, False);
        double down = now_ms();
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XFlush(d);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XTestFakeKeyEvent(d, control, False, CurrentTime);
        XSync(d, False);
        printf("%.3f\n", down);
        XCloseDisplay(d);
        return 0;
    }
    fprintf(stderr, "usage: synctex-probe click X Y | record FILE ARGS...\n");
    return 2;
}
