#pragma once
// The server's one clock. Every time-out, sleep and stopwatch of CorvanServer goes through here,
// so that tests can run the simulated PLC faster than real time and the server's waits in step
// with it. The server knows nothing of its host's clock: the host that raises the PLC's time
// scale raises this speed too. In a test rig that shares one simulated time between its
// processes, the clock reads that time.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>

namespace simtime {
class Pacer;
}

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

    // Waits on a condition variable (its lock held) until the predicate holds or the span has
    // passed on this clock; answers the predicate, read once more after the span so that a
    // waiter that wakes late still sees what happened meanwhile.
    template <class Lock, class Predicate>
    static bool WaitFor(std::condition_variable& signal, Lock& lock, int64_t milliseconds,
                        Predicate done) {
        return WaitUntil(signal, lock, GetMicroseconds() + milliseconds * 1000, done);
    }
    // The same until a reading of GetMicroseconds.
    template <class Lock, class Predicate>
    static bool WaitUntil(std::condition_variable& signal, Lock& lock, int64_t end,
                          Predicate done) {
        for (;;) {
            if (done())
                return true;
            const int64_t slice = RealSliceUntil(end);
            if (slice <= 0)
                return done();
            signal.wait_for(lock, std::chrono::nanoseconds(slice));
        }
    }

    // The real nanoseconds to wait before looking at the clock again, for a wait that ends at
    // the given reading of GetMicroseconds; 0 once it has.
    static int64_t RealSliceUntil(int64_t endMicroseconds);
    // The real nanoseconds that the given span of this clock lasts (at least 0).
    static int64_t ToRealNanoseconds(int64_t milliseconds);

    // Clock milliseconds per real millisecond (1 in production). The reading stays continuous
    // across a change. In a rig with one simulated time this is the rig's scale.
    static void SetSpeed(double speed);
    static double GetSpeed();
};

// A periodic thread of the server the machine's behaviour depends on (status and NC program
// polling). In a test rig with one simulated time, the time holds while the thread has not come
// back from its period's wait for longer than the allowance; elsewhere it does nothing. Used by
// its own thread.
class TServerPacer {
public:
    TServerPacer(const char* name, uint32_t allowanceMs);
    ~TServerPacer();
    TServerPacer(const TServerPacer&) = delete;
    TServerPacer& operator=(const TServerPacer&) = delete;

    // Right before the wait for the next round, with the period it waits; answers the reading of
    // the clock at which that wait is to end (the wait must end there, not a period after a later
    // reading, or the thread would hold the time against its own wait).
    int64_t Beat(uint32_t periodMs);

private:
    std::unique_ptr<simtime::Pacer> fPacer;
    int64_t fAllowanceMicros;
};

}  // namespace Corvan
