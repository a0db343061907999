/*
 * Turns a phase's present and target outlines, or a drill feature, into machine points by building
 * a chain of processors, running it and keeping its results. Each CalculateToolPath leaves at once
 * when there is no work, prepares its shapes, links the stages by pointer and ends with a
 * converter that writes into mToolPathPoints. Outputs are read only after RunChain succeeds; a
 * refused or failed chain returns before FinishCalculation. End angles, linked phases and tilt
 * reductions carry state from one phase to another, so the order in which phases are calculated
 * matters.
 */
#include "src/phases/NCuttingPhases.h"

#include <cfloat>
#include <cmath>
#include <sstream>

#include "src/job/NBevel.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NLens.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NMaterialParams.h"
#include "src/materials/NTool.h"
#include "src/phases/NPhaseConstants.h"
#include "src/phases/NSimplePhases.h"
#include "src/phases/NSpiralParametersBuilder.h"
#include "src/toolpath/NCarve.h"
#include "src/toolpath/NConvertToPVT.h"
#include "src/toolpath/NDrillPath.h"
#include "src/toolpath/NFinishingData.h"
#include "src/toolpath/NShelfEntryExit.h"
#include "src/toolpath/NShelfZPosition.h"
#include "src/toolpath/NToolPathErrors.h"
#include "src/toolpath/NZPosition.h"
#include "src/utils/geometry/NAngle.h"

using namespace NShapeGeometry;
using NChainSteps::AddOutline;

namespace {

// The line the drilling phase logs for the path it makes of a feature.
const char* DrillPathLogName(const NDrillFeature& feature, double toolDiameter) {
    // The comparison is strict, so a feature exactly as wide as the tool counts as plain: 2.5 with
    // a 2.0 tool is WIDE, 2.0 is not. The default case has one name for either width.
    const bool wide = feature.GetDiameter() > toolDiameter;
    switch (feature.GetFeatureType()) {
        case NDrillFeature::kHole:
            return wide ? "WIDE Drill Hole" : "Drill Hole";
        case NDrillFeature::kSlot:
            return wide ? "WIDE Drill Slot" : "Drill Slot";
        default:
            return "Drill Shape";
    }
}

// Meaningful only once the chain has run, since it reads the processor's output. The angle is in
// radians, and an output without points gives 0.0 instead of calling back() on an empty list.
double LastAngle(const NPoint5DTaskProcessor* processor) {
    const auto& points = processor->GetOutput().GetPoints();
    return points.empty() ? 0.0 : points.back().GetAngle().GetRadians();
}

// The safety-bevel tool's spindle speed and coolant, the same on either face of the lens.
void TakeSafetyBevelSettings(const NMaterialParams& m, double& spindleSpeed, bool& mister,
                             bool& airOnly) {
    spindleSpeed = m.GetSafetyBevelMotorRPM();
    mister = m.GetSafetyBevelNeedMister();
    airOnly = m.GetSafetyBevelNeedAirOnly();
}

}  // namespace

// ---- Shared ----

NChainPhase::NChainPhase(std::unique_ptr<NSpiralParameters> params, const NShape* finalShape,
                         const char* logName, int32_t collisionError)
    : mSpiralParameters(std::move(params)), mCollisionError(collisionError), mPhaseLog(logName) {
    // params must not be null, as it is dereferenced before anything is tested. The phase owns the
    // object from here on, and the chains get it as a bare pointer.
    const NSpiralParameters& p = *mSpiralParameters;
    mType = p.GetPhaseType();
    mTool = p.GetTool();
    mEye = p.GetEye();
    mCycleParams = p.GetCycleParams();
    mFinalShape = finalShape;
    // Without a tool the phase is still constructed but has no work. The derived constructors run
    // on after this return, which is why they test mTool again before they take their settings.
    if (mTool == nullptr) {
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Nothing to do ... no tool.");
        mHasWork = false;
        return;
    }
    mBevelFlag = p.GetEdgeTypeFlag();
    mBladeRadius = p.GetToolRadius();
    mZOffset = p.GetToolOffset();
    mFeedRate = p.GetSpeed();
}

NChainPhase::~NChainPhase() = default;

// Refills mTargetShape from the final shape and searches it for the point where the tool centre
// comes nearest to the lens centre, that is, radius plus blade radius. With a blade radius of 50,
// points at 20 and 18 give 68 and the angle of the second. An empty or absent shape gives kFltMax
// and angle 0; of equal points the first wins.
double NChainPhase::GetSmallestRadius(double& angle) {
    mTargetShape = mFinalShape != nullptr ? *mFinalShape : NShape();
    double best = kFltMax;
    angle = 0.0;
    for (const NPoint& p : mTargetShape) {
        if (p.GetRadius() + mBladeRadius < best) {
            best = p.GetRadius() + mBladeRadius;
            angle = p.GetAngle();
        }
    }
    return best;
}

// Sets the error and logs the reason but stops nothing by itself: the caller has to return right
// after it, before RunChain.
void NChainPhase::FailChain(const std::string& reason) {
    mCalculationError = NToolPathError::kCalculationFailed;
    NLog::Write(mPhaseLog, NLogCategory::Tpl, 2, "%s: no tool path: %s.", GetDisplayName(),
                reason.c_str());
}

