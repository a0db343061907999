#pragma once
// The program's one clock. Every time-out, sleep and elapsed-time measurement goes through
// here, so tests can run the machine faster than real time by raising the clock's speed. In a
// test rig that shares one simulated time between its processes, the clock reads that time.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>

namespace simtime {
class Pacer;
}

// The 32-bit millisecond counter; wraps after about 49.7 days.
uint32_t GetMilliseconds();

// Milliseconds since an earlier reading of GetMilliseconds, right across the counter's wrap.
uint32_t GetElapsedMilliseconds(uint32_t start);

namespace NUtils {

// The calling thread waits, until a reading of NClock::GetMicroseconds at the latest
// (kUntilWoken: until another thread ends the wait), for as long as this object lives. In a test
// rig with one simulated time, a periodic thread's pacer (NPacer) then holds the rig's time no
// earlier than its allowance past that end: a pass that overran its period and now waits for a
// lock, an answer or a time-out must not hold the time the other thread or the time-out needs.
// Elsewhere, and for a thread without a pacer, it does nothing. On the waiting thread's stack.
class NBlockedWait {
public:
    static constexpr int64_t kUntilWoken = INT64_MAX;

    explicit NBlockedWait(int64_t endMicroseconds);
    ~NBlockedWait();
    NBlockedWait(const NBlockedWait&) = delete;
    NBlockedWait& operator=(const NBlockedWait&) = delete;

private:
    int64_t mPrevious = 0;
    int32_t mPreviousAwaiting = 0;
    bool mMarked = false;
};

class NClock {
public:
    // Sleeps the calling thread for the given time on this clock (a blocked wait).
    static void Sleep(uint32_t milliseconds);

    // Waits on a condition variable (its lock held) until the predicate holds or the span has
    // passed on this clock; answers the predicate. A waiter that wakes late still sees what
    // happened meanwhile: the predicate is read once more after the span.
    template <class Lock, class Predicate>
    static bool WaitFor(std::condition_variable& signal, Lock& lock, uint32_t milliseconds,
                        Predicate done) {
        return WaitUntil(signal, lock, GetMicroseconds() + int64_t{milliseconds} * 1000, done);
    }
    // The same until a reading of GetMicroseconds. The wait is a blocked wait (NBlockedWait).
    template <class Lock, class Predicate>
    static bool WaitUntil(std::condition_variable& signal, Lock& lock, int64_t end,
                          Predicate done) {
        if (done()) {
            return true;
        }
        const NBlockedWait blocked(end);
        for (;;) {
            if (done()) {
                return true;
            }
            const int64_t slice = RealSliceUntil(end);
            if (slice <= 0) {
                return done();
            }
            signal.wait_for(lock, std::chrono::nanoseconds(slice));
        }
    }

    // Microseconds on this clock since an arbitrary start; never wraps in practice.
    static int64_t GetMicroseconds();

    // The real nanoseconds to wait before looking at the clock again, for a wait that ends at
    // the given reading of GetMicroseconds; 0 once it has.
    static int64_t RealSliceUntil(int64_t endMicroseconds);

    // Converts a span on this clock into real nanoseconds to wait for (at least 0).
    static int64_t ToRealNanoseconds(uint32_t milliseconds);

    // How many clock milliseconds pass per real millisecond (1 in production). Tests raise it
    // to shorten the machine's long waits; the counter stays continuous across a change. In a
    // rig with one simulated time this is the rig's scale.
    static void SetSpeed(double speed);
    static double GetSpeed();

    // Moves the counter so that it reads the given value now (tests of the wrap).
    static void SetCounter(uint32_t value);
};

// A periodic thread the machine's behaviour depends on (the server link's polling). In a test
// rig with one simulated time, the time holds while the thread has not come back from its
// period's wait for longer than the allowance, so a starved thread makes the rig slower, never
// wrong. Elsewhere it does nothing. Called from its own thread only.
class NPacer {
public:
    NPacer(const char* name, uint32_t periodMs, uint32_t allowanceMs);
    ~NPacer();
    NPacer(const NPacer&) = delete;
    NPacer& operator=(const NPacer&) = delete;

    // Right before the wait for the next round; answers the reading of GetMicroseconds at which
    // that wait is to end (the wait must end there, not a period after a later reading, or the
    // thread would hold the time against its own wait).
    int64_t Beat();
    // While the thread waits for something else than its period (it then holds nothing).
    void Idle();

private:
    std::unique_ptr<simtime::Pacer> mPacer;
    int64_t mPeriodMicros;
};

}  // namespace NUtils
