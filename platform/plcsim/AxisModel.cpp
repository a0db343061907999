/*
 * Moves one axis through time. The Start calls only set a mode and its parameters, and Step,
 * called with the elapsed milliseconds, then changes the position until the mode falls back to
 * idle. Under the CNC Step does nothing, and SetNcPosition writes the position instead. Target and
 * position are set together wherever no single move or homing is under way, so that Record reports
 * a remaining distance of zero there.
 */
#include "platform/plcsim/AxisModel.h"

#include <algorithm>
#include <cmath>

namespace plcsim {

AxisModel::AxisModel(int index, std::string name, bool rotary, double acceleration)
    : mIndex(index), mName(std::move(name)), mRotary(rotary), mAcceleration(acceleration) {}

// The reference is dropped at the start, so a homing cut short by Halt leaves the axis
// unreferenced. Only the last homing step sets it again.
void AxisModel::StartHoming(double totalMs, double switchMs) {
    mMode = Mode::kHoming;
    mHomingTotal = totalMs;
    mHomingElapsed = 0.0;
    mSwitchMs = switchMs;
    mHomingStart = mPosition;
    mReferenced = false;
    mRefSwitch = false;
    mVelocity = 0.0;
}

// The 1e-9 margin lets a target computed to lie on a limit pass despite rounding.
bool AxisModel::WithinLimits(double value) const {
    return !mLimits.enabled || (value >= mLimits.min - 1e-9 && value <= mLimits.max + 1e-9);
}

// Both checks come before any member changes, so a refused move leaves the current mode running as
// it was.
bool AxisModel::StartMove(double target, double speed, std::string& why) {
    if (!WithinLimits(target)) {
        why = "target outside the soft limits of " + mName;
        return false;
    }
    // Written as a negation so that a NaN speed is refused too.
    if (!(speed > 0)) {
        why = "no feed";
        return false;
    }
    mTarget = target;
    mMaxSpeed = speed;
    mMode = Mode::kMoving;
    return true;
}

void AxisModel::StartJog(double speed, int direction) {
    mMode = Mode::kJogging;
    mMaxSpeed = std::fabs(speed);
    mJogDirection = direction == 2 ? -1 : 1;
}

// The mode stays kJogging: Step now aims at speed 0 and goes idle once it is reached. From 100
// units/s at 2000 units/s² that takes 50 ms.
void AxisModel::StopJog() {
    if (mMode == Mode::kJogging)
        mJogDirection = 0;
}

void AxisModel::TakeByCnc() {
    mMode = Mode::kNc;
    mVelocity = 0.0;
    mTarget = mPosition;
}

void AxisModel::SetNcPosition(double position) {
    mPosition = position;
    mTarget = position;
}

void AxisModel::ReleaseFromCnc() {
    if (mMode == Mode::kNc)
        mMode = Mode::kIdle;
}

void AxisModel::Halt() {
    mMode = Mode::kIdle;
    mVelocity = 0.0;
    mTarget = mPosition;
    mJogDirection = 0;
    mRefSwitch = false;
}

void AxisModel::ReduceTurn() {
    if (!mRotary)
        return;
    // fmod keeps the sign: 725 gives 5, and -90 stays -90 until the turn added below makes it 270.
    double reduced = std::fmod(mPosition, 360.0);
    if (reduced < 0)
        reduced += 360.0;
    // A tiny negative value plus 360 can round to 360 itself, which lies outside the range.
    if (reduced >= 360.0 - 1e-9)
        reduced = 0.0;
    mPosition = mTarget = reduced;
}

void AxisModel::StepProfile(double dt) {
    // A trapezoid: accelerate to the move's speed, brake so as to stop on the target.
    const double distance = mTarget - mPosition;
    const double direction = distance >= 0 ? 1.0 : -1.0;
    const double left = std::fabs(distance);
    double speed = std::fabs(mVelocity);
    // Braking distance v²/2a: at 200 units/s and 2000 units/s² it is 10 units, so braking starts
    // 10 units before the target.
    const double brake = speed * speed / (2.0 * mAcceleration);
    if (brake >= left)
        speed = std::max(0.0, speed - mAcceleration * dt);
    else
        speed = std::min(mMaxSpeed, speed + mAcceleration * dt);
    // Never stall just short of the target.
    speed = std::max(speed, std::min(mMaxSpeed, 1e-3 / dt));
    const double step = speed * dt;
    // The last step lands on the target exactly instead of passing it; a move of zero length ends
    // here too.
    if (step >= left) {
        mPosition = mTarget;
        mVelocity = 0.0;
        mMode = Mode::kIdle;
        return;
    }
    mPosition += direction * step;
    mVelocity = direction * speed;
}

void AxisModel::Step(double dtMs) {
    // A stuck axis keeps its mode, so Busy stays true during a move or homing. A dt of zero must
    // not reach StepProfile, which divides by it.
    if (mStuck || dtMs <= 0)
        return;
    const double dt = dtMs / 1000.0;
    switch (mMode) {
        case Mode::kIdle:
        case Mode::kNc:
            return;
        case Mode::kMoving:
            StepProfile(dt);
            return;
        case Mode::kHoming: {
            // On the way to the switch the position runs toward the reference point; then the
            // switch is held for its time and the reference point is taken.
            mHomingElapsed += dtMs;
            // With 3000 ms in total and 500 ms on the switch, the run takes 2500 ms. If it comes
            // out as 0, the branch that divides by it is not entered.
            const double runMs = std::max(0.0, mHomingTotal - mSwitchMs);
            if (mHomingElapsed < runMs) {
                mPosition = mHomingStart + (mRefPkt - mHomingStart) * (mHomingElapsed / runMs);
                mRefSwitch = false;
            } else if (mHomingElapsed < mHomingTotal) {
                mPosition = mRefPkt;
                mRefSwitch = true;
            } else {
                mRefSwitch = false;
                mPosition = mTarget = mRefPkt;
                mReferenced = true;
                mMode = Mode::kIdle;
            }
            return;
        }
        case Mode::kJogging: {
            const double wanted = mJogDirection * mMaxSpeed;
            const double change = mAcceleration * dt;
            if (mVelocity < wanted)
                mVelocity = std::min(wanted, mVelocity + change);
            else
                mVelocity = std::max(wanted, mVelocity - change);
            double next = mPosition + mVelocity * dt;
            // At a limit the jog stops without a ramp; clearing direction and velocity makes the
            // test below end it in this same step.
            if (mLimits.enabled && (next < mLimits.min || next > mLimits.max)) {
                next = std::clamp(next, mLimits.min, mLimits.max);
                mVelocity = 0.0;
                mJogDirection = 0;
            }
            mPosition = mTarget = next;
            if (mJogDirection == 0 && mVelocity == 0.0)
                mMode = Mode::kIdle;
            return;
        }
    }
}

AxisRecord AxisModel::Record(int override, int rpm) const {
    AxisRecord r;
    r.present = mPresent;
    r.name = mPresent ? mName : std::string();
    r.mode = 0;
    r.istPos = mPosition;
    r.sollPos = mTarget;
    r.triggerPos = mTriggerPos;
    r.restweg = std::fabs(mTarget - mPosition);
    // The mode is tested as well because a jogging axis also has a remaining distance of zero.
    r.inPos = r.restweg <= 0.001 && (mMode == Mode::kIdle || mMode == Mode::kNc);
    r.override = override;
    r.homingActive = mMode == Mode::kHoming;
    r.referenced = mReferenced;
    r.refSwitch = mRefSwitch;
    r.refPkt = mRefPkt;
    r.rpm = mIndex == 0 ? rpm : 0;
    // Reads 0 as soon as StopJog is called, even while the axis is still slowing down.
    r.velocityMode = mMode == Mode::kJogging ? (mJogDirection < 0   ? 2
                                                : mJogDirection > 0 ? 1
                                                                    : 0)
                                             : 0;
    return r;
}

}  // namespace plcsim