bool NChainPhase::RunChain() {
    return RunCalculationSystem();
}

void NChainPhase::FinishCalculation() {
    WriteToolPathData();
    if (mCalculationSystem != nullptr && mDebugDump.IsEnabled()) {
        mCalculationSystem->WriteDebugFiles();
    }
    LogCreatedPath();
}

// ---- Roughing and carving ----

NRoughingPhase::NRoughingPhase(std::unique_ptr<NSpiralParameters> params, const NShape* finalShape)
    : NRoughingPhase(std::move(params), finalShape, "RoughingPhase") {}

NRoughingPhase::NRoughingPhase(std::unique_ptr<NSpiralParameters> params, const NShape* finalShape,
                               const char* logName)
    : NChainPhase(std::move(params), finalShape, logName, NPhaseError::kRoughing) {
    if (const NMaterialParams* m = mSpiralParameters->GetMaterialParams(); m && mTool) {
        mSpindleSpeed = m->GetRoughMotorRPM();
        mMister = m->GetRoughNeedMister();
        mAirOnly = m->GetRoughNeedAirOnly();
    }
}

// Cuts from the present outline to the target outline along a spiral. PrepareShapes has to come
// first because AddOutline copies mCurrentShape and mTargetShape when it is called; a later change
// to them would not reach the chain.
void NRoughingPhase::CalculateToolPath() {
    if (!mHasWork) {
        return;
    }
    const NSpiralParameters* p = mSpiralParameters.get();
    NPhaseCalculationSystem& system = NewCalculationSystem("Roughing");
    PrepareShapes();
    const auto present = AddOutline(system, mCurrentShape, p, true, true);
    const auto target = AddOutline(system, mTargetShape, p, true, true);
    std::string refusal;
    NSpiralToolPath* spiral = NChainSteps::AddSpiral(system, p->GetSpiralType(), present.last,
                                                     target.last, p, false, 0.0, refusal);
    if (spiral == nullptr) {
        FailChain(refusal);
        return;
    }
    spiral->SetMinimumDifference(2.0);
    // The spiral runs between the re-spaced paths, while the heights take the target path before
    // re-spacing as their reference.
    auto* z = system.AddProcessor(std::make_unique<NFindZPosition>(spiral, target.damage, p));
    system.AddProcessor(std::make_unique<NConvertToPVT>(z, &mToolPathPoints, p, false));
    if (!RunChain()) {
        return;
    }
    StorePath(present.last->GetOutput(), mStartPath);
    StorePath(target.last->GetOutput(), mFinalPath);
    mEndAngle = LastAngle(spiral);
    FinishCalculation();
}

NCarvingPhase::NCarvingPhase(std::unique_ptr<NSpiralParameters> params, const NShape* finalShape)
    : NRoughingPhase(std::move(params), finalShape, "CarvingPhase") {}

// Has the same frame as roughing, with NCarve in place of the spiral, so there is no spiral type
// to choose and no refusal to handle.
void NCarvingPhase::CalculateToolPath() {
    if (!mHasWork) {
        return;
    }
    const NSpiralParameters* p = mSpiralParameters.get();
    NPhaseCalculationSystem& system = NewCalculationSystem("Carving");
    PrepareShapes();
    const auto present = AddOutline(system, mCurrentShape, p, true, true);
    const auto target = AddOutline(system, mTargetShape, p, true, true);
    auto* carve = system.AddProcessor(std::make_unique<NCarve>(present.last, target.last, p));
    auto* z = system.AddProcessor(std::make_unique<NFindZPosition>(carve, target.damage, p));
    system.AddProcessor(std::make_unique<NConvertToPVT>(z, &mToolPathPoints, p, false));
    if (!RunChain()) {
        return;
    }
    // The carve follows no spiral, so the end angle stays as it was.
    StorePath(present.last->GetOutput(), mStartPath);
    StorePath(target.last->GetOutput(), mFinalPath);
    FinishCalculation();
}

// ---- Finishing and polishing ----

NFinishingPhase::NFinishingPhase(std::unique_ptr<NSpiralParameters> params,
                                 const NShape* finalShape)
    : NFinishingPhase(std::move(params), finalShape, "FinishingPhase", NPhaseError::kFinishing) {
    if (const NMaterialParams* m = mSpiralParameters->GetMaterialParams(); m && mTool) {
        mSpindleSpeed = m->GetFinishMotorRPM();
        mMister = m->GetFinishNeedMister();
        mAirOnly = m->GetFinishNeedAirOnly();
    }
}

// params is an rvalue reference so that it is moved from only in here. A derived constructor can
// then read params->GetPhaseType() in the same argument list that passes std::move(params),
// whatever order the arguments are evaluated in.
NFinishingPhase::NFinishingPhase(std::unique_ptr<NSpiralParameters>&& params,
                                 const NShape* finalShape, const char* logName,
                                 int32_t collisionError)
    : NChainPhase(std::move(params), finalShape, logName, collisionError) {
    if (mTool != nullptr && mCycleParams != nullptr) {
        SetChuckPressure(mCycleParams->GetFinishChuck());
    }
}

