/*
 * Calibrates both probe tips from raw counts read at known Z heights, on the disk or on the probe
 * pad. Start stores the present values, the steps overwrite the live ones, and Cancel writes the
 * stored ones back unless mKeepCalibration is set. Disk and full pad runs share one sequence:
 * counts with the probe open, counts closed at two heights, a first fit over a nominal 20 mm, a Z
 * correction, then a second fit over the travel measured on the Z axis. Check readings and the
 * closed difference decide whether the result stands. A zero-only pad run skips both fits and the
 * Z corrections.
 */
#include "src/cycles/wizards/NProbeRangeCalibrations.h"

#include <cmath>

#include "src/cycles/NCycleException.h"
#include "src/machine/NAxis.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NProbe.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/machine/parts/NFrontDoor.h"
#include "src/machine/parts/NLensClamp.h"
#include "src/machine/parts/NProbingSystem.h"
#include "src/utils/core/NClock.h"

namespace {

constexpr uint32_t kProbeSettleMs = 5000;
constexpr uint32_t kNeutralSettleMs = 3000;
constexpr double kZeroTolerance = 0.2;
// Both tolerances are in mm and apply either way: at an expected -10, a reading of -10.4 passes
// and one of -9.4 fails.
constexpr double kTenTolerance = 0.5;
constexpr double kOutOfRange = 2.0;
constexpr double kTipsWorn = 0.8;

}  // namespace

// ------------------------------------------------------------------------ NProbeRangeCalibration

void NProbeRangeCalibration::SavedProbe::Save(NProbe& probe) {
    xOffset = probe.GetXOffset().GetValue();
    yOffset = probe.GetYOffset().GetValue();
    mmToAnalog = probe.GetMmToAnalog().GetValue();
    analogZero = probe.GetAnalogZero().GetValue();
    minValue = probe.GetMinValue().GetValue();
    maxValue = probe.GetMaxValue().GetValue();
    neutralValue = probe.GetNeutralValue().GetValue();
}

// Writes back whatever the struct holds, so Save must have run on it first; an unsaved struct
// would put zeros into the probe.
void NProbeRangeCalibration::SavedProbe::Restore(NProbe& probe) const {
    probe.GetXOffset().SetValue(xOffset);
    probe.GetYOffset().SetValue(yOffset);
    probe.GetMmToAnalog().SetValue(mmToAnalog);
    probe.GetAnalogZero().SetValue(analogZero);
    probe.GetMinValue().SetValue(minValue);
    probe.GetMaxValue().SetValue(maxValue);
    probe.GetNeutralValue().SetValue(neutralValue);
}

NProbeRangeCalibration::NProbeRangeCalibration(NCycleMachine* machine)
    : NDiskCalibration(machine, kId) {}

// Has to run before the first step: the steps write straight into the live probe settings, and
// these copies are what Cancel restores from.
void NProbeRangeCalibration::Start() {
    NProbesPart* probing = mParts->GetProbingSystem();
    mSavedLowerProbe.Save(probing->GetLowerProbe());
    mSavedUpperProbe.Save(probing->GetUpperProbe());
    mSavedProbeZOffset = mParts->GetCoordinateSystem()->GetProbeZOffset();
}

void NProbeRangeCalibration::Cancel() {
    // Set when just the tips are worn; restoring here would throw away a usable calibration.
    if (mKeepCalibration) {
        return;
    }
    NProbesPart* probing = mParts->GetProbingSystem();
    mSavedLowerProbe.Restore(probing->GetLowerProbe());
    mSavedUpperProbe.Restore(probing->GetUpperProbe());
    mParts->GetCoordinateSystem()->GetOffset("probeZoffset")->SetValue(mSavedProbeZOffset);
}

void NProbeRangeCalibration::Settle(uint32_t ms) {
    NUtils::NClock::Sleep(ms);
}

void NProbeRangeCalibration::CheckRangeValid() {
    NProbesPart* probing = mParts->GetProbingSystem();
    for (NProbe* probe : {&probing->GetUpperProbe(), &probing->GetLowerProbe()}) {
        if (!probe->GetMmToAnalog().IsValid() || !probe->GetAnalogZero().IsValid()) {
            throw NCycleException(6405);
        }
    }
}

