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
class InFlight;
}  // namespace simtime

namespace Corvan {

// The calling thread waits, until a reading of TServerClock::GetMicroseconds at the latest
// (kUntilWoken: until another thread ends the wait), for as long as this object lives. In a test
// rig with one simulated time, a periodic thread's pacer then holds the rig's time no earlier
// than its allowance past that end: a pass that overran its period and now waits for a lock, an
// answer or a time-out must not hold the time the other thread or the time-out needs. This holds
// for a thread of the host too (its pacer is found by its thread). Elsewhere, and for a thread
// without a pacer, it does nothing. A wait for the PLC's answer to a request (forAnAnswer) holds
// the time for as long as it lasts while the pass is late: the answer comes without the time. On
// the waiting thread's stack.
class TServerBlockedWait {
public:
    static constexpr int64_t kUntilWoken = INT64_MAX;

    explicit TServerBlockedWait(int64_t endMicroseconds, bool forAnAnswer = false);
    ~TServerBlockedWait();
    TServerBlockedWait(const TServerBlockedWait&) = delete;
    TServerBlockedWait& operator=(const TServerBlockedWait&) = delete;

private:
    int64_t fPrevious = 0;
    int32_t fPreviousAwaiting = 0;
    bool fMarked = false;
};

// A mutex whose waiters wait as a blocked wait (TServerBlockedWait): for a lock that its holder
// may keep across a wait on the server clock.
template <class Mutex>
class TServerWaitedMutex {
public:
    void lock() {
        if (fMutex.try_lock())
            return;
        const TServerBlockedWait blocked(TServerBlockedWait::kUntilWoken);
        fMutex.lock();
    }
    bool try_lock() { return fMutex.try_lock(); }
    void unlock() { fMutex.unlock(); }

private:
    Mutex fMutex;
};

class TServerClock {
public:
    // The 32-bit millisecond tick count; wraps after about 49.7 days.
    static uint32_t GetTickCount();
    // Microseconds on this clock since an arbitrary start, never wrapping in practice.
    static int64_t GetMicroseconds();
    // Milliseconds since an earlier GetTickCount, right across the wrap.
    static uint32_t ElapsedSince(uint32_t startTick) { return GetTickCount() - startTick; }

    // Sleeps the calling thread for the given span of this clock (a blocked wait).
    static void Sleep(uint32_t milliseconds);

    // Waits on a condition variable (its lock held) until the predicate holds or the span has
    // passed on this clock; answers the predicate, read once more after the span so that a
    // waiter that wakes late still sees what happened meanwhile.
    template <class Lock, class Predicate>
    static bool WaitFor(std::condition_variable& signal, Lock& lock, int64_t milliseconds,
                        Predicate done) {
        return WaitUntil(signal, lock, GetMicroseconds() + milliseconds * 1000, done);
    }
    // WaitFor for the PLC's answer to a request (TServerBlockedWait's forAnAnswer).
    template <class Lock, class Predicate>
    static bool WaitForAnswer(std::condition_variable& signal, Lock& lock, int64_t milliseconds,
                              Predicate done) {
        return WaitUntil(signal, lock, GetMicroseconds() + milliseconds * 1000, done, true);
    }
    // The same until a reading of GetMicroseconds. The wait is a blocked wait
    // (TServerBlockedWait).
    template <class Lock, class Predicate>
    static bool WaitUntil(std::condition_variable& signal, Lock& lock, int64_t end, Predicate done,
                          bool forAnAnswer = false) {
        if (done())
            return true;
        const TServerBlockedWait blocked(end, forAnAnswer);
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

// Work of the server under way that no thread's wait on this clock shows (the PLC's answers
// queued for the thread that handles them, an arrange of the link's items). In a test rig whose
// time jumps ahead whenever every thread of the rig waits, the time does not jump while it is
// marked: the threads doing it are no part of the rig, and a waiter's time-out must not pass in
// a jump while they work. Elsewhere it does nothing. Marked by one thread at a time.
class TServerInFlight {
public:
    explicit TServerInFlight(const char* name);
    ~TServerInFlight();
    TServerInFlight(const TServerInFlight&) = delete;
    TServerInFlight& operator=(const TServerInFlight&) = delete;

    void Mark(bool inFlight);

private:
    std::unique_ptr<simtime::InFlight> fInFlight;
};

}  // namespace Corvan
