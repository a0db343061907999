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
// A rig may further turn on auto-advance (SetAutoAdvance): the time then runs at the scale
// while any thread of the rig runs, and the moment every thread of the rig (each pacer's, and
// each declared by a RigThread, such as a test's own) waits on the time with an end, it jumps to
// the earliest of those ends, never past the deadline of a late pacer, as a discrete-event
// simulator goes to its next event: the rig's time passes as fast as its threads keep up. A
// thread waiting for another thread or a semaphore counts as running until its wait has lasted a
// short real grace (the hold limit / 100: 50 ms for a limit of 5 s); one waiting for a peer's
// answer, and a link with a request in flight (InFlight), count as running for as long as they
// last, so an answer in flight is not jumped over. The wait of a thread that is no part of the rig
// neither holds nor stops a jump, but its end is never jumped past. Threads of a gone process count
// for nothing.
//
// The mechanism is off unless a rig turns it on: the rig creates the page and names it in the
// environment variable kEnvironmentVariable, which the programs it starts inherit. A process
// without the variable keeps its own clocks (real machines keep real time).
//
// No thread-local data and no static objects with destructors: the same code is linked into
// the server's shared library, which may be unloaded while its threads are gone. The same code
// is thereby in a process twice (the program's copy and the server library's), each with its
// own statics: what one thread's pacer and its waits must agree on lives in the page, keyed by
// the process and the thread's kernel id.

#include <cstdint>
#include <limits>
#include <string>

