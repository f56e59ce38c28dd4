// SPDX-License-Identifier: GPL-2.0-or-later
// The message queue: posting from many threads, send against post, quitting,
// and other programs' windows.
#include "pm/hooks.h"
#include "pm/pmtest.h"
#include "support/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <unistd.h>

using namespace pmtest;

namespace {

// Exercises the PM queue with posts, sends, timers and quitting, on live and dead handles. Tests
// typically take a client from makeClient, whose procedure records what it gets, then run the loop
// until the expected message is there. Posts may come from other threads, while the loop stays on
// the test's own. At the end the client's parent, the frame, is destroyed, and the client goes
// with it. Foreign windows are handled apart: their posts reach an object without the loop
// running.
HWND makeClient()
{
    HWND frame = loadMainWindow();
    EXPECT_NE(frame, NULLHANDLE);
    return WinWindowFromID(frame, FID_CLIENT);
}

TEST(Queue, PostsFromManyThreadsArriveOnceInOrderPerThread)
{
    HWND client = makeClient();
    clearSeen();
    constexpr int kThreads = 8;
    constexpr int kPerThread = 500;
    std::vector<std::thread> threads;
    std::atomic<int> failures = 0;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([=, &failures] {
            for (int i = 0; i < kPerThread; ++i)
                if (!WinPostMsg(client, WM_USER + 7, MPFROMLONG(t), MPFROMLONG(i)))
                    ++failures;
        });
    auto count = [] {
        int n = 0;
        for (const Seen& s : seen())
            n += s.msg == WM_USER + 7;
        return n;
    };
    // The loop runs while the threads are still posting, so posting and dispatching overlap. The
    // wait ends at 8 times 500, which is 4000 messages.
    ASSERT_TRUE(runUntil([&] { return count() == kThreads * kPerThread; }));
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    // Holds the number expected next from each thread, starting at 0. After number 3 from thread 2
    // the entry is 4, so a gap, a repeat or a swap shows up at once; how the threads interleave is
    // left open.
    std::map<ULONG, ULONG> next;
    for (const Seen& s : seen())
        if (s.msg == WM_USER + 7) {
            EXPECT_EQ(s.hwnd, client);
            EXPECT_EQ(s.mp2, next[s.mp1]) << "thread " << s.mp1;
            next[s.mp1] = s.mp2 + 1;
        }
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(next[t], static_cast<ULONG>(kPerThread));
    WinDestroyWindow(WinQueryWindow(client, QW_PARENT));
}

TEST(Queue, PostWakesTheWaitingLoopWithoutOtherEvents)
{
    HWND client = makeClient();
    clearSeen();
    // The post comes once this thread sleeps in the wait.
    std::thread poster([client, loop = gettid()] {
        EXPECT_TRUE(support::waitUntilBlocked(loop));
        WinPostMsg(client, WM_USER + 8, 0, 0);
    });
    // WinGetMsg blocks in Qt's loop; only the post can end the wait.
    QMSG msg {};
    ASSERT_TRUE(WinGetMsg(hab, &msg, NULLHANDLE, 0, 0));
    poster.join();
    // The message is read from msg because WinGetMsg only fetches it; nothing here dispatches it
    // to the client.
    EXPECT_EQ(msg.hwnd, client);
    EXPECT_EQ(msg.msg, WM_USER + 8u);
    WinDestroyWindow(WinQueryWindow(client, QW_PARENT));
}

TEST(Timer, PostsItsIdAfterEachTimeoutUntilStopped)
{
    HWND client = makeClient();
    clearSeen();
    // Taken before the timer starts, so the measured span cannot come out shorter than the timer's
    // own.
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(WinStartTimer(hab, client, 7, 30), 7u);
    ASSERT_TRUE(runUntilSeen(WM_TIMER));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(30)) << "not before its time";
    // Drops the first tick, so that the next wait can only be met by a new one.
    clearSeen();
    ASSERT_TRUE(runUntilSeen(WM_TIMER)) << "it goes on until stopped";
    ASSERT_FALSE(seen().empty());
    EXPECT_EQ(seen().back().hwnd, client);
    EXPECT_EQ(seen().back().mp1, 7u);
    EXPECT_TRUE(WinStopTimer(hab, client, 7));
    EXPECT_FALSE(WinStopTimer(hab, client, 7)) << "stopped already";
    WinDestroyWindow(WinQueryWindow(client, QW_PARENT));
}

TEST(Timer, RefusesADeadWindowAndIdZero)
{
    HWND client = makeClient();
    EXPECT_EQ(WinStartTimer(hab, client, 0, 10), 0u);
    EXPECT_EQ(WinGetLastError(hab), static_cast<ERRORID>(PMERR_INVALID_PARAMETER));
    // The timers end with their window.
    ASSERT_EQ(WinStartTimer(hab, client, 1, 10), 1u);
    WinDestroyWindow(WinQueryWindow(client, QW_PARENT));
    // The old handle is refused with 0, and the stop below finds no timer left although it was
    // never stopped by hand.
    EXPECT_EQ(WinStartTimer(hab, client, 1, 10), 0u);
    EXPECT_FALSE(WinStopTimer(hab, client, 1));
}

