// The phase base: names, the values the plan hands along, linked values, the published path and
// the look-ups along the chain of phases.

#include "src/phases/NCyclePhase.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "src/job/NEye.h"
#include "src/job/NLens.h"
#include "src/materials/NTool.h"
#include "src/utils/geometry/NAngle.h"

using namespace NShapeGeometry;

NCyclePhase::NCyclePhase() = default;

NCyclePhase::~NCyclePhase() = default;

int32_t NCyclePhase::GetToolNumber() const {
    return mTool != nullptr ? mTool->GetPosition() : 0;
}

// Every phase cuts to the final shape plus the allowances of all phases after it; grooving and
// back safety beveling cut deeper by their depth. Example: roughing (own 0), finishing (own d),
// polishing (own t) get t + d, t and 0.
double NCyclePhase::SetCutOffset(double running) {
    const double own = mOwnCutOffset;
    // The depth of a groove or back safety bevel is taken off this phase's offset only; the
    // returned value leaves it out, so earlier phases are not deepened by it. With running 0.3,
    // own 0 and a groove depth of 0.5, this phase gets -0.2 and the phase before it still gets
    // 0.3.
    mCutOffset = running;
    const int32_t base = GetBaseType();
    if ((base == NPhaseType::kGrooving || base == NPhaseType::kPartialGrooving) &&
        FinishedLens() != nullptr && FinishedLens()->GetEdge() != nullptr) {
        mCutOffset -= FinishedLens()->GetEdge()->GetGrooveDepth();
    } else if ((base == NPhaseType::kBackSafetyBevel ||
                base == NPhaseType::kPartialBackSafetyBevel) &&
               mTool != nullptr) {
        mCutOffset -= mTool->GetSafetyBevelBackDepth();
    }
    return running + own;
}

// A question handed on by the previous phase wins over the phase's own. When both are 0 the answer
// is false and mLinkedValue keeps whatever it held before.
bool NCyclePhase::TakeLinkedValue() {
    const int32_t fromPrevious =
        mPreviousPhase != nullptr ? mPreviousPhase->GetValueForNextPhase() : 0;
    if (fromPrevious != 0) {
        mLinkedValue = fromPrevious;
        return true;
    }
    if (mOwnLinkedValue == 0) {
        return false;
    }
    mLinkedValue = mOwnLinkedValue;
    return true;
}

// Must be called in plan order, since the holder is read before it is overwritten; the first phase
// gets a null link. The link is a plain pointer that owns nothing, so earlier phases must outlive
// the later ones that look back through it.
void NCyclePhase::LinkAfter(NCyclePhase*& holder) {
    mPreviousPhase = holder;
    holder = this;
}

void NCyclePhase::SetChuckPressure(double pressure) {
    // 12.5 is stored as 125, 25 is limited to 200, and a negative pressure becomes 0.
    mChuckPressure = std::clamp(pressure * 10.0, 0.0, 200.0);
}

void NCyclePhase::SetLensData(double frontCurve, double thickness) {
    mFrontCurve = frontCurve;
    mThickness = thickness;
}

double NCyclePhase::GetTiltReductionDegrees() const {
    return mTiltReduction * 180.0 / kPi;
}

double NCyclePhase::GetLimitTiltReductionDegrees() const {
    return mLimitTiltReduction * 180.0 / kPi;
}

void NCyclePhase::PrepareCalculation() {
    if (mPreviousPhase == nullptr) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Tpl, 4,
                "Front Curve: %0.2f  Thickness: %0.2f  From: %s  To: %s", mFrontCurve, mThickness,
                mPreviousPhase->GetKeyName(), GetKeyName());
    // A grooving phase may have set its own reduction to 0 below, so the value is taken from the
    // phase before it. With finishing at 3 degrees and grooving at 0, the phase after grooving
    // still starts with 3. The walk goes back one phase at most.
    const NCyclePhase* source = mPreviousPhase;
    const int32_t previousBase = mPreviousPhase->GetBaseType();
    if ((previousBase == NPhaseType::kGrooving || previousBase == NPhaseType::kPartialGrooving) &&
        mPreviousPhase->mPreviousPhase != nullptr) {
        source = mPreviousPhase->mPreviousPhase;
    }
    mTiltReduction = source->GetTiltReductionDegrees() * kPi / 180.0;
    const int32_t base = GetBaseType();
    const bool shelfOrGroove = base == NPhaseType::kShelving ||
                               base == NPhaseType::kSegmentedShelving ||
                               base == NPhaseType::kGrooving;
    const bool afterShelf =
        previousBase == NPhaseType::kShelving || previousBase == NPhaseType::kSegmentedShelving;
    // Shelving and grooving start untilted unless they directly follow a shelving phase, whose
    // reduction they carry on. The test uses the direct predecessor, even when the value came from
    // one phase further back. Partial grooving is not in the set and keeps the inherited value.
    if (shelfOrGroove && !afterShelf) {
        mTiltReduction = 0.0;
    }
}

