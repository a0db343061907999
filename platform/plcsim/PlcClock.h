#pragma once
// PLC time: the clock of plcsim. With time scale k, k PLC milliseconds pass per real
// millisecond. Everything the PLC model times (tasks, motions, M-codes) runs on it; the few
// waits that the contract states in real time (the error hand-over of an aborting program, the
// gap before a probing program finishes, the link freeze) use real time.

#include <chrono>
#include <cstdint>

namespace plcsim {

class PlcClock {
public:
    explicit PlcClock(double timeScale = 1.0)
        : mScale(timeScale > 0 ? timeScale : 1.0), mStart(std::chrono::steady_clock::now()) {}

    double Scale() const { return mScale; }
    // PLC milliseconds since the start.
    double NowMs() const { return RealMs() * mScale; }
    // Real milliseconds since the start.
    double RealMs() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mStart)
            .count();
    }
    // The real span of a PLC span.
    double ToRealMs(double plcMs) const { return plcMs / mScale; }

private:
    double mScale;
    std::chrono::steady_clock::time_point mStart;
};

}  // namespace plcsim
