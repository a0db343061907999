#pragma once
// The probing phases. The initial probing measures a few points along one radial line (at C = 0,
// or at C = pi in a second attempt) for the front curve and the centre thickness; the probing
// measures the whole contour of the shape (or, for an "Executive" bevel, its left and right
// halves in two phases) for the probe data and probed curves of the lens. Each publishes a probe
// path and then holds the planning thread until the machine cycle hands the measured points
// back; the outcome reaches the next phase as the number of the question for the operator.

#include <mutex>

#include "src/phases/NCyclePhase.h"
#include "src/phases/NProbeDataSource.h"

class NProbeData;

class NInitialProbePhase : public NCyclePhase {
public:
    NInitialProbePhase(int32_t type, const NShape* finalShape, NEye* eye,
                       const NCycleParams* cycleParams, NTool* tool, bool halfTurn);
    int32_t GetToolNumber() const override { return NPseudoTool::kProbing; }
    double SetCutOffset(double running) override { return running; }
    bool HasWork() override;
    int32_t GetValueForNextPhase() override;
    int32_t CheckCollisions() override;
    void CalculateToolPath() override;
    void WaitForMachine() override;
    void OnMachineDone(const NProbeDataSource* source) override;

    int32_t GetDeferredResult() const { return mDeferredResult; }

private:
    bool mHalfTurn;
    int32_t mDeferredResult = 0;
    bool mInconsistent = false;
    bool mNeedsCalculation = true;
    // guards mReceived between the machine cycle's thread and the planning thread
    std::mutex mReceivedLock;
    NProbeResult mReceived;
    NLogSource mPhaseLog{"InitialProbePhase"};
};

class NProbePhase : public NCyclePhase {
public:
    // The phase keeps its own copies of the shapes.
    NProbePhase(int32_t type, const NShape& probeShape, const NShape* secondShape, NTool* tool,
                NTool* roughingTool, NEye* eye, const NCycleParams* cycleParams, bool reprobe);
    int32_t GetToolNumber() const override { return NPseudoTool::kProbing; }
    double SetCutOffset(double running) override { return running; }
    bool HasWork() override;
    int32_t GetValueForNextPhase() override;
    int32_t CheckCollisions() override;
    void CalculateToolPath() override;
    void WaitForMachine() override;
    void OnMachineDone(const NProbeDataSource* source) override;

    double GetStartAngleDegrees() const { return mStartAngle; }
    int32_t GetProbePointCount() const { return mProbePointCount; }

private:
    bool TooThickToCarve() const;

    bool mInvalidData = false;
    bool mLargeDelta = false;
    bool mRadiusMismatch = false;
    bool mTooThickToCarve = false;
    bool mReprobe;
    NTool* mRoughingTool;
    bool mNeedsCalculation = true;
    NShape mProbeShape;
    NShape mSecondShape;
    bool mHasSecondShape = false;
    double mStartAngle = 0.0;
    int32_t mProbePointCount = 0;
    // guards mReceived between the machine cycle's thread and the planning thread
    std::mutex mReceivedLock;
    NProbeResult mReceived;
    NLogSource mPhaseLog{"ProbePhase"};
};

// The received points as probe data: angle C (degrees) plus the point's own direction, radius
// and probe value. The front data carry the thickness known so far.
void FillProbeData(const std::vector<NProbePathPoint>& points, double storedValue,
                   NProbeData& data);
