/*
 * Mills a figure into a blank and turns two widths measured by hand into corrections of the
 * chuck's X and Y offsets. The constructor lays out the path once and sets the steps; step 2 runs
 * CutPattern, which leaves in mPatternCut whether the program ran to its end, and step 4 runs
 * Evaluate, whose return value is the step that follows. That forms the loop: 3 asks for the
 * widths again, 0 starts over with another blank, 5 finishes. The widths must be entered after
 * step 3 has reset them and before step 4 reads them.
 */
#include "src/cycles/wizards/NSpindleRefToChuckCalibration.h"

#include <cmath>

#include "src/cycles/NCycleException.h"
#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/NAxis.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/materials/NListOfTools.h"

namespace {

// Lengths handed to MoveSpindleTo for the approach and the retreat in place of the drill's own;
// the milling program uses drill->GetLength().
constexpr double kApproachToolLength = 93.0;
constexpr double kApproachTipLength = 86.0;

// One row of the figure. The feed belongs to the move that ends at this point, not to the one that
// leaves it; raised picks the upper of the two Z levels that BuildPath works out.
struct FigurePoint {
    double x;
    double y;
    bool raised;
    double c;
    double feed;
};

// The figure: two pockets whose widths the operator measures, and the passes between them.
constexpr FigurePoint kFigure[32] = {
    {41.0, 14.0, false, 0, 1},       {31.0, 14.0, false, 0, 1},      {31.0, 32.0, false, 0, 1},
    {41.0, 32.0, false, 0, 1},       {41.0, 34.5, false, 0, 100},    {41.0, 34.5, true, 0, 100},
    {9.0, 34.5, true, 0, 100},       {9.0, 34.5, false, 0, 100},     {9.0, 29.5, false, 0, 1},
    {-9.0, 29.5, false, 0, 1},       {-9.0, 34.5, false, 0, 1},      {-9.0, 34.5, true, 0, 100},
    {48.0, 34.5, true, 180, 100},    {48.0, -34.5, true, 180, 100},  {2.0, -34.5, true, 180, 100},
    {2.0, -34.5, false, 180, 100},   {2.0, -23.5, false, 180, 1},    {2.0, -23.5, false, 180, 1},
    {-2.0, -23.5, false, 180, 1},    {-2.0, -23.5, false, 180, 1},   {-2.0, -34.5, false, 180, 1},
    {-2.0, -34.5, true, 180, 100},   {-36.0, -34.5, true, 180, 100}, {-36.0, -25.0, true, 180, 100},
    {-36.0, -25.0, false, 180, 100}, {-25.0, -25.0, false, 180, 1},  {-25.0, -25.0, false, 180, 1},
    {-25.0, -21.0, false, 180, 1},   {-25.0, -21.0, false, 180, 1},  {-36.0, -21.0, false, 180, 1},
    {-36.0, -34.5, false, 180, 20},  {-2.0, -34.5, false, 180, 20},
};

}  // namespace

NSpindleRefToChuckCalibration::NSpindleRefToChuckCalibration(NCycleMachine* machine)
    : NCalibrationWizard(machine, kId) {
    BuildPath();
    SetSteps({{0, "Calibrating Spindle To Chuck XY", 0,
               [this] {
                   mParts->GetFrontDoor()->Close(true, false);
                   mParts->GetMotionBoard()->UseStandardPid();
                   MoveHome();
                   OpenChuckForOperator();
               }},
              // The operator puts the pattern blank into the chuck.
              {1, nullptr, 0, [this] { WaitForOperator(); }},
              {2, nullptr, 170,
               [this] {
                   NFrontDoorPart* door = mParts->GetFrontDoor();
                   NLensClampPart* clamp = mParts->GetLensClamp();
                   door->Close(true, false);
                   clamp->Close(100, false);
                   CutPattern();
                   if (!IsStopped() && !HasFailed()) {
                       clamp->Open(false);
                       door->Open(true, false);
                       // A pattern whose cut did not run to its end has nothing to measure.
                       if (!mPatternCut) {
                           SetNextStep(5);
                       }
                   }
               }},
              // The operator measures the pattern and enters the widths.
              {3, nullptr, 170,
               [this] {
                   // Both entries go back to 6.0 on each pass, so widths from an earlier blank are
                   // not taken for this one. An entry left at 6.0 counts as no deviation.
                   mXMeasurement.SetValue(mNominalWidth);
                   mYMeasurement.SetValue(mNominalWidth);
                   WaitForOperator();
               }},
              {4, nullptr, 20, [this] { SetNextStep(Evaluate()); }},
              {5, nullptr, 0, [this] { mParts->GetMotionBoard()->UseEdgingOrProbingPid(); }}});
}

void NSpindleRefToChuckCalibration::BuildPath() {
    mXMeasurement.Init(mNominalWidth, 2.0, 10.0, "(none)");
    mYMeasurement.Init(mNominalWidth, 2.0, 10.0, "(none)");
    // The cutting level lies 8 mm below the reference and the raised level 19 mm above the cutting
    // level: -8.0 and 11.0 without the probe pad, -6.5 and 12.5 with a pad offset of 1.5.
    const double z0 = mParts->UseProbePadCalibration()
                          ? mParts->GetCoordinateSystem()->GetProbePadChuckZOffset() - 8.0
                          : -8.0;
    // The index runs over mPath but also reads kFigure, so the two must keep the same length of
    // 32.
    for (size_t i = 0; i < mPath.size(); ++i) {
        const FigurePoint& p = kFigure[i];
        mPath[i] = {NCS_SpindlePosition(p.x, p.y, p.raised ? z0 + 19.0 : z0, 0.0, p.c), p.feed};
    }
}

