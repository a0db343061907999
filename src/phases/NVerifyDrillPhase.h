#pragma once
// The check before the first drilling phase of an eye: which features lie in the shelf zone,
// whether the drill is long enough for every hole, and whether the drill collides anywhere along
// a feature's peck-drilling path, which the phase builds for the test. A failed check holds the
// plan with a question for the operator: 27 (a feature deeper than the drill's flutes) or 25 (a
// drilling path collides).

#include <memory>

#include "src/phases/NCyclePhase.h"
#include "src/toolpath/NSpiralParameters.h"

class NDrillFeature;

class NVerifyDrillPhase : public NCyclePhase {
public:
    NVerifyDrillPhase(const NShape* finalShape, const NShape* shelfOutline,
                      std::unique_ptr<NSpiralParameters> params);
    int32_t GetToolNumber() const override { return NPseudoTool::kVerifyDrilling; }
    bool TakeLinkedValue() override { return mLinkedValue != 0; }
    int32_t GetValueForNextPhase() override { return mLinkedValue; }
    void CalculateToolPath() override;
    void WaitForMachine() override;
    void OnMachineDone(const NProbeDataSource*) override;
    void ApplyFinishingTilt(NShape& shape) override;
    void AdjustWrap(NShape& shape) override;

    double GetDrillDepth() const { return mDrillDepth; }
    // The peck-drilling path of the feature into the phase's tool path (for the test).
    void BuildPeckPath(const NDrillFeature& feature);

private:
    void FlagShelfFeatures();
    bool DepthCheckFails();
    bool CollisionCheckFails();
    void ToMachineCoordinates();
    // Depth to drill at the reference point; with punch, the depth the flute must reach.
    double DepthOf(const NDrillFeature& feature, double x, double y, bool forCheck) const;
    double FrontZ(double x, double y) const;
    double BackZ(double x, double y) const;

    const NShape* mShelfOutline;
    std::unique_ptr<NSpiralParameters> mSpiralParameters;
    const NDrillFeature* mCurrentFeature = nullptr;
    double mFeatureX = 0.0;
    double mFeatureY = 0.0;
    double mDrillDepth = 0.0;
};
