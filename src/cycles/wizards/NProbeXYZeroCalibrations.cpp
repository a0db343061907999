/*
 * Corrects the probe's position and zero against the calibration disk. The XY wizard scans for the
 * disk's edges and passes the found positions to the coordinate system, repeating the passes so
 * that later ones refine earlier ones. The zero wizard runs a motion program to bring the probe
 * onto the disk, takes both tips' zeros there and their neutral values in the air, then checks the
 * result. It stores the old zeros and neutral values in Start, and Cancel puts them back. Both
 * wizards test for a stop between moves and return early without an error.
 */
#include "src/cycles/wizards/NProbeXYZeroCalibrations.h"

#include <cmath>

#include "src/cycles/NCycleException.h"
#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/BnrMotionSystem.h"
#include "src/machine/NAxis.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NProbe.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/machine/parts/NFrontDoor.h"
#include "src/machine/parts/NLensClamp.h"
#include "src/machine/parts/NProbingSystem.h"
#include "src/utils/core/NClock.h"

namespace {

constexpr uint32_t kZeroSettleMs = 5000;

}  // namespace

// --------------------------------------------------------------------------- NProbeXYCalibration

NProbeXYCalibration::NProbeXYCalibration(NCycleMachine* machine) : NDiskCalibration(machine, kId) {
    // X is settled before Y: three X passes, then up to two Y passes, each skipped after a stop.
    SetSteps({{0, "Calibrating Probe XY", 0, [this] { PrepareOnDisk(); }},
              {1, nullptr, 40,
               [this] {
                   // Each pass starts from the values the one before wrote.
                   for (int i = 0; i < 3; ++i) {
                       CalibrateX();
                   }
               }},
              {2, nullptr, 70,
               [this] {
                   if (!Stopped()) {
                       CalibrateY();
                   }
                   if (!Stopped()) {
                       CalibrateY();
                   }
               }},
              {3, nullptr, 0, [this] { MoveHome(); }}});
}

void NProbeXYCalibration::CalibrateX() {
    const double h = mProbeHeightOffset;
    NCoordinateSystem* coordinates = mParts->GetCoordinateSystem();
    NProbesPart* probing = mParts->GetProbingSystem();
    const NCS_AxisPosition start =
        coordinates->ProbeToAxisPosition(NCS_ProbePosition(20.0, 0.0, h, 0.0, 90.0), false);
    NCS_AxisPosition end = start;
    end.mX += 10.0;
    // The upper tip's own X offset is cleared before the scan, so an old value does not enter the
    // edge positions measured below.
    probing->GetUpperProbe().GetXOffset().SetValue(0.0);
    const bool type1 = probing->IsProbeTipsType1();
    const NProbedEdge edge = ProbeEdge(start, end, 5.0, 1000, 0.012, h, true, type1);
    const double frontX = edge.front.GetX();
    const double backX = edge.back.GetX();
    // An edge can be found and still be refused: the scan starts at X 20, so a curve at 20.6 lies
    // too close to the start to be the disk's edge near 25. Each reason is logged before the one
    // error is thrown.
    if (!edge.found || frontX < kMinEdgeX || backX < kMinEdgeX) {
        if (!edge.found) {
            NLog::Write(mLog, NLogCategory::Sys, 3, "Point A not detected");
        }
        if (frontX < kMinEdgeX) {
            NLog::Write(mLog, NLogCategory::Sys, 3, "Point A front curve = %0.3fmm >=21.00",
                        frontX);
        }
        if (backX < kMinEdgeX) {
            NLog::Write(mLog, NLogCategory::Sys, 3, "Point A back curve = %0.3fmm >=21.00", backX);
        }
        throw NCycleException(6407);
    }
    if (Stopped()) {
        return;
    }
    // The edge is expected at 25.5 or 25.0 mm, depending on the type of probe tips fitted. The
    // lower tip is then aligned from the difference between the front and back curves.
    coordinates->AdjustProbeXOffset(backX, type1 ? 25.5 : 25.0);
    probing->GetLowerProbe().AdjustXOffset(frontX, backX);
}

