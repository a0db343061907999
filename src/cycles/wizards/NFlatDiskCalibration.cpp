/*
 * Two operator-attended disk wizards are set up here as step tables, each step a lambda on the
 * wizard. The flat-disk wizard records probing runs around a nominal radius of 45 and evaluates
 * the rows they return. The edge search and the notch check only log what they find, while the
 * angle search stores mBestAngle, which the tilt measurement in the next step reads, so those two
 * steps must keep their order. A stopped run ends its routine quietly; a missing edge or missing
 * level data throws.
 */
#include "src/cycles/wizards/NFlatDiskCalibration.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "src/cycles/NCycleException.h"
#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/NAxis.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NMachineProbeData.h"
#include "src/machine/NProbe.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/utils/core/NFolders.h"

// ------------------------------------------------------------------------ NInsertCalibrationDisk

NInsertCalibrationDisk::NInsertCalibrationDisk(NCycleMachine* machine)
    : NDiskCalibration(machine, kId) {
    // The door is opened only when it reports closed. After the operator's step it is closed again
    // before the clamp grips the disk at pressure 100.
    SetSteps({{0, nullptr, 0,
               [this] {
                   NFrontDoorPart* door = mParts->GetFrontDoor();
                   if (door->IsClosed()) {
                       door->Open(true, false);
                   }
               }},
              // The operator puts the disk into the chuck.
              {1, nullptr, 5, [this] { WaitForOperator(); }},
              {2, nullptr, 5,
               [this] {
                   mParts->GetFrontDoor()->Close(true, false);
                   mParts->GetLensClamp()->Close(100, false);
               }},
              {3}});
}

// -------------------------------------------------------------------------- NFlatDiskCalibration

NFlatDiskCalibration::NFlatDiskCalibration(NCycleMachine* machine)
    : NDiskCalibration(machine, kId) {
    // The operator inserts the flat disk in step 1 of this very wizard, so the calibration disk is
    // not requested.
    SetNeedsDisk(false);
    SetSteps({{0, nullptr, 0,
               [this] {
                   mParts->GetLensClamp()->Open(false);
                   mParts->GetFrontDoor()->Open(true, false);
               }},
              // The operator puts the flat disk into the chuck.
              {1, nullptr, 20, [this] { WaitForOperator(); }},
              {2, nullptr, 20,
               [this] {
                   // The door is shut before the clamp and the probe move, and the disk is clamped
                   // before FindDiskEdge touches it.
                   mParts->GetFrontDoor()->Close(true, false);
                   mParts->GetLensClamp()->Close(150, false);
                   FindDiskEdge();
               }},
              {3, nullptr, 20, [this] { CheckNotch(); }},
              {4, nullptr, 20, [this] { FindBestAngle(); }},
              {5, nullptr, 20, [this] { MeasureBAxisTilt(); }},
              {6}});
}

std::optional<double> NFlatDiskCalibration::FindEdgeX(const std::vector<BnrRawProbePoint>& rows) {
    for (size_t i = 1; i < rows.size(); ++i) {
        // Only neighbouring rows are compared, and a jump in either direction counts. Lower
        // readings of 100, 101 and 130 differ by 1 and 29, so the X of the third row is returned;
        // a change of exactly 20 is not an edge. Fewer than two rows give no result.
        if (std::abs(rows[i - 1].lower - rows[i].lower) > kEdgeCounts) {
            return rows[i].x;
        }
    }
    return std::nullopt;
}

void NFlatDiskCalibration::FindDiskEdge() {
    const double h = mProbeHeightOffset;
    const double r = mSearchRadius;
    // With a search radius of 45 the probe passes from radius 35 to 55 at C 0, crossing the place
    // where the edge is expected.
    const auto rows = RunRecording(NCS_ProbePosition(r - 10.0, 0.0, h, 0.0, 0.0),
                                   {NCS_ProbePosition(r + 10.0, 0.0, h, 0.0, 0.0)}, 100.0);
    // No rows means the wizard was stopped, which must not be reported as a missing edge.
    if (!rows) {
        return;
    }
    const std::optional<double> x = FindEdgeX(*rows);
    if (!x) {
        NLog::Write(mLog, NLogCategory::Sys, 1,
                    "FlatDisk calibration : No edge detected on the disk");
        throw NCycleException(6400);
    }
    // The rows hold X with the probe's offset in it; taking the offset out gives the edge in the
    // probe positions' own terms.
    const double edge = *x - mParts->GetCoordinateSystem()->GetProbeXOffset();
    NLog::Write(mLog, NLogCategory::Sys, 1, "FlatDisk calibration : Disk edge found at %0.3fmm",
                edge);
}

void NFlatDiskCalibration::CheckNotch() {
    // The sweep runs at radius 43, just inside the nominal edge. It covers a turn and a quarter so
    // that a notch lying across 0 degrees is still seen whole: a drop at 350 finds its rise at
    // 370.
    const auto rows = RunSweep(mSearchRadius - 2.0, {0.0, 90.0, 180.0, 270.0, 360.0, 450.0});
    if (!rows) {
        return;
    }
    double a0 = -1.0;
    double a1 = -1.0;
    FindDropAndRise(InSweepAngles(*rows), a0, a1);
    NLog::Write(mLog, NLogCategory::Sys, 1, "FlatDisk calibration : Notch check %0.3f-%0.3f", a0,
                a1);
}