// Serves finishing and both kinds of polishing, with mType choosing the differences. The chain
// holds two tilt passes: a trial along the target path, whose points the check judges, and the
// final one along the spiral, which reads the check. Both converters write to mToolPathPoints, so
// the check has to stand between them and empty the trial's points before the final path is
// converted.
void NFinishingPhase::CalculateToolPath() {
    if (!mHasWork) {
        return;
    }
    const NSpiralParameters* p = mSpiralParameters.get();
    const bool finishing = mType == NPhaseType::kFinishing;
    NPhaseCalculationSystem& system = NewCalculationSystem(
        finishing ? "Finishing"
                  : (mType == NPhaseType::kDryPolishing ? "DryPolishing" : "WetPolishing"));
    if (!finishing) {
        PrepareCalculation();
    }
    PrepareShapes();
    const auto present = AddOutline(system, mCurrentShape, p, true, false);
    const auto target = AddOutline(system, mTargetShape, p, true, false);
    // The target path gets its heights first, with itself as the reference, because the trial tilt
    // pass and the end of the spiral both read this output.
    auto* z1 =
        system.AddProcessor(std::make_unique<NFindZPosition>(target.damage, target.damage, p));
    // Polishing follows the tilt of the finishing before it; finishing makes its own.
    NCyclePhase* linked = nullptr;
    if (!finishing) {
        // A finishing phase is preferred and a finishing-data phase stands in only if there is
        // none. With neither, linked stays null and the chain is built all the same.
        linked = FindLinkedPhase(NPhaseType::kFinishing);
        if (linked == nullptr) {
            linked = FindLinkedPhase(NPhaseType::kFinishingData);
        }
    }
    const double bevelDepth = GetBevelRadiusDifference(1);
    NCheckTiltStatus* check =
        NChainSteps::AddTiltStatusCheck(system, z1, target.damage, p, linked, mTiltReduction,
                                        bevelDepth, mCollisionChecker, &mToolPathPoints);
    std::string refusal;
    NSpiralToolPath* spiral = NChainSteps::AddSpiral(system, p->GetSpiralType(), present.damage, z1,
                                                     p, false, 0.0, refusal);
    if (spiral == nullptr) {
        FailChain(refusal);
        return;
    }
    if (!finishing) {
        spiral->SetMinimumDifference(0.0);
    }
    // When the cycle probes first, finishing enters at the angle where the previous phase ended.
    // That angle is read now, while the chain is being built, so the previous phase must already
    // have been calculated.
    if (finishing && mCycleParams != nullptr && mCycleParams->GetProbeFirst() == 1 &&
        mPreviousPhase != nullptr) {
        spiral->SetEntryAngle(mPreviousPhase->GetEndAngle());
        spiral->SetEntryFixed(true);
    }
    auto* tilted = system.AddProcessor(std::make_unique<NFindTiltAndWrap>(
        spiral, target.damage, p, linked, mTiltReduction, bevelDepth, check));
    if (finishing && FindLinkedPhase(NPhaseType::kFinishingData) == nullptr) {
        system.AddProcessor(std::make_unique<NCreateFinishingData>(
            tilted, p, mDataFileName, mEyeSide,
            [](int32_t type) { return std::make_unique<NDataPhase>(type); }));
    }
    system.AddProcessor(std::make_unique<NConvertToPVT>(tilted, &mToolPathPoints, p, finishing));
    if (!RunChain()) {
        return;
    }
    mEndAngle = LastAngle(spiral);
    StorePath(present.damage->GetOutput(), mStartPath);
    StorePath(target.damage->GetOutput(), mFinalPath);
    StoreWorkingPoints(tilted->GetOutput(), mWorkingShape);
    StorePoints(spiral->GetCutOutline(), mCutShape);
    if (finishing) {
        // The classic locale keeps the decimal sign a point: under a locale with decimal commas,
        // 12.5 would come out as 12,500000 and split into two columns. Each row holds X, Y, Z,
        // tilt, wrap and angle with six decimals.
        std::ostringstream csv;
        csv.imbue(std::locale::classic());
        csv.setf(std::ios::fixed);
        csv.precision(6);
        for (const NPoint& q : mCutShape) {
            csv << q.GetX() << ',' << q.GetY() << ',' << q.GetZ() << ',' << q.GetTilt() << ','
                << q.GetWrap() << ',' << q.GetAngle() << '\n';
        }
        mDebugDump.Write("", "FinalCutShape.csv", csv.str());
    }
    // mTiltReduction went into both tilt passes above as their starting value. It is replaced only
    // after a successful run, so a failed one leaves it as it was.
    mOwnLinkedValue = check->GetStatus();
    mTiltReduction = check->GetTiltReduction();
    FinishCalculation();
}

NPolishingPhase::NPolishingPhase(std::unique_ptr<NSpiralParameters> params,
                                 const NShape* finalShape)
    : NFinishingPhase(std::move(params), finalShape,
                      params != nullptr && params->GetPhaseType() == NPhaseType::kDryPolishing
                          ? "DryPolishing"
                          : "WetPolishing",
                      NPhaseError::kDryPolishing) {
    // The base constructor needs an error code before mType is known, so it is given the dry one
    // and the matching code is set here. Wet polishing runs with the mister, dry polishing with
    // air only, and the spindle speed comes from the spiral parameters instead of the material.
    const bool dry = mType == NPhaseType::kDryPolishing;
    mCollisionError = dry ? NPhaseError::kDryPolishing : NPhaseError::kWetPolishing;
    if (mTool != nullptr) {
        mSpindleSpeed = mSpiralParameters->GetThirdRate();
        mMister = !dry;
        mAirOnly = dry;
    }
}