namespace simtime {

inline constexpr const char* kEnvironmentVariable = "TARVO_SIMTIME";
// Set in a rig's environment, each process says on stderr, a few times a second, which pacer
// holds the time and why (its deadline, allowance and wait).
inline constexpr const char* kTraceVariable = "TARVO_SIMTIME_TRACE";

// Creates a fresh page at path with the given scale and hold limit, and names it in the
// environment of this process (and so of the programs it starts). Answers false, with error
// saying why, when the file cannot be made.
bool CreatePage(const std::string& path, double scale, double holdLimitRealMs, std::string& error);

// Whether this process reads the rig's time (the variable names a valid page).
bool Active();

// The simulated time in microseconds since the page was made. Only meaningful when Active().
int64_t NowMicros();

// The rig's scale; setting it keeps the time continuous. A rise first lets every wait's slice
// longer than 20 ms that began at the old scale end (at most 100 ms of real time), so that no
// wait wakes past its end; turning auto-advance on does the same.
double Scale();
void SetScale(double scale);

// Auto-advance (see above), on the page for every process of the rig; off on a fresh page.
bool AutoAdvance();
void SetAutoAdvance(bool on);

// Returns once NowMicros() has reached simMicros; a sleeping blocked wait (BlockedWait below)
// meanwhile. While the time is held the sleeper looks at it less and less often, but the end of
// the hold (or a jump) wakes it at once, in whichever process it came about.
void SleepUntil(int64_t simMicros);

// The real nanoseconds to wait before looking at the time again, for a wait that ends at
// simMicros: at least 50 µs; at most 100 ms while auto-advance is off (only a rise of the scale
// could bring the end sooner, and SetScale lets every such slice end before it raises the
// scale; a hold only makes the end later); under auto-advance at most 20 ms, and 0.5 ms for a
// thread of the rig, so that a jump to its end is soon seen. Without a page, the real time until
// simMicros, the wait's end.
int64_t RealSliceNanoseconds(int64_t simMicros);

// Lets the time run free of every pacer until simMicros: a peer that deliberately stops
// answering (an injected fault) must not hold the rig's time while the threads that wait for it
// stop beating.
void RunFreeUntil(int64_t simMicros);

// The end of a blocked wait that only another thread ends (no time-out).
inline constexpr int64_t kUntilWoken = std::numeric_limits<int64_t>::max();

// What a blocked wait waits for: another thread (a lock, a semaphore, an event, which may need
// the time to move), the time alone (a sleep), or a peer's answer to a request (which comes
// without the time).
enum class Awaiting : int32_t { kAnotherThread = 0, kTime = 1, kAnswer = 2 };

// What BeginBlockedWait changed, for EndBlockedWait to put back.
struct BlockedMark {
    int64_t previous = 0;
    int32_t previousAwaiting = 0;
    bool marked = false;
};

// The calling thread starts to wait, until simMicros at the latest (kUntilWoken: until another
// thread ends the wait): for the time alone (sleeping), for another thread (a lock, a
// semaphore), or for an answer, which may come before. Until EndBlockedWait, the pacers this thread
// beats hold the time as follows: a pass that overran its period and now sleeps must not hold the
// time its sleep needs, so while it sleeps its pacers hold no earlier than their allowance past the
// sleep's end. A pass that waits for another thread holds as before for a short grace (the
// page's hold limit / 50 of real time) while it is late: an answer that comes in that grace, as
// one from a busy link does, still comes before the pass's time-outs. Beyond the grace, while
// the wait reaches past the time (what it waits for, an answer, a lock's holder or a time-out,
// may need the time to move), the time steps by the pacer's allowance once per grace, never on
// to the wait's end: a late pass slows the rig down, and the rig never runs far past the pass's
// period unseen by it. A wait that the time has reached (its thread has not run yet) holds as
// before, and so does a wait for an answer for as long as it lasts (a peer answers without the
// time: a late answer is the load's, and the rig must not run on unseen by the pass meanwhile;
// one that never comes is the hold limit's). Once a pacer has held the time for longer than the
// grace, the start or end of a wait
// shows its thread running: the pacer then holds no earlier than its allowance past that moment,
// as after a beat (a long pass that keeps waiting, on the time or on a peer that needs the time
// to answer, lets the time run in steps; one that stops coming back holds it again). Does
// nothing for a thread that beats no pacer, or without a page. Marks nest: the end puts the
// earlier mark back.
BlockedMark BeginBlockedWait(int64_t untilSimMicros, Awaiting awaiting = Awaiting::kAnotherThread);
void EndBlockedWait(const BlockedMark& mark);

// BeginBlockedWait for the life of the object, on the waiting thread's stack.
class BlockedWait {
public:
    explicit BlockedWait(int64_t untilSimMicros, Awaiting awaiting = Awaiting::kAnotherThread)
        : mMark(BeginBlockedWait(untilSimMicros, awaiting)) {}
    ~BlockedWait() { EndBlockedWait(mMark); }
    BlockedWait(const BlockedWait&) = delete;
    BlockedWait& operator=(const BlockedWait&) = delete;

private:
    BlockedMark mMark;
};

// Counters of the page, for tests and logs.
struct Statistics {
    uint64_t holds = 0;           // times the time was held back for a late pacer
    double heldRealMs = 0.0;      // real time spent held
    uint64_t passedOver = 0;      // pacers passed over after the hold limit
    uint64_t blockedSteps = 0;    // steps of the time for late pacers waiting beyond the grace
    std::string lastPassedOver;   // the name of the last one
    uint64_t jumps = 0;           // jumps of auto-advance
    int64_t jumpedSimMicros = 0;  // simulated µs they covered
};
Statistics ReadStatistics();

// Declares the calling thread part of the rig for the life of the object (a test's own thread, a
// thread a test starts): under auto-advance the time does not jump while it runs, and jumps no
// further than the end of its wait when it waits. It holds nothing. Destroyed on any thread.
class RigThread {
public:
    explicit RigThread(const char* name);
    ~RigThread();
    RigThread(const RigThread&) = delete;
    RigThread& operator=(const RigThread&) = delete;

private:
    int mSlot = -1;
};

// Something of the rig in flight that no thread's wait shows: a link's requests sent and not
// yet answered and handled, or its connection being made. While it is marked, auto-advance does
// not jump (the time runs at the rig's scale, so a peer that never answers still times out): the
// threads that work on it (a peer computing the answer, the link's own thread handing it on) are
// no part of the rig, and an answer must not find its asker's time-out passed in a jump. It holds
// nothing. A process's marks go with it. Used on any thread, one at a time.
class InFlight {
public:
    explicit InFlight(const char* name);
    ~InFlight();
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

    void Mark(bool inFlight);

private:
    int mSlot = -1;
    bool mMarked = false;
};

// A periodic thread the rig's behaviour depends on. Beat() at every round: the time then holds
// at most periodMicros + allowanceMicros after the beat until the next one, except while the
// thread is in a blocked wait (BeginBlockedWait). Idle() while the thread waits for something
// other than its period (it then holds nothing). The pacer belongs to the thread that made it
// or last beat it. Without a page every call does nothing.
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
