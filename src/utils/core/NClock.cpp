#include "src/utils/core/NClock.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {

using SteadyClock = std::chrono::steady_clock;

// guards the clock's base: the real instant at which the counter read mBaseCounter
struct ClockState {
    std::mutex lock;
    SteadyClock::time_point baseReal = SteadyClock::now();
    double baseCounter = 0.0;
    double speed = 1.0;
};

ClockState& State() {
    static ClockState* state = new ClockState;  // never destroyed: used from exit handlers
    return *state;
}

double CounterAt(const ClockState& s, SteadyClock::time_point now) {
    const double realMs = std::chrono::duration<double, std::milli>(now - s.baseReal).count();
    return s.baseCounter + realMs * s.speed;
}

}  // namespace

uint32_t GetMilliseconds() {
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    const double counter = CounterAt(s, SteadyClock::now());
    return static_cast<uint32_t>(static_cast<uint64_t>(counter));
}

uint32_t GetElapsedMilliseconds(uint32_t start) {
    return GetMilliseconds() - start;
}

namespace NUtils {

void NClock::Sleep(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::nanoseconds(ToRealNanoseconds(milliseconds)));
}

int64_t NClock::ToRealNanoseconds(uint32_t milliseconds) {
    const double speed = GetSpeed();
    return static_cast<int64_t>(static_cast<double>(milliseconds) * 1e6 / speed);
}

void NClock::SetSpeed(double speed) {
    if (!(speed > 0.0)) {
        return;
    }
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto now = SteadyClock::now();
    s.baseCounter = CounterAt(s, now);
    s.baseReal = now;
    s.speed = speed;
}

double NClock::GetSpeed() {
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.speed;
}

void NClock::SetCounter(uint32_t value) {
    ClockState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.baseReal = SteadyClock::now();
    s.baseCounter = value;
}

}  // namespace NUtils
