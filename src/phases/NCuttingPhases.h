#pragma once
// The cutting phases that compute their tool path through a chain of tool-path processors:
// roughing (a spiral, or the carve of a mill), finishing, grooving, dry and wet polishing, back
// and front safety beveling, shelving and segmented shelving, and drilling. Each owns the
// numbers of its cut (NSpiralParameters) and a calculation system that runs its chain once on
// the planning thread; the chain's stages are those of NChainSteps.

#include <memory>

#include "src/phases/NChainSteps.h"
#include "src/phases/NCyclePhase.h"
#include "src/toolpath/NSpiralParameters.h"

class NDrillFeature;

// What the chain phases share: the parameters, the values taken from them, the collision test
// at the smallest radius and the end of a calculation.
class NChainPhase : public NCyclePhase {
public:
    ~NChainPhase() override;
    int32_t CheckCollisions() override { return CheckSmallestRadiusCollision(mCollisionError); }
    // The smallest radius of the final shape plus the blade radius.
    double GetSmallestRadius(double& angle) override;
    const NSpiralParameters& GetSpiralParameters() const { return *mSpiralParameters; }

protected:
    NChainPhase(std::unique_ptr<NSpiralParameters> params, const NShape* finalShape,
                const char* logName, int32_t collisionError);
    // A chain the phase's settings leave without a stage: the calculation fails with the reason.
    void FailChain(const std::string& reason);
    // The run, and on success the data document, the debug files and the log line.
    bool RunChain();
    void FinishCalculation();

    std::unique_ptr<NSpiralParameters> mSpiralParameters;
    int32_t mCollisionError;
    NLogSource mPhaseLog;
};

class NRoughingPhase : public NChainPhase {
public:
    NRoughingPhase(std::unique_ptr<NSpiralParameters> params, const NShape* finalShape);
    void CalculateToolPath() override;

protected:
    NRoughingPhase(std::unique_ptr<NSpiralParameters> params, const NShape* finalShape,
                   const char* logName);
};

// The roughing of a mill: the carve takes the place of the spiral.
class NCarvingPhase : public NRoughingPhase {
public:
    NCarvingPhase(std::unique_ptr<NSpiralParameters> params, const NShape* finalShape);
    void CalculateToolPath() override;
};

// Finishing (13), dry (19) and wet (21) polishing: the same chain around the final outline, with
// the finishing data written by finishing when no finishing-data phase precedes it.
class NFinishingPhase : public NChainPhase {
public:
    NFinishingPhase(std::unique_ptr<NSpiralParameters> params, const NShape* finalShape);
    void CalculateToolPath() override;

protected:
    // The parameters are taken by reference so that a caller may read them (for the log name) in
    // the same call that hands them over.
    NFinishingPhase(std::unique_ptr<NSpiralParameters>&& params, const NShape* finalShape,
                    const char* logName, int32_t collisionError);
};

class NPolishingPhase : public NFinishingPhase {
public:
    NPolishingPhase(std::unique_ptr<NSpiralParameters> params, const NShape* finalShape);
};

class NGroovingPhase : public NChainPhase {
public:
    NGroovingPhase(std::unique_ptr<NSpiralParameters> params, const NShape* finalShape);
    int32_t CheckCollisions() override;
    void CalculateToolPath() override;

private:
    double mGrooveWidth = 0.0;
};

class NBackSBPhase : public NChainPhase {
public:
    NBackSBPhase(std::unique_ptr<NSpiralParameters> params, const NShape* finalShape);
    // Walks the cutting position on the cutter until the tool clears the machine.
    int32_t CheckCollisions() override;
    double GetSmallestRadius(double& angle) override;
    void CalculateToolPath() override;
    double GetCuttingPosition() const { return mSBCuttingPosition; }
    bool StepCuttingPosition();

private:
    double mSBCuttingPosition = 0.0;
    double mSBDepth = 0.0;
};

class NFrontSBPhase : public NChainPhase {
public:
    NFrontSBPhase(std::unique_ptr<NSpiralParameters> params, const NShape* finalShape);
    double GetSmallestRadius(double& angle) override;
    void CalculateToolPath() override;
};

class NShelvingPhase : public NChainPhase {
public:
    NShelvingPhase(std::unique_ptr<NSpiralParameters> params, const NShape& segment);
    double GetSmallestRadius(double& angle) override;
    void CalculateToolPath() override;

protected:
    NShelvingPhase(std::unique_ptr<NSpiralParameters> params, const NShape& segment,
                   const char* logName, int32_t collisionError, int32_t segmentNumber);

private:
    NShape mSegment;
    int32_t mSegmentNumber = 0;
};

class NSegmentedShelvingPhase : public NShelvingPhase {
public:
    NSegmentedShelvingPhase(std::unique_ptr<NSpiralParameters> params, const NShape& segment,
                            int32_t segmentNumber);
};

class NDrillingPhase : public NChainPhase {
public:
    // The feature is copied: planning never changes the job's feature.
    NDrillingPhase(std::unique_ptr<NSpiralParameters> params, const NShape* finalShape,
                   const NDrillFeature& feature);
    ~NDrillingPhase() override;
    // The distance of the feature's nearer end point from the lens centre.
    double GetSmallestRadius(double& angle) override;
    void CalculateToolPath() override;
    const NDrillFeature& GetFeature() const { return *mFeature; }

private:
    std::unique_ptr<NDrillFeature> mFeature;
};