TEST(Queue, SendRunsAtOnceAndPostWaitsForTheLoop)
{
    HWND client = makeClient();
    clearSeen();
    // The first message posts one message and then sends another from inside its handler. The sent
    // one runs at once and its 33 is handed on as the outer result, while the posted one waits for
    // the loop. So the record reads 1, 3, 2 although 2 was issued before 3.
    clientHook = [](HWND hwnd, ULONG msg, MPARAM, MPARAM, MRESULT& result) {
        if (msg == WM_USER + 1) {
            WinPostMsg(hwnd, WM_USER + 2, MPFROMLONG(2), 0);
            result = WinSendMsg(hwnd, WM_USER + 3, MPFROMLONG(3), 0);
            return true;
        }
        if (msg == WM_USER + 3) {
            result = MRFROMLONG(33);
            return true;
        }
        return false;
    };
    EXPECT_EQ(LONGFROMMR(WinSendMsg(client, WM_USER + 1, MPFROMLONG(1), 0)), 33u);
    ASSERT_TRUE(runUntilSeen(WM_USER + 2));
    clientHook = nullptr;
    const std::vector<Seen> expected = {
        { client, WM_USER + 1, 1, 0 },
        { client, WM_USER + 3, 3, 0 },
        { client, WM_USER + 2, 2, 0 },
    };
    std::vector<Seen> got;
    // Leaves out the window's own messages, whose number and order are no concern of this test.
    for (const Seen& s : seen())
        if (s.msg > WM_USER)
            got.push_back(s);
    EXPECT_EQ(got, expected);
    WinDestroyWindow(WinQueryWindow(client, QW_PARENT));
}

TEST(Queue, QuitEndsGetMsg)
{
    HWND client = makeClient();
    WinPostMsg(client, WM_USER + 5, 0, 0);
    WinPostMsg(client, WM_QUIT, 0, 0);
    QMSG msg {};
    EXPECT_TRUE(WinGetMsg(hab, &msg, NULLHANDLE, 0, 0));
    EXPECT_EQ(msg.msg, WM_USER + 5u);
    // WM_QUIT makes WinGetMsg return false but still fills in msg. It comes second because
    // messages posted earlier are fetched first.
    EXPECT_FALSE(WinGetMsg(hab, &msg, NULLHANDLE, 0, 0));
    EXPECT_EQ(msg.msg, static_cast<ULONG>(WM_QUIT));
    WinDestroyWindow(WinQueryWindow(client, QW_PARENT));
}

TEST(Queue, DeadHandlesAreRefusedWithAnError)
{
    HWND frame = loadMainWindow();
    HWND client = WinWindowFromID(frame, FID_CLIENT);
    ASSERT_TRUE(WinDestroyWindow(frame));
    // Clears any error left over, so the next one read belongs to the refused post.
    WinGetLastError(hab);
    EXPECT_FALSE(WinPostMsg(client, WM_USER, 0, 0));
    EXPECT_EQ(WinGetLastError(hab), static_cast<ERRORID>(PMERR_INVALID_HWND));
    EXPECT_EQ(WinGetLastError(hab), 0u); // taking the error clears it
    EXPECT_EQ(WinSendMsg(client, WM_USER, 0, 0), nullptr);
    EXPECT_FALSE(WinDestroyWindow(client));
}

TEST(Queue, CommandsAreTracedAsTheyAreDispatched)
{
    HWND client = makeClient();
    enableTrace("command");
    WinPostMsg(client, WM_COMMAND, MPFROMSHORT(203), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
    // Clearing after the post loses nothing, since the client records a message only when it is
    // dispatched.
    clearSeen();
    ASSERT_TRUE(runUntilSeen(WM_COMMAND));
    std::vector<std::string> lines = traceLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], R"({"ch":"command","window":"client","id":203,"source":"accelerator"})");
    enableTrace("");
    WinDestroyWindow(WinQueryWindow(client, QW_PARENT));
}

// Counts system commands in a counter owned by the test, because the object itself is handed over
// at registration. The counter has to outlive the registration, and it is atomic because post runs
// on whichever thread posts.
class RecordingForeign : public os2::pm::ForeignWindow {
public:
    explicit RecordingForeign(std::atomic<int>& count)
        : count_(count)
    {
    }
    bool post(ULONG msg, MPARAM, MPARAM) override
    {
        if (msg == WM_SYSCOMMAND)
            ++count_;
        return true;
    }

private:
    std::atomic<int>& count_;
};

TEST(Queue, ForeignWindowsTakePostsFromAnyThreadUntilReleased)
{
    std::atomic<int> count = 0;
    HWND foreign = os2::pm::registerForeignWindow(std::make_unique<RecordingForeign>(count));
    ASSERT_NE(foreign, NULLHANDLE);
    // A foreign window stands for its own client, so code that looks up the client before posting
    // works with it too; any other id, such as the menu's, finds nothing.
    EXPECT_EQ(WinWindowFromID(foreign, FID_CLIENT), foreign);
    EXPECT_EQ(WinWindowFromID(foreign, FID_MENU), NULLHANDLE);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([foreign] {
            for (int i = 0; i < 100; ++i)
                WinPostMsg(foreign, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), 0);
        });
    for (std::thread& thread : threads)
        thread.join();
    // No loop has run, so all 4 times 100 posts must have reached the object by the time the
    // threads are joined.
    EXPECT_EQ(count, 400);
    os2::pm::releaseForeignWindow(foreign);
    // After the release the handle is refused, and the unchanged count shows that the object was
    // not called again.
    EXPECT_FALSE(WinPostMsg(foreign, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), 0));
    EXPECT_EQ(count, 400);
}

} // namespace