// ---- Grooving ----

NGroovingPhase::NGroovingPhase(std::unique_ptr<NSpiralParameters> params, const NShape* finalShape)
    : NChainPhase(std::move(params), finalShape, "Grooving", NPhaseError::kGrooving) {
    if (mTool == nullptr) {
        return;
    }
    if (mCycleParams != nullptr) {
        SetChuckPressure(mCycleParams->GetFinishChuck());
    }
    if (const NMaterialParams* m = mSpiralParameters->GetMaterialParams()) {
        mSpindleSpeed = m->GetFinishMotorRPM();
        mMister = m->GetFinishNeedMister();
        mAirOnly = m->GetFinishNeedAirOnly();
    }
    if (FinishedLens() != nullptr && FinishedLens()->GetEdge() != nullptr) {
        mGrooveWidth = FinishedLens()->GetEdge()->GetGrooveWidth();
    }
}

int32_t NGroovingPhase::CheckCollisions() {
    const double z = 1.0;
    return CheckSmallestRadiusCollision(mCollisionError, &z);
}

// Grooving starts from the finishing reference shape, not from PrepareShapes, and its target is
// that shape moved by mCutOffset. Marked points leave the current shape before the offset, so the
// target is not derived from them, and then leave the target too, since offsetting can make new
// crossings. The tilt is applied to the radii last, but before AddOutline copies the shapes.
void NGroovingPhase::CalculateToolPath() {
    if (!mHasWork) {
        return;
    }
    const NSpiralParameters* p = mSpiralParameters.get();
    NPhaseCalculationSystem& system = NewCalculationSystem("Grooving");
    GetFinishingReferenceShape(mCurrentShape);
    CountPathCrossings(mCurrentShape);
    RemoveMarkedPoints(mCurrentShape);
    OffsetShape(mCurrentShape, mTargetShape, mCutOffset, false, mCorners);
    CountPathCrossings(mTargetShape);
    RemoveMarkedPoints(mTargetShape);
    ApplyGrooveTiltToRadii();
    const auto present = AddOutline(system, mCurrentShape, p, true, false);
    const auto target = AddOutline(system, mTargetShape, p, true, false);
    auto* z1 =
        system.AddProcessor(std::make_unique<NFindZPosition>(target.damage, target.damage, p));
    NCyclePhase* linked = FindLinkedPhase(NPhaseType::kFinishing);
    if (linked == nullptr) {
        linked = FindLinkedPhase(NPhaseType::kFinishingData);
    }
    const double bevelDepth = GetBevelRadiusDifference(1);
    NCheckTiltStatus* check =
        NChainSteps::AddTiltStatusCheck(system, z1, target.damage, p, linked, mTiltReduction,
                                        bevelDepth, mCollisionChecker, &mToolPathPoints);
    // A groove wider than the tool asks for the wide-groove spiral. Widths of 0.8 and 0.6 leave
    // 0.2 and take the wide form; equal widths take the plain one, and the 0.001 keeps rounding
    // noise from deciding. The flag has an effect only for plain and two-phase spirals.
    const double extra = mGrooveWidth - (mTool != nullptr ? mTool->GetGrooverWidth() : 0.0);
    std::string refusal;
    NSpiralToolPath* spiral = NChainSteps::AddSpiral(system, p->GetSpiralType(), present.damage, z1,
                                                     p, extra > 0.001, 0.0, refusal);
    if (spiral == nullptr) {
        FailChain(refusal);
        return;
    }
    spiral->SetMinimumDifference(0.0);
    // The groove's own Z positions are the reference of its tilt.
    auto* tilted = system.AddProcessor(std::make_unique<NFindTiltAndWrap>(
        spiral, z1, p, linked, mTiltReduction, bevelDepth, check));
    system.AddProcessor(std::make_unique<NConvertToPVT>(tilted, &mToolPathPoints, p, true));
    if (!RunChain()) {
        return;
    }
    mEndAngle = LastAngle(spiral);
    StorePath(z1->GetOutput(), mStartPath);
    StorePath(z1->GetOutput(), mFinalPath);
    StoreWorkingPoints(tilted->GetOutput(), mWorkingShape);
    StorePoints(spiral->GetCutOutline(), mCutShape);
    mOwnLinkedValue = check->GetStatus();
    mTiltReduction = check->GetTiltReduction();
    FinishCalculation();
}

// ---- Safety beveling ----

NBackSBPhase::NBackSBPhase(std::unique_ptr<NSpiralParameters> params, const NShape* finalShape)
    : NChainPhase(std::move(params), finalShape, "BackSBPhase", NPhaseError::kBackSafetyBevel) {
    if (mTool == nullptr) {
        return;
    }
    if (const NMaterialParams* m = mSpiralParameters->GetMaterialParams())
        TakeSafetyBevelSettings(*m, mSpindleSpeed, mMister, mAirOnly);
    mSBCuttingPosition = mTool->GetSBInnerCuttingPosition();
    // The sine of 90 degrees minus the angle is the cosine of the angle, so an angle of 45 and a
    // back depth of 2.0 give 1.414. CalculateToolPath passes this as the depth of the Z spiral;
    // the other spiral types ignore it.
    mSBDepth = std::sin((90.0 - mTool->GetSafetyBevelAngle()) * kDegree) *
               mTool->GetSafetyBevelBackDepth();
}

