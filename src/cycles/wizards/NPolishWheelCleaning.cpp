/*
 * A polishing wheel is taken into the spindle and dressed against a cleaning wheel held in the
 * chuck. CleanWheel brings the machine into a known state, fetches the wheel, moves it near the
 * chuck and starts vacuum and mister; Dress then writes a G-code program from the wheel's geometry
 * and runs it. The stop flag is polled between these actions, and once the dressing has begun,
 * mister and vacuum are switched off however it ends.
 */
#include "src/cycles/wizards/NPolishWheelCleaning.h"

#include <string>

#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/NAxis.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NException.h"

namespace {

// The chuck pressure that holds the cleaning wheel.
constexpr int32_t kCleaningWheelPressure = 100;

}  // namespace

NPolishWheelCleaning::NPolishWheelCleaning(NCycleMachine* machine, int32_t wheel)
    : NCalibrationWizard(machine, kWizardId), mWheel(wheel) {
    // CleanWheel does all the work in step 1, and going home is a step of its own after it.
    SetSteps({{0, nullptr, 0, [this] { mParts->GetFrontDoor()->Close(true, false); }},
              {1, nullptr, 0, [this] { CleanWheel(); }},
              {2, nullptr, 0, [this] { MoveHome(); }},
              {kLastStep}});
}

void NPolishWheelCleaning::CleanWheel() {
    NProbesPart* probing = mParts->GetProbingSystem();
    if (IsStopped()) {
        return;
    }
    mParts->GetFrontDoor()->Close(true, false);
    if (IsStopped()) {
        return;
    }
    probing->CloseProbe(true, false);
    if (IsStopped()) {
        return;
    }
    probing->RaiseProbe(true, false);
    // Axis travel needs the probe up, so a probe that still reports lowered ends the routine
    // before the first move.
    if (IsStopped() || probing->IsProbeLowered()) {
        return;
    }
    MoveAxes(NCS_AxisPosition(), NCoordinateSystem::kMaskZ);
    if (IsStopped()) {
        return;
    }
    MoveHome();
    if (IsStopped()) {
        return;
    }
    // The cleaning wheel is gripped before the polishing wheel is fetched and brought near it.
    mParts->GetLensClamp()->Close(kCleaningWheelPressure, false);
    if (IsStopped()) {
        return;
    }
    TakeWheel();
    if (IsStopped()) {
        return;
    }
    NSpindlePart* spindle = mParts->GetSpindle();
    spindle->CheckToolKnown();
    const NTool* wheel = spindle->GetInstalledTool();
    // The wheel's length and geometry are read from here on, so an empty spindle must end the
    // routine first.
    if (wheel == nullptr) {
        throw NException(kToolNotPicked, std::string());
    }
    const double length = wheel->GetLength();
    const struct {
        NCS_SpindlePosition to;
        int32_t mask;
    } moves[] = {{NCS_SpindlePosition(100.0, 0.0, 0.0, 0.0, 0.0), NCoordinateSystem::kMaskX},
                 {NCS_SpindlePosition(), NCoordinateSystem::kMaskY},
                 {NCS_SpindlePosition(), NCoordinateSystem::kMaskZ}};
    // X goes to 100 before Y and Z move, each axis alone through its mask, and a stop is noticed
    // between moves. The wheel's length is passed along because the positions are given for the
    // spindle's tool.
    for (const auto& move : moves) {
        if (IsStopped()) {
            return;
        }
        mParts->GetCoordinateSystem()->MoveSpindleTo(move.to, length, kMoveSpeed,
                                                     mParts->GetCollisionConfig(), move.mask);
    }
    if (IsStopped()) {
        return;
    }
    NVacuumPart* vacuum = mParts->GetVacuum();
    if (vacuum->CanTurnOn()) {
        vacuum->TurnOn(true, false);
    }
    // Dress throws when its program cannot be written or fails. The handler switches mister and
    // vacuum off and rethrows, so the failure still reaches the caller.
    try {
        if (!IsStopped()) {
            mParts->GetMister()->TurnOnMister(false);
            Dress(*wheel);
        }
    } catch (...) {
        MisterAndVacuumOff();
        throw;
    }
    // A stop too leaves the mister and the vacuum off.
    MisterAndVacuumOff();
}

void NPolishWheelCleaning::TakeWheel() {
    const NTool* wheel = mParts->GetToolStore()->GetTools()->GetToolAtPosition(mWheel);
    // The busy flag covers just the tool change and is cleared on both ways out; an exception
    // would otherwise leave it set.
    SetBusy(true);
    try {
        mParts->DeclareTool(wheel);
    } catch (...) {
        SetBusy(false);
        throw;
    }
    SetBusy(false);
    // The spindle's own index decides whether the change worked: with wheel 5 wanted, any other
    // index throws.
    if (mParts->GetSpindle()->GetInstalledToolIndex() != mWheel) {
        throw NException(kToolNotPicked, std::string());
    }
}

