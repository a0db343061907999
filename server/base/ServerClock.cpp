/*
 * Derives the clock from a base point and a speed: a reading is the base reading plus the real
 * time since the base, times the speed. While simtime is active, readings, sleeps and the speed go
 * to it instead. Base and speed change together under one lock, so a reader gets a matching set.
 * Waits turn their remaining clock time back into real nanoseconds by dividing by the speed.
 */
#include "server/base/ServerClock.h"

#include <mutex>
#include <thread>

#include "platform/simtime/SimTime.h"
#include "server/base/ProcessObject.h"

namespace Corvan {
namespace {

using Steady = std::chrono::steady_clock;

// guards the clock's base: the real instant at which the reading was baseMicros, and the speed
struct ClockState {
    std::mutex lock;
    Steady::time_point baseReal = Steady::now();
    double baseMicros = 0.0;
    double speed = 1.0;
};

ClockState& State() {
    static TProcessObject<ClockState> state;  // read by threads while the library ends
    return state.Get();
}

// The caller holds the state's lock. With baseMicros 5000 and speed 4, a call 250 real
// microseconds after baseReal gives 5000 + 250 * 4 = 6000.
double MicrosAt(const ClockState& s, Steady::time_point now) {
    const double realUs = std::chrono::duration<double, std::micro>(now - s.baseReal).count();
    return s.baseMicros + realUs * s.speed;
}

}  // namespace

int64_t TServerClock::GetMicroseconds() {
    if (simtime::Active())
        return simtime::NowMicros();
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return static_cast<int64_t>(MicrosAt(s, Steady::now()));
}

uint32_t TServerClock::GetTickCount() {
    return static_cast<uint32_t>(static_cast<uint64_t>(GetMicroseconds() / 1000));
}

void TServerClock::Sleep(uint32_t milliseconds) {
    if (simtime::Active()) {
        simtime::SleepUntil(simtime::NowMicros() + int64_t{milliseconds} * 1000);
        return;
    }
    std::this_thread::sleep_for(std::chrono::nanoseconds(ToRealNanoseconds(milliseconds)));
}

int64_t TServerClock::RealSliceUntil(int64_t endMicroseconds) {
    if (simtime::Active())
        return simtime::RealSliceNanoseconds(endMicroseconds);
    const int64_t left = endMicroseconds - GetMicroseconds();
    if (left <= 0)
        return 0;
    // 10000 clock microseconds left at speed 4 give 2500000 real nanoseconds.
    return static_cast<int64_t>(static_cast<double>(left) * 1000.0 / GetSpeed());
}

int64_t TServerClock::ToRealNanoseconds(int64_t milliseconds) {
    if (milliseconds <= 0) {
        return 0;
    }
    return static_cast<int64_t>(static_cast<double>(milliseconds) * 1e6 / GetSpeed());
}

void TServerClock::SetSpeed(double speed) {
    // Written as a negation so that NaN is refused along with zero and negatives: the speed is a
    // divisor in the conversions above.
    if (!(speed > 0.0)) {
        return;
    }
    if (simtime::Active()) {
        simtime::SetScale(speed);
        return;
    }
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto now = Steady::now();
    // Must come before the base and speed are overwritten, or the reading would jump. Going from
    // speed 1 to 10 at reading 2000000 keeps 2000000 as the new base, and one real second later
    // the clock reads 12000000.
    s.baseMicros = MicrosAt(s, now);
    s.baseReal = now;
    s.speed = speed;
}

static_assert(TServerBlockedWait::kUntilWoken == simtime::kUntilWoken);

TServerBlockedWait::TServerBlockedWait(int64_t endMicroseconds, bool forAnAnswer) {
    if (!simtime::Active())
        return;
    const simtime::BlockedMark mark =
        simtime::BeginBlockedWait(endMicroseconds, forAnAnswer ? simtime::Awaiting::kAnswer
                                                               : simtime::Awaiting::kAnotherThread);
    fPrevious = mark.previous;
    fPreviousAwaiting = mark.previousAwaiting;
    fMarked = mark.marked;
}

TServerBlockedWait::~TServerBlockedWait() {
    // fMarked stays false when simtime was inactive at construction, so no end is sent without its
    // begin, even if simtime has become active since.
    if (fMarked)
        simtime::EndBlockedWait(simtime::BlockedMark{fPrevious, fPreviousAwaiting, fMarked});
}

TServerPacer::TServerPacer(const char* name, uint32_t allowanceMs)
    : fPacer(std::make_unique<simtime::Pacer>(name, 0, int64_t{allowanceMs} * 1000)),
      fAllowanceMicros(int64_t{allowanceMs} * 1000) {}

// Defined here because the header only forward-declares Pacer, and unique_ptr needs the complete
// type to delete it.
TServerPacer::~TServerPacer() = default;

TServerInFlight::TServerInFlight(const char* name)
    : fInFlight(std::make_unique<simtime::InFlight>(name)) {}

TServerInFlight::~TServerInFlight() = default;

void TServerInFlight::Mark(bool inFlight) {
    fInFlight->Mark(inFlight);
}

int64_t TServerPacer::Beat(uint32_t periodMs) {
    const int64_t end = TServerClock::GetMicroseconds() + int64_t{periodMs} * 1000;
    fPacer->SetPeriod(int64_t{periodMs} * 1000, fAllowanceMicros);
    fPacer->Beat();
    return end;
}

double TServerClock::GetSpeed() {
    if (simtime::Active())
        return simtime::Scale();
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.speed;
}

}  // namespace Corvan