// Works as the shared search does, but takes the bevel radius difference off: radius 20, blade
// radius 10 and a difference of 0.5 give 29.5. The difference is the same at all points, so it
// shifts the result and not the angle.
double NBackSBPhase::GetSmallestRadius(double& angle) {
    mTargetShape = mFinalShape != nullptr ? *mFinalShape : NShape();
    const double difference = GetBevelRadiusDifference(1);
    double best = kFltMax;
    angle = 0.0;
    for (const NPoint& p : mTargetShape) {
        const double value = p.GetRadius() + mBladeRadius - difference;
        if (value < best) {
            best = value;
            angle = p.GetAngle();
        }
    }
    return best;
}

// Moves the cutting position by 0.1 towards the outer one and adjusts blade radius and Z offset by
// the sine and cosine parts of that step. At a bevel angle of 30 degrees a step adds 0.05 to the
// radius and about 0.087 to the offset. False means that there is no tool or no position left, and
// then nothing has changed.
bool NBackSBPhase::StepCuttingPosition() {
    if (mTool == nullptr) {
        return false;
    }
    const double outer = mTool->GetSBOuterCuttingPosition();
    if (outer == mSBCuttingPosition) {
        return false;
    }
    mSBCuttingPosition -= 0.1;
    // The clamp lands exactly on outer, which the equality test above relies on to end the
    // stepping. From 1.25 with outer at 1.2, the subtraction gives 1.15, the clamp makes it 1.2,
    // and the next call returns false.
    if (mSBCuttingPosition < outer) {
        mSBCuttingPosition = outer;
    }
    const double a = mTool->GetSafetyBevelAngle() * kDegree;
    mBladeRadius += 0.1 * std::sin(a);
    mZOffset += 0.1 * std::cos(a);
    return true;
}

// Tests a path of a single point at the smallest radius, and on a collision steps the cutting
// position and tries again. A step changes mBladeRadius, so the smallest radius is computed anew
// in each round. The loop ends when the checker finds no collision, when the positions are used up
// or when there is no checker; the result is 0 unless one of the error codes was set.
int32_t NBackSBPhase::CheckCollisions() {
    int32_t result = 0;
    for (;;) {
        double angle = 0.0;
        const double radius = GetSmallestRadius(angle);
        NPoint point;
        point.SetPolar(radius, angle);
        mWorkingShape.assign(1, point);
        BuildToolPathPoints();
        bool repeat = false;
        if (mCollisionChecker == nullptr) {
            NLog::Write(mPhaseLog, NLogCategory::Tpl, 2, "No collision checker is available!");
            result = NPhaseError::kNoCollisionChecker;
        } else if (CheckToolCollision(mToolPathPoints)) {
            NLog::Write(mPhaseLog, NLogCategory::Tpl, 2, "Collision detected during %s phase.",
                        GetDisplayName());
            if (StepCuttingPosition()) {
                repeat = true;
            } else if (mCycleParams != nullptr && mCycleParams->GetDontSafetyBevelSmallB()) {
                // The positions are used up, but the cycle lets a small bevel be left out: the
                // phase gives up its work without reporting an error, and a tool change directly
                // before it is dropped too.
                mHasWork = false;
                if (mPreviousPhase != nullptr &&
                    mPreviousPhase->GetType() == NPhaseType::kToolChange) {
                    mPreviousPhase->SetHasWork(false);
                }
            } else {
                result = NPhaseError::kBackSafetyBevel;
            }
        } else {
            NLog::Write(mPhaseLog, NLogCategory::Tpl, 3,
                        "Using Safety Bevel Cutting Position at %0.2fmm", mSBCuttingPosition);
            SetSafetyBevelCuttingPosition(*mSpiralParameters, mSBCuttingPosition);
        }
        // The test point and its tool-path point must not stay behind, because the next round and
        // the later calculation use the same members.
        mWorkingShape.clear();
        mToolPathPoints.clear();
        if (!repeat) {
            break;
        }
    }
    NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Final Blade Radius: %0.3f", mBladeRadius);
    NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Final ZOffset: %0.3f", mZOffset);
    return result;
}