// Position 1 is the higher Z and position 2 the lower one in both fits, and travel is the positive
// distance between them. The first fit closes at Z 10 and again at Z -10, hence 20 mm.
void NProbeRangeCalibration::CalibrateRange(int32_t upperOpen, int32_t lowerOpen, int32_t upper1,
                                            int32_t lower1, double travel, int32_t upper2,
                                            int32_t lower2) {
    // A refused calibration (no travel, a tip that did not move) is a range out of order.
    if (!mParts->GetProbingSystem()->CalibrateProbes(upperOpen, lowerOpen, kTipSeparation, upper1,
                                                     lower1, travel, upper2, lower2)) {
        throw NCycleException(6405);
    }
}

// Reads the upper tip in mm, so its factor and zero must already be calibrated. The reading runs
// against Z: at Z -10 the caller expects +10, at Z 10 the check expects -10.
void NProbeRangeCalibration::CorrectZ(double expected) {
    mParts->GetCoordinateSystem()->AdjustProbeZOffset(
        mParts->GetProbingSystem()->GetUpperProbe().GetPosition(), expected);
}

// Stores the raw counts of this moment, so the callers first close the probe away from the disk or
// pad and let it settle.
void NProbeRangeCalibration::TakeNeutralValues() {
    NProbesPart* probing = mParts->GetProbingSystem();
    for (NProbe* probe : {&probing->GetUpperProbe(), &probing->GetLowerProbe()}) {
        probe->SetNeutralValue(probe->GetRawValue());
    }
}

// Judges the upper tip alone. A null logText suppresses the log line, not the check.
void NProbeRangeCalibration::CheckReading(double expected, double tolerance, const char* logText) {
    const double reading = mParts->GetProbingSystem()->GetUpperProbe().GetPosition();
    if (logText != nullptr) {
        NLog::Write(mLog, NLogCategory::Cycle, 4, logText, reading);
    }
    if (std::fabs(expected - reading) > tolerance) {
        throw NCycleException(6406);
    }
}

// After a stop nothing is judged, because the tips may not have reached the closed position that
// these two values depend on.
void NProbeRangeCalibration::CheckClosedDifference() {
    if (Stopped()) {
        return;
    }
    NProbesPart* probing = mParts->GetProbingSystem();
    const double cd = probing->GetClosedDifference();
    const double th = probing->GetThickness();
    if (std::fabs(cd) > kOutOfRange || std::fabs(th) > kOutOfRange) {
        NLog::Write(mLog, NLogCategory::Cycle, 1,
                    "Values out of expected range! Closed Difference = %0.2f Thickness %0.2f", cd,
                    th);
        // The keep flag is still unset at this point, so Cancel really restores. It comes before
        // the throw so that the old values are back by the time the error is seen.
        Cancel();
        throw NCycleException(6416);
    }
    // Unlike the range test above, this one looks at the sign: 1.0 asks for new tips, -1.0 passes.
    if (cd > kTipsWorn) {
        NLog::Write(mLog, NLogCategory::Sys, 1,
                    "Probe closed difference too big. Please change probe tips (%0.3fmm)", cd);
        // The calibration is sound; only the tips are worn.
        mKeepCalibration = true;
        throw NCycleException(10510);
    }
}

// -------------------------------------------------------------------- NProbeRangeAndZCalibration

NProbeRangeAndZCalibration::NProbeRangeAndZCalibration(NCycleMachine* machine)
    : NProbeRangeCalibration(machine) {
    // The order matters: step 1 stores the disk angle that step 2 needs to turn the chuck, and
    // step 0 clears an earlier stop that would otherwise end the later moves at once.
    SetSteps({{0, "Calibrating Probe Range", 20,
               [this] {
                   ClearStopped();
                   PrepareOnDisk();
               }},
              {1, nullptr, 20, [this] { mDiskAngle = FindDiskAngle(); }},
              {2, nullptr, 155, [this] { CalibrateRangeAndZ(); }},
              {3}});
}

// Moves Z to an absolute height at X 35, upwards as well as downwards. With check false it answers
// true even after a stop.
bool NProbeRangeAndZCalibration::DownTo(double z, bool check) {
    MoveProbe(NCS_ProbePosition(35.0, 0.0, z, 0.0, 0.0), 10.0, NCoordinateSystem::kMaskZ);
    return !check || !Stopped();
}

