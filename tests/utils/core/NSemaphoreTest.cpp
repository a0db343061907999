/*
 * Checks the semaphore's answers, the bounds of its count and its use between threads. It is built
 * from a name, a starting count and a maximum: starting at 0 it serves as a signal, starting at 1
 * of 1 as a lock. Wait and WaitFor take one from the count, Release gives one back.
 */
#include "src/utils/core/NSemaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "src/utils/core/NClock.h"
#include "src/utils/core/NThread.h"

TEST(NSemaphore, KeepsAtMostSixtyThreeCharactersOfItsName) {
    const std::string longName(100, 'x');
    NSemaphore s(longName.c_str(), 1, 1);
    EXPECT_EQ(std::string(s.GetName()), std::string(63, 'x'));
}

TEST(NSemaphore, WaitForZeroAnswersAtOnce) {
    NSemaphore empty("empty", 0, 1);
    EXPECT_EQ(empty.WaitFor(0), NSemaphore::kTimeout);
    NSemaphore full("full", 1, 1);
    EXPECT_EQ(full.WaitFor(0), NSemaphore::kTaken);
    EXPECT_EQ(full.GetCount(), 0);
    // The take before this one used up the only count, so a zero wait has nothing to take.
    EXPECT_EQ(full.WaitFor(0), NSemaphore::kTimeout);
}

TEST(NSemaphore, ReleaseAtMaximumFailsAndKeepsTheCount) {
    NSemaphore s("max", 1, 1);
    // The count starts at its maximum, so the release is refused instead of pushing it to 2.
    EXPECT_EQ(s.Release(), NSemaphore::kReleaseFailed);
    EXPECT_EQ(s.GetCount(), 1);
    NSemaphore signal("signal", 0, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(signal.Release(), NSemaphore::kReleased);
    }
    EXPECT_EQ(signal.Release(), NSemaphore::kReleaseFailed);
    EXPECT_EQ(signal.GetCount(), 3);
}

TEST(NSemaphore, WaitForTimesOutOnTheProgramClock) {
    NSemaphore s("timeout", 0, 1);
    const uint32_t start = GetMilliseconds();
    EXPECT_EQ(s.WaitFor(50), NSemaphore::kTimeout);
    EXPECT_GE(GetElapsedMilliseconds(start), 50u);
}

TEST(NSemaphoreConcurrency, SignalWakesAWaiter) {
    NSemaphore signal("signal", 0, 1);
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = signal.WaitFor(10000); });
    // Gives the waiter time to block first. Should Release still come first, the count of 1 stays
    // for the waiter and the result is the same.
    NThread::Sleep(10);
    EXPECT_EQ(signal.Release(), NSemaphore::kReleased);
    waiter.join();
    EXPECT_EQ(result.load(), NSemaphore::kTaken);
}

TEST(NSemaphoreConcurrency, LockExcludesOtherThreads) {
    NSemaphore lock("lock", 1, 1);
    // A plain int on purpose: 4 x 1000 increments add up to 4000 only if the semaphore keeps the
    // threads apart.
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                // A failed ASSERT returns from the lambda only, so that thread stops early and the
                // total falls short as well.
                ASSERT_EQ(lock.Wait(), NSemaphore::kTaken);
                ++counter;
                ASSERT_EQ(lock.Release(), NSemaphore::kReleased);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(counter, 4000);
}
