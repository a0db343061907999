#pragma once
// The steps of the plan of one eye (MakePhasePlan), shared by the planner's two files:
// NPhasePlanner.cpp (the outlines, the passes over the finished list, the shelf) and
// NPhasePlanSteps.cpp (the phases each step adds). Only those files include it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/phases/NPhasePlan.h"
#include "src/utils/core/NLog.h"

class NEdge;
class NLens;
class NMaterialParams;
class NSpiralParameters;
class NTool;

// Makes one plan: the planning's steps over the input and the plan being filled. The members
// are named after what they stand for in the plan, so each step reads as the plan it adds to.
class NPlanBuilder {
public:
    NPlanBuilder(const NPlanInput& input, NPhasePlan& plan)
        : mEye(input.eye),
          mTools(input.tools),
          mCycleParams(input.cycleParams),
          mDataFileName(input.dataFileName),
          mDataFileSide(input.dataFileSide),
          mCollisionChecker(input.collisionChecker),
          mProgressCallback(input.progressCallback),
          mDebugDump(input.debugDump),
          mFirstToolKnown(input.firstToolKnown),
          mPlan(plan) {}

    void PlanPhases();

private:
    // The operation mode of the slippage test.
    static constexpr int32_t kSlippageTest = 100;
    static constexpr int32_t kNoPlan = NPhasePlan::kNoPlan;
    static constexpr int32_t kShelfTooNarrow = NPhasePlan::kShelfTooNarrow;

    void PrepareForCutting(NEdge& edge) const;
    void MakeBlankAndFinalShape(NLens& finished, NLens& blank);
    void CheckRoughingNeeded();
    void PrepareShelf(NLens& finished);
    void PassOverPlan(NLens& finished);
    void BuildPhaseList(NCyclePhase*& holder, bool slippageTest);
    void AddInitialProbingPhase(NCyclePhase*& holder);
    void AddRoughingPhase(NCyclePhase*& holder);
    void AddProbingPhase(NCyclePhase*& holder);
    void AddVerifyBevelPhase(NCyclePhase*& holder);
    void AddVerifyGroovePhase(NCyclePhase*& holder);
    void AddVerifySafetyBevelPhase(NCyclePhase*& holder);
    void AddPausingPhase(NCyclePhase*& holder);
    void AddFinishingDataPhase(NCyclePhase*& holder);
    void AddFinishingPhase(NCyclePhase*& holder);
    void AddPolishingPhases(NCyclePhase*& holder);
    void AddSafetyBevelingPhases(NCyclePhase*& holder);
    void AddGroovingPhase(NCyclePhase*& holder);
    void AddShelvingPhases(NCyclePhase*& holder);
    void AddDrillingPhases(NCyclePhase*& holder);
    void AddSlippageTestDrillingPhase(NCyclePhase*& holder, double x, double y);
    void AddToolChangePhase(NCyclePhase*& holder, int32_t position, double chuckPressure);
    void AppendInitialProbePhase(NCyclePhase*& holder, int32_t type, NTool* tool, int32_t pass);
    void AppendProbePhase(NCyclePhase*& holder, int32_t type, NTool* tool, int32_t pass);
    void AppendSpiralPhase(NCyclePhase*& holder, int32_t type, int32_t flag, NTool* tool,
                           NMaterialParams* materialParams, double ownCutOffset);
    // Appends the phase to the plan, linked after the holder's phase.
    NCyclePhase* Append(NCyclePhase*& holder, std::unique_ptr<NCyclePhase> phase,
                        double ownCutOffset, const double* chuckPressure);
    std::unique_ptr<NSpiralParameters> CreateSpiralParameters(int32_t phaseType, int32_t position);
    void SplitShelf(double minimumWidth);
    bool NeedsFinishing() const;
    bool NeedsBackSafetyBevel() const;
    void DumpPhaseTable();
    bool IsInstalled(int32_t position) const;
    NTool* ToolAt(int32_t position) const;
    bool SplitForm() const;
    bool ProbingAllowed() const;
    double MinSafetyBevelEdge() const;
    // A code of 31 or more is kept for good; lower codes may be replaced.
    void SetErrorCode(int32_t code) {
        if (mPlan.errorCode < 31) {
            mPlan.errorCode = code;
        }
    }

    NLogSource mLog{"ToolPathThread"};
    NEye* mEye;
    NListOfTools* mTools;
    NCycleParams* mCycleParams;
    const std::string& mDataFileName;
    int32_t mDataFileSide;
    NToolPathCollisionChecker* mCollisionChecker;
    NProgressCallback mProgressCallback;
    const NDebugDump& mDebugDump;
    const std::function<void(int32_t)>& mFirstToolKnown;

    NPhasePlan& mPlan;
    std::vector<std::unique_ptr<NCyclePhase>>& mPhases = mPlan.phases;
    std::unique_ptr<NBlankPhase>& mBlankPhase = mPlan.blankPhase;
    NShape& mProbeShape = mPlan.probeShape;
    NShape& mShelfProbeShape = mPlan.shelfProbeShape;
    NShape& mFinalShape = mPlan.finalShape;
    NShape& mShelfShape = mPlan.shelfShape;
    std::vector<NShape>& mShelfSegments = mPlan.shelfSegments;
    bool& mShelfOpen = mPlan.shelfOpen;
    NCyclePhase* mFinishingDataPhase = nullptr;
    bool mRoughingNeeded = false;
    int32_t mLastToolPosition = 0;
};
