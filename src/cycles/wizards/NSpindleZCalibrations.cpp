/*
 * Sets the chuck's Z offset in two stages: a touch by hand gives a first value, then milled and
 * probed flats refine it. mOnPad, fixed at construction, selects the regulator settings, the
 * approach, the depth of the second flat and the offset that flat writes. TeachTouch and ReadTouch
 * enclose the operator's jogging; MillFlat and ProbeFlat then run as pairs and hand values on
 * through mTouchZ, mEdgedProbeZ and mPadOffsetDepth, so the order of the steps matters. Start has
 * to run before the steps, because Cancel writes back the value it saved.
 */
#include "src/cycles/wizards/NSpindleZCalibrations.h"

#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/NAxis.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NProbe.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/machine/parts/NHandController.h"
#include "src/materials/NListOfTools.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"

namespace {

constexpr double kAboveZ = 20.0;
constexpr double kParkToolLength = 93.0;
constexpr uint32_t kSpindleSettleMs = 5000;

// Turning on has priority; turning off is tried only where turning on is not possible.
void SwitchVacuumForCut(NVacuumPart* vacuum) {
    if (vacuum->CanTurnOn()) {
        vacuum->TurnOn(true, false);
    } else if (vacuum->CanTurnOff()) {
        vacuum->TurnOff(true, false);
    }
}

}  // namespace

NSpindleZCalibrationBase::NSpindleZCalibrationBase(NCycleMachine* machine, bool onPad)
    : NCalibrationWizard(machine, kId), mOnPad(onPad) {
    SetSteps({{0, mOnPad ? "Calibrating Spindle To Probe Pad Z" : "Calibrating Spindle Z", 0,
               [this] {
                   BeginStep();
                   mParts->GetFrontDoor()->Close(true, false);
                   if (!mOnPad) {
                       MoveHome();
                   }
                   OpenChuckForOperator();
               }},
              // The operator puts the pattern blank into the chuck.
              {1, nullptr, 0,
               [this] {
                   BeginStep();
                   WaitForOperator();
               }},
              {2, nullptr, 30,
               [this] {
                   // BeginStep is evaluated as the argument, before the body of TeachTouch, so the
                   // collision checks it switches off can be switched on again inside for the
                   // approach.
                   if (TeachTouch(BeginStep())) {
                       WaitForOperator();
                   }
               }},
              {3, nullptr, 30,
               [this] {
                   BeginStep();
                   ReadTouch();
               }},
              {4, nullptr, 30,
               [this] {
                   BeginStep();
                   MillFlat(0.0, 0.0, mCutDepth);
                   // ProbeFlat tests for a stop at its start only for the kind without the pad, so
                   // this test is what keeps the pad kind from probing after a stopped cut.
                   if (IsStopped()) {
                       return;
                   }
                   ProbeFlat(0.0, 0.0, true);
               }},
              {5, nullptr, 30,
               [this] {
                   BeginStep();
                   // The second flat lies 10 mm beside the first in Y. On the pad kind its depth
                   // is the result of the first probing, so this step cannot run before step 4.
                   MillFlat(0.0, 10.0, mOnPad ? mPadOffsetDepth : mCutDepth);
                   if (!IsStopped()) {
                       ProbeFlat(0.0, 10.0, false);
                   }
                   // Jumps over step 6, which serves only as the way back to the touch reading.
                   SetNextStep(7);
               }},
              // The hand controller refused to leave its remote mode: the operator releases the
              // safety button and confirms, and the touch is read again.
              {6, nullptr, 0,
               [this] {
                   BeginStep();
                   WaitForOperator();
                   SetNextStep(3);
               }},
              {7, nullptr, 0, [this] { BeginStep(); }}});
}

// Step 2 is the one that uses the returned position; the other steps call this for the collision
// switch.
int32_t NSpindleZCalibrationBase::BeginStep() {
    SetCollisionDetection(false);
    return mParts->GetToolStore()->GetTools()->GetInstalledMill()->GetPosition();
}

