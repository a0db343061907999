/*
 * Turns positions given for the tool tip, the probe or the probe pad into axis values by adding
 * stored offsets, then drives the axes there one after another. These moves all end in MoveTo,
 * which checks each axis step with CheckStraightMove before starting it. A collision found by a
 * check is stored under a lock, logged and then thrown as an NException. The constructor loads the
 * offsets; after that a change to an observed one comes back through Update and is written to the
 * server. The calibration methods work by changing offsets, so their results show in the next
 * conversion.
 */
#include "src/machine/NCoordinateSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "src/machine/BnrInterface.h"
#include "src/machine/NAxis.h"
#include "src/utils/core/NException.h"

namespace {

// Registering and loading must use the same address, or the load would not reach the offsets
// registered under it.
constexpr const char* kAddress = "machine.xml:/coordinateSystem/";

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

double Degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

// One axis of a move: its letter, mask bit, the member of a position and its messages.
struct AxisStep {
    char letter;
    int32_t mask;
    // A pointer to member, so that MoveTo can read the wanted value from the target and write it
    // into a copy of the current position with the same code for all five axes.
    double NCoordinateSystemPosition::*value;
    // A format string that takes one double; the three messages after it have no placeholders and
    // are printed through "%s".
    const char* moving;
    const char* done;
    const char* timeout;
    const char* aborted;
};

// The row order is the order of motion: Z first, X last, whatever the numeric order of the mask
// bits. Each step's collision check starts from where the earlier steps have left the machine, so
// reordering the rows changes the paths that are driven and checked.
const AxisStep kMoveOrder[] = {
    {'Z', NCoordinateSystem::kMaskZ, &NCoordinateSystemPosition::mZ, "Z axis moving to %0.3f",
     "Z motion done", "Timeout moving Z axis", "Motion aborted while moving Z axis"},
    {'B', NCoordinateSystem::kMaskB, &NCoordinateSystemPosition::mB, "B axis moving to %0.3f",
     "B motion done", "Timeout moving B axis", "Motion aborted while moving B axis"},
    {'C', NCoordinateSystem::kMaskC, &NCoordinateSystemPosition::mC, "C axis moving to %0.3f",
     "C motion done", "Timeout moving C axis", "Motion aborted while moving C axis"},
    {'Y', NCoordinateSystem::kMaskY, &NCoordinateSystemPosition::mY, "Y axis moving to %0.3f",
     "Y motion done", "Timeout moving Y axis", "Motion aborted while moving Y axis"},
    {'X', NCoordinateSystem::kMaskX, &NCoordinateSystemPosition::mX, "X moving to %0.3f",
     "X motion done", "Timeout moving X axis", "Motion aborted while moving X axis"},
};

// Has static lifetime because GetPositionLimits returns a reference to it when there is no axis to
// ask.
const NAxisLimit kNoLimits;

}  // namespace

