#pragma once
// Two calibrations of the probes against the calibration disk: the probe's X and Y position
// relative to the chuck with the lower tip's X offset relative to the upper tip (from one edge
// along X and two edges along Y), and the daily probe zero (both tips' zeros from a reading on
// the disk, their neutral values from the closed tips in the air).

#include <cstdint>

#include "src/cycles/wizards/NDiskCalibration.h"

class NProbeXYCalibration : public NDiskCalibration {
public:
    static constexpr int32_t kId = 12;
    // An X edge found below this, mm, is not the disk's edge.
    static constexpr double kMinEdgeX = 21.0;
    // A thickness below this at a start position means the tips sit in the disk's divot.
    static constexpr double kDivotThickness = 3.0;

    explicit NProbeXYCalibration(NCycleMachine* machine);

    // One pass each; NCycleException 6407 when an edge is not found.
    void CalibrateX();
    void CalibrateY();

private:
    void Prepare();
};

class NProbeZeroCalibration : public NDiskCalibration {
public:
    static constexpr int32_t kId = 9;
    explicit NProbeZeroCalibration(NCycleMachine* machine);

    void Start() override;
    void Cancel() override;
    // The zeros and neutral values; a failed program fails the wizard with its result.
    void SetProbeZeros();
    // 6416 (saved values back first) when the closed difference or the thickness exceeds 2 mm.
    void CheckProbes();

private:
    double mSavedUpperAnalogZero = 0.0;
    double mSavedLowerAnalogZero = 0.0;
    double mSavedUpperNeutralValue = 0.0;
    double mSavedLowerNeutralValue = 0.0;
};