void NProbeRangeAndZCalibration::CalibrateRangeAndZ() {
    constexpr double z0 = 10.0;
    NProbesPart* probing = mParts->GetProbingSystem();
    NProbe& upper = probing->GetUpperProbe();
    NProbe& lower = probing->GetLowerProbe();
    NAxis* zAxis = mParts->GetAxis('Z');
    // X travels first, then Y, then the remaining axes, so that Z moves only once the probe stands
    // at X 100, clear of the disk.
    for (const int32_t mask :
         {NCoordinateSystem::kMaskX, NCoordinateSystem::kMaskY, NCoordinateSystem::kMaskAll}) {
        MoveProbe(NCS_ProbePosition(100.0, 0.0, z0, 0.0, 0.0), 250.0, mask);
        if (Stopped()) {
            return;
        }
    }
    probing->LowerProbe(true, false);
    probing->OpenProbe(true, false);
    if (Stopped()) {
        return;
    }
    MoveProbe(NCS_ProbePosition(35.0, 0.0, z0, 0.0, 0.0), 250.0, NCoordinateSystem::kMaskAll);
    if (Stopped()) {
        return;
    }
    // The mask limits this move to C, so the X and Y values of 150 are not travelled to.
    MoveAxes(NCS_AxisPosition(150.0, 150.0, 0.0, 0.0, mDiskAngle - 90.0),
             NCoordinateSystem::kMaskC);
    if (Stopped()) {
        return;
    }
    Settle(kProbeSettleMs);
    // Counts with the probe open. Both fits below reuse them, so they are read once, before the
    // tips close on the disk.
    const int32_t u1 = upper.GetRawValue();
    const int32_t l1 = lower.GetRawValue();
    probing->CloseProbe(true, false);
    if (Stopped()) {
        return;
    }
    Settle(kProbeSettleMs);
    const int32_t u2 = upper.GetRawValue();
    const int32_t l2 = lower.GetRawValue();
    if (!DownTo(-9.9)) {
        return;
    }
    // The last 0.1 mm is a separate short move, so the probe arrives at the measuring height from
    // above.
    DownTo(-10.0, false);
    Settle(kProbeSettleMs);
    const int32_t u3 = upper.GetRawValue();
    const int32_t l3 = lower.GetRawValue();
    CalibrateRange(u1, l1, u2, l2, 20.0, u3, l3);
    Settle(kProbeSettleMs);
    // The probe is still at Z -10, where the upper tip should read +10. This brings the Z offset
    // close enough for the longer travel that follows.
    CorrectZ(10.0);
    if (Stopped()) {
        return;
    }
    // Goes to Z -20 in stages, with a 0.1 mm final approach to both 0 and -20, and gives up at the
    // first stop.
    for (const double z : {0.1, 0.0, -19.9, -20.0}) {
        if (!DownTo(z)) {
            return;
        }
    }
    Settle(kProbeSettleMs);
    const int32_t ua = upper.GetRawValue();
    const int32_t la = lower.GetRawValue();
    // The axis position is taken together with the counts. From -20 to 10 the nominal travel is 30
    // mm; if the axis reports 29.98, the second fit uses 29.98.
    const double za = zAxis->GetPosition();
    if (!DownTo(10.1) || !DownTo(10.0)) {
        return;
    }
    Settle(kProbeSettleMs);
    const int32_t ub = upper.GetRawValue();
    const int32_t lb = lower.GetRawValue();
    const double zb = zAxis->GetPosition();
    // The second calibration uses the travel the Z axis really made.
    CalibrateRange(u1, l1, ub, lb, std::fabs(zb - za), ua, la);
    CheckRangeValid();
    if (!DownTo(0.1) || !DownTo(0.0)) {
        return;
    }
    Settle(kProbeSettleMs);
    CorrectZ(0.0);
    // The correction has just changed the offset behind the probe coordinates, so Z 0 may now be
    // another machine position. The check below needs the probe moved there again.
    if (!DownTo(0.0)) {
        return;
    }
    Settle(kProbeSettleMs);
    CheckReading(0.0, kZeroTolerance, nullptr);
    if (!DownTo(10.0)) {
        return;
    }
    Settle(kProbeSettleMs);
    CheckReading(-10.0, kTenTolerance, nullptr);
    MoveProbe(NCS_ProbePosition(35.0, 0.0, z0, 0.0, 0.0), 250.0, NCoordinateSystem::kMaskZ);
    if (Stopped()) {
        return;
    }
    probing->OpenProbe(true, false);
    // The tips are open before X leaves the disk, so they do not drag over it; they close again in
    // the air at X 100 for the neutral values.
    MoveProbe(NCS_ProbePosition(100.0, 0.0, 0.0, 0.0, 0.0), 250.0, NCoordinateSystem::kMaskAll);
    probing->RaiseProbe(true, true);
    probing->CloseProbe(true, false);
    Settle(kNeutralSettleMs);
    TakeNeutralValues();
    CheckClosedDifference();
}

