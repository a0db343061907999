/*
 * Sets up the blank, pause, tool change, data and verify phases and carries out the checks of the
 * verify phases. The constructors store the shape, eye and tool pointers they are given without
 * copying what these point to, so those objects must outlive their use by the phase. The data and
 * verify phases take over the previous phase's shapes and report no work of their own. A check
 * leaves its outcome in flags, which the bevel phase turns into a value for the next phase and the
 * safety bevel phase uses to hold up a waiting caller.
 */
#include "src/phases/NSimplePhases.h"

#include <cfloat>
#include <cmath>

#include "src/job/NBevel.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NLens.h"
#include "src/materials/NTool.h"
#include "src/utils/geometry/NAngle.h"

namespace {

NPoint CartesianPoint(double radius, double angle, int32_t index) {
    NPoint p;
    p.SetXY(radius * std::cos(angle), radius * std::sin(angle));
    p.SetIndex(index);
    return p;
}

}  // namespace

NBlankPhase::NBlankPhase(const NEdge& edge, bool recut) {
    mType = NPhaseType::kBlank;
    // An edge without a shape leaves the target empty unless recut is set.
    if (const NListOfPoint2D* shape = edge.GetShape()) {
        for (uint32_t i = 0; i < shape->GetCount(); ++i) {
            const NPoint2D* p = const_cast<NListOfPoint2D*>(shape)->GetPoint(i);
            mTargetShape.push_back(
                CartesianPoint(p->GetRadius(), p->GetAngle(), static_cast<int32_t>(i)));
        }
    }
    for (uint32_t j = 0; j < edge.GetPointCount(); ++j) {
        const NPoint2D p = edge.GetScaledPoint(j);
        mRecutShape.push_back(CartesianPoint(p.GetRadius(), p.GetAngle(), 0));
    }
    // The recut points all carry index 0, so after this copy the target's indices no longer give
    // the position in the list.
    if (recut) {
        mTargetShape = mRecutShape;
    }
}

void NBlankPhase::SetBlankCircle(double radius, double centerX, double centerY) {
    mTargetShape.clear();
    for (int i = 0; i < 400; ++i) {
        // 400 steps of 0.005 pi make one full turn, and the last point lies at 1.995 pi, so the
        // start is not repeated. The angle is taken about the circle's centre: i = 100 gives
        // (centerX, centerY + radius).
        const double a = i * kPi * 0.005;
        NPoint p;
        p.SetXY(radius * std::cos(a) + centerX, radius * std::sin(a) + centerY);
        p.SetIndex(i);
        mTargetShape.push_back(p);
    }
}

NPausePhase::NPausePhase(const NShape* finalShape) {
    mType = NPhaseType::kPausing;
    mFinalShape = finalShape;
}

NToolChangePhase::NToolChangePhase(const NShape* finalShape, NEye* eye, NTool* tool) {
    mType = NPhaseType::kToolChange;
    mFinalShape = finalShape;
    mEye = eye;
    mTool = tool;
}

NDataPhase::NDataPhase(int32_t type, const NShape* finalShape, NEye* eye)
    : mOwnTool(std::make_unique<NTool>()) {
    mType = type;
    mFinalShape = finalShape;
    mEye = eye;
    // mTool only borrows the tool that mOwnTool owns, so it is valid no longer than this phase.
    mTool = mOwnTool.get();
}

NDataPhase::NDataPhase(int32_t type) : NDataPhase(type, nullptr, nullptr) {}

NDataPhase::~NDataPhase() = default;

void NDataPhase::CalculateToolPath() {
    CopyShapesFromPrevious();
    mHasWork = false;
}

NVerifyBevelPhase::NVerifyBevelPhase(const NShape* finalShape, NEye* eye) {
    mType = NPhaseType::kVerifyBevel;
    mFinalShape = finalShape;
    mEye = eye;
}

int32_t NVerifyBevelPhase::GetValueForNextPhase() {
    // A reset takes precedence over a bevel that does not fit; 0 means that neither was recorded.
    if (mBevelReset) {
        return 14;
    }
    return mBevelDoesNotFit ? 30 : 0;
}

void NVerifyBevelPhase::CalculateToolPath() {
    CopyShapesFromPrevious();
    NLens* lens = FinishedLens();
    NBevel* bevel = lens != nullptr ? lens->GetBevel() : nullptr;
    if (bevel != nullptr) {
        const int32_t position = lens->GetBevelPosition();
        auto* base = dynamic_cast<NBaseBevel*>(bevel);
        // A base placement whose curve does not fit moves it to the nearest curve that does.
        if ((position == 4 || position == 8) && base != nullptr && !base->FindFittingCurve()) {
            if (!base->IsComplete()) {
                lens->SetBevelPosition(0);
                lens->RebuildBevelRule(false);
                lens->RebuildShelfRule();
            }
            mBevelReset = true;
        } else if (!bevel->IsApexWithinFrontLimit()) {
            mBevelDoesNotFit = true;
        }
    }
    mHasWork = false;
}

NVerifyGroovePhase::NVerifyGroovePhase(const NShape* finalShape, NEye* eye) {
    mType = NPhaseType::kVerifyGroove;
    mFinalShape = finalShape;
    mEye = eye;
}

void NVerifyGroovePhase::CalculateToolPath() {
    CopyShapesFromPrevious();
    const NBevel* bevel = Bevel();
    // A limit of 0 or less turns the check off, and a thickness equal to the limit passes: with a
    // limit of 1.5, 1.5 is accepted and 1.4 sets the flag.
    if (mThinGrooveEdge > 0.0 && bevel != nullptr &&
        bevel->GetMinEdgeThickness() < mThinGrooveEdge) {
        mGrooveEdgeTooThin = true;
    }
    mHasWork = false;
}

NVerifySafetyBevelPhase::NVerifySafetyBevelPhase(const NShape* finalShape, NEye* eye,
                                                 bool bevelled) {
    mType = NPhaseType::kVerifySafetyBevel;
    mFinalShape = finalShape;
    mEye = eye;
    mBevelFlag = bevelled;
}

void NVerifySafetyBevelPhase::CalculateToolPath() {
    CopyShapesFromPrevious();
    const NBevel* bevel = Bevel();
    // Without a bevel the thickness becomes FLT_MAX, so no ordinary limit can raise the warning.
    const double thinnest =
        bevel != nullptr ? bevel->GetMinEdgeThickness() : static_cast<double>(FLT_MAX);
    const NLogSource log("Verify SB");
    NLog::Write(log, NLogCategory::Tpl, 7, "thinnest bevel = %0.3f", thinnest);
    if (mSafetyBevelEdgeWarning && mMinSafetyBevelEdge > 0.0 && thinnest < mMinSafetyBevelEdge) {
        mSafetyBevelTooThin.store(true);
        mLinkedValue = 16;
    }
    mHasWork = false;
}

void NVerifySafetyBevelPhase::WaitForMachine() {
    // Blocks only after CalculateToolPath has found the edge too thin; otherwise it returns at
    // once.
    if (mSafetyBevelTooThin.load()) {
        mMachineWait.Wait();
    }
}

void NVerifySafetyBevelPhase::OnMachineDone(const NProbeDataSource*) {
    // The flag is cleared before the release, so a later call of WaitForMachine does not block
    // again on the same finding. The probe data is not used.
    mSafetyBevelTooThin.store(false);
    mMachineWait.Release();
}
