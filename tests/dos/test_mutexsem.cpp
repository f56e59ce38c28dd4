// SPDX-License-Identifier: GPL-2.0-or-later
#include <os2/dos.h>
#include <os2/errors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

// A mutex semaphore closed at the end of the test.
struct Sem {
    HMTX h = 0;
    // The check is EXPECT_EQ because ASSERT_EQ returns from its function, which a constructor does
    // not allow. A failed create is reported and the test runs on.
    explicit Sem(BOOL owned = FALSE) { EXPECT_EQ(DosCreateMutexSem(nullptr, &h, 0, owned), NO_ERROR); }
    // The result is dropped. HandlesAndClosing expects ERROR_SEM_BUSY for a semaphore that is
    // still owned, so a test releases what it has requested before this runs.
    ~Sem() { DosCloseMutexSem(h); }
};

// Runs f on another thread and gives its result.
template <typename F> auto onOtherThread(F f)
{
    // The async policy forces a new thread. A deferred call would run f in the caller at get(),
    // and ownership belongs to a thread, so the wrong one would be tested.
    auto result = std::async(std::launch::async, f);
    EXPECT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    return result.get();
}

} // namespace

TEST(MutexSem, OwnershipIsCountedPerThread)
{
    Sem sem;
    // The count goes to 2 here, to 1 with the first release and to 0 with the second.
    EXPECT_EQ(DosRequestMutexSem(sem.h, SEM_INDEFINITE_WAIT), NO_ERROR);
    EXPECT_EQ(DosRequestMutexSem(sem.h, SEM_INDEFINITE_WAIT), NO_ERROR);
    EXPECT_EQ(DosReleaseMutexSem(sem.h), NO_ERROR);
    // Still owned once: another thread cannot have it.
    EXPECT_EQ(onOtherThread([&] { return DosRequestMutexSem(sem.h, SEM_IMMEDIATE_RETURN); }), ERROR_TIMEOUT);
    EXPECT_EQ(DosReleaseMutexSem(sem.h), NO_ERROR);
    // With the count at 0 a further release is refused.
    EXPECT_EQ(DosReleaseMutexSem(sem.h), ERROR_NOT_OWNER);
    EXPECT_EQ(onOtherThread([&] {
        APIRET rc = DosRequestMutexSem(sem.h, SEM_IMMEDIATE_RETURN);
        // Released on the thread that got it, since no other thread could do so before sem is
        // closed.
        DosReleaseMutexSem(sem.h);
        return rc;
    }),
        NO_ERROR);
}

TEST(MutexSem, ReleaseByAnotherThreadFails)
{
    Sem sem;
    ASSERT_EQ(DosRequestMutexSem(sem.h, SEM_INDEFINITE_WAIT), NO_ERROR);
    EXPECT_EQ(onOtherThread([&] { return DosReleaseMutexSem(sem.h); }), ERROR_NOT_OWNER);
    // The refused release must have left this thread's ownership as it was, or this one would give
    // ERROR_NOT_OWNER.
    EXPECT_EQ(DosReleaseMutexSem(sem.h), NO_ERROR);
}

TEST(MutexSem, CreatedOwnedBelongsToTheCreator)
{
    Sem sem(TRUE);
    // A wait of 50 ms that runs out, where the first test asks for an immediate answer.
    EXPECT_EQ(onOtherThread([&] { return DosRequestMutexSem(sem.h, 50); }), ERROR_TIMEOUT);
    EXPECT_EQ(DosReleaseMutexSem(sem.h), NO_ERROR);
}

TEST(MutexSem, WaiterGetsTheSemaphoreWhenReleased)
{
    Sem sem;
    ASSERT_EQ(DosRequestMutexSem(sem.h, SEM_INDEFINITE_WAIT), NO_ERROR);
    std::atomic<bool> got { false };
    // Declared after sem and got, so on an early return the future's destructor, which waits for
    // the thread, runs before either is destroyed.
    auto waiter = std::async(std::launch::async, [&] {
        APIRET rc = DosRequestMutexSem(sem.h, SEM_INDEFINITE_WAIT);
        got = true;
        DosReleaseMutexSem(sem.h);
        return rc;
    });
    // Timeout is the wanted result: the request must still be blocked. A thread that starts late
    // passes here too, so a slow machine causes no false failure.
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_FALSE(got);
    EXPECT_EQ(DosReleaseMutexSem(sem.h), NO_ERROR);
    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(waiter.get(), NO_ERROR);
}

TEST(MutexSem, TimedRequestSucceedsWhenReleasedInTime)
{
    Sem sem;
    ASSERT_EQ(DosRequestMutexSem(sem.h, SEM_INDEFINITE_WAIT), NO_ERROR);
    std::promise<void> waiting;
    auto waiter = std::async(std::launch::async, [&] {
        waiting.set_value();
        APIRET rc = DosRequestMutexSem(sem.h, 20000);
        DosReleaseMutexSem(sem.h);
        return rc;
    });
    // Shows that the thread runs, not that its request is already waiting. The test holds either
    // way, since a request made after the release succeeds at once.
    waiting.get_future().wait();
    EXPECT_EQ(DosReleaseMutexSem(sem.h), NO_ERROR);
    EXPECT_EQ(waiter.get(), NO_ERROR);
}

TEST(MutexSem, ExcludesThreadsFromEachOther)
{
    Sem sem;
    long counter = 0; // deliberately not atomic: the semaphore guards it
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                // Each pass requests twice and releases twice, so the count goes 1, 2, 1, 0 and
                // other threads stay out until the second release. A failed ASSERT_EQ leaves only
                // this lambda, and the counter then falls short.
                ASSERT_EQ(DosRequestMutexSem(sem.h, SEM_INDEFINITE_WAIT), NO_ERROR);
                ASSERT_EQ(DosRequestMutexSem(sem.h, SEM_INDEFINITE_WAIT), NO_ERROR);
                ++counter;
                ASSERT_EQ(DosReleaseMutexSem(sem.h), NO_ERROR);
                ASSERT_EQ(DosReleaseMutexSem(sem.h), NO_ERROR);
            }
        });
    // Joined before counter is read and before sem closes.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 8 * 2000);
}

TEST(MutexSem, HandlesAndClosing)
{
    HMTX a = 0, b = 0;
    ASSERT_EQ(DosCreateMutexSem(nullptr, &a, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCreateMutexSem(nullptr, &b, 0, FALSE), NO_ERROR);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);

    ASSERT_EQ(DosRequestMutexSem(a, SEM_INDEFINITE_WAIT), NO_ERROR);
    EXPECT_EQ(DosCloseMutexSem(a), ERROR_SEM_BUSY);
    // The refused close must leave the semaphore usable and owned.
    EXPECT_EQ(DosReleaseMutexSem(a), NO_ERROR);
    EXPECT_EQ(DosCloseMutexSem(a), NO_ERROR);

    // The old handle must be recognised as closed, and even an indefinite wait on it has to
    // return. b stays open meanwhile and closes normally below.
    EXPECT_EQ(DosRequestMutexSem(a, SEM_INDEFINITE_WAIT), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosReleaseMutexSem(a), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosCloseMutexSem(a), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosCloseMutexSem(b), NO_ERROR);

    EXPECT_EQ(DosCreateMutexSem(nullptr, nullptr, 0, FALSE), ERROR_INVALID_PARAMETER);
}
