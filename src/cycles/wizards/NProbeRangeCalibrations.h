#pragma once
// The probe-range calibrations: the counts per millimetre, the zero and the limits of both probe
// tips and the probe's Z offset, measured on the calibration disk (NProbeRangeAndZCalibration)
// or on the probe pad (NProbeRangePad, which can also calibrate the zero alone).
//
// Both save the probe values they change, "probeZoffset" included, when they start and write them
// back when cancelled (a stop, a failure, a step that threw) and when the final check finds the
// values out of range. A closed difference that only calls for new probe tips (10510) keeps the
// new calibration: Cancel then leaves it in place.

#include <cstdint>

#include "src/cycles/wizards/NDiskCalibration.h"

class NProbe;

class NProbeRangeCalibration : public NDiskCalibration {
public:
    static constexpr int32_t kId = 8;
    static constexpr double kTipSeparation = 4.0;

    void Start() override;
    void Cancel() override;

    // The test after a calibration: closed difference or thickness beyond 2 mm restores the saved
    // values and throws 6416; a closed difference above 0.8 mm throws 10510 and keeps them.
    void CheckClosedDifference();

protected:
    // The values of one probe that a range calibration changes.
    struct SavedProbe {
        double xOffset = 0.0;
        double yOffset = 0.0;
        double mmToAnalog = 0.0;
        double analogZero = 0.0;
        int32_t minValue = 0;
        int32_t maxValue = 0;
        int32_t neutralValue = 0;
        void Save(NProbe& probe);
        void Restore(NProbe& probe) const;
    };

    explicit NProbeRangeCalibration(NCycleMachine* machine);
    // Both tips' calibration from the open counts and two closed positions `travel` apart;
    // NCycleException 6405 when it was refused or left a factor or a zero out of range.
    void CalibrateRange(int32_t upperOpen, int32_t lowerOpen, int32_t upper1, int32_t lower1,
                        double travel, int32_t upper2, int32_t lower2);
    // 6405 unless both probes' factors and zeros are valid.
    void CheckRangeValid();
    // "probeZoffset" corrected so that the upper tip reads `expected` here.
    void CorrectZ(double expected);
    // Each probe's neutral value from its reading now.
    void TakeNeutralValues();
    void Settle(uint32_t ms);
    // NCycleException 6406 when the upper tip reads further than `tolerance` from `expected`.
    void CheckReading(double expected, double tolerance, const char* logText);

    SavedProbe mSavedLowerProbe;
    SavedProbe mSavedUpperProbe;
    double mSavedProbeZOffset = 0.0;
    bool mKeepCalibration = false;
};

class NProbeRangeAndZCalibration : public NProbeRangeCalibration {
public:
    explicit NProbeRangeAndZCalibration(NCycleMachine* machine);

    void CalibrateRangeAndZ();

private:
    // A probe move in Z at feed 10; answers false when the wizard was stopped.
    bool DownTo(double z, bool check = true);
    double mDiskAngle = 0.0;
};

class NProbeRangePad : public NProbeRangeCalibration {
public:
    NProbeRangePad(NCycleMachine* machine, bool zeroOnly);

    void Start() override;
    void Cancel() override;
    void CalibrateOnPad();
    bool IsZeroOnly() const { return mZeroOnly; }

private:
    void CalibrateRangeOnPad(int32_t upperOpen, int32_t lowerOpen);
    void RecalibrateRangeOnPad(int32_t upperOpen, int32_t lowerOpen);
    void CorrectPadZ(double expected);
    void SetZeroFromPad();
    // Moves to the pad point (0, 0, z) from 0.1 mm above it, all axes at feed 10.
    void PadTouch(double z);
    bool PadMove(double x, double z, double speed, int32_t mask);

    bool mZeroOnly;
    double mSavedProbePadZOffset = 0.0;
};