// Measures the mill's length before approaching, since the approach is calculated with it. The
// stop flag is tested between the stages, and a length that was not measured leads straight to
// step 7.
bool NSpindleZCalibrationBase::TeachTouch(int32_t millPosition) {
    NFrontDoorPart* door = mParts->GetFrontDoor();
    door->Close(true, false);
    mParts->GetLensClamp()->Close(100, false);
    if (IsStopped()) {
        return false;
    }
    if (!mOnPad) {
        mParts->GetMotionBoard()->UseStandardPid();
    }
    if (!CalibrateToolLength(millPosition)) {
        SetNextStep(7);
        return false;
    }
    // The checks stay on from here through the operator's jogging, until BeginStep of the next
    // step switches them off.
    SetCollisionDetection(true);
    if (!mOnPad) {
        mParts->GetMotionBoard()->UseEdgingOrProbingPid();
        MoveSpindleAbovePattern(NCoordinateSystem::kMaskAll);
    } else {
        // The pad kind moves X, then Y, and the remaining axes last, so Z comes down only when the
        // spindle is at its place over the pattern.
        for (const int32_t mask :
             {NCoordinateSystem::kMaskX, NCoordinateSystem::kMaskY, NCoordinateSystem::kMaskAll}) {
            MoveSpindleAbovePattern(mask);
        }
    }
    if (IsStopped()) {
        return false;
    }
    door->Open(true, false);
    if (IsStopped()) {
        return false;
    }
    mParts->GetHandController()->EnableRemote(true);
    if (IsStopped()) {
        return false;
    }
    return true;
}

void NSpindleZCalibrationBase::ReadTouch() {
    try {
        // Leaving the remote mode comes first: when it is refused, no offset has been written and
        // the door is still open, and step 6 leads back to this reading.
        mParts->GetHandController()->DisableRemote(true);
    } catch (const NHandControllerExeception&) {
        SetNextStep(6);
        return;
    }
    const double z = mParts->GetAxis('Z')->GetPosition();
    // Kept apart from the offset because ProbeFlat changes the offset later but needs the raw
    // touch for the probe pad's value.
    mTouchZ = z;
    mParts->GetCoordinateSystem()->SetChuckZOffset(z, ToolLength());
    mParts->GetFrontDoor()->Close(true, false);
    if (IsStopped()) {
        return;
    }
    MoveSpindleAbovePattern(NCoordinateSystem::kMaskAll);
}

// Only the chuck's Z offset is saved, and so only that one can be put back.
void NSpindleZCalibrationBase::Start() {
    mSavedChuckZOffset = mParts->GetCoordinateSystem()->GetChuckZOffset();
}

void NSpindleZCalibrationBase::Cancel() {
    // Without a Start before it this would write the initial 0.0.
    mParts->GetCoordinateSystem()->GetOffset("chuckZoffset")->SetValue(mSavedChuckZOffset);
}

// Read from the spindle's tool at each call and not cached, so a length measured in TeachTouch is
// used from then on. An empty spindle throws 6013 rather than giving a length of zero.
double NSpindleZCalibrationBase::ToolLength() const {
    const NTool* tool = mParts->GetSpindle()->GetInstalledTool();
    if (tool == nullptr) {
        throw NException(6013, "");
    }
    return tool->GetLength();
}

// Every mask aims at the same point, X 100, Y 0, Z 20, so an approach in stages ends where a
// single move would.
bool NSpindleZCalibrationBase::MoveSpindleAbovePattern(int32_t mask) {
    return mParts->GetCoordinateSystem()->MoveSpindleTo(
        NCS_SpindlePosition(100.0, 0.0, kAboveZ, 0.0, 0.0), ToolLength(), 250.0,
        mParts->GetCollisionConfig(), mask);
}

