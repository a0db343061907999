#pragma once
// TStopUhr: a stopwatch with a time-out, read from the server clock (a counter of microseconds,
// so the counter frequency is one million per second). Not thread-safe: each user owns its
// stopwatch.

#include <cstdint>

namespace Corvan {

class TStopUhr {
public:
    // All fields 0: the start is counter 0 until InitStartTime.
    TStopUhr() = default;
    // Starts now with the given time-out.
    static TStopUhr CreateTO(int64_t timeOutMs);

    void InitStartTime();

    int64_t GetDelayTimeUS() const;
    int64_t GetDelayTimeMS() const { return GetDelayTimeUS() / 1000; }
    int64_t GetDelayTimeS() const { return GetDelayTimeUS() / 1000000; }

    bool IsElapsedUS(int64_t value) const { return GetDelayTimeUS() >= value; }
    bool IsElapsedMS(int64_t value) const { return GetDelayTimeMS() >= value; }
    bool IsElapsedS(int64_t value) const { return GetDelayTimeS() >= value; }
    bool IsTimeOut() const { return IsElapsedMS(TimeOutMS); }

    // 0 without a time-out; negative once the time-out has passed.
    int64_t RestzeitMS() const;
    int64_t RestzeitS() const { return RestzeitMS() / 1000; }

    // Stopped time does not count: resuming moves the start forward by the stopped span.
    void SetStop(bool value);
    bool Stop() const { return fStop; }

    // The counter frequency in counts per second.
    static int64_t Frequency() { return 1000000; }

    int64_t StartTime = 0;
    int64_t TimeOutMS = 0;

private:
    static int64_t Counter();

    int64_t fStopTime = 0;
    bool fStop = false;
};

// Makes the stopwatch when the pointer is empty, else only sets its time-out; then starts it.
void StartStopwatch(TStopUhr*& stopwatch, int64_t timeOutMs);
void FreeStopwatch(TStopUhr*& stopwatch);

}  // namespace Corvan
