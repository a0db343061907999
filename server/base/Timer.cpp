/*
 * Measures time as the distance between a start reading and either the current reading or, while
 * stopped, the reading frozen at the stop.
 */
#include "server/base/Timer.h"

#include <limits>

#include "server/base/ServerClock.h"

namespace Corvan {

int64_t TStopUhr::Counter() {
    return TServerClock::GetMicroseconds();
}

TStopUhr TStopUhr::CreateTO(int64_t timeOutMs) {
    TStopUhr s;
    s.InitStartTime();
    s.TimeOutMS = timeOutMs;
    return s;
}

void TStopUhr::InitStartTime() {
    StartTime = Counter();
}

int64_t TStopUhr::GetDelayTimeUS() const {
    const int64_t now = fStop ? fStopTime : Counter();
    int64_t ticks = 0;
    if (now >= StartTime) {
        ticks = now - StartTime;
    } else {
        // The counter wrapped.
        ticks = (std::numeric_limits<int64_t>::max() - StartTime) + now;
    }
    return ticks * 1000000 / Frequency();
}

int64_t TStopUhr::RestzeitMS() const {
    // A time-out of 0 means none here. With 500 set and 620 ms elapsed, the result below is -120.
    if (TimeOutMS == 0) {
        return 0;
    }
    return TimeOutMS - GetDelayTimeMS();
}

void TStopUhr::SetStop(bool value) {
    if (value == fStop) {
        return;
    }
    if (value) {
        fStopTime = Counter();
    } else {
        // Started at 100, stopped at 400 and resumed at 1000, the start moves to 700, so the
        // elapsed time continues from 300.
        StartTime += Counter() - fStopTime;
    }
    fStop = value;
}

void StartStopwatch(TStopUhr*& stopwatch, int64_t timeOutMs) {
    if (stopwatch == nullptr) {
        stopwatch = new TStopUhr(TStopUhr::CreateTO(timeOutMs));
    } else {
        stopwatch->TimeOutMS = timeOutMs;
    }
    stopwatch->InitStartTime();
}

void FreeStopwatch(TStopUhr*& stopwatch) {
    delete stopwatch;
    // Lets StartStopwatch make a new one later, and makes a second call harmless, since deleting
    // null does nothing.
    stopwatch = nullptr;
}

}  // namespace Corvan
