/*
 * Measures a disk held in the lens clamp with the machine's probes and passes the readings on as
 * corrections of the chuck's B and C offsets. A recorded sweep around the disk yields the angle of
 * its pad, and that angle sets the C axis for the second measurement: touching the face at two
 * radii for B, or dragging across an edge at two heights for C. The angle travels between steps in
 * mDiskAngle, so the steps depend on their order. Helpers return early after a stop, and callers
 * test Stopped or an empty optional before using a result.
 */
#include "src/cycles/wizards/NDiskCalibration.h"

#include <algorithm>
#include <cmath>

#include "src/cycles/NCycleException.h"
#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/NAxis.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NProbe.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/utils/core/NClock.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Recordings and the tilt measurement both end at this probe X, clear of the radii they measure
// at.
constexpr double kProbeParkX = 100.0;
constexpr double kReferenceRadius = 35.0;
// The reference angle lies this far before the pad's far edge.
constexpr double kReferenceShift = 130.0;
constexpr uint32_t kSettleMs = 1000;

double Degrees(double radians) {
    return radians * 180.0 / kPi;
}

}  // namespace

// ------------------------------------------------------------------------------ NDiskCalibration

NDiskCalibration::NDiskCalibration(NCycleMachine* parts, int32_t wizardId)
    : NCalibrationWizard(parts, wizardId) {
    // This runs during construction, so merely building a disk wizard already sets the industrial
    // clamp height on the machine, before Start or any step.
    PrepareDisk();
}

void NDiskCalibration::PrepareDisk() {
    // Read once and used as the Z of every probe position here, and added to the upper probe's
    // reading in the tilt measurement, so both share one height reference.
    mProbeHeightOffset = mParts->GetProbeHeightOffset();
    SetNeedsDisk(true);
    mParts->SetIndustrialClampHeight(kDiskClampHeight);
}

bool NDiskCalibration::MoveProbe(const NCS_ProbePosition& probe, double speed, int32_t mask) {
    // The collision configuration is fetched for each move, so a change made between two moves
    // counts from the next one.
    return mParts->GetCoordinateSystem()->MoveProbeTo(probe, speed, mParts->GetCollisionConfig(),
                                                      mask);
}

void NDiskCalibration::PrepareOnDisk() {
    mParts->GetFrontDoor()->Close(true, false);
    MoveHome();
    mParts->GetLensClamp()->Close(kDiskClampPressure, false);
}

// Writes a program, runs it and reads the raw rows back. An empty optional means that the wizard
// was stopped; a run without data comes back as an empty vector instead, and the callers treat the
// two differently.
std::optional<std::vector<BnrRawProbePoint>> NDiskCalibration::RunRecording(
    const NCS_ProbePosition& start, const std::vector<NCS_ProbePosition>& pass, double passFeed) {
    const double h = mProbeHeightOffset;
    const NCS_ProbePosition park(kProbeParkX, 0.0, h, 0.0, 0.0);
    BnrGCodeGenerator program(mParts->GetCoordinateSystem(), mParts->GetCollisionConfig());
    program.WriteSpeed(0.0);
    program.WriteProbeMove(250.0, park, false);
    program.WriteM206();
    program.WriteProbeMove(250.0, start, false);
    program.WriteM210();
    program.WriteM204();
    // Only the moves of the pass stand between M204 and M205; the approach from the park position
    // and the way back, both at 250, stay outside.
    for (const NCS_ProbePosition& point : pass) {
        program.WriteProbeMove(passFeed, point, false);
    }
    program.WriteM205();
    program.WriteProbeMove(250.0, park, false);
    program.WriteM207();
    program.Close();
    if (Stopped()) {
        return std::nullopt;
    }
    mParts->GetProbingSystem()->SetProbeSettings(0, 1000.0);
    if (mParts->GetMotionBoard()->ExecuteGCodeFile(program) != NMotionResult::kReached) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "GCode execution didn't succeed");
    }
    // The stop is tested again because it may have come while the program ran, and the rows would
    // then cover only part of the pass.
    if (Stopped()) {
        return std::nullopt;
    }
    const BnrRawProbeData raw(false, true);
    std::vector<BnrRawProbePoint> rows;
    rows.reserve(raw.GetCount());
    for (size_t i = 0; i < raw.GetCount(); ++i) {
        rows.push_back(raw.GetPoint(i));
    }
    return rows;
}

std::optional<std::vector<BnrRawProbePoint>> NDiskCalibration::RunSweep(
    double radius, const std::vector<double>& angles) {
    const double h = mProbeHeightOffset;
    std::vector<NCS_ProbePosition> pass;
    for (const double c : angles) {
        pass.emplace_back(radius, 0.0, h, 0.0, c);
    }
    return RunRecording(NCS_ProbePosition(radius, 0.0, h, 0.0, 0.0), pass, 100.0);
}