void NBackSBPhase::CalculateToolPath() {
    if (!mHasWork) {
        return;
    }
    const NSpiralParameters* p = mSpiralParameters.get();
    NPhaseCalculationSystem& system = NewCalculationSystem("BackSB");
    BuildBackSafetyBevelShapes();
    // A linked finishing phase changes the start outline: the back bevel edge is projected with
    // the bevel difference if that phase is bevelled and with 0.0 if not, and then loops are
    // removed. Without such a phase the outline from BuildBackSafetyBevelShapes is used as built.
    if (const NCyclePhase* finishing = FindLinkedPhase(NPhaseType::kFinishing)) {
        const double offset = finishing->IsBevelled() ? GetBevelRadiusDifference(1) : 0.0;
        ProjectBackBevelEdge(mCurrentShape, offset);
        RemoveShapeLoops(mCurrentShape);
    }
    // Damage removal appends to these lists, so they are emptied first; otherwise a second
    // calculation would keep the points of the first. They are filled during the run, which is why
    // no StorePath follows it.
    mStartPath.clear();
    mFinalPath.clear();
    const auto present = AddOutline(system, mCurrentShape, p, true, false, &mStartPath);
    const auto target = AddOutline(system, mTargetShape, p, true, false, &mFinalPath);
    std::string refusal;
    NSpiralToolPath* spiral = NChainSteps::AddSpiral(system, p->GetSpiralType(), present.damage,
                                                     target.damage, p, false, mSBDepth, refusal);
    if (spiral == nullptr) {
        FailChain(refusal);
        return;
    }
    auto* z = NChainSteps::AddSafetyBevelHeights(system, spiral, p, true, false, nullptr,
                                                 mMinSafetyBevelEdge);
    system.AddProcessor(std::make_unique<NConvertToPVT>(z, &mToolPathPoints, p, false));
    if (!RunChain()) {
        return;
    }
    mEndAngle = LastAngle(spiral);
    FinishCalculation();
}

NFrontSBPhase::NFrontSBPhase(std::unique_ptr<NSpiralParameters> params, const NShape* finalShape)
    : NChainPhase(std::move(params), finalShape, "FrontSBPhase", NPhaseError::kFrontSafetyBevel) {
    if (mTool == nullptr) {
        return;
    }
    if (const NMaterialParams* m = mSpiralParameters->GetMaterialParams())
        TakeSafetyBevelSettings(*m, mSpindleSpeed, mMister, mAirOnly);
}

// Goes straight to the NCyclePhase version, past the one in NChainPhase that refills mTargetShape
// from the final shape.
double NFrontSBPhase::GetSmallestRadius(double& angle) {
    return NCyclePhase::GetSmallestRadius(angle);
}

void NFrontSBPhase::CalculateToolPath() {
    if (!mHasWork) {
        return;
    }
    const NSpiralParameters* p = mSpiralParameters.get();
    NPhaseCalculationSystem& system = NewCalculationSystem("FrontSB");
    BuildFrontSafetyBevelShapes();
    const NCyclePhase* finishing = FindLinkedPhase(NPhaseType::kFinishing);
    if (finishing != nullptr && finishing->IsBevelled()) {
        ProjectFrontBevelEdge(mCurrentShape, GetBevelRadiusDifference(1));
        RemoveShapeLoops(mCurrentShape);
    }
    const bool safetyBevelTool = mTool != nullptr && mTool->GetType() == NToolType::SafetyBevel;
    if (safetyBevelTool) {
        // The cosine of 60 degrees is 0.5, so a front depth of 1.2 moves the start outline outward
        // by 0.6. The angles stay as they are. This has to happen before AddOutline copies the
        // shape.
        const double widen = std::cos(60.0 * kDegree) * mTool->GetSafetyBevelFrontDepth();
        for (NPoint& q : mCurrentShape) {
            q.SetPolar(q.GetRadius() + widen, q.GetAngle());
        }
    }
    mStartPath.clear();
    mFinalPath.clear();
    const auto present = AddOutline(system, mCurrentShape, p, true, false, &mStartPath);
    const auto target = AddOutline(system, mTargetShape, p, true, false, &mFinalPath);
    // The front bevel has no Z spiral: its depth follows the front surface.
    std::string refusal = "no Z spiral for the front safety bevel";
    // refusal is filled beforehand because the Z spiral is turned away here without calling
    // AddSpiral, which would have accepted it. For a type unknown to AddSpiral, that function
    // overwrites the text.
    NSpiralToolPath* spiral =
        p->GetSpiralType() == NSpiralParameters::kZSpiral
            ? nullptr
            : NChainSteps::AddSpiral(system, p->GetSpiralType(), present.damage, target.damage, p,
                                     false, 0.0, refusal);
    if (spiral == nullptr) {
        FailChain(refusal);
        return;
    }
    // It goes on where the back bevel (or the phase before) ended.
    if (mPreviousPhase != nullptr) {
        spiral->SetEntryAngle(mPreviousPhase->GetEndAngle());
        spiral->SetEntryFixed(true);
    }
    auto* z =
        NChainSteps::AddSafetyBevelHeights(system, spiral, p, false, safetyBevelTool,
                                           FindFinishingReferencePhase(), mMinSafetyBevelEdge);
    system.AddProcessor(std::make_unique<NConvertToPVT>(z, &mToolPathPoints, p, false));
    if (!RunChain()) {
        return;
    }
    FinishCalculation();
}

// ---- Shelving ----

NShelvingPhase::NShelvingPhase(std::unique_ptr<NSpiralParameters> params, const NShape& segment)
    : NShelvingPhase(std::move(params), segment, "ShelvingPhase", NPhaseError::kShelving, 0) {}