// Comes in along X from 100 to 75, then goes five times round a rectangle from X 50 to 30 and from
// y - 1 to y + 1, all at Z -depth. The rounds do not go deeper: y = 10 and depth = 0.25 stay at Z
// -0.25 between Y 9 and 11.
void NSpindleZCalibrationBase::MillFlat(double c, double y, double depth) {
    if (IsStopped()) {
        return;
    }
    mParts->GetFrontDoor()->Close(true, false);
    NCoordinateSystem* coordinates = mParts->GetCoordinateSystem();
    const double length = ToolLength();
    BnrGCodeGenerator program(coordinates, mParts->GetCollisionConfig());
    program.WriteSpeed(30000.0);
    program.WriteM209();
    NVacuumPart* vacuum = mParts->GetVacuum();
    SwitchVacuumForCut(vacuum);
    // Only adds a line to the program; nothing moves until ExecuteGCodeFile runs it.
    const auto move = [&](double feed, double x, double atY) {
        program.WriteSpindleMove(feed, NCS_SpindlePosition(x, atY, -depth, 0.0, c), length, 0.0,
                                 0.0, true);
    };
    move(250.0, 100.0, y + 1.0);
    move(250.0, 75.0, y + 1.0);
    for (int i = 0; i < 5; ++i) {
        move(50.0, 50.0, y + 1.0);
        move(50.0, 30.0, y + 1.0);
        move(50.0, 30.0, y - 1.0);
        move(50.0, 50.0, y - 1.0);
    }
    program.WriteSpeed(0.0);
    program.WriteM209();
    program.Close();
    if (IsStopped()) {
        return;
    }
    const int32_t result = mParts->GetMotionBoard()->ExecuteGCodeFile(program);
    // Both unsuccessful branches call Stop, on which the stop tests after MillFlat in steps 4 and
    // 5 rely. The stopped branch then retreats, Z before X.
    if (result == NMotionResult::kStopped) {
        NLog::Write(mLog, NLogCategory::Sys, 1,
                    "GCode execution didn't succeed...stopped by user.");
        NCalibrationWizard::Stop();
        coordinates->MoveTo(NCS_AxisPosition(0.0, 0.0, 0.0, 0.0, 0.0), 250.0,
                            mParts->GetCollisionConfig(), NCoordinateSystem::kMaskZ);
        coordinates->MoveSpindleTo(NCS_SpindlePosition(200.0, 0.0, 0.0, 0.0, 0.0), kParkToolLength,
                                   250.0, mParts->GetCollisionConfig(), NCoordinateSystem::kMaskX);
    } else if (result != NMotionResult::kReached) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "GCode execution didn't succeed");
        NCalibrationWizard::Stop();
        Fail(result);
    }
    if (!HasFailed() && vacuum->CanTurnOff()) {
        vacuum->TurnOff(true, false);
    }
    // The Z axis position of the flat's last edge is calculated, not read from the axis. It has to
    // be worked out here, while the offset used for the cut is still in force, because the first
    // probing replaces that offset.
    if (mOnPad) {
        const NCS_AxisPosition edged = coordinates->SpindleToAxisPosition(
            NCS_SpindlePosition(30.0, y - 1.0, -depth, 0.0, c), length, 0.0, 0.0);
        NLog::Write(mLog, NLogCategory::Cycle, 4, "mEdgedProbePos: X: %f Y: %f Z: %f", edged.mX,
                    edged.mY, edged.mZ);
        mEdgedProbeZ = edged.mZ;
    }
}