// The motion board and the collision model may be null, and the methods test for that. The link is
// used without a test, here and in SendObserved, so it must be valid and must outlive this object.
NCoordinateSystem::NCoordinateSystem(NMotionBoard* motionBoard, BnrInterface* link,
                                     CDS::NCollisionDetection* collisionDetection,
                                     bool useProbePadCalibration, NSetupSystem& setup)
    : mMotionBoard(motionBoard),
      mLink(link),
      mCollision(collisionDetection),
      mProbePadCalibration(useProbePadCalibration),
      mSettings(setup) {
    // The arguments are the default, the lowest and the highest value, then the setup name. The B
    // offset below, for example, starts at -31.5 and may lie between -35 and 0.
    mChuckX.Init(53.0, 0.0, 100.0, "chuckXoffset");
    mChuckY.Init(109.0, 0.0, 200.0, "chuckYoffset");
    mChuckZ.Init(106.0, 0.0, 200.0, "chuckZoffset");
    mChuckB.Init(-31.5, -35.0, 0.0, "chuckBoffset");
    mChuckC.Init(31.0, 0.0, 360.0, "chuckCoffset");
    mProbeX.Init(185.0, 100.0, 250.0, "probeXoffset");
    mProbeY.Init(7.0, 0.0, 50.0, "probeYoffset");
    mProbeZ.Init(2.68, 0.0, 100.0, "probeZoffset");
    mProbePadX.Init(185.0, 100.0, 300.0, "probePadXoffset");
    // Its range starts at 0 so that the default 7.0 reads as written (a range starting at 50
    // would make it read as 50 until a value is loaded).
    mProbePadY.Init(7.0, 0.0, 100.0, "probePadYoffset");
    mProbePadZ.Init(2.68, 0.0, 105.0, "probePadZoffset");
    mProbingHeight.Init(70.0, 0.0, 105.0, "probingHeight");
    mProbePadChuckZ.Init(15.0, -30.0, 30.0, "probePadChuckZOffset");
    mArmHeight.Init(45.0, 0.0, 100.0, "armHeightOffset");
    mFirstToolX.Init(151.88, 100.0, 200.0, "firstToolXposition");
    mFirstToolY.Init(0.4, 0.0, 10.0, "firstToolYposition");
    mFirstToolZ.Init(104.12, 50.0, 150.0, "firstToolZposition");
    mToolDistance.Init(30.0, 0.0, 100.0, "toolDistance");
    mToolSensorZ.Init(103.0, 90.0, 150.0, "toolSensorZPosition");
    mAutomationCLoading.Init(40.0, 0.0, 360.0, "automationCLoadingPosition");
    // The same twenty offsets are listed in GetOffset; a new one has to be added to both lists to
    // be loaded and to be found by name.
    for (NDoubleParam* offset :
         {&mChuckX,     &mChuckY,        &mChuckZ,         &mChuckB,      &mChuckC,
          &mProbeX,     &mProbeY,        &mProbeZ,         &mProbePadX,   &mProbePadY,
          &mProbePadZ,  &mProbingHeight, &mProbePadChuckZ, &mArmHeight,   &mFirstToolX,
          &mFirstToolY, &mFirstToolZ,    &mToolDistance,   &mToolSensorZ, &mAutomationCLoading}) {
        // The registrations hold pointers to members. mSettings is declared after the offsets, so
        // it is destroyed before them and never outlives what it points to.
        mSettings.Register(kAddress, offset);
    }
    // These six offsets are the ones mirrored on the server. The same set appears in the initial
    // send below, in the destructor, in Update and in the table of SendObserved, and the lists
    // must stay in step.
    for (NDoubleParam* observed :
         {&mFirstToolX, &mFirstToolY, &mFirstToolZ, &mProbePadX, &mProbePadY, &mProbePadZ}) {
        observed->Attach(this);
    }
    mSettings.Load(kAddress);

    for (const int32_t zero :
         {BnrDouble::XBias, BnrDouble::YBias, BnrDouble::ZBias, BnrDouble::CNCHomeABias,
          BnrDouble::CNCHomeCBias, BnrDouble::CAxisLoadPos, BnrDouble::ABiasVirel}) {
        mLink->SetDoubleValue(zero, 0.0);
    }
    // Sent explicitly after the load, so the server also gets the values of offsets that kept
    // their defaults and therefore may not have raised a change.
    for (const NDoubleParam* observed :
         {&mFirstToolX, &mFirstToolY, &mFirstToolZ, &mProbePadX, &mProbePadY, &mProbePadZ}) {
        SendObserved(observed);
    }
    mLink->SetDoubleValue(BnrDouble::SensorZPosition, 0.0);
}

NCoordinateSystem::~NCoordinateSystem() {
    // Detaching happens in the destructor body, while the offsets are still alive; they are
    // members and are destroyed only after it ends.
    for (NDoubleParam* observed :
         {&mFirstToolX, &mFirstToolY, &mFirstToolZ, &mProbePadX, &mProbePadY, &mProbePadZ}) {
        observed->Detach(this);
    }
}

// Finds the server index by the address of the offset, not by its name, and sends the value the
// offset holds at this moment. An offset that is not in the table is ignored.
void NCoordinateSystem::SendObserved(const NDoubleParam* offset) {
    const struct {
        const NDoubleParam* offset;
        int32_t index;
    } kSent[] = {
        {&mFirstToolX, BnrDouble::Tool1PositionX}, {&mFirstToolY, BnrDouble::Tool1PositionY},
        {&mFirstToolZ, BnrDouble::Tool1PositionZ}, {&mProbePadX, BnrDouble::ProbeCalibPosX},
        {&mProbePadY, BnrDouble::ProbeCalibPosY},  {&mProbePadZ, BnrDouble::ProbeCalibPosZ}};
    for (const auto& sent : kSent) {
        if (sent.offset == offset) {
            mLink->SetDoubleValue(sent.index, offset->GetValue());
            return;
        }
    }
}

