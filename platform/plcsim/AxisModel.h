#pragma once
// One axis of the machine (X, Y, Z, the B axis reported as A, C): its position over time under
// homing, single moves with a trapezoid profile, jogging, and the CNC's interpolation; its soft
// limits and its record in BRAchsenInfo.

#include <string>

#include "platform/plcsim/PlcConfig.h"
#include "platform/plcsim/PlcVariables.h"

namespace plcsim {

class AxisModel {
public:
    enum class Mode { kIdle, kHoming, kMoving, kJogging, kNc };

    AxisModel() = default;
    AxisModel(int index, std::string name, bool rotary, double acceleration);

    // Homing: runs to the switch, holds it for switchMs, then takes the reference point.
    void StartHoming(double totalMs, double switchMs);
    // A single move at speed units/s; false with the reason when the target breaks a limit.
    bool StartMove(double target, double speed, std::string& why);
    // Jogging at speed units/s, direction 1 positive, 2 negative; Stop ends it with a ramp.
    void StartJog(double speed, int direction);
    void StopJog();
    // The CNC takes the axis: positions are set by its interpolation.
    void TakeByCnc();
    void SetNcPosition(double position);
    void ReleaseFromCnc();
    // Stops at once wherever it is (E-stop, program abort).
    void Halt();

    void Step(double dtMs);

    Mode GetMode() const { return mMode; }
    bool Busy() const { return mMode == Mode::kHoming || mMode == Mode::kMoving; }
    bool Jogging() const { return mMode == Mode::kJogging; }
    double Position() const { return mPosition; }
    void SetPosition(double position) { mPosition = mTarget = position; }
    bool Referenced() const { return mReferenced; }
    void SetReferencePoint(double value) {
        mRefPkt = value;
        mReferenced = false;
    }
    bool WithinLimits(double value) const;
    void SetLimits(const AxisLimits& limits) { mLimits = limits; }
    const AxisLimits& Limits() const { return mLimits; }
    // Brings C into [0, 360) without motion.
    void ReduceTurn();
    void SetStuck(bool stuck) { mStuck = stuck; }
    bool Stuck() const { return mStuck; }
    const std::string& Name() const { return mName; }
    bool IsRotary() const { return mRotary; }
    double TriggerPos() const { return mTriggerPos; }
    void SetTriggerPos(double value) { mTriggerPos = value; }
    void SetPresent(bool present) { mPresent = present; }
    // A motion that began at this PLC time; used by the time-out of stuck parts.
    double BusySince() const { return mBusySince; }
    void SetBusySince(double nowMs) { mBusySince = nowMs; }
    bool mTimeoutReported = false;

    AxisRecord Record(int override, int rpm) const;

private:
    void StepProfile(double dt);

    int mIndex = 0;
    std::string mName;
    bool mRotary = false;
    double mAcceleration = 2000.0;
    AxisLimits mLimits;
    Mode mMode = Mode::kIdle;
    bool mPresent = true;
    bool mStuck = false;
    double mPosition = 0.0;
    double mTarget = 0.0;
    double mVelocity = 0.0;  // units/s, signed
    double mMaxSpeed = 0.0;  // units/s of the current move or jog
    int mJogDirection = 0;
    bool mReferenced = false;
    double mRefPkt = 0.0;
    double mTriggerPos = 0.0;
    // Homing
    double mHomingTotal = 0.0;
    double mHomingElapsed = 0.0;
    double mSwitchMs = 0.0;
    double mHomingStart = 0.0;
    bool mRefSwitch = false;
    double mBusySince = 0.0;
};

}  // namespace plcsim
