// SPDX-License-Identifier: GPL-2.0-or-later
// Varek: a Presentation Manager shell for TeX.
#include "app/mainwindow.h"
#include "app/startup.h"
#include "core/globals.h"
#include "jobs/jobs.h"

int main(int argc, char* argv[])
{
    HMQ hmq;
    QMSG qmsg;

    int exitCode = AnswerOptions(argc, argv);
    if (exitCode != RUN_SHELL)
        return exitCode;
    hab = WinInitialize(0);
    hmq = WinCreateMsgQueue(hab, 0);
    TakeStartupFile(argc, argv);
    CreateMutexes();
    if (hmq) {
        if (InitMainWindow())
            while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0))
                WinDispatchMsg(hab, &qmsg);
        if (hwndHelp) {
            WinDestroyHelpInstance(hwndHelp);
            WinAssociateHelpInstance(NULLHANDLE, hwndFrame);
        }
        WinDestroyWindow(hwndFrame);
        WinDestroyMsgQueue(hmq);
    }
    // Running sessions and their monitor threads are left alone.
    CloseMutexes();
    if (hqTerm)
        DosCloseQueue(hqTerm);
    WinTerminate(hab);
    return 0;
}
