#pragma once
// The variants of the spiral (NSpiralPath) that the phases build by the spiral type of their
// settings, and the wide-groove spirals of the grooving phase:
// - the step spiral cuts in concentric rings, each revolution at one fraction of the way from
//   the start path to the final path;
// - the two-phase spiral spirals down to an intermediate path (the final path pushed out by the
//   final-shape buffer) at the phase-one feed and speed, then down to the final path at the
//   phase-two feed and speed;
// - the wide-groove spirals cut a groove wider than the groover in several steps side by side,
//   each item one whole run-on, spiral and lift-off at one groove Z offset; the last step ramps
//   the offset across the groove during its final shape.
// Each keeps the sections of the base and replaces the parts it changes; the processors of
// NSpiralToolPath.h adapt them to the chain.

#include <cstdint>
#include <vector>

#include "src/toolpath/NSpiralPath.h"

class NStepSpiralPath : public NSpiralPath {
public:
    explicit NStepSpiralPath(const NSpiralParameters& params) : NSpiralPath(params) {}

protected:
    // Pass count times (n + 1) items: each ring closes on its first point. The cursor stays.
    void CountSpiralItems() override;
    void MakeSpiralPoint(int32_t i, std::vector<NPoint5D>& out) override;

private:
    NLogSource mStepLog{"StepSpiralToolPath"};
};

class NTwoPhaseSpiralPath : public NSpiralPath {
public:
    explicit NTwoPhaseSpiralPath(const NSpiralParameters& params) : NSpiralPath(params) {}

    void Begin(std::vector<NPoint5D> startPath, std::vector<NPoint5D> finalPath) override;

    int32_t GetPhaseOneRevolutions() const { return mPhases.phaseOneRevolutions; }
    int32_t GetPhaseTwoRevolutions() const { return mPhases.phaseTwoRevolutions; }
    int32_t GetPhaseOneCount() const { return mPhases.phaseOneCount; }
    int32_t GetPhaseTwoCount() const { return mPhases.phaseTwoCount; }

protected:
    void ComputePassCount() override;
    void CountSpiralItems() override;
    void MakeSpiralPoint(int32_t i, std::vector<NPoint5D>& out) override;
    void MakeFinalShapePoint(std::vector<NPoint5D>& out) override;

private:
    void MakePhaseOnePoint(int32_t i, std::vector<NPoint5D>& out);
    void MakePhaseTwoPoint(int32_t i, std::vector<NPoint5D>& out);

    NLogSource mTwoPhaseLog{"TwoPhaseSpiralToolPath"};
    NTwoPhase mPhases;
};

// What a wide groove needs beyond the phase's parameters: the groove's width and depth on the
// finished lens's edge, the groover's width and the material's widening feed (mm).
struct NWideGroove {
    double grooveWidth = 0.0;
    double grooverWidth = 0.0;
    double grooveDepth = 0.0;
    double wideningFeed = 0.0;
};

class NWideGrooveSpiralPath : public NSpiralPath {
public:
    // Steps beyond this are refused as a fault of the settings.
    static constexpr int32_t kMaxSteps = 1000;

    NWideGrooveSpiralPath(const NSpiralParameters& params, const NWideGroove& groove);

    // Before Begin.
    void SetGroove(const NWideGroove& groove) { mGroove = groove; }
    const NWideGroove& GetGroove() const { return mGroove; }

    // The base's sections, then the steps: ceil(groove width / groover width + 0.1), one item
    // each. A groover width that is not above 0 is refused (NToolPathError::kInvalidSetting).
    void Begin(std::vector<NPoint5D> startPath, std::vector<NPoint5D> finalPath) override;
    // The whole step a: transition from the previous step, run-on, spiral, (the last step) the
    // final shape with the widening ramp, lift-off; every point carries the step's groove offset.
    void MakeItem(int32_t a, std::vector<NPoint5D>& out) override;

    int32_t GetStepCount() const { return mStepCount; }
    int32_t GetWideningCount() const { return mWideningCount; }
    int32_t GetFinalShapePart() const { return mFinalShapePart; }
    // The groove offset of step a: from half the excess width down to minus half of it.
    double StepOffset(int32_t a) const;

protected:
    // Final-shape part := trunc(n times the factor); the widening ramp is n points per widening
    // revolution; final shape := ramp + 2 parts. The cursor stays.
    void CountFinalShapeItems() override;
    // The spiral section of a step at its offset (the two-phase variant replaces it).
    virtual void MakeSpiralSection(std::vector<NPoint5D>& out, double offset);

    // Runs a point maker and gives the points it appended the offset; then advances the cursor.
    template <typename Maker>
    void MakeAtOffset(std::vector<NPoint5D>& out, double offset, Maker maker);

    NWideGroove mGroove;

private:
    void AddStepTransition(std::vector<NPoint5D>& out, double offset) const;
    void MakeFinalShapeWithRamp(std::vector<NPoint5D>& out, double offset);
    void MakeStepLiftOffPoint(int32_t i, std::vector<NPoint5D>& out);

    NLogSource mWideLog{"WideGrooveSpiral"};
    int32_t mSavedCursor = 0;
    int32_t mStepCount = 1;
    int32_t mWideningCount = 0;
    int32_t mFinalShapePart = 0;
};

class NTwoPhaseWideGrooveSpiralPath : public NWideGrooveSpiralPath {
public:
    NTwoPhaseWideGrooveSpiralPath(const NSpiralParameters& params, const NWideGroove& groove)
        : NWideGrooveSpiralPath(params, groove) {}

    void Begin(std::vector<NPoint5D> startPath, std::vector<NPoint5D> finalPath) override;

    int32_t GetPhaseOneRevolutions() const { return mPhases.phaseOneRevolutions; }
    int32_t GetPhaseTwoRevolutions() const { return mPhases.phaseTwoRevolutions; }
    int32_t GetPhaseOneCount() const { return mPhases.phaseOneCount; }

protected:
    // Phase one takes the groove depth less the buffer, phase two the buffer.
    void ComputePassCount() override;
    void CountSpiralItems() override;
    void MakeSpiralSection(std::vector<NPoint5D>& out, double offset) override;

private:
    NLogSource mTwoPhaseLog{"TwoPhaseWideGrooveSpiral"};
    NTwoPhase mPhases;
};
