#include "src/utils/core/NClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/simtime/SimTime.h"
#include "src/utils/core/NSemaphore.h"
#include "src/utils/core/NThread.h"

namespace {

// Restores the real clock after a test that changed it.
class ClockGuard {
public:
    ~ClockGuard() { NUtils::NClock::SetSpeed(1.0); }
};

}  // namespace

TEST(NClock, ElapsedTimeIsRightAcrossTheWrap) {
    ClockGuard guard;
    NUtils::NClock::SetSpeed(1e-9);  // practically stopped
    NUtils::NClock::SetCounter(5);
    EXPECT_EQ(GetElapsedMilliseconds(4294967286u), 15u);
    // Read just before the wrap while the clock still stands, so that a thread held up on a
    // loaded machine cannot pass the wrap before the reading.
    NUtils::NClock::SetCounter(4294967290u);
    const uint32_t before = GetMilliseconds();
    NUtils::NClock::SetSpeed(1.0);
    NThread::Sleep(20);
    EXPECT_GE(GetElapsedMilliseconds(before), 20u) << "measured across the wrap";
    EXPECT_LT(GetMilliseconds(), before) << "the counter wrapped";
}

// The speed decides how long a sleep lasts in real time: on a clock 100 times faster 2 s are
// 20 ms, on one 4 times slower 25 ms are 100 ms. Real time is only bounded from below: a loaded
// machine may always let a sleep last longer.
TEST(NClock, AFasterClockShortensSleepsAndWaits) {
    ClockGuard guard;
    NUtils::NClock::SetSpeed(100.0);
    EXPECT_EQ(NUtils::NClock::ToRealNanoseconds(2000), 20000000)
        << "2 s on a clock 100 times faster";
    auto realStart = std::chrono::steady_clock::now();
    const uint32_t start = GetMilliseconds();
    NThread::Sleep(2000);
    EXPECT_GE(GetElapsedMilliseconds(start), 2000u);
    EXPECT_GE(std::chrono::steady_clock::now() - realStart, std::chrono::milliseconds(20));

    NUtils::NClock::SetSpeed(0.25);
    EXPECT_EQ(NUtils::NClock::ToRealNanoseconds(25), 100000000);
    realStart = std::chrono::steady_clock::now();
    NThread::Sleep(25);
    EXPECT_GE(std::chrono::steady_clock::now() - realStart, std::chrono::milliseconds(100))
        << "25 ms on a clock 4 times slower";
}

// In a test rig with one simulated time: a periodic thread's pass that overran and now waits for
// a semaphore another thread releases after a pause on the clock, then for one that nobody
// releases until its time-out. Neither wait may hold the rig's time with the thread's own pacer,
// or each would end only once the rig passed the pacer over (after seconds of real time).
TEST(NClock, APacedPassWaitingForAnotherThreadOrATimeOutHoldsNoTime) {
    ASSERT_TRUE(simtime::Active()) << "the test main makes the page";
    ClockGuard guard;
    NUtils::NClock::SetSpeed(10.0);
    const simtime::Statistics before = simtime::ReadStatistics();
    NSemaphore released("released", 0, 1);
    NSemaphore never("never", 0, 1);
    std::atomic<bool> paced{false};
    int timedOut = NSemaphore::kTaken;
    std::thread pass([&] {
        NUtils::NPacer pacer("overrunning pass", 10, 10);
        pacer.Beat();
        paced = true;
        released.Wait();
        timedOut = never.WaitFor(1000);
        pacer.Beat();
    });
    while (!paced.load()) {
        std::this_thread::yield();
    }
    NUtils::NClock::Sleep(500);  // far beyond the pass's period and allowance
    released.Release();
    pass.join();
    EXPECT_EQ(timedOut, NSemaphore::kTimeout);
    const simtime::Statistics after = simtime::ReadStatistics();
    EXPECT_EQ(after.passedOver, before.passedOver)
        << "a waiting pass held the time until it was passed over (" << after.lastPassedOver << ")";
}
