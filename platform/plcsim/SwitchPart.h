#pragma once
// A part that moves between two states in a set time: doors, clamps, the pivot, the probe tips
// and unit, loader switches. Commanded to a value, it reaches it when its time has passed,
// unless it is stuck (a fault), in which case it stays on its way for good.

#include <string>

namespace plcsim {

class SwitchPart {
public:
    SwitchPart() = default;
    // onMs: the time to reach 1; offMs: the time to reach 0. timerIndex: the BRTimer element
    // that bounds its motion (-1: none).
    SwitchPart(std::string name, double onMs, double offMs, int timerIndex = -1)
        : mName(std::move(name)), mOnMs(onMs), mOffMs(offMs), mTimerIndex(timerIndex) {}

    // Starts the way to a value; durationMs < 0 takes the part's own time.
    void Command(int value, double nowMs, double durationMs = -1.0);
    // Completes the way when its time has come. Answers true once, at arrival.
    bool Step(double nowMs);

    const std::string& Name() const { return mName; }
    int Target() const { return mTarget; }
    int State() const { return mState; }
    bool Moving() const { return mMoving; }
    double StartedAt() const { return mStartedAt; }
    int TimerIndex() const { return mTimerIndex; }
    void SetState(int value) {
        mState = value;
        mTarget = value;
        mMoving = false;
    }
    void SetStuck(bool stuck) { mStuck = stuck; }
    bool Stuck() const { return mStuck; }
    // Reported once per way when the part's time-out passed while stuck.
    bool mTimeoutReported = false;

private:
    std::string mName;
    double mOnMs = 100.0;
    double mOffMs = 100.0;
    int mTimerIndex = -1;
    int mTarget = 0;
    int mState = 0;
    bool mMoving = false;
    bool mStuck = false;
    double mStartedAt = 0.0;
    double mArrivesAt = 0.0;
};

}  // namespace plcsim
