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

// What both probing kinds share: the pseudo tool, the plan's cut offset passed through, the
// probe collision test of the path, and the machine's answer taken over on its thread.
class NProbingPhaseBase : public NCyclePhase {
public:
    int32_t GetToolNumber() const override { return NPseudoTool::kProbing; }
    double SetCutOffset(double running) override { return running; }

protected:
    NProbingPhaseBase(int32_t type, NEye* eye, NTool* tool, const NCycleParams* cycleParams,
                      const char* logName);
    // Calculates the probe path once and asks about the probe at its innermost point.
    int32_t CheckProbePath(int32_t collisionError);
    // Machine cycle's thread.
    void TakeReceived(const NProbeDataSource* source);
    NProbeResult Received() const;

    bool mNeedsCalculation = true;
    NLogSource mPhaseLog;

private:
    // guards mReceived between the machine cycle's thread and the planning thread
    mutable std::mutex mReceivedLock;
    NProbeResult mReceived;
};

class NInitialProbePhase : public NProbingPhaseBase {
public:
    NInitialProbePhase(int32_t type, const NShape* finalShape, NEye* eye,
                       const NCycleParams* cycleParams, NTool* tool, bool halfTurn);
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
};

class NProbePhase : public NProbingPhaseBase {
public:
    // The phase keeps its own copies of the shapes.
    NProbePhase(int32_t type, const NShape& probeShape, const NShape* secondShape, NTool* tool,
                NTool* roughingTool, NEye* eye, const NCycleParams* cycleParams, bool reprobe);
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
    NShape mProbeShape;
    NShape mSecondShape;
    bool mHasSecondShape = false;
    double mStartAngle = 0.0;
    int32_t mProbePointCount = 0;
};

// The received points as probe data: angle C (degrees) plus the point's own direction, radius
// and probe value. The front data carry the thickness known so far.
void FillProbeData(const std::vector<NProbePathPoint>& points, double storedValue,
                   NProbeData& data);
