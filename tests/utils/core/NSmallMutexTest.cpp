#include "src/utils/core/NSmallMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "src/utils/core/NClock.h"

// Counters changed without atomics: only the mutex keeps the threads from losing increments
// (and ThreadSanitizer reports a race should it fail to order them).
TEST(NSmallMutexConcurrency, LetsOneThreadInAtATime) {
    NUtils::NSmallMutex lock;
    int64_t count = 0;
    int inside = 0;
    int crowded = 0;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                std::lock_guard<NUtils::NSmallMutex> guard(lock);
                if (++inside != 1) {
                    ++crowded;
                }
                ++count;
                --inside;
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(count, int64_t{kThreads} * kRounds);
    EXPECT_EQ(crowded, 0) << "two threads held the mutex at once";
}

// A thread that finds the mutex held for long goes to sleep; the unlock must wake it.
TEST(NSmallMutexConcurrency, WakesAThreadThatWaitedLong) {
    NUtils::NSmallMutex lock;
    int value = 0;
    std::atomic<bool> started{false};
    lock.lock();
    EXPECT_FALSE(lock.try_lock());
    int seen = -1;
    std::thread waiter([&] {
        started.store(true);
        std::lock_guard<NUtils::NSmallMutex> guard(lock);
        seen = value;
    });
    while (!started.load()) {
        std::this_thread::yield();
    }
    NUtils::NClock::Sleep(50);
    value = 7;
    lock.unlock();
    waiter.join();
    EXPECT_EQ(seen, 7);
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}
