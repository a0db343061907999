#pragma once
// The clock of a simulator (plcsim, racsim). With time scale k, k simulated milliseconds pass
// per real millisecond. Everything a simulator times runs on it; the few waits that its peers
// state in real time use RealMs. In a test rig with one simulated time (simtime), the simulated
// time is the rig's, counted from this clock's start, and the scale is the rig's.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/simtime/SimTime.h"

namespace wire {

class SimClock {
public:
    explicit SimClock(double timeScale = 1.0)
        : mScale(timeScale > 0 ? timeScale : 1.0),
          mStart(std::chrono::steady_clock::now()),
          mRig(simtime::Active()),
          mRigStartUs(mRig ? simtime::NowMicros() : 0) {}

    bool InRig() const { return mRig; }
    double Scale() const { return mRig ? simtime::Scale() : mScale; }
    // Simulated milliseconds since the start.
    double NowMs() const {
        if (mRig)
            return static_cast<double>(simtime::NowMicros() - mRigStartUs) / 1000.0;
        return RealMs() * mScale;
    }
    // Real milliseconds since the start.
    double RealMs() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mStart)
            .count();
    }
    // The real span of a simulated span.
    double ToRealMs(double simMs) const { return simMs / Scale(); }

    // In a rig: lets the rig's time run free of its pacers for the next simMs (a fault that
    // stops a peer from answering must not hold the time of the threads that wait for it).
    void RunFreeFor(double simMs) const {
        if (mRig)
            simtime::RunFreeUntil(simtime::NowMicros() + static_cast<int64_t>(simMs * 1000.0));
    }

    // Returns once the simulated time has reached simMs.
    void SleepUntil(double simMs) const {
        if (mRig) {
            simtime::SleepUntil(mRigStartUs + static_cast<int64_t>(simMs * 1000.0));
            return;
        }
        const double left = simMs - NowMs();
        if (left > 0)
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(left / mScale));
    }

    // The real nanoseconds to wait before looking at the time again, for a wait that ends at
    // simMs: 0 once it has come; in a rig at most a short slice, so that a hold of the rig's
    // time or a new scale is noticed.
    int64_t RealNsUntil(double simMs) const {
        if (mRig)
            return simtime::RealSliceNanoseconds(mRigStartUs +
                                                 static_cast<int64_t>(simMs * 1000.0));
        const double left = simMs - NowMs();
        return left > 0 ? static_cast<int64_t>(left * 1e6 / mScale) + 1 : 0;
    }

    // Waits on a condition variable (its lock held) until the predicate holds or the simulated
    // time reaches simMs; answers the predicate, read once more at the end. In a rig the wait is
    // a blocked wait of the rig's time (simtime::BlockedWait).
    template <class Predicate>
    bool WaitUntil(std::condition_variable& signal, std::unique_lock<std::mutex>& lock,
                   double simMs, Predicate done) const {
        if (done())
            return true;
        const simtime::BlockedWait blocked(mRig ? mRigStartUs + static_cast<int64_t>(simMs * 1000.0)
                                                : simtime::kUntilWoken);
        for (;;) {
            if (done())
                return true;
            const double left = simMs - NowMs();
            if (left <= 0)
                return done();
            const double sliceNs = mRig ? static_cast<double>(simtime::RealSliceNanoseconds(
                                              mRigStartUs + static_cast<int64_t>(simMs * 1000.0)))
                                        : left * 1e6 / mScale;
            signal.wait_for(lock, std::chrono::nanoseconds(static_cast<int64_t>(sliceNs) + 1));
        }
    }

private:
    double mScale;
    std::chrono::steady_clock::time_point mStart;
    bool mRig;
    int64_t mRigStartUs;
};

}  // namespace wire