std::unique_ptr<NPhaseToolPath> NCyclePhase::CreatePhaseToolPath() {
    auto path = std::make_unique<NPhaseToolPath>(
        mToolPathPoints, GetToolNumber(), mSpindleSpeed, mMister, mAirOnly, HasWork(),
        mInitialProbeFlag, GetDisplayName(), GetBaseType(), mChuckPressure, mMode, mSequenceIndex);
    // TakeLinkedValue has to run before the sub-index is set, because it is what updates
    // mLinkedValue.
    path->SetNeedsConfirmation(TakeLinkedValue());
    path->SetSubIndex(mLinkedValue);
    return path;
}

// The result is a tool-centre distance: target radii 22, 18 and 20 with a blade radius of 50 give
// 68 at the angle of the second point. On equal radii the first point's angle stays; an empty
// target shape gives FLT_MAX and angle 0.
double NCyclePhase::GetSmallestRadius(double& angle) {
    PrepareTargetShape();
    double best = static_cast<double>(FLT_MAX);
    angle = 0.0;
    for (const NPoint& p : mTargetShape) {
        const double value = p.GetRadius() + mBladeRadius;
        if (value < best) {
            best = value;
            angle = p.GetAngle();
        }
    }
    return best;
}

double NCyclePhase::GetBevelRadiusDifference(int32_t kind) const {
    if (!mBevelFlag) {
        return 0.0;
    }
    // The look-up covers earlier phases only, so a phase with no finishing or polishing before it
    // measures with its own tool.
    const NCyclePhase* reference = FindFinishingReferencePhase();
    const NTool* tool =
        reference != nullptr && reference->mTool != nullptr ? reference->mTool : mTool;
    if (tool == nullptr) {
        return 0.0;
    }
    const double from = kind == 1 ? tool->GetRadius() : tool->GetFrontRadius();
    return from - tool->GetBevelRadius();
}

// The cut shape, working shape and corners are not taken over. The shapes are copied, so later
// changes here leave the previous phase as it was.
void NCyclePhase::CopyShapesFromPrevious() {
    if (mPreviousPhase == nullptr) {
        return;
    }
    mCurrentShape = mPreviousPhase->mCurrentShape;
    mStartPath = mPreviousPhase->mStartPath;
    mTargetShape = mPreviousPhase->mTargetShape;
    mFinalPath = mPreviousPhase->mFinalPath;
    mEndAngle = mPreviousPhase->mEndAngle;
}

// The search starts at the previous phase, so a phase never finds itself. It compares the exact
// type, not the base type.
NCyclePhase* NCyclePhase::FindLinkedPhase(int32_t type) const {
    for (NCyclePhase* p = mPreviousPhase; p != nullptr; p = p->mPreviousPhase) {
        if (p->mType == type) {
            return p;
        }
    }
    return nullptr;
}

NCyclePhase* NCyclePhase::FindFinishingReferencePhase() const {
    // The order of types decides, not the distance in the chain: a wet polishing phase far back
    // wins over a finishing phase directly before this one.
    for (int32_t type : {NPhaseType::kWetPolishing, NPhaseType::kDryPolishing,
                         NPhaseType::kFinishing, NPhaseType::kFinishingData}) {
        if (NCyclePhase* p = FindLinkedPhase(type)) {
            return p;
        }
    }
    return nullptr;
}

void NCyclePhase::GetFinishingReferenceShape(NShape& shape) {
    const NCyclePhase* candidate = FindLinkedPhase(NPhaseType::kFinishing);
    double best = candidate != nullptr ? candidate->mBladeRadius : 0.0;
    if (candidate == nullptr) {
        if (NCyclePhase* data = FindLinkedPhase(NPhaseType::kFinishingData)) {
            // The blade radius is swapped for the finishing-data phase's during the extraction and
            // then put back, as ExtractClosedLoop has no parameter for it. This branch returns
            // before the polishing phases are looked at.
            const double own = mBladeRadius;
            mBladeRadius = data->mBladeRadius;
            ExtractClosedLoop(shape, data->mWorkingShape);
            mBladeRadius = own;
            return;
        }
    }
    for (int32_t type : {NPhaseType::kDryPolishing, NPhaseType::kWetPolishing}) {
        const NCyclePhase* polish = FindLinkedPhase(type);
        // The comparison is strict, so the earlier candidate stays on a tie: finishing 60, dry 55
        // and wet 55 choose dry. Without a finishing phase, the first polishing phase found is
        // taken whatever its radius.
        if (polish != nullptr && (candidate == nullptr || polish->mBladeRadius < best)) {
            candidate = polish;
            best = polish->mBladeRadius;
        }
    }
    if (candidate != nullptr) {
        shape = candidate->mCutShape;
    }
}