NShelvingPhase::NShelvingPhase(std::unique_ptr<NSpiralParameters> params, const NShape& segment,
                               const char* logName, int32_t collisionError, int32_t segmentNumber)
    : NChainPhase(std::move(params), nullptr, logName, collisionError),
      mSegment(segment),
      mSegmentNumber(segmentNumber) {
    // The base was given null because mSegment is constructed only after the base. The pointer now
    // refers to the phase's own copy, so it does not depend on how long the caller's segment
    // lives.
    mFinalShape = &mSegment;
    if (mTool == nullptr) {
        return;
    }
    if (mType == NPhaseType::kShelving) {
        mBladeRadius = mTool->GetRadius();
    }
    if (const NMaterialParams* m = mSpiralParameters->GetMaterialParams()) {
        mSpindleSpeed = m->GetShelfMotorRPM();
        mMister = m->GetShelfNeedMister();
        mAirOnly = m->GetShelfNeedAirOnly();
    }
    if (mCycleParams != nullptr) {
        SetChuckPressure(mCycleParams->GetFinishChuck());
    }
    mTargetShape = mSegment;
}

// Searches mTargetShape as it stands, which the constructor filled with the segment. Unlike the
// shared version it does not reload the final shape, so the result follows later changes to the
// target.
double NShelvingPhase::GetSmallestRadius(double& angle) {
    double best = kFltMax;
    angle = 0.0;
    for (const NPoint& p : mTargetShape) {
        if (p.GetRadius() + mBladeRadius < best) {
            best = p.GetRadius() + mBladeRadius;
            angle = p.GetAngle();
        }
    }
    return best;
}

void NShelvingPhase::CalculateToolPath() {
    if (!mHasWork) {
        return;
    }
    const bool segmented = mType == NPhaseType::kSegmentedShelving;
    const NSpiralParameters* p = mSpiralParameters.get();
    NPhaseCalculationSystem& system = NewCalculationSystem(
        segmented ? "SegmentShelving" + std::to_string(mSegmentNumber) : std::string("Shelving"));
    PrepareShelfShapes();
    // Widened for the slope of the front surface.
    const NBevel* bevel = Bevel();
    // GetBaseCurveAngle takes and gives degrees while the shape's angles are radians, hence the
    // factor on both sides. The steepest slope of the whole outline has to be known before the
    // first point is moved. Without a bevel it stays 0, the cosine is 1 and nothing is widened.
    double steepest = 0.0;
    for (const NPoint& q : mCurrentShape) {
        if (bevel != nullptr) {
            steepest =
                std::max(steepest,
                         bevel->GetBaseCurveAngle(q.GetRadius(), q.GetAngle() / kDegree) * kDegree);
        }
    }
    for (NPoint& q : mCurrentShape) {
        const double target = RadiusAtAngle(mTargetShape, q.GetAngle());
        // A radius of kFltMax or more is taken as no target at this angle, as can happen beside an
        // open segment; the point then keeps its radius.
        if (target >= kFltMax) {
            continue;
        }
        // The width d left to cut is stretched to its length on the slope: a d of 5 at 20 degrees
        // gives 5 / 0.940 - 5, about 0.32 outward. A point inside the target has a negative d, so
        // e is negative as well and the point stays.
        const double d = q.GetRadius() - target;
        const double e = d / std::cos(steepest) - d;
        if (e > 0.0) {
            q.SetPolar(q.GetRadius() + e, q.GetAngle());
        }
    }
    const auto present = AddOutline(system, mCurrentShape, p, true, false);
    // A segment is an open path: its tool-centre path loses its end points and gets no corners,
    // and it is extended past its ends.
    const auto target = AddOutline(system, mTargetShape, p, !segmented, false, nullptr, segmented);
    NPoint5DTaskProcessor* inner = target.damage;
    if (segmented) {
        inner = system.AddProcessor(std::make_unique<NExtendShelf>(target.damage, target.start, p));
    }
    std::string refusal;
    NPoint5DTaskProcessor* spiral = NChainSteps::AddShelvingSpiral(
        system, segmented, p->GetSpiralType(), present.damage, inner, p, refusal);
    if (spiral == nullptr) {
        FailChain(refusal);
        return;
    }
    auto* z = system.AddProcessor(
        std::make_unique<NFindShelfZPosition>(spiral, present.start, p, mCollisionChecker));
    // This angle is also read while the chain is being built, so the previous phase must have been
    // calculated by now. Without a previous phase it is 0.
    const double linkedEndAngle = mPreviousPhase != nullptr ? mPreviousPhase->GetEndAngle() : 0.0;
    auto* ends = system.AddProcessor(std::make_unique<NShelfEntryExit>(
        z, present.start, present.damage, p, mCollisionChecker, linkedEndAngle, true));
    system.AddProcessor(std::make_unique<NConvertToPVT>(ends, &mToolPathPoints, p, true));
    if (!RunChain()) {
        return;
    }
    // The next segment's entry starts where this one ended.
    mEndAngle = LastAngle(segmented ? static_cast<NPoint5DTaskProcessor*>(z) : ends);
    // The height step finds the tilt reductions, the edge thinning and the tilt status, so they
    // are read from z and not from the entry and exit step after it.
    mTiltReduction = z->GetCollisionTiltReduction();
    mLimitTiltReduction = z->GetLimitTiltReduction();
    mMaxEdgeThinning = z->GetMaxEdgeThinning();
    mOwnLinkedValue = z->GetTiltStatus();
    StorePath(present.damage->GetOutput(), mStartPath);
    StorePath(target.damage->GetOutput(), mFinalPath);
    FinishCalculation();
}