// -------------------------------------------------------------------------------- NProbeRangePad

NProbeRangePad::NProbeRangePad(NCycleMachine* machine, bool zeroOnly)
    : NProbeRangeCalibration(machine), mZeroOnly(zeroOnly) {
    // The pad replaces the disk, so there is no disk angle to find either, and the step ids go
    // from 0 straight to 2.
    SetNeedsDisk(false);
    SetSteps({{0, "Calibrating Probe Range", 20,
               [this] {
                   ClearStopped();
                   mParts->GetFrontDoor()->Close(true, false);
               }},
              {2, nullptr, 155, [this] { CalibrateOnPad(); }},
              {3}});
}

void NProbeRangePad::Start() {
    NProbeRangeCalibration::Start();
    mSavedProbePadZOffset = mParts->GetCoordinateSystem()->GetProbePadZOffset();
}

void NProbeRangePad::Cancel() {
    // The test is repeated here because the base method's early return would not stop the pad
    // offset below from being written back.
    if (mKeepCalibration) {
        return;
    }
    NProbeRangeCalibration::Cancel();
    mParts->GetCoordinateSystem()->GetOffset("probePadZoffset")->SetValue(mSavedProbePadZOffset);
}

// Y, B and C of the pad position stay 0; the mask picks the axes that move. Answers false once the
// wizard was stopped.
bool NProbeRangePad::PadMove(double x, double z, double speed, int32_t mask) {
    mParts->GetCoordinateSystem()->MoveProbePadTo(NCS_ProbePadPosition(x, 0.0, z, 0.0, 0.0), speed,
                                                  mParts->GetCollisionConfig(), mask);
    return !Stopped();
}

// Ending with the same 0.1 mm descent gives the pad readings a common direction of approach.
void NProbeRangePad::PadTouch(double z) {
    PadMove(0.0, z + 0.1, 10.0, NCoordinateSystem::kMaskAll);
    PadMove(0.0, z, 10.0, NCoordinateSystem::kMaskAll);
}

// Takes the present closed position on the pad as the reference for both tips. If the lower tip
// reads -3.9, its new zero is the count for 0.1 mm, and the same raw count then reads -4.0.
void NProbeRangePad::SetZeroFromPad() {
    NProbesPart* probing = mParts->GetProbingSystem();
    NProbe& lower = probing->GetLowerProbe();
    NProbe& upper = probing->GetUpperProbe();
    const double p = lower.GetPosition();
    const int32_t u = upper.GetRawValue();
    // Must be worked out before the lower zero is written, since the conversion still depends on
    // the old one.
    const double r = lower.MmToAnalog(p + kTipSeparation);
    // The stop is tested after reading and before writing, so the two zeros change together or not
    // at all.
    if (Stopped()) {
        return;
    }
    // The upper tip then reads 0 mm and the lower tip -4 mm at the pad.
    upper.GetAnalogZero().SetValue(u);
    lower.GetAnalogZero().SetValue(r);
}

void NProbeRangePad::CorrectPadZ(double expected) {
    CorrectZ(expected);
    NCoordinateSystem* coordinates = mParts->GetCoordinateSystem();
    // Copies the corrected probe offset, so both offsets hold the same value afterwards.
    coordinates->GetOffset("probePadZoffset")->SetValue(coordinates->GetProbeZOffset());
}

// Expects the probe closed and settled at pad Z 10, as it takes the first pair of counts without
// moving. It leaves the probe at Z -10, where the caller corrects Z.
void NProbeRangePad::CalibrateRangeOnPad(int32_t upperOpen, int32_t lowerOpen) {
    NProbesPart* probing = mParts->GetProbingSystem();
    const int32_t u2 = probing->GetUpperProbe().GetRawValue();
    const int32_t l2 = probing->GetLowerProbe().GetRawValue();
    PadTouch(-10.0);
    Settle(kProbeSettleMs);
    const int32_t u3 = probing->GetUpperProbe().GetRawValue();
    const int32_t l3 = probing->GetLowerProbe().GetRawValue();
    CalibrateRange(upperOpen, lowerOpen, u2, l2, 20.0, u3, l3);
    Settle(kProbeSettleMs);
}