double NCyclePhase::GetTiltAtAngle(double angle) const {
    const int32_t base = GetBaseType();
    if (base == NPhaseType::kShelving || base == NPhaseType::kSegmentedShelving) {
        return mPreviousPhase != nullptr ? mPreviousPhase->GetTiltAtAngle(angle) : 0.0;
    }
    double best = 0.0;
    // Steps may overlap in angle where the path passes an angle more than once, hence the search
    // for the largest. The step from the last point back to the first is not tested, and a
    // negative tilt is answered as 0.
    for (size_t i = 0; i + 1 < mWorkingShape.size(); ++i) {
        const NPoint& a = mWorkingShape[i];
        const NPoint& b = mWorkingShape[i + 1];
        double tilt = 0.0;
        if (InterpolateOnArc(angle, a.GetAngle(), b.GetAngle(), a.GetTilt(), b.GetTilt(), tilt) &&
            tilt > best) {
            best = tilt;
        }
    }
    return best;
}

int32_t NCyclePhase::CheckSmallestRadiusCollision(int32_t collisionError, const double* z) {
    double angle = 0.0;
    const double radius = GetSmallestRadius(angle);
    NPoint point;
    point.SetPolar(radius, angle);
    if (z != nullptr) {
        point.SetZ(*z);
    }
    // The working shape and tool-path points serve as scratch space here and are emptied at the
    // end, so this check belongs before the path calculation; a path already held would be lost.
    mWorkingShape.push_back(point);
    BuildToolPathPoints();
    int32_t result = 0;
    // Without a checker the result is an error of its own, so an untested path does not pass as
    // free of collisions.
    if (mCollisionChecker == nullptr) {
        NLog::Write(mLog, NLogCategory::Tpl, 2, "No collision checker is available!");
        result = NPhaseError::kNoCollisionChecker;
    } else if (CheckToolCollision(mToolPathPoints)) {
        NLog::Write(mLog, NLogCategory::Tpl, 2, "Collision detected during %s phase.",
                    GetDisplayName());
        result = collisionError;
    }
    mWorkingShape.clear();
    mToolPathPoints.clear();
    return result;
}

NPhaseCalculationSystem& NCyclePhase::NewCalculationSystem(const std::string& name) {
    // The phase type travels as a number inside the pointer argument and is not an address. The
    // returned reference is valid until the next call, which destroys this system.
    mCalculationSystem = std::make_unique<NPhaseCalculationSystem>(
        name, reinterpret_cast<void*>(static_cast<intptr_t>(mType)), mProgressCallback);
    mCalculationSystem->SetDebugDump(mDebugDump);
    return *mCalculationSystem;
}

bool NCyclePhase::RunCalculationSystem() {
    // A calculation system must have been created first. A run that is incomplete with code 0
    // answers false without logging or setting an error, so callers must test the return value and
    // not just the calculation error.
    const NPhaseCalculationSystem::NResult result = mCalculationSystem->Run();
    if (result.IsComplete()) {
        return true;
    }
    if (result.code != 0) {
        mCalculationError = result.code;
        NLog::Write(mLog, NLogCategory::Tpl, 2, "%s: tool path not calculated (%d): %s",
                    GetKeyName(), result.code, result.text.c_str());
    }
    return false;
}

void NCyclePhase::ReportProgress() {
    if (mProgressCallback != nullptr) {
        // The count is passed before it is raised, so the first report carries the current count
        // and the next one more.
        mProgressCallback(reinterpret_cast<void*>(static_cast<intptr_t>(mProgressTag)),
                          mProgressCount++, mProgressTotal);
    }
}

NLens* NCyclePhase::FinishedLens() const {
    return mEye != nullptr ? mEye->GetFinishedLens() : nullptr;
}

const NBevel* NCyclePhase::Bevel() const {
    const NLens* lens = FinishedLens();
    return lens != nullptr ? lens->GetBevel() : nullptr;
}

void NCyclePhase::StorePoints(const std::vector<NPoint5D>& points, NShape& shape) {
    // Points are appended; a caller that wants only the new ones must pass an empty shape.
    shape.reserve(shape.size() + points.size());
    for (const NPoint5D& p : points) {
        NPoint q;
        q.SetXY(p.GetX(), p.GetY());
        q.SetZ(p.GetZ());
        q.SetTilt(p.GetTilt().GetRadians());
        q.SetBaseXY(p.GetBaseX(), p.GetBaseY());
        q.SetFinalXY(p.GetFinalX(), p.GetFinalY());
        shape.push_back(q);
    }
}

void NCyclePhase::StorePath(const NListOfPoint5D& list, NShape& shape) {
    StorePoints(list.GetPoints(), shape);
}

// Also appends, but from the working points and in polar form; unlike StorePoints it sets no final
// position.
void NCyclePhase::StoreWorkingPoints(const NListOfPoint5D& list, NShape& shape) {
    for (const NPoint5D& p : list.GetWorkingPoints()) {
        NPoint q;
        q.SetPolar(p.GetRadius(), p.GetAngle().GetRadians());
        q.SetBasePolar(p.GetBaseRadius(), p.GetBaseAngle().GetRadians());
        q.SetZ(p.GetZ());
        q.SetTilt(p.GetTilt().GetRadians());
        shape.push_back(q);
    }
}

void NCyclePhase::LogCreatedPath() {
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Created tool path (%d points).",
                static_cast<int>(mToolPathPoints.size()));
}
