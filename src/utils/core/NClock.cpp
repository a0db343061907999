/*
 * Supplies the program's time from one of two sources. Normally a reading is a base value plus the
 * real time since that base, multiplied by the speed; the base and the speed share one lock. While
 * simulated time is active, readings are that time plus an offset, the speed is the rig's scale
 * and the lock is not taken. End times on this clock have the offset subtracted before they go to
 * the rig.
 */
#include "src/utils/core/NClock.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/simtime/SimTime.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

struct ClockState {
    // guards the clock's base: the real instant at which the counter read baseMicros, and the
    // speed
    std::mutex lock;
    SteadyClock::time_point baseReal = SteadyClock::now();
    double baseMicros = 0.0;
    double speed = 1.0;
    // the offset of the counter from a rig's simulated time (read at every look at the clock,
    // so without a lock)
    std::atomic<int64_t> rigOffsetMicros{0};
};

ClockState& State() {
    static ClockState* state = new ClockState;  // never destroyed: used from exit handlers
    return *state;
}

// The caller holds the lock. With a base of 5000, a speed of 10 and 2 ms of real time gone, the
// reading is 5000 + 2000 * 10 = 25000.
double MicrosAt(const ClockState& s, SteadyClock::time_point now) {
    const double realUs = std::chrono::duration<double, std::micro>(now - s.baseReal).count();
    return s.baseMicros + realUs * s.speed;
}

}  // namespace

uint32_t GetMilliseconds() {
    // The narrowing keeps the low 32 bits, which makes the wrap: 4294967296 ms reads as 0.
    return static_cast<uint32_t>(static_cast<uint64_t>(NUtils::NClock::GetMicroseconds() / 1000));
}

uint32_t GetElapsedMilliseconds(uint32_t start) {
    // Unsigned subtraction works modulo 2^32: from a start of 4294967290 to a reading of 10 it
    // gives 16. A span longer than one wrap loses the full turns.
    return GetMilliseconds() - start;
}

namespace NUtils {

int64_t NClock::GetMicroseconds() {
    ClockState& s = State();
    if (simtime::Active()) {
        return simtime::NowMicros() + s.rigOffsetMicros.load(std::memory_order_relaxed);
    }
    std::lock_guard<std::mutex> guard(s.lock);
    return static_cast<int64_t>(MicrosAt(s, SteadyClock::now()));
}

int64_t NClock::RealSliceUntil(int64_t endMicroseconds) {
    if (simtime::Active()) {
        const int64_t offset = State().rigOffsetMicros.load(std::memory_order_relaxed);
        return simtime::RealSliceNanoseconds(endMicroseconds - offset);
    }
    // GetMicroseconds and GetSpeed each take the lock, and std::mutex is not recursive, so this
    // must not run with the lock held. At speed 10, 3000 microseconds left give 300000 real
    // nanoseconds.
    const int64_t left = endMicroseconds - GetMicroseconds();
    if (left <= 0) {
        return 0;
    }
    return static_cast<int64_t>(static_cast<double>(left) * 1000.0 / GetSpeed());
}

void NClock::Sleep(uint32_t milliseconds) {
    if (simtime::Active()) {
        simtime::SleepUntil(simtime::NowMicros() + int64_t{milliseconds} * 1000);
        return;
    }
    std::this_thread::sleep_for(std::chrono::nanoseconds(ToRealNanoseconds(milliseconds)));
}

int64_t NClock::ToRealNanoseconds(uint32_t milliseconds) {
    const double speed = GetSpeed();
    return static_cast<int64_t>(static_cast<double>(milliseconds) * 1e6 / speed);
}

void NClock::SetSpeed(double speed) {
    // Written as a negation so that NaN is refused along with zero and negative values; the speed
    // is a divisor elsewhere.
    if (!(speed > 0.0)) {
        return;
    }
    if (simtime::Active()) {
        simtime::SetScale(speed);
        return;
    }
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto now = SteadyClock::now();
    // The time so far must be settled at the old speed before the new one is stored, or it would
    // be rescaled and the counter would jump. One reading of the real clock serves both base
    // fields, so no time is lost between them.
    s.baseMicros = MicrosAt(s, now);
    s.baseReal = now;
    s.speed = speed;
}

double NClock::GetSpeed() {
    if (simtime::Active()) {
        return simtime::Scale();
    }
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.speed;
}

void NClock::SetCounter(uint32_t value) {
    ClockState& s = State();
    if (simtime::Active()) {
        // Chosen so that adding the current simulated time gives the wanted value again.
        s.rigOffsetMicros.store(int64_t{value} * 1000 - simtime::NowMicros());
        return;
    }
    std::lock_guard<std::mutex> guard(s.lock);
    s.baseReal = SteadyClock::now();
    s.baseMicros = static_cast<double>(value) * 1000.0;
}

static_assert(NBlockedWait::kUntilWoken == simtime::kUntilWoken);

NBlockedWait::NBlockedWait(int64_t endMicroseconds) {
    if (!simtime::Active()) {
        return;
    }
    int64_t rigEnd = simtime::kUntilWoken;
    // The "until woken" mark is passed on unshifted: subtracting an offset would turn it into an
    // ordinary end time, or overflow when the offset is negative.
    if (endMicroseconds != kUntilWoken) {
        rigEnd = endMicroseconds - State().rigOffsetMicros.load(std::memory_order_relaxed);
    }
    const simtime::BlockedMark mark = simtime::BeginBlockedWait(rigEnd);
    // The earlier mark is kept and given back by the destructor, so a wait nested in another
    // restores the outer one.
    mPrevious = mark.previous;
    mPreviousAwaiting = mark.previousAwaiting;
    mMarked = mark.marked;
}

NBlockedWait::~NBlockedWait() {
    if (mMarked) {
        simtime::EndBlockedWait(simtime::BlockedMark{mPrevious, mPreviousAwaiting, mMarked});
    }
}

NPacer::NPacer(const char* name, uint32_t periodMs, uint32_t allowanceMs)
    : mPacer(std::make_unique<simtime::Pacer>(name, int64_t{periodMs} * 1000,
                                              int64_t{allowanceMs} * 1000)),
      mPeriodMicros(int64_t{periodMs} * 1000) {}

NPacer::~NPacer() = default;

int64_t NPacer::Beat() {
    // Taken before the pacer is told, so time spent in that call cannot move the end later.
    const int64_t end = NClock::GetMicroseconds() + mPeriodMicros;
    mPacer->Beat();
    return end;
}

void NPacer::Idle() {
    mPacer->Idle();
}

}  // namespace NUtils
