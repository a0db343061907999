#include "src/utils/core/NClock.h"

#include <gtest/gtest.h>

#include <chrono>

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
    NUtils::NClock::SetCounter(4294967290u);
    NUtils::NClock::SetSpeed(1.0);
    const uint32_t before = GetMilliseconds();
    NThread::Sleep(20);
    EXPECT_GE(GetElapsedMilliseconds(before), 20u) << "measured across the wrap";
    EXPECT_LT(GetMilliseconds(), 1000000u) << "the counter wrapped";
}

TEST(NClock, AFasterClockShortensSleepsAndWaits) {
    ClockGuard guard;
    NUtils::NClock::SetSpeed(100.0);
    const auto realStart = std::chrono::steady_clock::now();
    const uint32_t start = GetMilliseconds();
    NThread::Sleep(2000);
    const auto realMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - realStart)
                            .count();
    EXPECT_GE(GetElapsedMilliseconds(start), 2000u);
    EXPECT_LT(realMs, 1500) << "2 s on a clock 100 times faster";
}