// Finds two edges by scanning in opposite Y directions and hands both to the coordinate system,
// which corrects the Y offset from the pair. Before scanning, it closes the probe at each start to
// see whether the tips landed in the divot.
void NProbeXYCalibration::CalibrateY() {
    const double h = mProbeHeightOffset;
    NCoordinateSystem* coordinates = mParts->GetCoordinateSystem();
    NProbesPart* probing = mParts->GetProbingSystem();
    SetUseProbeSettingsEx(true);
    const bool bAxisType = mParts->GetBAxisType() != 0;
    // The two starts lie 10 mm apart in either case, at 15 and 5 or at 5 and -5. The same flag
    // goes to AdjustProbeYOffset, so the two choices must stay in step.
    const double yA = bAxisType ? 15.0 : 5.0;
    const double yB = bAxisType ? 5.0 : -5.0;
    NCS_AxisPosition a =
        coordinates->ProbeToAxisPosition(NCS_ProbePosition(23.0, yA, h, 0.0, 180.0), false);
    NCS_AxisPosition b =
        coordinates->ProbeToAxisPosition(NCS_ProbePosition(23.0, yB, h, 0.0, 180.0), false);
    // Keeps start B from going far below zero on the Y axis: -1.4 becomes -0.8, while -0.9 stays.
    // The scan from B then runs towards positive Y.
    if (b.mY < -1.0) {
        b.mY = -0.8;
    }
    const NCS_ProbePosition park(100.0, 0.0, h, 0.0, 0.0);
    for (const int32_t mask :
         {NCoordinateSystem::kMaskX, NCoordinateSystem::kMaskY, NCoordinateSystem::kMaskAll}) {
        MoveProbe(park, 250.0, mask);
    }
    if (Stopped()) {
        return;
    }
    probing->LowerProbe(true, false);
    if (Stopped()) {
        return;
    }
    // Opens before moving and closes after, so the tips do not drag across the disk. A null target
    // means the park position. Answers false after a stop.
    const auto openMoveClose = [&](const NCS_AxisPosition* axes, double speed) {
        probing->OpenProbe(true, false);
        if (Stopped()) {
            return false;
        }
        if (axes != nullptr) {
            MoveAxes(*axes, NCoordinateSystem::kMaskAll, speed);
        } else {
            MoveProbe(park, speed, NCoordinateSystem::kMaskAll);
        }
        if (Stopped()) {
            return false;
        }
        probing->CloseProbe(true, false);
        return !Stopped();
    };
    // Needs the probe closed at a start position, since it judges the thickness measured there. It
    // shifts both starts by the same amount, which keeps their distance.
    const auto divot = [&](double shift) {
        if (probing->GetThickness() < kDivotThickness) {
            a.mY += shift;
            b.mY += shift;
            NLog::Write(mLog, NLogCategory::Sys, 2,
                        "Calibration started in divot!  Adjusting starting position A start Y: "
                        "%0.2f B start Y: %0.2f",
                        yA, yB);
        }
    };
    if (!openMoveClose(&a, 250.0)) {
        return;
    }
    divot(kDivotThickness);
    if (!openMoveClose(&b, 100.0)) {
        return;
    }
    divot(-kDivotThickness);
    if (!openMoveClose(nullptr, 250.0)) {
        return;
    }
    NCS_AxisPosition endA = a;
    NCS_AxisPosition endB = b;
    // The scans are 5 mm long and run in opposite directions, A towards negative Y and B towards
    // positive Y.
    endA.mY -= 5.0;
    endB.mY += 5.0;
    const NProbedEdge edgeA = ProbeEdge(a, endA, 10.0, 1000, 0.012, h, true, false);
    if (Stopped()) {
        return;
    }
    const NProbedEdge edgeB = ProbeEdge(b, endB, 10.0, 1000, 0.012, h, true, false);
    if (Stopped()) {
        return;
    }
    // Both scans are finished before either result is judged, so the log names both points when
    // both are missing.
    if (!edgeA.found) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Point A not detected");
    }
    if (!edgeB.found) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Point B not detected");
    }
    if (!edgeA.found || !edgeB.found) {
        SetUseProbeSettingsEx(false);
        throw NCycleException(6407);
    }
    coordinates->AdjustProbeYOffset(edgeA.back.GetY(), edgeB.back.GetY(), bAxisType);
    SetUseProbeSettingsEx(false);
}

// ------------------------------------------------------------------------- NProbeZeroCalibration

NProbeZeroCalibration::NProbeZeroCalibration(NCycleMachine* machine)
    : NDiskCalibration(machine, kId) {
    // The first step clears an earlier stop; otherwise SetProbeZeros would return at once.
    SetSteps({{0, "Running Daily Probe Calibration", 20,
               [this] {
                   ClearStopped();
                   PrepareOnDisk();
               }},
              {1, nullptr, 30, [this] { FindDiskAngle(); }},
              {2, nullptr, 10, [this] { SetProbeZeros(); }},
              {3}});
}