// Only the identity of the source matters; the hint is not used. The new value is read from the
// offset itself in SendObserved, so several quick changes may send the latest value more than
// once.
void NCoordinateSystem::Update(NObservable* source, NHint /*hint*/) {
    for (const NDoubleParam* observed :
         {&mFirstToolX, &mFirstToolY, &mFirstToolZ, &mProbePadX, &mProbePadY, &mProbePadZ}) {
        if (source == observed) {
            SendObserved(observed);
            return;
        }
    }
    NLog::Write(mLog, NLogCategory::Sys, 2, "Unknown event received");
}

// The returned pointer refers to a member and is valid only as long as this object. Setting one of
// the six observed offsets through it leads to Update just as a calibration method does.
NDoubleParam* NCoordinateSystem::GetOffset(const char* name) {
    for (NDoubleParam* offset :
         {&mChuckX,     &mChuckY,        &mChuckZ,         &mChuckB,      &mChuckC,
          &mProbeX,     &mProbeY,        &mProbeZ,         &mProbePadX,   &mProbePadY,
          &mProbePadZ,  &mProbingHeight, &mProbePadChuckZ, &mArmHeight,   &mFirstToolX,
          &mFirstToolY, &mFirstToolZ,    &mToolDistance,   &mToolSensorZ, &mAutomationCLoading}) {
        if (offset->GetName() == name) {
            return offset;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- queries

NCS_AxisPosition NCoordinateSystem::GetAxisPosition() const {
    NCS_AxisPosition position;
    for (const char letter : {'C', 'B', 'Z', 'Y', 'X'}) {
        NAxis* axis = mMotionBoard != nullptr ? mMotionBoard->GetAxis(letter) : nullptr;
        const double value = axis != nullptr ? axis->GetPosition() : 0.0;
        switch (letter) {
            case 'X':
                position.mX = value;
                break;
            case 'Y':
                position.mY = value;
                break;
            case 'Z':
                position.mZ = value;
                break;
            case 'B':
                position.mB = value;
                break;
            default:
                position.mC = value;
                break;
        }
    }
    return position;
}

const NAxisLimit& NCoordinateSystem::GetPositionLimits(char letter) const {
    NAxis* axis = mMotionBoard != nullptr ? mMotionBoard->GetAxis(letter) : nullptr;
    // The cast selects the const form of the axis's getter, which gives read access to the limits.
    return axis != nullptr ? static_cast<const NAxis*>(axis)->GetPositionLimits() : kNoLimits;
}

// C is not tested, so a C value of several turns does not make a position fail here.
bool NCoordinateSystem::IsWithinPositionLimits(const NCS_AxisPosition& axis) const {
    return NAxis::IsWithinLimit(GetPositionLimits('X'), axis.mX) &&
           NAxis::IsWithinLimit(GetPositionLimits('Y'), axis.mY) &&
           NAxis::IsWithinLimit(GetPositionLimits('Z'), axis.mZ) &&
           NAxis::IsWithinLimit(GetPositionLimits('B'), axis.mB);
}

NCS_AxisPosition NCoordinateSystem::GetToolStoreAxisPosition(int32_t place) const {
    // Place 0 is the first tool, and a negative place is treated like 0. With the defaults, place
    // 2 gives X = 151.88 + 30 * 2 = 211.88; Y and Z are the same for every place.
    const double steps = place > 0 ? static_cast<double>(place) : 0.0;
    return NCS_AxisPosition(mFirstToolX.GetValue() + mToolDistance.GetValue() * steps,
                            mFirstToolY.GetValue(), mFirstToolZ.GetValue(), mChuckB.GetValue(),
                            mChuckC.GetValue());
}

NCS_AxisPosition NCoordinateSystem::GetPresetAxisPosition(int32_t kind) const {
    // Only B and C of this conversion are used below; its X, Y and Z have no effect. With the
    // default offsets B is -31.5 and C is 31, or 211 while the 180 degree block offset is on.
    const NCS_AxisPosition s =
        SpindleToAxisPosition(NCS_SpindlePosition(0.0, 0.0, -100.0, 0.0, 0.0), 100.0, 0.0, 0.0);
    switch (kind) {
        case 1:
            return NCS_AxisPosition(300.0, 100.0, 0.0, s.mB, s.mC);
        case 2:
            // C comes straight from its own offset here, so the block offset does not turn this
            // position.
            return NCS_AxisPosition(250.0, 110.0, 15.0, s.mB, mAutomationCLoading.GetValue());
        default:
            // A quarter turn from the chuck's C zero: 121 with the default offset, or 301 with the
            // block offset on.
            return NCS_AxisPosition(60.0, 0.0, 0.0, s.mB, s.mC + 90.0);
    }
}

// Stops at the first axis that is off, in the order X, Y, Z, B, C, so at most one message is
// logged. The C target is first reduced by whole turns, for example 400 to 40, before it is
// compared with the value read.
bool NCoordinateSystem::IsAtPosition(const NCS_AxisPosition& target, double maxLinearError,
                                     double maxAngularError, bool logIt) const {
    const NCS_AxisPosition now = GetAxisPosition();
    const struct {
        double target;
        double read;
        double limit;
        const char* message;
    } checks[] = {
        {target.mX, now.mX, maxLinearError,
         "X axis is not at position: %0.3fmm. Value read: %0.3fmm. Max error: %0.3fmm."},
        {target.mY, now.mY, maxLinearError,
         "Y axis is not at position: %0.3fmm. Value read: %0.3fmm. Max error: %0.3fmm."},
        {target.mZ, now.mZ, maxLinearError,
         "Z axis is not at position: %0.3fmm. Value read: %0.3fmm. Max error: %0.3fmm."},
        {target.mB, now.mB, maxAngularError,
         "B axis is not at position: %0.3fdeg. Value read: %0.3fdeg. Max error: %0.3fdeg."},
        {std::fmod(target.mC, 360.0), now.mC, maxAngularError,
         "C axis is not at position: %0.3fdeg. Value read: %0.3fdeg. Max error: %0.3fdeg."},
    };
    for (const auto& check : checks) {
        // An error equal to the limit already counts as off position: with a limit of 0.01 the
        // error has to be smaller than 0.01, and a limit of 0 can never be met.
        if (std::fabs(check.read - check.target) >= check.limit) {
            if (logIt) {
                NLog::Write(mLog, NLogCategory::Sys, 6, check.message, check.target, check.read,
                            check.limit);
            }
            return false;
        }
    }
    return true;
}

// Stays true once a collision has been remembered; a later check that finds the way free does not
// reset it.
bool NCoordinateSystem::HasCollision() const {
    const std::lock_guard<std::mutex> lock(mCollisionLock);
    return mCollisionDetected;
}

// Both values are copied under one lock, so the position and the configuration belong to the same
// collision. Before the first collision they are the default-constructed ones.
void NCoordinateSystem::GetLastCollision(CDS::NCollisionPosition& position,
                                         CDS::NCollisionConfig& config) const {
    const std::lock_guard<std::mutex> lock(mCollisionLock);
    position = mLastCollisionPosition;
    config = mLastCollisionConfig;
}

CDS::NCollisionPosition NCoordinateSystem::GetLastCollisionPosition() const {
    const std::lock_guard<std::mutex> lock(mCollisionLock);
    return mLastCollisionPosition;
}

// ---------------------------------------------------------------- conversions

NCS_AxisPosition NCoordinateSystem::SpindleToAxisPosition(const NCS_SpindlePosition& tip,
                                                          double zCorrection, double xPivotOffset,
                                                          double zPivotOffset) const {
    const double h = mArmHeight.GetValue();
    const double u = tip.mX - xPivotOffset;
    const double v = tip.mZ + zPivotOffset;
    const double s = std::sin(Radians(tip.mB));
    const double c = std::cos(Radians(tip.mB));
    NCS_AxisPosition axis;
    axis.mX = mChuckX.GetValue() + xPivotOffset + s * h + c * u + s * v;
    axis.mY = mChuckY.GetValue() + tip.mY;
    axis.mZ = mChuckZ.GetValue() - ((c - 1.0) * h + c * v - s * u - zPivotOffset) - zCorrection;
    axis.mB = mChuckB.GetValue() + tip.mB;
    // C runs against the tip's angle: with an offset of 31, a tip C of 10 gives 21, or 201 with
    // the block offset on. The result is not folded into 0 to 360.
    axis.mC = mChuckC.GetValue() - tip.mC + BlockOffset();
    return axis;
}

NCS_AxisPosition NCoordinateSystem::ProbeToAxisPosition(const NCS_ProbePosition& probe,
                                                        bool applyBlock180) const {
    // With probe pad calibration the height reference is the probing height instead of the probe's
    // Z offset. Z counts the other way in probe positions: a probe Z of 10 gives 70 - 10 = 60 with
    // the default probing height.
    const double zReference = mProbePadCalibration ? mProbingHeight.GetValue() : mProbeZ.GetValue();
    return NCS_AxisPosition(mProbeX.GetValue() + probe.mX, mProbeY.GetValue() + probe.mY,
                            zReference - probe.mZ, mChuckB.GetValue() + probe.mB,
                            mChuckC.GetValue() - probe.mC + (applyBlock180 ? BlockOffset() : 0.0));
}

// The block offset is added here too, not subtracted, because C is mirrored: an axis C of 201 with
// offset 31 gives 31 - 201 + 180 = 10, the probe C that ProbeToAxisPosition turned into 201.
NCS_ProbePosition NCoordinateSystem::AxisToProbePosition(const NCS_AxisPosition& axis) const {
    return NCS_ProbePosition(axis.mX - mProbeX.GetValue(), axis.mY - mProbeY.GetValue(),
                             mProbeZ.GetValue() - axis.mZ, axis.mB - mChuckB.GetValue(),
                             mChuckC.GetValue() - axis.mC + BlockOffset());
}

NCS_AxisPosition NCoordinateSystem::ProbePadToAxisPosition(const NCS_ProbePadPosition& pad) const {
    return NCS_AxisPosition(mProbePadX.GetValue() + pad.mX, mProbePadY.GetValue() + pad.mY,
                            mProbePadZ.GetValue() - pad.mZ, mChuckB.GetValue() + pad.mB,
                            mChuckC.GetValue() - pad.mC + BlockOffset());
}

// The model's frame has its origin at the chuck offsets, with Y and Z mirrored and Z raised by the
// arm height. Axes standing exactly on the chuck offsets therefore give (0, 0, 45, 0, 0) with the
// default arm height. The block offset is not taken out, so a half-turned block appears with its
// 180 degrees in c.
CDS::NCollisionPosition NCoordinateSystem::ToCollisionPosition(const NCS_AxisPosition& axis) const {
    CDS::NCollisionPosition p;
    p.x = axis.mX - mChuckX.GetValue();
    p.y = mChuckY.GetValue() - axis.mY;
    p.z = mChuckZ.GetValue() - axis.mZ + mArmHeight.GetValue();
    p.b = axis.mB - mChuckB.GetValue();
    p.c = axis.mC - mChuckC.GetValue();
    return p;
}

// ---------------------------------------------------------------- moves

bool NCoordinateSystem::MoveTo(const NCS_AxisPosition& target, double speed,
                               const CDS::NCollisionConfig& config, int32_t axisMask) {
    for (const AxisStep& step : kMoveOrder) {
        if ((axisMask & step.mask) == 0) {
            continue;
        }
        const double value = target.*(step.value);
        NLog::Write(mLog, NLogCategory::Sys, 6, step.moving, value);
        // Read again for every axis, so the check starts from the position actually reached and
        // not from the one planned.
        const NCS_AxisPosition now = GetAxisPosition();
        NCS_AxisPosition to = now;
        to.*(step.value) = value;
        // Has to come before MoveAbsolute: it throws on a collision, and the axis must not have
        // started by then.
        CheckStraightMove(now, to, config, step.mask);
        NAxis* axis = mMotionBoard != nullptr ? mMotionBoard->GetAxis(step.letter) : nullptr;
        if (axis == nullptr) {
            continue;
        }
        // One speed is asked of several axes; an axis slower than that moves at its own top speed
        // rather than refusing the move.
        const NAxisLimit& speeds = axis->GetSpeedLimits();
        // For example, a speed of 50 on an axis limited to 20 becomes 20, while an axis without a
        // maximum gets the full 50.
        const double axisSpeed =
            speeds.IsMaximumSet() ? std::min(speed, speeds.GetMaximum()) : speed;
        axis->MoveAbsolute(value, axisSpeed, 10.0, 10.0);
        // Waiting here is what makes the axes move one at a time; without it the next check would
        // start from a position still changing.
        switch (axis->WaitForMoveDone(10000)) {
            case NMotionResult::kReached:
                NLog::Write(mLog, NLogCategory::Sys, 6, "%s", step.done);
                break;
            case NMotionResult::kStopped:
                NLog::Write(mLog, NLogCategory::Sys, 1, "%s", step.aborted);
                return false;
            // Every result other than reached or stopped is handled as a timeout.
            default:
                NLog::Write(mLog, NLogCategory::Sys, 1, "%s", step.timeout);
                throw NException(kMotionTimeout, step.timeout);
        }
    }
    NLog::Write(mLog, NLogCategory::Sys, 6, "Motion done");
    return true;
}

bool NCoordinateSystem::MoveSpindleTo(const NCS_SpindlePosition& tip, double zCorrection,
                                      double speed, const CDS::NCollisionConfig& config,
                                      int32_t axisMask) {
    // Passes no pivot offsets, so the tilt is compensated with the arm height alone.
    return MoveTo(SpindleToAxisPosition(tip, zCorrection, 0.0, 0.0), speed, config, axisMask);
}

bool NCoordinateSystem::MoveProbeTo(const NCS_ProbePosition& probe, double speed,
                                    const CDS::NCollisionConfig& config, int32_t axisMask) {
    // Unlike a direct call of ProbeToAxisPosition, a probe move always takes the block offset into
    // account.
    return MoveTo(ProbeToAxisPosition(probe, true), speed, config, axisMask);
}

bool NCoordinateSystem::MoveProbePadTo(const NCS_ProbePadPosition& pad, double speed,
                                       const CDS::NCollisionConfig& config, int32_t axisMask) {
    return MoveTo(ProbePadToAxisPosition(pad), speed, config, axisMask);
}

bool NCoordinateSystem::MoveToPresetPosition(int32_t kind, double speed,
                                             const CDS::NCollisionConfig& config,
                                             int32_t axisMask) {
    return MoveTo(GetPresetAxisPosition(kind), speed, config, axisMask);
}

// ---------------------------------------------------------------- collision checks

void NCoordinateSystem::Remember(const CDS::NCollisionPosition& position,
                                 const CDS::NCollisionConfig& config) {
    const std::lock_guard<std::mutex> lock(mCollisionLock);
    mLastCollisionPosition = position;
    mLastCollisionConfig = config;
    mCollisionDetected = true;
}

// Never returns, so the callers must remember and log the collision before calling it.
void NCoordinateSystem::ThrowCollision() {
    throw NException(kCollision, "Collision would occur.");
}

// Without a collision model nothing is checked and the position passes. The remembered and logged
// values are in the model's frame, not axis values.
void NCoordinateSystem::CheckPosition(const NCS_AxisPosition& axis,
                                      const CDS::NCollisionConfig& config) {
    if (mCollision == nullptr) {
        return;
    }
    const CDS::NCollisionPosition p = ToCollisionPosition(axis);
    if (!mCollision->Collides(p, config)) {
        return;
    }
    Remember(p, config);
    NLog::Write(mLog, NLogCategory::Sys, 2,
                "Collision detected at position (%0.3f,%0.3f,%0.3f,%0.3f,%0.3f)", p.x, p.y, p.z,
                p.b, p.c);
    NLog::Write(mLog, NLogCategory::Sys, 2, "Clamp Height at Collision: %0.3f",
                config.mClampHeight);
    ThrowCollision();
}

void NCoordinateSystem::CheckAxisClearance(const NCS_AxisPosition& axis,
                                           const CDS::NCollisionConfig& config, char axisLetter,
                                           int32_t direction, double& distance) {
    // Not const, because StepOutOfCollision moves it to the position it ends at; the distance is
    // the difference from the start value saved below.
    CDS::NCollisionPosition p = ToCollisionPosition(axis);
    int code = CDS::NStepDirection::kBUp;
    if (axisLetter == 'A') {
        code = direction == -1 ? CDS::NStepDirection::kBDown : CDS::NStepDirection::kBUp;
    } else if (axisLetter == 'Z') {
        if (direction == -1) {
            code = CDS::NStepDirection::kZDown;
        } else if (direction == 1) {
            code = CDS::NStepDirection::kZUp;
        }
    }
    const double start = axisLetter == 'A' ? p.b : p.z;
    if (mCollision == nullptr) {
        distance = 0.0;
        return;
    }
    // A true result means the position was still not free after stepping. The exception then
    // leaves distance unchanged.
    if (mCollision->StepOutOfCollision(p, config, code)) {
        Remember(p, config);
        NLog::Write(mLog, NLogCategory::Sys, 2,
                    "Collision detected at position (%0.3f,%0.3f,%0.3f,%0.3f,%0.3f)", p.x, p.y, p.z,
                    p.b, p.c);
        NLog::Write(mLog, NLogCategory::Sys, 2, "Clamp Height at Collision: %0.3f",
                    config.mClampHeight);
        ThrowCollision();
    }
    // The sign follows from start minus end in the model's frame. For B, going from 0 to 5 gives
    // -5. For Z, which is mirrored in the model, it equals the change of the machine axis: a model
    // z going from 45 to 40 gives 5, and the Z axis value also grows by 5.
    if (axisLetter == 'A') {
        distance = start - p.b;
    } else if (axisLetter == 'Z') {
        distance = start - p.z;
    }
}

void NCoordinateSystem::CheckStraightMove(const NCS_AxisPosition& from, const NCS_AxisPosition& to,
                                          const CDS::NCollisionConfig& config, int32_t axisMask) {
    // Without a model the move is allowed, but unlike in CheckPosition a message is logged, once
    // for each axis step that MoveTo makes.
    if (mCollision == nullptr) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Collision detection object is not instantiated.");
        return;
    }
    // The axes outside the mask stay where the move starts (for a program written ahead of the
    // machine that is where the program has taken them, not where the machine stands now).
    NCS_AxisPosition end = from;
    // With only the X bit set, a move from X 60, Z 0 to X 300, Z 50 is checked as X 60 to 300 with
    // Z staying at 0.
    if (axisMask & kMaskX) {
        end.mX = to.mX;
    }
    if (axisMask & kMaskY) {
        end.mY = to.mY;
    }
    if (axisMask & kMaskZ) {
        end.mZ = to.mZ;
    }
    if (axisMask & kMaskB) {
        end.mB = to.mB;
    }
    if (axisMask & kMaskC) {
        end.mC = to.mC;
    }
    const CDS::NCollisionPosition start = ToCollisionPosition(from);
    const CDS::NCollisionPosition target = ToCollisionPosition(end);
    // Goes in as the end of the move and comes back as the point of collision, which is why the
    // target is kept separately for the message.
    CDS::NCollisionPosition hit = target;
    if (!mCollision->MoveCollides(start, hit, 1.0, config)) {
        return;
    }
    Remember(hit, config);
    NLog::Write(mLog, NLogCategory::Sys, 2,
                "Collision detected at (%0.2f,%0.2f,%0.2f,%0.2f,%0.2f) while moving from "
                "(%0.2f,%0.2f,%0.2f,%0.2f,%0.2f) to (%0.2f,%0.2f,%0.2f,%0.2f,%0.2f)",
                hit.x, hit.y, hit.z, hit.b, hit.c, start.x, start.y, start.z, start.b, start.c,
                target.x, target.y, target.z, target.b, target.c);
    NLog::Write(mLog, NLogCategory::Sys, 2, "Clamp Height at Collision: %0.3f",
                config.mClampHeight);
    ThrowCollision();
}

// ---------------------------------------------------------------- calibration adjusters

void NCoordinateSystem::SetToolSensorZPosition(double a, double b) {
    mToolSensorZ.SetValue(a + b);
}

void NCoordinateSystem::SetChuckZOffset(double a, double b) {
    mChuckZ.SetValue(a + b);
}

void NCoordinateSystem::AdjustChuckZOffset(double a, double b) {
    mChuckZ.SetValue(mChuckZ.GetValue() - a + b);
}

// Stores the difference from the present chuck Z offset, for example 106 - 91 = 15. It does not
// follow later changes, so the chuck Z offset has to be set first.
void NCoordinateSystem::SetProbePadChuckZOffset(double a) {
    mProbePadChuckZ.SetValue(mChuckZ.GetValue() - a);
}

void NCoordinateSystem::AdjustProbeZOffset(double a, double b) {
    mProbeZ.SetValue(mProbeZ.GetValue() - (a - b));
}

// The sign is opposite to that of AdjustProbeZOffset: here a larger a raises the offset, there it
// lowers it.
void NCoordinateSystem::AdjustProbeXOffset(double a, double b) {
    mProbeX.SetValue(mProbeX.GetValue() + a - b);
}

// Corrects by the mean of both values, after taking 10 off each if asked. With a = 10.2 and b =
// 9.6 this leaves 0.2 and -0.4, a mean of -0.1, so 7.0 becomes 6.9.
void NCoordinateSystem::AdjustProbeYOffset(double a, double b, bool minus10) {
    const double a2 = minus10 ? a - 10.0 : a;
    const double b2 = minus10 ? b - 10.0 : b;
    mProbeY.SetValue(mProbeY.GetValue() + (a2 + b2) * 0.5);
}

void NCoordinateSystem::AdjustArmHeightOffset(double a, double b) {
    mArmHeight.SetValue(mArmHeight.GetValue() + b - a);
}

// Half of the difference is taken, so a = 0.4 and b = 0.2 move the offset from 53 to 52.9. The
// chuck Y offset is corrected in the same way.
void NCoordinateSystem::AdjustChuckXOffset(double a, double b) {
    mChuckX.SetValue(mChuckX.GetValue() - (a - b) * 0.5);
}

void NCoordinateSystem::AdjustChuckYOffset(double a, double b) {
    mChuckY.SetValue(mChuckY.GetValue() - (a - b) * 0.5);
}

// The order of the points matters, as swapping them turns the angle by 180 degrees. Point 1 needs
// the larger X for a small correction: a difference of 20 in X and 1 in Z adds about 2.86 degrees.
void NCoordinateSystem::CalibrateChuckBOffset(double x1, double z1, double x2, double z2) {
    // The geometric angle, also when one difference is 0 (a vertical pair is 90 degrees).
    mChuckB.SetValue(mChuckB.GetValue() + Degrees(std::atan2(z1 - z2, x1 - x2)));
}

// Takes the direction from probe1 to probe2, converts it to a C axis value with the present offset
// and stores how far that lies from cAxisValue. With offset 31, probe1 C 0, a direction of 45
// degrees and the block offset off, the axis value is 31 + 45 = 76; for a cAxisValue of 90 the
// result is -14, stored as 346.
void NCoordinateSystem::CalibrateChuckCOffset(const NCS_ProbePosition& probe1,
                                              const NCS_ProbePosition& probe2, double cAxisValue) {
    const double dx = probe2.mX - probe1.mX;
    const double dy = probe2.mY - probe1.mY;
    NLog::Write(mLog, NLogCategory::Sys, 6, "Delta = %0.3f,%0.3f", dx, dy);
    const double angle = Degrees(std::atan2(dy, dx));
    // Only C of the result is used, so the zeros for the other coordinates do not matter.
    const NCS_AxisPosition axis =
        ProbeToAxisPosition(NCS_ProbePosition(0.0, 0.0, 0.0, 0.0, probe1.mC - angle), true);
    // fmod keeps the sign of its first argument, so a negative difference needs one turn added to
    // land in the offset's range of 0 to 360.
    double t = std::fmod(axis.mC - cAxisValue, 360.0);
    if (t < 0.0) {
        t += 360.0;
    }
    // A tiny negative remainder plus 360 can round to exactly 360, which is the same angle as 0.
    if (t >= 360.0) {
        t = 0.0;
    }
    mChuckC.SetValue(t);
}