// Repeats the fit between pad Z -10 and 20, nominally 30 mm, with the distance the Z axis reports.
// It ends at Z 0, the height the next correction expects.
void NProbeRangePad::RecalibrateRangeOnPad(int32_t upperOpen, int32_t lowerOpen) {
    NProbesPart* probing = mParts->GetProbingSystem();
    NAxis* zAxis = mParts->GetAxis('Z');
    PadTouch(-10.0);
    Settle(kProbeSettleMs);
    const int32_t ua = probing->GetUpperProbe().GetRawValue();
    const int32_t la = probing->GetLowerProbe().GetRawValue();
    const double za = zAxis->GetPosition();
    PadTouch(20.0);
    Settle(kProbeSettleMs);
    const int32_t ub = probing->GetUpperProbe().GetRawValue();
    const int32_t lb = probing->GetLowerProbe().GetRawValue();
    const double zb = zAxis->GetPosition();
    CalibrateRange(upperOpen, lowerOpen, ub, lb, std::fabs(zb - za), ua, la);
    PadTouch(0.0);
}

void NProbeRangePad::CalibrateOnPad() {
    NProbesPart* probing = mParts->GetProbingSystem();
    NCoordinateSystem* coordinates = mParts->GetCoordinateSystem();
    const NCS_ProbePadPosition p(50.0, 0.0, 0.0, 0.0, 0.0);
    const NCS_AxisPosition axis = coordinates->ProbePadToAxisPosition(p);
    NLog::Write(mLog, NLogCategory::Cycle, 4, "Machine Position: X: %f Y: %f Z: %f", axis.mX,
                axis.mY, axis.mZ);
    for (const int32_t mask :
         {NCoordinateSystem::kMaskX, NCoordinateSystem::kMaskY, NCoordinateSystem::kMaskAll}) {
        coordinates->MoveProbePadTo(p, 100.0, mParts->GetCollisionConfig(), mask);
    }
    probing->LowerProbe(true, false);
    probing->OpenProbe(true, false);
    Settle(kProbeSettleMs);
    const int32_t u1 = probing->GetUpperProbe().GetRawValue();
    const int32_t l1 = probing->GetLowerProbe().GetRawValue();
    // Zero only: the factors and Z offsets keep their values, and the open counts above go unused.
    if (mZeroOnly) {
        PadMove(0.0, 0.0, 10.0, NCoordinateSystem::kMaskAll);
        probing->CloseProbe(true, false);
        Settle(kProbeSettleMs);
        SetZeroFromPad();
    } else {
        PadMove(0.0, 10.0, 25.0, NCoordinateSystem::kMaskAll);
        probing->CloseProbe(true, false);
        Settle(kProbeSettleMs);
        CalibrateRangeOnPad(u1, l1);
        CorrectPadZ(10.0);
        PadTouch(0.0);
        Settle(2000);
        RecalibrateRangeOnPad(u1, l1);
        CheckRangeValid();
        Settle(kProbeSettleMs);
        if (Stopped()) {
            return;
        }
        // Must follow the second fit, because the correction converts the upper reading with the
        // new factor; the zeros are then taken at the same spot.
        CorrectPadZ(0.0);
        SetZeroFromPad();
    }
    PadTouch(0.0);
    Settle(kProbeSettleMs);
    if (Stopped()) {
        return;
    }
    CheckReading(0.0, kZeroTolerance, "Zero reading: %f");
    PadTouch(10.0);
    Settle(kProbeSettleMs);
    if (Stopped()) {
        return;
    }
    // A check at a second height also tests the counts per millimetre, which a reading at zero
    // cannot do.
    CheckReading(-10.0, kTenTolerance, "+10 reading: %f");
    probing->OpenProbe(true, false);
    coordinates->MoveProbePadTo(p, 100.0, mParts->GetCollisionConfig(), NCoordinateSystem::kMaskX);
    if (Stopped()) {
        return;
    }
    probing->CloseProbe(true, false);
    // A zero-only run leaves the neutral values alone.
    if (!mZeroOnly) {
        Settle(kNeutralSettleMs);
        TakeNeutralValues();
    }
    probing->RaiseProbe(true, true);
    CheckClosedDifference();
}
