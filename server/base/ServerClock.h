#pragma once
// The server's one clock. Every time-out, sleep and stopwatch of CorvanServer goes through here,
// so that tests can run the simulated PLC faster than real time and the server's waits in step
// with it. The server knows nothing of its host's clock: the host that raises the PLC's time
// scale raises this speed too.

#include <cstdint>

namespace Corvan {

class TServerClock {
public:
    // The 32-bit millisecond tick count; wraps after about 49.7 days.
    static uint32_t GetTickCount();
    // Microseconds on this clock since an arbitrary start, never wrapping in practice.
    static int64_t GetMicroseconds();
    // Milliseconds since an earlier GetTickCount, right across the wrap.
    static uint32_t ElapsedSince(uint32_t startTick) { return GetTickCount() - startTick; }

    // Sleeps the calling thread for the given span of this clock.
    static void Sleep(uint32_t milliseconds);
    // The real nanoseconds that the given span of this clock lasts (at least 0).
    static int64_t ToRealNanoseconds(int64_t milliseconds);

    // Clock milliseconds per real millisecond (1 in production). The reading stays continuous
    // across a change.
    static void SetSpeed(double speed);
    static double GetSpeed();
};

}  // namespace Corvan
