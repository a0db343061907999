#pragma once
// One simulated time for a test rig: Tarvo, CorvanServer, plcsim and racsim, in one process or
// several, read the same time from a small page (a file mapped by every process of the rig).
//
// The time runs at the rig's scale (simulated milliseconds per real millisecond) but holds while
// any registered periodic thread (a pacer: the PLC task, the server's polling, the machine's
// polling, the cell's timers) has not run for longer than its period allows. A starved machine
// thereby makes the rig slower, never wrong: no peer sees a time-out that only the scheduler
// caused. A pacer that stays late for longer than the page's hold limit in real time (a thread
// blocked for good, a stopped process) is passed over until it runs again, so the rig never
// stands still; a dead process's pacers are freed.
//
// The mechanism is off unless a rig turns it on: the rig creates the page and names it in the
// environment variable kEnvironmentVariable, which the programs it starts inherit. A process
// without the variable keeps its own clocks (real machines keep real time).
//
// No thread-local data and no static objects with destructors: the same code is linked into
// the server's shared library, which may be unloaded while its threads are gone.

#include <cstdint>
#include <string>

namespace simtime {

inline constexpr const char* kEnvironmentVariable = "TARVO_SIMTIME";

// Creates a fresh page at path with the given scale and hold limit, and names it in the
// environment of this process (and so of the programs it starts). Answers false, with error
// saying why, when the file cannot be made.
bool CreatePage(const std::string& path, double scale, double holdLimitRealMs, std::string& error);

// Whether this process reads the rig's time (the variable names a valid page).
bool Active();

// The simulated time in microseconds since the page was made. Only meaningful when Active().
int64_t NowMicros();

// The rig's scale; setting it keeps the time continuous.
double Scale();
void SetScale(double scale);

// Returns once NowMicros() has reached simMicros.
void SleepUntil(int64_t simMicros);

// The real nanoseconds to wait before looking at the time again, for a wait that ends at
// simMicros (at least 50 µs, at most 20 ms, so that a hold or a new scale is noticed).
int64_t RealSliceNanoseconds(int64_t simMicros);

// Lets the time run free of every pacer until simMicros: a peer that deliberately stops
// answering (an injected fault) must not hold the rig's time while the threads that wait for it
// stop beating.
void RunFreeUntil(int64_t simMicros);

// Counters of the page, for tests and logs.
struct Statistics {
    uint64_t holds = 0;          // times the time was held back for a late pacer
    double heldRealMs = 0.0;     // real time spent held
    uint64_t passedOver = 0;     // pacers passed over after the hold limit
    std::string lastPassedOver;  // the name of the last one
};
Statistics ReadStatistics();

// A periodic thread the rig's behaviour depends on. Beat() at every round: the time then holds
// at most periodMicros + allowanceMicros after the beat until the next one. Idle() while the
// thread waits for something other than its period (it then holds nothing). Without a page
// every call does nothing.
class Pacer {
public:
    Pacer(const char* name, int64_t periodMicros, int64_t allowanceMicros);
    ~Pacer();
    Pacer(const Pacer&) = delete;
    Pacer& operator=(const Pacer&) = delete;

    void Beat();
    void Idle();
    // A new period and allowance from now on (the next Beat uses them).
    void SetPeriod(int64_t periodMicros, int64_t allowanceMicros);

private:
    int mSlot = -1;
    int64_t mPeriod;
    int64_t mAllowance;
};

}  // namespace simtime