// Must run before SetProbeZeros, which overwrites these four values in the live probes.
void NProbeZeroCalibration::Start() {
    NProbesPart* probing = mParts->GetProbingSystem();
    mSavedUpperAnalogZero = probing->GetUpperProbe().GetAnalogZero().GetValue();
    mSavedLowerAnalogZero = probing->GetLowerProbe().GetAnalogZero().GetValue();
    mSavedUpperNeutralValue = probing->GetUpperProbe().GetNeutralValue().GetValue();
    mSavedLowerNeutralValue = probing->GetLowerProbe().GetNeutralValue().GetValue();
}

// Writes the stored values back and changes nothing else, so a second call does no harm;
// CheckProbes calls it itself before throwing. The neutral values are kept as doubles and go back
// as whole counts.
void NProbeZeroCalibration::Cancel() {
    NProbesPart* probing = mParts->GetProbingSystem();
    probing->GetUpperProbe().GetAnalogZero().SetValue(mSavedUpperAnalogZero);
    probing->GetLowerProbe().GetAnalogZero().SetValue(mSavedLowerAnalogZero);
    probing->GetUpperProbe().GetNeutralValue().SetValue(
        static_cast<int32_t>(mSavedUpperNeutralValue));
    probing->GetLowerProbe().GetNeutralValue().SetValue(
        static_cast<int32_t>(mSavedLowerNeutralValue));
}

// Works in two halves that must not be swapped: the zeros are taken on the disk at X 35, the
// neutral values after parking at X 100 with the tips closed on nothing.
void NProbeZeroCalibration::SetProbeZeros() {
    if (Stopped()) {
        return;
    }
    NProbesPart* probing = mParts->GetProbingSystem();
    NProbe& upper = probing->GetUpperProbe();
    NProbe& lower = probing->GetLowerProbe();
    const NCS_ProbePosition park(100.0, 0.0, 0.0, 0.0, 0.0);
    BnrGCodeGenerator program(mParts->GetCoordinateSystem(), mParts->GetCollisionConfig());
    program.WriteSpeed(0.0);
    program.WriteProbeMove(250.0, park, true);
    program.WriteM206();
    program.WriteProbeMove(250.0, NCS_ProbePosition(35.0, 0.0, 0.0, 0.0, 0.0), true);
    program.WriteM210();
    program.Close();
    const int32_t result = mParts->GetMotionBoard()->ExecuteGCodeFile(program);
    // A stop is tested before the result, so a program ended by the operator's stop is not
    // reported as a failure.
    if (Stopped()) {
        return;
    }
    if (result != NMotionResult::kReached) {
        // A failed program leaves the probes as they were and fails the wizard with its result,
        // so the operator learns that the daily calibration did not take place.
        NLog::Write(mLog, NLogCategory::Sys, 1, "GCode execution didn't succeed. Error = %d",
                    result);
        Fail(result);
        return;
    }
    NUtils::NClock::Sleep(kZeroSettleMs);
    const double pL = lower.GetPosition();
    const int32_t rU = upper.GetRawValue();
    // The tips should stand 4 mm apart here, upper at 0 and lower at -4. With the lower tip
    // reading -4.2, its zero moves to the count for -0.2 mm, and the same raw count then reads
    // -4.0. The old zero is still needed for this conversion.
    const double zL = lower.MmToAnalog(pL + 4.0);
    if (Stopped()) {
        return;
    }
    upper.GetAnalogZero().SetValue(rU);
    lower.GetAnalogZero().SetValue(zL);
    // The probe opens before it leaves the disk and closes again only when parked and raised.
    probing->OpenProbe(true, false);
    MoveProbe(park, 250.0, NCoordinateSystem::kMaskAll);
    if (Stopped()) {
        return;
    }
    probing->RaiseProbe(true, true);
    probing->CloseProbe(true, false);
    NUtils::NClock::Sleep(kZeroSettleMs);
    // Raw counts of the closed tips in the air, taken after the settling time.
    upper.SetNeutralValue(upper.GetRawValue());
    lower.SetNeutralValue(lower.GetRawValue());
    CheckProbes();
}

void NProbeZeroCalibration::CheckProbes() {
    NProbesPart* probing = mParts->GetProbingSystem();
    const double cd = probing->GetClosedDifference();
    // Both values are tested by size, so -2.1 fails like 2.1, while exactly 2.0 still passes.
    if (std::fabs(cd) > 2.0 || std::fabs(probing->GetThickness()) > 2.0) {
        NLog::Write(mLog, NLogCategory::Cycle, 1, "Error in calibration! Closed Difference = %0.2f",
                    cd);
        Cancel();
        throw NCycleException(6416);
    }
}