// Compares neighbouring rows of the upper probe and keeps the first fall and the first rise after
// it, each as the C value of the later row. A rise met before any fall is skipped, so the rise
// always follows the drop in sweep order. -1 stands for not found, which is why the rows must
// carry non-negative sweep angles.
void NDiskCalibration::FindDropAndRise(const std::vector<BnrRawProbePoint>& rows, double& drop,
                                       double& rise) {
    drop = -1.0;
    rise = -1.0;
    for (size_t i = 1; i < rows.size(); ++i) {
        const int32_t d = rows[i - 1].upper - rows[i].upper;
        if (d > kPadEdgeCounts && drop == -1.0) {
            drop = rows[i].c;
        }
        // A drop found at exactly 0 degrees never allows a rise.
        if (d < -kPadEdgeCounts && drop > 0.0 && rise == -1.0) {
            rise = rows[i].c;
        }
    }
}

// The pad reaches from the rise to the drop, and the drop is met first, so it is moved on by a
// full turn before subtracting. A drop at 100 and a rise at 370 give 460 - 370 = 90, which lies
// between 80 and 100, and the answer is 370 - 130 = 240. With neither edge found both stay -1, the
// span is 0 and there is no angle.
std::optional<double> NDiskCalibration::EvaluateDiskAngle(
    const std::vector<BnrRawProbePoint>& rows) {
    double a0 = -1.0;
    double a1 = -1.0;
    FindDropAndRise(rows, a0, a1);
    if (a0 < a1) {
        a0 += 360.0;
    }
    const double span = a0 - a1;
    if (span > 80.0 && span < 100.0) {
        return a1 - kReferenceShift;
    }
    return std::nullopt;
}

std::vector<BnrRawProbePoint> NDiskCalibration::InSweepAngles(
    std::vector<BnrRawProbePoint> rows) const {
    // The C axis runs against the probe's angle (axis C = "chuckCoffset" - probe C), so the rows
    // of a sweep over rising probe angles fall in C; the pad's edges are searched in the order
    // the sweep met them.
    const double chuckC = mParts->GetCoordinateSystem()->GetChuckCOffset();
    for (BnrRawProbePoint& row : rows) {
        row.c = chuckC - row.c;
    }
    return rows;
}

double NDiskCalibration::FindDiskAngle() {
    // The sweep goes 90 degrees past a full turn, so a rise beyond 360, such as one at 370, is
    // still recorded.
    const auto rows = RunSweep(kReferenceRadius, {0.0, 90.0, 180.0, 270.0, 360.0, 450.0});
    if (!rows) {
        // After a stop this is only a filler, not a measured angle.
        return 0.0;
    }
    const std::optional<double> angle = EvaluateDiskAngle(InSweepAngles(*rows));
    if (!angle) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "No Edge detected on the disk");
        throw NCycleException(6400);
    }
    // Back to the C axis's values, which the disk procedures move to.
    return mParts->GetCoordinateSystem()->GetChuckCOffset() - *angle;
}