void NPolishWheelCleaning::Dress(const NTool& wheel) {
    if (IsStopped()) {
        return;
    }
    BnrGCodeGenerator program(mParts->GetCoordinateSystem(), mParts->GetCollisionConfig());
    WriteProgram(program, wheel);
    program.Close();
    if (IsStopped()) {
        return;
    }
    // Asked after Close, so that errors up to the end of the file count.
    if (program.HasError()) {
        // Half a program must not run.
        NLog::Write(mWheelLog, NLogCategory::Sys, 1, "GCode file %s could not be written",
                    program.GetProgramName().c_str());
        throw NException(NMotionResult::kFailed, std::string());
    }
    const int32_t result = mParts->GetMotionBoard()->ExecuteGCodeFile(program, true);
    // A program cut short by a stop also misses kReached, but that is no failure and does not
    // throw.
    if (result != NMotionResult::kReached && !IsStopped()) {
        NLog::Write(mWheelLog, NLogCategory::Sys, 1, "GCode execution did not succeed");
        throw NException(result, std::string());
    }
}

void NPolishWheelCleaning::MisterAndVacuumOff() {
    mParts->GetMister()->TurnOffMister(false);
    NVacuumPart* vacuum = mParts->GetVacuum();
    if (vacuum->CanTurnOff()) {
        vacuum->TurnOff(true, false);
    }
}

void NPolishWheelCleaning::WriteProgram(BnrGCodeGenerator& program, const NTool& wheel) {
    const double length = wheel.GetLength();
    const double radius = wheel.GetRadius();
    // Example: back bevel at 10 and bevel at 20 give zc 15, and a rimless width of 20 makes width
    // 25. z1 is then -17, and the strokes run between Z -42 and -14.
    const double zc = (wheel.GetBackBevelZ() + wheel.GetBevelZPosition()) * 0.5;
    const double width = wheel.GetRimlessWidth() + zc - 10.0;
    // The bevel pass.
    const double x1 = 25.0 + radius;
    const double z1 = -zc - 2.0;
    // The safety-bevel pass, about the pivot of the safety-bevel face.
    const double xPivot = 0.75 * radius;
    const double zPivot = wheel.GetSafetyBevelZPosition();
    const double x2 = 25.0 + xPivot;
    const double z2 = -zPivot;
    const double b2 = -wheel.GetSafetyBevelAngle();

    // Y stays 0 in all moves. The bevel pass gives a pivot of 0, 0; the safety-bevel pass gives
    // its own pivot, about which B tilts.
    const auto move = [&](double feed, double x, double z, double b, double c, double xp,
                          double zp) {
        program.WriteSpindleMove(feed, NCS_SpindlePosition(x, 0.0, z, b, c), length, xp, zp, true);
    };
    program.WriteSpeed(kSpindleSpeed);
    program.WriteM209();
    move(100.0, x1 + 5.0, z1, 0.0, 0.0, 0.0, 0.0);
    // Each stroke combines a Z travel across the width with a quarter turn of C, so four strokes
    // go round once, and this is done twice.
    for (int pass = 0; pass < 2; ++pass) {
        move(30.0, x1, z1 - width, 0.0, 0.0, 0.0, 0.0);
        move(30.0, x1, z1 + 3.0, 0.0, 90.0, 0.0, 0.0);
        move(30.0, x1, z1 - width, 0.0, 180.0, 0.0, 0.0);
        move(30.0, x1, z1 + 3.0, 0.0, -90.0, 0.0, 0.0);
    }
    // X backs off by 30 at unchanged Z, B and C, so that B tilts clear of the cleaning wheel. The
    // next move stops 3 short of the contact position x2.
    move(30.0, x1 + 30.0, z1 + 3.0, 0.0, -90.0, 0.0, 0.0);
    move(30.0, x2 + 3.0, z2, b2, -90.0, xPivot, zPivot);
    for (int pass = 0; pass < 2; ++pass) {
        // Only C changes here: the wheel stays at x2 with B tilted while the chuck turns in
        // quarter steps, twice round.
        for (const double c : {0.0, 90.0, 180.0, -90.0}) {
            move(30.0, x2, z2, b2, c, xPivot, zPivot);
        }
    }
    // The speed is set to 0 before the retreat, which backs X off by 100 and brings B and C back
    // to 0.
    program.WriteSpeed(0.0);
    move(250.0, x2 + 100.0, 0.0, 0.0, 0.0, 0.0, 0.0);
}