void NSpindleZCalibrationBase::ProbeFlat(double c, double y, bool first) {
    if (!mOnPad && IsStopped()) {
        return;
    }
    NCoordinateSystem* coordinates = mParts->GetCoordinateSystem();
    NProbesPart* probing = mParts->GetProbingSystem();
    NProbe& upper = probing->GetUpperProbe();
    // Each action is followed by a test of the stop flag.
    const auto act = [this](auto action) {
        action();
        return !IsStopped();
    };
    const auto probeTo = [&](double x, double z, double speed, int32_t mask) {
        return act([&] {
            coordinates->MoveProbeTo(NCS_ProbePosition(x, y, z, 0.0, c), speed,
                                     mParts->GetCollisionConfig(), mask);
        });
    };
    // The chain runs from left to right and ends at the first action after which the wizard is
    // stopped, leaving the offsets as they were. The probe is lowered and opened at X 50, moves in
    // to 28, closes and comes back to 32.5, inside the milled range of 30 to 50. Going to Z 0.1
    // before 0.0 makes the last bit of travel always run in the same direction.
    if (!act([&] { mParts->GetFrontDoor()->Close(true, false); }) ||
        !probeTo(100.0, 0.0, 250.0, NCoordinateSystem::kMaskC) ||
        !probeTo(50.0, 0.0, 250.0, NCoordinateSystem::kMaskX) ||
        !probeTo(50.0, 0.0, 250.0, NCoordinateSystem::kMaskAll) ||
        !act([&] { probing->LowerProbe(true, false); }) ||
        !act([&] { probing->OpenProbe(true, false); }) ||
        !probeTo(28.0, 0.0, 10.0, NCoordinateSystem::kMaskAll) ||
        !act([&] { probing->CloseProbe(true, false); }) ||
        !probeTo(32.5, 0.1, 10.0, NCoordinateSystem::kMaskAll) ||
        !probeTo(32.5, 0.0, 10.0, NCoordinateSystem::kMaskAll)) {
        return;
    }
    // The axes stand still for five seconds before the reading is taken.
    NUtils::NClock::Sleep(kSpindleSettleMs);
    double reading = 0.0;
    if (mOnPad) {
        reading = upper.GetRelativePosition(mParts->GetAxis('Z')->GetPosition(),
                                            coordinates->GetProbeZOffset());
        NLog::Write(mLog, NLogCategory::Cycle, 4, "ptZ_Value: %f", reading);
    } else {
        reading = upper.GetPosition();
        if (IsStopped()) {
            return;
        }
    }
    // Opened and moved out to X 100 before it is raised, so the probe does not lift while it is
    // still around the pattern.
    if (!act([&] { probing->OpenProbe(true, false); }) ||
        !probeTo(100.0, 0.0, 250.0, NCoordinateSystem::kMaskAll)) {
        return;
    }
    probing->RaiseProbe(true, false);
    const double length = ToolLength();
    if (!mOnPad) {
        // The flat should read as deep as it was cut: a reading of -0.27 sets 0.27 against the
        // nominal 0.25.
        coordinates->AdjustChuckZOffset(-reading, mCutDepth);
        return;
    }
    // The first pad flat puts the offset at a provisional 50.0 and corrects it from there: a
    // reading of -0.3 gives an estimate of 50.3, set against the calculated Z of the cut.
    if (first) {
        coordinates->SetChuckZOffset(50.0, length);
        const double estimate = 50.0 - reading;
        NLog::Write(mLog, NLogCategory::Cycle, 4, "probePadSpindleZEst: %f", estimate);
        NLog::Write(mLog, NLogCategory::Cycle, 4, "mEdgedProbeZ: %f", mEdgedProbeZ);
        coordinates->AdjustChuckZOffset(estimate, mEdgedProbeZ);
    } else {
        NLog::Write(mLog, NLogCategory::Cycle, 4, "mPadOffsetDepth: %f", mPadOffsetDepth);
        NLog::Write(mLog, NLogCategory::Cycle, 4, "probePadSpindleZEst: %f", -reading);
        // The mill's length plus the touch kept from step 3: 93.0 and -80.0 give 13.0.
        coordinates->SetProbePadChuckZOffset(length + mTouchZ);
    }
    // The sign is turned because MillFlat expects a positive depth: a reading of -0.3 becomes 0.3
    // and is milled at Z -0.3.
    mPadOffsetDepth = -reading;
}