void NSpindleRefToChuckCalibration::CutPattern() {
    // Cleared before anything can return or throw, so an unfinished cut is never taken for the
    // previous, finished one.
    mPatternCut = false;
    NTool* drill = mParts->GetToolStore()->GetTools()->GetTool(kDrillToolId);
    if (drill == nullptr || drill->GetPosition() < 1) {
        NLog::Write(mLog, NLogCategory::Cycle, 1, "No drill tool is installed.");
        throw NCycleException(6409);
    }
    // The busy flag covers the tool change alone. It is cleared on the throwing path too, and the
    // exception then goes on unchanged.
    SetBusy(true);
    try {
        mParts->DeclareTool(drill);
    } catch (...) {
        SetBusy(false);
        throw;
    }
    SetBusy(false);
    if (IsStopped()) {
        return;
    }
    NCoordinateSystem* coordinates = mParts->GetCoordinateSystem();
    const double zRef =
        mParts->UseProbePadCalibration() ? coordinates->GetProbePadChuckZOffset() : 0.0;
    // The rows run in order: C, X and Y each move alone, and Z is brought to its reference only in
    // the last row, once the spindle stands at X 45, Y 0.
    const struct {
        NCS_SpindlePosition tip;
        double toolLength;
        int32_t mask;
    } approach[] = {
        {NCS_SpindlePosition(45.0, 0.0, 0.0, 0.0, 0.0), kApproachToolLength,
         NCoordinateSystem::kMaskC},
        {NCS_SpindlePosition(45.0, 0.0, 0.0, 0.0, 0.0), kApproachToolLength,
         NCoordinateSystem::kMaskX},
        {NCS_SpindlePosition(45.0, 0.0, 0.0, 0.0, 0.0), kApproachToolLength,
         NCoordinateSystem::kMaskY},
        {NCS_SpindlePosition(45.0, 0.0, zRef, 0.0, 0.0), kApproachTipLength,
         NCoordinateSystem::kMaskAll},
    };
    for (const auto& move : approach) {
        if (!coordinates->MoveSpindleTo(move.tip, move.toolLength, 100.0,
                                        mParts->GetCollisionConfig(), move.mask)) {
            // An approach that did not arrive leaves the spindle somewhere short of the pattern:
            // the wizard fails rather than go on as if it had been stopped.
            NLog::Write(mLog, NLogCategory::Sys, 1, "Spindle approach didn't complete");
            Fail(kApproachFailed);
            return;
        }
    }
    if (IsStopped()) {
        return;
    }
    NVacuumPart* vacuum = mParts->GetVacuum();
    // Where the vacuum can be turned neither on nor off it stays as it is, and the cut goes ahead.
    if (vacuum->CanTurnOn()) {
        vacuum->TurnOn(true, false);
    } else if (vacuum->CanTurnOff()) {
        vacuum->TurnOff(true, false);
    }
    if (IsStopped()) {
        return;
    }
    BnrGCodeGenerator program(coordinates, mParts->GetCollisionConfig());
    program.WriteSpeed(20000.0);
    for (const PathPoint& point : mPath) {
        program.WriteSpindleMove(point.feed, point.position, drill->GetLength(), 0.0, 0.0, true);
    }
    program.WriteSpeed(0.0);
    program.Close();
    if (IsStopped()) {
        return;
    }
    const int32_t result = mParts->GetMotionBoard()->ExecuteGCodeFile(program);
    // A finished program and a stopped one both go on to the vacuum and home moves below, but only
    // the finished one sets mPatternCut. Any other result fails the wizard and returns before
    // those moves.
    if (result == NMotionResult::kReached) {
        mPatternCut = true;
    } else if (result == NMotionResult::kStopped) {
        NLog::Write(mLog, NLogCategory::Sys, 1,
                    "GCode execution didn't succeed...stopped by user.");
        // Z moves alone before X travels out to 200, so the drill is not dragged sideways at
        // cutting depth.
        coordinates->MoveTo(NCS_AxisPosition(0.0, 0.0, 0.0, 0.0, 0.0), 250.0,
                            mParts->GetCollisionConfig(), NCoordinateSystem::kMaskZ);
        coordinates->MoveSpindleTo(NCS_SpindlePosition(200.0, 0.0, 0.0, 0.0, 0.0),
                                   kApproachToolLength, 250.0, mParts->GetCollisionConfig(),
                                   NCoordinateSystem::kMaskX);
    } else {
        Fail(result);
        NLog::Write(mLog, NLogCategory::Sys, 1, "mErrorNum = %d res = %d", result, result);
        return;
    }
    if (vacuum->CanTurnOff()) {
        vacuum->TurnOff(true, false);
    }
    MoveHome(NCoordinateSystem::kMaskZ);
    MoveHome();
}

int32_t NSpindleRefToChuckCalibration::Evaluate() {
    // One invalid entry is enough to go back, with neither offset changed. Step 3 then resets both
    // entries, the valid one included.
    if (!mXMeasurement.IsValid() || !mYMeasurement.IsValid()) {
        return 3;
    }
    const double x = mXMeasurement.GetValue();
    const double y = mYMeasurement.GetValue();
    NCoordinateSystem* coordinates = mParts->GetCoordinateSystem();
    coordinates->AdjustChuckXOffset(x, mNominalWidth);
    coordinates->AdjustChuckYOffset(y, mNominalWidth);
    // The offsets are already corrected here, so a repeated cut starts from the new values. The
    // test uses the widths as measured: 6.02 and 5.98 are both 0.02 off and give 5, while 6.02 and
    // 6.05 give 0 because one axis is enough for another cut.
    if (std::fabs(mNominalWidth - x) > kTolerance || std::fabs(mNominalWidth - y) > kTolerance) {
        return 0;
    }
    return 5;
}