NSegmentedShelvingPhase::NSegmentedShelvingPhase(std::unique_ptr<NSpiralParameters> params,
                                                 const NShape& segment, int32_t segmentNumber)
    : NShelvingPhase(std::move(params), segment, "SegmentShelvingPhase",
                     NPhaseError::kSegmentedShelving, segmentNumber) {}

// ---- Drilling ----

NDrillingPhase::NDrillingPhase(std::unique_ptr<NSpiralParameters> params, const NShape* finalShape,
                               const NDrillFeature& feature)
    : NChainPhase(std::move(params), finalShape, "DrillingPhase", NPhaseError::kDrilling),
      mFeature(std::make_unique<NDrillFeature>(feature)) {
    // A slot whose two ends are the same point is treated as a hole. The change is made in the
    // phase's own copy, so the caller's feature keeps its type.
    if (mFeature->GetFeatureType() == NDrillFeature::kSlot &&
        mFeature->GetStartX() == mFeature->GetEndX() &&
        mFeature->GetStartY() == mFeature->GetEndY()) {
        mFeature->SetFeatureType(NDrillFeature::kHole);
    }
    if (mTool == nullptr) {
        return;
    }
    mSpindleSpeed = mSpiralParameters->GetThirdRate();
    if (const NMaterialParams* m = mSpiralParameters->GetMaterialParams()) {
        mMister = m->GetDrillMillNeedMister();
        mAirOnly = m->GetDrillMillNeedAirOnly();
    }
    mMode = 2;
    mTiltReduction = 0.0;
}

NDrillingPhase::~NDrillingPhase() = default;

// Measures the feature instead of the lens outline and returns the distance of the nearer end,
// with no tool or feature radius added. A start at (20, 0) and an end at (12, 5) give 20 and 13,
// so the result is 13 with an angle of about 0.395 radians. At a tie, as when both ends coincide,
// the start is used.
double NDrillingPhase::GetSmallestRadius(double& angle) {
    const NLens* lens = FinishedLens();
    const int32_t eye = mCycleParams != nullptr ? mCycleParams->mActiveEyeCode : 'R';
    double sx = mFeature->GetStartX();
    double ex = mFeature->GetEndX();
    if (lens != nullptr && lens->GetEdge() != nullptr) {
        sx = mFeature->GetStartXCentered(*lens->GetEdge(), eye);
        ex = mFeature->GetEndXCentered(*lens->GetEdge(), eye);
    }
    const double sy = mFeature->GetStartY();
    const double ey = mFeature->GetEndY();
    const double d1 = std::hypot(sx, sy);
    const double d2 = std::hypot(ex, ey);
    if (d2 < d1) {
        angle = std::atan2(ey, ex);
        return d2;
    }
    angle = std::atan2(sy, sx);
    return d1;
}

void NDrillingPhase::CalculateToolPath() {
    if (!mHasWork) {
        return;
    }
    const NSpiralParameters* p = mSpiralParameters.get();
    NPhaseCalculationSystem& system = NewCalculationSystem("Drilling");
    CopyShapesFromPrevious();
    const double toolDiameter = mTool != nullptr ? mTool->GetToolDiameter() : 0.0;
    NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Feature Diameter: %0.6f Drill Diameter: %0.6f",
                mFeature->GetDiameter(), toolDiameter);
    if (mFeature->GetDiameter() > toolDiameter) {
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "WIDE Feature");
    }
    std::unique_ptr<NFindDrillPath> finder = MakeDrillPath(p, mFeature.get());
    // Without a finder nothing has been added to the system yet, so the calculation just fails
    // with the number of the feature type.
    if (finder == nullptr) {
        FailChain("no drill path for a feature of type " +
                  std::to_string(mFeature->GetFeatureType()));
        return;
    }
    NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "%s", DrillPathLogName(*mFeature, toolDiameter));
    NPoint5DTaskProcessor* path = system.AddProcessor(std::move(finder));
    // A trial pass whose path the check tests for tilt and collision, then the final pass with
    // the reduction it found.
    auto* trial = system.AddProcessor(
        std::make_unique<NFindTiltDrilling>(path, p, mTiltReduction, mFeature.get(), nullptr));
    system.AddProcessor(
        std::make_unique<NConvertToPVTDrilling>(trial, &mToolPathPoints, p, mFeature.get()));
    // The check reads the trial's points from mToolPathPoints, so it has to come after the first
    // converter and before the second, which writes to the same list. Both tilt passes start from
    // the same path processor, and only the second one is given the check.
    auto* check = system.AddProcessor(
        std::make_unique<NCheckTiltStatus>(&mToolPathPoints, p, mCollisionChecker, mTiltReduction));
    auto* tilt = system.AddProcessor(
        std::make_unique<NFindTiltDrilling>(path, p, mTiltReduction, mFeature.get(), check));
    system.AddProcessor(
        std::make_unique<NConvertToPVTDrilling>(tilt, &mToolPathPoints, p, mFeature.get()));
    if (!RunChain()) {
        return;
    }
    FinishCalculation();
}
