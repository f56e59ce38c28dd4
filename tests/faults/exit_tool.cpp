// SPDX-License-Identifier: GPL-2.0-or-later
// A program that ends as the shell does: its mutex closed, then its
// termination queue, with a monitor thread still waiting in the queue. The
// thread wakes only once the program's static objects are being destroyed,
// and calls in as a monitor thread would; the program writes "ok" when
// every call still answers as it should.
#include <os2/os2.h>

#include <cstdio>
#include <poll.h>
#include <unistd.h>

const RESOURCEMODULE ExeResources = {};

namespace {

int report[2];
HQUEUE queue;
HMTX mutex;
PVOID element;

void APIENTRY monitor(ULONG)
{
    REQUESTDATA request {};
    ULONG length = 0;
    PVOID data = nullptr;
    BYTE priority = 0;
    bool good = DosReadQueue(queue, &request, &length, &data, 0, DCWW_WAIT, &priority, 0) == ERROR_QUE_INVALID_HANDLE
        && DosRequestMutexSem(mutex, SEM_INDEFINITE_WAIT) == ERROR_INVALID_HANDLE && !WinPostMsg(4711, WM_USER, 0, 0)
        && DosFreeMem(element) == NO_ERROR;
    ssize_t ignored = write(report[1], good ? "y" : "n", 1);
    (void)ignored;
}

// Made before main runs, so destroyed after everything made later.
struct LastToGo {
    ~LastToGo()
    {
        DosCloseMutexSem(mutex);
        DosCloseQueue(queue);
        pollfd answer { report[0], POLLIN, 0 };
        char c = 0;
        if (poll(&answer, 1, 10000) != 1 || read(report[0], &c, 1) != 1)
            _exit(2);
        std::puts(c == 'y' ? "ok" : "wrong");
        std::fflush(stdout);
        _exit(c == 'y' ? 0 : 3);
    }
} lastToGo;

} // namespace

int main()
{
    if (pipe(report) != 0 || DosCreateMutexSem(nullptr, &mutex, 0, FALSE)
        || DosCreateQueue(&queue, QUE_FIFO, "\\QUEUES\\EXIT\\SES.QUE"))
        return 1;
    // An element read earlier, still to be freed.
    ULONG word = 1;
    REQUESTDATA request {};
    ULONG length = 0;
    BYTE priority = 0;
    if (DosWriteQueue(queue, 0, sizeof word, &word, 0)
        || DosReadQueue(queue, &request, &length, &element, 0, DCWW_WAIT, &priority, 0))
        return 1;
    TID tid;
    if (DosCreateThread(&tid, monitor, 0, 0, 8192))
        return 1;
    return 0;
}
