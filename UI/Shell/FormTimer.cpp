#include "UI/Shell/FormTimer.h"

#include <algorithm>
#include <climits>

#include "src/utils/core/NClock.h"

namespace NShell {

int RealIntervalMs(uint32_t clockMilliseconds) {
    if (clockMilliseconds == 0) {
        return 0;
    }
    const int64_t nanoseconds = NUtils::NClock::ToRealNanoseconds(clockMilliseconds);
    const int64_t ms = (nanoseconds + 999'999) / 1'000'000;
    return static_cast<int>(std::clamp<int64_t>(ms, 1, INT_MAX));
}

TFormTimer::TFormTimer(QObject* parent, uint32_t clockMilliseconds)
    : QTimer(parent), mClockInterval(clockMilliseconds) {
    setInterval(RealIntervalMs(clockMilliseconds));
}

void TFormTimer::SetClockInterval(uint32_t clockMilliseconds) {
    mClockInterval = clockMilliseconds;
    setInterval(RealIntervalMs(clockMilliseconds));
}

void TFormTimer::Start() {
    start(RealIntervalMs(mClockInterval));
}

}  // namespace NShell
