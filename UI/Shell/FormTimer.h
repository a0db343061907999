#pragma once
// The forms' timers run on the program clock: an interval in clock milliseconds becomes the
// real interval a QTimer waits, so a test that speeds the clock up speeds the forms up too.

#include <QTimer>
#include <cstdint>

namespace NShell {

// The real milliseconds of a span on the program clock (at least 1 for a span above 0).
int RealIntervalMs(uint32_t clockMilliseconds);

// A timer whose interval is kept in program-clock milliseconds.
class TFormTimer : public QTimer {
public:
    explicit TFormTimer(QObject* parent, uint32_t clockMilliseconds = 1000);
    void SetClockInterval(uint32_t clockMilliseconds);
    uint32_t GetClockInterval() const { return mClockInterval; }
    // Starts (or restarts) with the interval kept.
    void Start();

private:
    uint32_t mClockInterval;
};

}  // namespace NShell
