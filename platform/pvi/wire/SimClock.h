#pragma once
// The clock of a simulator (plcsim, racsim). With time scale k, k simulated milliseconds pass
// per real millisecond. Everything a simulator times runs on it; the few waits that its peers
// state in real time use RealMs.

#include <chrono>
#include <cstdint>

namespace wire {

class SimClock {
public:
    explicit SimClock(double timeScale = 1.0)
        : mScale(timeScale > 0 ? timeScale : 1.0), mStart(std::chrono::steady_clock::now()) {}

    double Scale() const { return mScale; }
    // Simulated milliseconds since the start.
    double NowMs() const { return RealMs() * mScale; }
    // Real milliseconds since the start.
    double RealMs() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mStart)
            .count();
    }
    // The real span of a simulated span.
    double ToRealMs(double simMs) const { return simMs / mScale; }

private:
    double mScale;
    std::chrono::steady_clock::time_point mStart;
};

}  // namespace wire
