// SPDX-License-Identifier: GPL-2.0-or-later
#include "dos/memory.h"

#include <os2/dos.h>
#include <os2/errors.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace {

// Filled in by the new thread and read by the test. Setting done after the other fields makes them
// visible to whoever has waited for it. A promise can be set once, so each thread needs a fresh
// report.
struct ThreadReport {
    ULONG param = 0;
    TID tid = 0;
    ULONG pid = 0;
    std::promise<void> done;
};

// The thread's one parameter is itself under test, so the report is reached through this pointer.
// It must be set before the thread is created, and serves one thread at a time.
ThreadReport* report;

VOID APIENTRY reportThread(ULONG param)
{
    // More stack than the shell's monitor threads ask for.
    volatile char scratch[32 * 1024];
    // Writes to all 32 KiB, so that a stack too small for them is really overrun.
    std::memset(const_cast<char*>(scratch), 1, sizeof scratch);

    PTIB ptib = nullptr;
    PPIB ppib = nullptr;
    DosGetInfoBlocks(&ptib, &ppib);
    report->param = param;
    report->tid = ptib->tib_ptib2->tib2_ultid;
    report->pid = ppib->pib_ulpid;
    // Comes last: once the test is woken it may read the report and destroy it.
    report->done.set_value();
}

} // namespace

TEST(Thread, RunsWithParameterAndItsOwnId)
{
    // 1 and 8192 bytes are less than the 32 KiB reportThread fills, so these runs pass only if the
    // thread gets more stack than was asked for.
    for (ULONG stack : { 1u, 8192u, 1024u * 1024u }) {
        ThreadReport r;
        report = &r;
        TID tid = 0;
        ASSERT_EQ(DosCreateThread(&tid, reportThread, 4711, CREATE_READY | STACK_SPARSE, stack), NO_ERROR);
        ASSERT_EQ(r.done.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_EQ(r.param, 4711u);
        EXPECT_EQ(r.tid, tid);
        EXPECT_GT(tid, 1u);
        EXPECT_EQ(r.pid, ULONG(getpid()));
    }
}

TEST(Thread, RefusesBadArguments)
{
    TID tid = 0;
    // Each of the three calls has one bad argument, so each refusal has one cause. No thread may
    // start, as report points to no live object here.
    EXPECT_EQ(DosCreateThread(&tid, nullptr, 0, 0, 8192), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosCreateThread(nullptr, reportThread, 0, 0, 8192), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosCreateThread(&tid, reportThread, 0, 1, 8192), ERROR_INVALID_PARAMETER); // suspended
}

TEST(InfoBlocks, MainThreadIsOneAndOthersDiffer)
{
    PTIB ptib = nullptr;
    PPIB ppib = nullptr;
    ASSERT_EQ(DosGetInfoBlocks(&ptib, &ppib), NO_ERROR);
    EXPECT_EQ(ptib->tib_ptib2->tib2_ultid, 1u);
    EXPECT_EQ(ppib->pib_ulpid, ULONG(getpid()));

    // Sized before the threads start, so the references they hold stay valid. Each thread writes
    // its own element, which needs no lock.
    std::vector<TID> tids(4);
    std::vector<std::thread> threads;
    for (auto& t : tids)
        threads.emplace_back([&t] {
            PTIB p = nullptr;
            // These threads come from std::thread, not DosCreateThread, and must have an id all
            // the same. The block not wanted is passed as null.
            DosGetInfoBlocks(&p, nullptr);
            t = p->tib_ptib2->tib2_ultid;
        });
    for (auto& t : threads)
        t.join();
    // Compares each pair once, six pairs for four ids. A thread may end before the next begins, so
    // an ended thread's id must not come back here.
    for (size_t i = 0; i < tids.size(); ++i) {
        EXPECT_GT(tids[i], 1u);
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(tids[i], tids[j]);
    }
}

TEST(Sleep, WaitsAtLeastTheTimeGiven)
{
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DosSleep(50), NO_ERROR);
    // Only the lower bound is checked, since a busy machine may sleep longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_EQ(DosSleep(0), NO_ERROR);
}

TEST(Memory, BlocksAreFreedOnceAndOnlyOurs)
{
    PVOID p = os2::dos::allocMem(64);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xAB, 64);
    EXPECT_EQ(DosFreeMem(p), NO_ERROR);
    // No allocMem call lies between the two frees, so the address has not been handed out again.
    EXPECT_EQ(DosFreeMem(p), ERROR_INVALID_ADDRESS);

    int local = 0;
    EXPECT_EQ(DosFreeMem(&local), ERROR_INVALID_ADDRESS);
    EXPECT_EQ(DosFreeMem(nullptr), ERROR_INVALID_ADDRESS);

    // A block of no bytes still has an address of its own to free.
    PVOID empty = os2::dos::allocMem(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(DosFreeMem(empty), NO_ERROR);
}

TEST(Memory, HandedOutAndFreedAcrossThreads)
{
    // As queue elements travel: allocated by one thread, freed by another.
    std::vector<PVOID> blocks(1000);
    std::thread producer([&] {
        for (auto& b : blocks) {
            b = os2::dos::allocMem(16);
            std::memset(b, 1, 16);
        }
    });
    // Joined first, so the consumers see every pointer filled in.
    producer.join();
    std::vector<std::thread> consumers;
    for (int t = 0; t < 4; ++t)
        consumers.emplace_back([&, t] {
            // Thread t takes blocks t, t + 4, t + 8 and so on: 250 each, and no block twice.
            for (size_t i = t; i < blocks.size(); i += 4)
                EXPECT_EQ(DosFreeMem(blocks[i]), NO_ERROR);
        });
    for (auto& c : consumers)
        c.join();
}
