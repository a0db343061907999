/*
 * Times a two-state part: Command sets the target and the arrival time, and Step changes the state
 * once the time it is given has reached that arrival.
 */
#include "platform/plcsim/SwitchPart.h"

namespace plcsim {

// A new command replaces one under way and counts its full time from nowMs.
void SwitchPart::Command(int value, double nowMs, double durationMs) {
    mTarget = value;
    mStartedAt = nowMs;
    mTimeoutReported = false;
    const double duration = durationMs >= 0 ? durationMs : (value != 0 ? mOnMs : mOffMs);
    mArrivesAt = nowMs + duration;
    mMoving = true;
}

bool SwitchPart::Step(double nowMs) {
    if (!mMoving || mStuck || nowMs < mArrivesAt)
        return false;
    mMoving = false;
    mState = mTarget;
    return true;
}

}  // namespace plcsim
