// SPDX-License-Identifier: GPL-2.0-or-later
#include "dos/thread.h"

#include <os2/dos.h>
#include <os2/errors.h>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace os2::dos {

namespace {

std::atomic<TID> nextThreadId { 2 };

// 0 until the thread has a number. DosCreateThread sets it before the thread
// function runs, so that the creator and the thread agree on the number.
thread_local TID threadId = 0;

// On OS/2 the kernel ran its calls on a stack of its own; here the platform's
// calls (queues, traces, Qt) run on the caller's thread stack, so a thread
// gets this much on top of what its creator asked for.
constexpr size_t platformStackReserve = 256 * 1024;

struct ThreadStart {
    PFNTHREAD pfn;
    ULONG param;
    TID tid;
};

void* runThread(void* arg)
{
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
    threadId = start->tid;
    start->pfn(start->param);
    return nullptr;
}

class ThreadAttributes {
public:
    ThreadAttributes() { pthread_attr_init(&attr_); }
    ~ThreadAttributes() { pthread_attr_destroy(&attr_); }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;
    pthread_attr_t* get() { return &attr_; }

private:
    pthread_attr_t attr_;
};

} // namespace

TID currentThreadId()
{
    if (threadId == 0)
        threadId = gettid() == getpid() ? 1 : nextThreadId++;
    return threadId;
}

} // namespace os2::dos

APIRET APIENTRY DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG param, ULONG flag, ULONG cbStack)
{
    using namespace os2::dos;
    if (!ptid || !pfn || (flag & ~ULONG(STACK_COMMITTED)) != 0)
        return ERROR_INVALID_PARAMETER;

    long systemMinimum = sysconf(_SC_THREAD_STACK_MIN);
    size_t stack = std::max<size_t>(size_t(cbStack) + platformStackReserve, systemMinimum > 0 ? systemMinimum : 0);

    ThreadAttributes attributes;
    if (pthread_attr_setstacksize(attributes.get(), stack) != 0
        || pthread_attr_setdetachstate(attributes.get(), PTHREAD_CREATE_DETACHED) != 0)
        return ERROR_INVALID_PARAMETER;

    TID tid = nextThreadId++;
    auto start = std::make_unique<ThreadStart>(ThreadStart { pfn, param, tid });
    pthread_t thread;
    if (pthread_create(&thread, attributes.get(), runThread, start.get()) != 0)
        return ERROR_NOT_ENOUGH_MEMORY;
    start.release(); // The thread owns it now.
    *ptid = tid;
    return NO_ERROR;
}

APIRET APIENTRY DosSleep(ULONG msec)
{
    if (msec == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(msec));
    return NO_ERROR;
}
