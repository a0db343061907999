#pragma once
// The program's one clock. Every time-out, sleep and elapsed-time measurement goes through
// here, so tests can run the machine faster than real time by raising the clock's speed.

#include <cstdint>

// The 32-bit millisecond counter; wraps after about 49.7 days.
uint32_t GetMilliseconds();

// Milliseconds since an earlier reading of GetMilliseconds, right across the counter's wrap.
uint32_t GetElapsedMilliseconds(uint32_t start);

namespace NUtils {

class NClock {
public:
    // Sleeps the calling thread for the given time on this clock.
    static void Sleep(uint32_t milliseconds);

    // Converts a span on this clock into real nanoseconds to wait for (at least 0).
    static int64_t ToRealNanoseconds(uint32_t milliseconds);

    // How many clock milliseconds pass per real millisecond (1 in production). Tests raise it
    // to shorten the machine's long waits; the counter stays continuous across a change.
    static void SetSpeed(double speed);
    static double GetSpeed();

    // Moves the counter so that it reads the given value now (tests of the wrap).
    static void SetCounter(uint32_t value);
};

}  // namespace NUtils
