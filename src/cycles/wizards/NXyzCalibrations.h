#pragma once
// The XYZ calibrations taught by the operator: the machine moves near a reference and hands the
// axes to the hand controller; the operator jogs the tool or the probe tips onto the reference;
// the wizard reads the axis positions and stores them as offsets of the coordinate system.
//
// - spindle to chuck (id 3): "chuckXoffset", "chuckYoffset", "chuckZoffset", with the 20 mm
//   cutter it brings into the spindle itself;
// - probe to chuck (id 4): "probeXoffset", "probeYoffset", and "probingHeight" (probe-pad
//   machines) or "probeZoffset";
// - probe to probe pad (id 5): "probePadXoffset", "probePadYoffset", "probePadZoffset", and on
//   probe-pad machines "probeZoffset";
// - tool store with tool 1 in the spindle (id 6) and with an empty spindle (id 7):
//   "firstToolXposition", "firstToolYposition", "firstToolZposition".
//
// When the hand controller cannot leave its remote mode (its safety button held), the reading
// step is repeated after the operator's next confirmation.

#include <cstdint>

#include "src/cycles/wizards/NCalibrationWizard.h"

class NBasicSpindleXYCalibration : public NCalibrationWizard {
public:
    static constexpr int32_t kWizardId = 3;
    static constexpr int32_t kLastStep = 10;

    // Calibrates with the installed cutter of the lowest position, else the installed Corvan tool
    // of the lowest position.
    explicit NBasicSpindleXYCalibration(NCycleMachine* machine);

    int32_t GetToolPosition() const { return mToolPosition; }

private:
    void ReadChuckOffsets();

    // -1 when the store holds neither kind of tool.
    int32_t mToolPosition = -1;
};

// The probe tips taught on a reference: the machine brings the lowered tips over it, the
// operator jogs them onto it, the wizard stores the offsets its kind names and takes the tips
// back up and home. One sequence for both references; a kind says where it starts, how the tips
// meet the reference and which offsets it stores.
class NProbeXYZCalibration : public NCalibrationWizard {
public:
    static constexpr int32_t kLastStep = 4;

    struct NReference {
        int32_t wizardId;
        const char* logText;
        // Where the tips start and to which they withdraw, first along retreatMask.
        NCS_AxisPosition start;
        int32_t retreatMask;
        // The lens clamp turns over the chuck and the tips open (the chuck), or the tips stay
        // closed (the pad).
        bool overChuck;
        // The durations of steps 0, 1 and 2, seconds.
        int32_t seconds[3];
    };

protected:
    NProbeXYZCalibration(NCycleMachine* machine, const NReference& reference);
    // Stores the offsets of the position the operator jogged the tips to.
    virtual void StoreOffsets(const NCS_AxisPosition& at) = 0;

private:
    void ReadOffsets();

    const NReference& mReference;
};

class NBasicProbeXYZCalibration : public NProbeXYZCalibration {
public:
    static constexpr int32_t kWizardId = 4;

    explicit NBasicProbeXYZCalibration(NCycleMachine* machine);

private:
    void StoreOffsets(const NCS_AxisPosition& at) override;
};

class NProbePadXYZCalibration : public NProbeXYZCalibration {
public:
    static constexpr int32_t kWizardId = 5;

    explicit NProbePadXYZCalibration(NCycleMachine* machine);

private:
    void StoreOffsets(const NCS_AxisPosition& at) override;
};

class NToolStoreXYZCalibration : public NCalibrationWizard {
public:
    static constexpr int32_t kWizardId = 6;
    static constexpr int32_t kLastStep = 3;

    explicit NToolStoreXYZCalibration(NCycleMachine* machine);

    // Besides the base's park, the tool store is closed again (the spindle first leaves the
    // holder along Y when the operator has jogged it towards the holder).
    void ParkAfterStop() override;
};

class NToolStoreXYZAltCalibration : public NCalibrationWizard {
public:
    static constexpr int32_t kWizardId = 7;
    static constexpr int32_t kLastStep = 6;

    explicit NToolStoreXYZAltCalibration(NCycleMachine* machine);

    // Before the jog step the tool store is closed again, then the base's park.
    void ParkAfterStop() override;

private:
    // Step 4: the offsets of the holder the operator jogged the spindle over, the tool taken.
    void ReadToolStoreOffsets();
};