// Touches the disk's face at probe X 35 and 20 with the C axis held at cAngle, and hands both
// pairs of X axis position and height to the B calibration. With calibrateBeforeReturn the result
// is applied before the probe travels back, so a later stop does not lose it; otherwise a stop on
// the way back discards the measurement.
void NDiskCalibration::MeasureFaceTilt(double cAngle, bool fromPark, bool calibrateBeforeReturn) {
    const double h = mProbeHeightOffset;
    NProbesPart* probing = mParts->GetProbingSystem();
    NCoordinateSystem* coordinates = mParts->GetCoordinateSystem();
    const auto at = [h](double x, double lift) {
        return NCS_ProbePosition(x, 0.0, h + lift, 0.0, 0.0);
    };
    if (fromPark) {
        // The park position is approached axis by axis, X first, then Y, then everything that
        // remains.
        for (const int32_t mask :
             {NCoordinateSystem::kMaskX, NCoordinateSystem::kMaskY, NCoordinateSystem::kMaskAll}) {
            MoveProbe(at(kProbeParkX, 0.0), 250.0, mask);
            if (Stopped()) {
                return;
            }
        }
    }
    MoveAxes(NCS_AxisPosition(200.0, 200.0, 50.0, -33.0, cAngle), NCoordinateSystem::kMaskC);
    if (Stopped()) {
        return;
    }
    probing->LowerProbe(true, false);
    if (Stopped()) {
        return;
    }
    // The probe is opened before it moves in over the disk and closed only at X 35; the way out
    // mirrors this, opening at 35 before the move to the park position.
    probing->OpenProbe(true, false);
    if (Stopped()) {
        return;
    }
    MoveProbe(at(35.0, 0.0), 250.0, NCoordinateSystem::kMaskX);
    probing->CloseProbe(true, false);
    if (Stopped()) {
        return;
    }
    // Each reading is taken on a fresh touch from 0.1 mm above, after the tip has settled.
    const auto touch = [&](double x, double& z, double& xAxis) {
        MoveProbe(at(x, 0.1), 10.0, NCoordinateSystem::kMaskZ);
        if (Stopped()) {
            return false;
        }
        MoveProbe(at(x, 0.0), 10.0, NCoordinateSystem::kMaskZ);
        NUtils::NClock::Sleep(kSettleMs);
        z = probing->GetUpperProbe().GetPosition() + h;
        xAxis = mParts->GetAxis('X')->GetPosition();
        return true;
    };
    double z1 = 0.0;
    double x1 = 0.0;
    if (!touch(35.0, z1, x1)) {
        return;
    }
    // The tip passes the second radius, is lifted and set down again at 15, and then comes back
    // outwards to 20, where the reading is taken.
    for (const double x : {15.0, 20.0}) {
        MoveProbe(at(x, 0.0), 10.0, NCoordinateSystem::kMaskX);
        if (Stopped()) {
            return;
        }
        if (x == 15.0) {
            MoveProbe(at(x, 0.1), 10.0, NCoordinateSystem::kMaskZ);
            if (Stopped()) {
                return;
            }
            MoveProbe(at(x, 0.0), 10.0, NCoordinateSystem::kMaskZ);
            if (Stopped()) {
                return;
            }
        }
    }
    double z2 = 0.0;
    double x2 = 0.0;
    if (!touch(20.0, z2, x2)) {
        return;
    }
    if (calibrateBeforeReturn) {
        coordinates->CalibrateChuckBOffset(x1, z1, x2, z2);
    }
    MoveProbe(at(35.0, 0.0), 10.0, NCoordinateSystem::kMaskX);
    if (Stopped()) {
        return;
    }
    probing->OpenProbe(true, false);
    if (Stopped()) {
        return;
    }
    MoveProbe(at(kProbeParkX, 0.0), 100.0, NCoordinateSystem::kMaskAll);
    if (Stopped()) {
        return;
    }
    probing->RaiseProbe(true, false);
    if (Stopped()) {
        return;
    }
    // Every stop above returns early, so this point is reached only after the probe has been
    // raised.
    if (!calibrateBeforeReturn) {
        coordinates->CalibrateChuckBOffset(x1, z1, x2, z2);
    }
}

// ----------------------------------------------------------------------------- NBaxisCalibration

NBaxisCalibration::NBaxisCalibration(NCycleMachine* machine, bool withRunout)
    : NDiskCalibration(machine, kId), mWithRunout(withRunout) {
    // The run-out is measured before the tilt but applied after it, in step 4. That step adds to
    // the offset's present value, so running it twice would count the run-out twice; after a stop
    // it changes nothing.
    SetSteps({{0, "Calibrating B Axis", 0,
               [this] {
                   MoveHome();
                   mParts->GetFrontDoor()->Close(true, false);
                   mParts->GetLensClamp()->Close(kDiskClampPressure, false);
               }},
              {1, nullptr, 20, [this] { mDiskAngle = FindDiskAngle(); }},
              {2, nullptr, mWithRunout ? 20 : 0,
               [this] {
                   if (mWithRunout) {
                       mRunoutBOffset = MeasureRunout();
                   }
               }},
              {3, nullptr, 40, [this] { MeasureBAxisTilt(); }},
              {4, nullptr, 0,
               [this] {
                   if (!Stopped()) {
                       NDoubleParam* offset =
                           mParts->GetCoordinateSystem()->GetOffset("chuckBoffset");
                       offset->SetValue(offset->GetValue() + mRunoutBOffset);
                   }
               }},
              {5}});
}

// Takes the deviation of the last reading from the middle between highest and lowest, and turns it
// into an angle over the sweep radius. The last row belongs to 360 degrees, which is the 0 degree
// position again. With extremes 0.06 and 0.02 and a last value of 0.03 the deviation is 0.01; over
// a radius of 30, say, that would be about 0.019 degrees. A last reading above the middle gives a
// negative angle.
std::optional<double> NBaxisCalibration::RunoutOffset(const std::vector<double>& upperMm) {
    if (upperMm.empty()) {
        return std::nullopt;
    }
    double highest = upperMm.front();
    double lowest = upperMm.front();
    for (const double value : upperMm) {
        highest = std::max(highest, value);
        lowest = std::min(lowest, value);
    }
    const double middle = (highest + lowest) / 2.0;
    const double runoutAt0 = middle - upperMm.back();
    return Degrees(std::atan(runoutAt0 / kRunoutRadius));
}

