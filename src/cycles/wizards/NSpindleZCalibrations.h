#pragma once
// The chuck's height in the spindle's Z axis ("chuckZoffset"). The operator blocks a blank
// pattern into the chuck and, with the hand controller, jogs the spindle down until the mill
// touches the pattern; that Z plus the mill's length is the first offset. The wizard then mills
// two shallow flats, probes each with the upper probe and corrects the offset from the reading.
// On a machine that calibrates against the probe pad the second flat sets
// "probePadChuckZOffset" instead (the probed chuck height minus the touched one).
//
// Start saves "chuckZoffset", Cancel writes it back. The collision detection is off during the
// steps (the spindle works close to the chuck) but for the approach of step 2; the cycle switches
// it on again before the next wizard.

#include <cstdint>

#include "src/cycles/wizards/NCalibrationWizard.h"

class NSpindleZCalibrationBase : public NCalibrationWizard {
public:
    static constexpr int32_t kId = 13;

    void Start() override;
    void Cancel() override;

    double GetChuckZOffsetAtStart() const { return mSavedChuckZOffset; }

protected:
    NSpindleZCalibrationBase(NCycleMachine* machine, bool onPad);
    // Mills a flat at Z -depth along Y = y with C = c.
    void MillFlat(double c, double y, double depth);
    // Probes the flat and corrects the offsets; `first` tells the two flats of the pad kind apart.
    void ProbeFlat(double c, double y, bool first);
    double ToolLength() const;
    // Every step begins with the collision checks off and the mill's position looked up.
    int32_t BeginStep();
    // Step 2: the mill's length measured, the spindle over the pattern, the hand controller in
    // its remote mode for the operator to jog the mill onto the blank; false when stopped or the
    // length was not measured (the step does not wait then).
    bool TeachTouch(int32_t millPosition);
    // Step 3: the touch read as "chuckZoffset", the spindle back over the pattern.
    void ReadTouch();
    bool MoveSpindleAbovePattern(int32_t mask);

    const bool mOnPad;
    double mSavedChuckZOffset = 0.0;
    // Depth of the flats (the pad kind's second flat uses mPadOffsetDepth).
    double mCutDepth = 0.25;
    double mPadOffsetDepth = 0.0;
    double mTouchZ = 0.0;
    double mEdgedProbeZ = 0.0;
};

class NSpindleZCalibration : public NSpindleZCalibrationBase {
public:
    explicit NSpindleZCalibration(NCycleMachine* machine)
        : NSpindleZCalibrationBase(machine, false) {}
};

class NSpindleToProbePadZCalibration : public NSpindleZCalibrationBase {
public:
    explicit NSpindleToProbePadZCalibration(NCycleMachine* machine)
        : NSpindleZCalibrationBase(machine, true) {}
};