std::optional<NFlatDiskCalibration::Level> NFlatDiskCalibration::FindLevel(
    const std::vector<NProbePathPoint>& points) {
    if (points.empty()) {
        return std::nullopt;
    }
    // The starting values of -9999 and 9999 lie outside the expected readings, so the first point
    // replaces both the highest and the lowest.
    Level level;
    for (const NProbePathPoint& point : points) {
        const double p = point.GetProbeValue();
        if (p > level.maxP) {
            level.maxP = p;
            level.maxC = point.GetC();
        }
        if (p < level.minP) {
            level.minP = p;
            level.minC = point.GetC();
        }
    }
    // On a tilted flat face the highest and lowest points lie half a turn apart, and the face is
    // level midway between them. A maximum at 30 and a minimum at 210 give 120.
    level.bestAngle = (level.maxC + level.minC) / 2.0;
    return level;
}

void NFlatDiskCalibration::FindBestAngle() {
    const double h = mProbeHeightOffset;
    const double r1 = mSearchRadius - 7.0;
    const double r2 = r1 - 5.0;
    const NCS_ProbePosition park(100.0, 0.0, h, 0.0, 0.0);
    BnrGCodeGenerator program(mParts->GetCoordinateSystem(), mParts->GetCollisionConfig());
    program.WriteSpeed(0.0);
    program.WriteProbeMove(250.0, park, false);
    program.WriteM206();
    program.WriteProbeMove(100.0, NCS_ProbePosition(r2, 0.0, h, 0.0, 0.0), false);
    program.WriteM210();
    program.WriteM213();
    program.WriteProbeMove(100.0, NCS_ProbePosition(r1, 0.0, h, 0.0, 0.0), false);
    // Between stations the probe turns at 0.1 off the measuring height and comes back to it before
    // M214, so each station is approached from the same side. Steps of 3 degrees from 0 to 360
    // take in both ends, which are the same spot on the disk.
    for (int32_t angle = 0; angle <= 360; angle += 3) {
        program.WriteProbeMove(200.0, NCS_ProbePosition(r1, 0.0, h + 0.1, 0.0, angle), false);
        program.WriteProbeMove(200.0, NCS_ProbePosition(r1, 0.0, h, 0.0, angle), false);
        program.WriteM214();
    }
    program.WriteM205();
    program.WriteProbeMove(100.0, park, false);
    program.WriteM207();
    program.Close();
    const int32_t result = mParts->GetMotionBoard()->ExecuteGCodeFile(program);
    if (result != NMotionResult::kReached) {
        if (result == NMotionResult::kFailed) {
            NLog::Write(mLog, NLogCategory::Cycle, 1, "PLC error(s) have occured");
        } else {
            NLog::Write(mLog, NLogCategory::Cycle, 1, "GCode execution didn't succeed. Error = %d",
                        result);
        }
        // A stop also keeps the program from reaching its end, so it is checked before the throw;
        // mBestAngle then keeps its former value.
        if (Stopped()) {
            return;
        }
        // Without the level search the tilt would be measured at an arbitrary angle.
        throw NCycleException(6402);
    }
    const BnrRawProbeData raw(false, true);
    const std::unique_ptr<NMachineProbeData> data = raw.ToMachineProbeData(
        *mParts->GetCoordinateSystem(), mParts->GetProbingSystem()->GetUpperProbe(), 1.0);
    // Written before the drift correction, so the file holds the uncorrected readings.
    data->WriteCsv(std::string(NFolders::kTemp) + "/flatDiskCalibration.csv");
    // Drift over the turn would shift the highest and lowest values, so it is taken out before the
    // level search.
    data->CorrectDrift(0, -1);
    const std::optional<Level> level = FindLevel(data->GetPoints());
    if (!level) {
        NLog::Write(mLog, NLogCategory::Cycle, 1, "FlatDisk calibration : No level data recorded");
        throw NCycleException(6402);
    }
    // The level angle is found in the probe's angles; the tilt measurement turns the C axis to it.
    mBestAngle = mParts->GetCoordinateSystem()->GetChuckCOffset() - level->bestAngle;
    // The logged MaxC and MinC are probe angles but BestAngle is a C axis angle: with a chuck C
    // offset of 5 and a level angle of 120 it reads -115.
    NLog::Write(mLog, NLogCategory::Cycle, 3, "MaxP: %f MinP: %f MaxC: %f MinC: %f BestAngle: %f",
                level->maxP, level->minP, level->maxC, level->minC, mBestAngle);
}

void NFlatDiskCalibration::MeasureBAxisTilt() {
    // FindBestAngle must have run before; until then mBestAngle is 0. The probe does not go to
    // park first, and the offset is written before it leaves the disk.
    MeasureFaceTilt(mBestAngle, false, true);
}