double NBaxisCalibration::MeasureRunout() {
    // No conversion to sweep angles is needed here, since only the heights and the order of the
    // rows count.
    const auto rows = RunSweep(kRunoutRadius, {0.0, 90.0, 180.0, 270.0, 360.0});
    if (!rows) {
        return 0.0;
    }
    const NProbe& upper = mParts->GetProbingSystem()->GetUpperProbe();
    std::vector<double> mm;
    mm.reserve(rows->size());
    for (const BnrRawProbePoint& row : *rows) {
        mm.push_back(upper.AnalogToMm(row.upper));
    }
    const std::optional<double> offset = RunoutOffset(mm);
    if (!offset) {
        // A run that recorded nothing has nothing to measure: nothing is stored from it.
        NLog::Write(mLog, NLogCategory::Sys, 1, "No run-out data recorded");
        throw NCycleException(6402);
    }
    // RunoutOffset has already refused an empty list, so these iterators and mm.back() are valid.
    const auto [low, high] = std::minmax_element(mm.begin(), mm.end());
    NLog::Write(mLog, NLogCategory::Sys, 7, "Runout = %0.3f mm", *high - *low);
    NLog::Write(mLog, NLogCategory::Sys, 7, "RunoutAt0Deg = %0.3f mm",
                (*high + *low) / 2.0 - mm.back());
    NLog::Write(mLog, NLogCategory::Sys, 7, "BAxisOffset = %0.3f deg", *offset);
    return *offset;
}

void NBaxisCalibration::MeasureBAxisTilt() {
    // The face is touched a quarter turn below the disk angle: a disk angle of -235 puts the C
    // axis at -325.
    MeasureFaceTilt(mDiskAngle - 90.0, true, false);
}

// ----------------------------------------------------------------------------- NCaxisCalibration

NCaxisCalibration::NCaxisCalibration(NCycleMachine* machine) : NDiskCalibration(machine, kId) {
    SetSteps({{0, "Calibrating C Axis", 0, [this] { PrepareOnDisk(); }},
              {1, nullptr, 20, [this] { mDiskAngle = FindDiskAngle(); }},
              {2, nullptr, 40, [this] { MeasureCAxis(); }},
              {3}});
}

// Finds one edge of the disk at probe Y 0 and again at Y 30 and hands over the two points. If
// their X differs by 0.1, the line through them leans by about 0.19 degrees over those 30.
void NCaxisCalibration::MeasureCAxis() {
    const double h = mProbeHeightOffset;
    NCoordinateSystem* coordinates = mParts->GetCoordinateSystem();
    NCS_AxisPosition a1 =
        coordinates->ProbeToAxisPosition(NCS_ProbePosition(20.0, 0.0, h, 0.0, 90.0), true);
    NCS_AxisPosition a2 =
        coordinates->ProbeToAxisPosition(NCS_ProbePosition(20.0, 30.0, h, 0.0, 90.0), true);
    // The C computed from the probe position is replaced by the measured disk angle plus half a
    // turn, so the drag meets the edge however the disk was inserted.
    a1.mC = mDiskAngle + 180.0;
    a2.mC = mDiskAngle + 180.0;
    NCS_AxisPosition e1 = a1;
    NCS_AxisPosition e2 = a2;
    // The ends are copied after C was set, so each drag is a pure X move of 10 with the other axes
    // unchanged.
    e1.mX += 10.0;
    e2.mX += 10.0;
    const NProbedEdge edge1 = ProbeEdge(a1, e1, 5.0, 100, 0.05, h, true, false);
    if (Stopped()) {
        return;
    }
    const NProbedEdge edge2 = ProbeEdge(a2, e2, 5.0, 100, 0.05, h, true, false);
    if (Stopped()) {
        return;
    }
    // An edge that was not found gives no point to compute an offset from.
    if (!edge1.found || !edge2.found) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "C axis edge not detected");
        throw NCycleException(6403);
    }
    // X and C come from the upper probe's jump, while Y is the nominal height of the drag; the
    // lower probe's jump counts only through the found flag.
    const NCS_ProbePosition q1(edge1.back.GetX(), 0.0, h, 0.0, edge1.back.GetC());
    const NCS_ProbePosition q2(edge2.back.GetX(), 30.0, h, 0.0, edge2.back.GetC());
    coordinates->CalibrateChuckCOffset(q1, q2, 0.0);
}
