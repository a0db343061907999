/*
 * Builds the cutting path of one edge phase as a spiral that closes in from a start path to the
 * final path. The constructor settles feed, speeds and tool geometry from the phase type.
 * CheckCollisions is a trial at a single point that may shift the safety bevel cutting position,
 * while CalculateToolPath prepares the shapes, checks the tilt, generates the spiral and writes
 * the result. Both checks use mWorkingShape and mToolPathPoints as scratch space and clear them,
 * so they must not run between GenerateSpiral and the writing of the path. The phases are chained
 * through the end angle, where the next spiral begins.
 */
#include "src/phases/NSpiralPhase.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "src/job/NBevel.h"
#include "src/job/NCustomFrame.h"
#include "src/job/NEye.h"
#include "src/job/NLens.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NMaterialParams.h"
#include "src/materials/NTool.h"
#include "src/phases/NPhaseConstants.h"
#include "src/phases/NSimplePhases.h"
#include "src/toolpath/NToolPathErrors.h"
#include "src/utils/geometry/NAngle.h"

using namespace NShapeGeometry;

// Without a tool the phase is marked as having no work and CalculateToolPath returns at once, so
// the remaining members are left unset. Missing material parameters are accepted: rates are then
// not assigned and the finishing feed is 0.
NSpiralPhase::NSpiralPhase(int32_t type, const NShape* finalShape, NTool* tool, NEye* eye,
                           NMaterialParams* materialParams, bool partial)
    : mMaterialParams(materialParams) {
    mType = type;
    mFinalShape = finalShape;
    mTool = tool;
    mEye = eye;
    if (tool == nullptr) {
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Nothing to do ... no tool.");
        mHasWork = false;
        return;
    }
    const NMaterialParams* m = materialParams;
    if (type == NPhaseType::kFinishing || type == NPhaseType::kPartialFinishing ||
        type == NPhaseType::kPartialGrooving) {
        mFeed = m != nullptr ? m->GetFinishFeed() : 0.0;
    } else if (Between(type, NPhaseType::kDryPolishing, NPhaseType::kPartialWetPolishing)) {
        // This feed and the 10.0 below do not affect the number of turns for polishing and safety
        // bevels, as ComputeRevolutions returns for them before it uses mFeed.
        mFeed = 1.0;
    } else {
        mFeed = 10.0;
    }
    // Length of the closing lap at full depth, in turns; the overlap of a tenth covers the place
    // where the spiral arrives.
    mLapFactor = 1.1;
    // Partial grooving ignores the partial argument and always takes the groover's own offset and
    // the plain radius below.
    mBevelFlag = type != NPhaseType::kPartialGrooving && partial;
    const double sbAngle = tool->GetSafetyBevelAngle() * kDegree;
    if (type == NPhaseType::kBackSafetyBevel || type == NPhaseType::kPartialBackSafetyBevel) {
        mSBCuttingPosition = tool->GetSBInnerCuttingPosition();
        // The cutting position lies on the slanted face, so its sine comes off the radius and its
        // cosine off the Z offset. StepCuttingPosition changes the same three members together.
        mBladeRadius = tool->GetFrontRadius() - std::sin(sbAngle) * mSBCuttingPosition;
        mZOffset = tool->GetSafetyBevelZPosition() - std::cos(sbAngle) * mSBCuttingPosition;
    } else if (type == NPhaseType::kFrontSafetyBevel ||
               type == NPhaseType::kPartialFrontSafetyBevel) {
        mBladeRadius = tool->GetFrontRadius();
        mZOffset = tool->GetBevelZPosition() - tool->GetFrontWidth() - 0.5;
    } else {
        mBladeRadius = mBevelFlag ? tool->GetBevelRadius() : tool->GetRadius();
        mZOffset = mBevelFlag                             ? tool->GetBevelZPosition()
                   : type == NPhaseType::kPartialGrooving ? tool->GetGrooverOffset()
                                                          : tool->GetBackBevelZ() + 1.0;
    }
    if (m != nullptr) {
        if (type == NPhaseType::kFinishing || type == NPhaseType::kPartialFinishing ||
            type == NPhaseType::kPartialGrooving) {
            mFeedRate = m->GetFinishFeedRate();
            mSpindleSpeed = m->GetFinishMotorRPM();
        } else if (type == NPhaseType::kDryPolishing || type == NPhaseType::kPartialDryPolishing) {
            mFeedRate = m->GetDryPolishFeedRate();
            mSpindleSpeed = m->GetDryPolishMotorRPM();
        } else if (type == NPhaseType::kWetPolishing || type == NPhaseType::kPartialWetPolishing) {
            mFeedRate = m->GetWetPolishFeedRate();
            mSpindleSpeed = m->GetWetPolishMotorRPM();
        } else {
            mFeedRate = m->GetSafetyBevelFeedRate();
            mSpindleSpeed = m->GetSafetyBevelMotorRPM();
        }
    }
    // These range tests rely on the phase type constants staying in their numeric order; a type
    // inserted between the two bounds would take on the same setting.
    mMister = Between(type, NPhaseType::kWetPolishing, NPhaseType::kPartialFrontSafetyBevel);
    mAirOnly = type == NPhaseType::kPartialGrooving ||
               Between(type, NPhaseType::kDryPolishing, NPhaseType::kPartialDryPolishing);
}

// Moves the back safety bevel's cut one step towards the outer position and returns false when it
// is already there. The constructor subtracts the position's share, so a smaller position means a
// larger radius and Z offset: at 30 degrees a step adds 0.05 to the radius and about 0.087 to Z.
bool NSpiralPhase::StepCuttingPosition() {
    if (mTool == nullptr || mTool->GetSBOuterCuttingPosition() == mSBCuttingPosition) {
        return false;
    }
    const double outer = mTool->GetSBOuterCuttingPosition();
    // The clamp lands exactly on the outer position, which lets the equality test above end the
    // stepping.
    mSBCuttingPosition = std::max(mSBCuttingPosition - 0.1, outer);
    const double a = mTool->GetSafetyBevelAngle() * kDegree;
    mBladeRadius += 0.1 * std::sin(a);
    mZOffset += 0.1 * std::cos(a);
    return true;
}

// Maps the phase type to its error by inclusive ranges. A type outside the table gives 0, which
// callers read as no error, so a new phase type that can collide needs its own row.
int32_t NSpiralPhase::CollisionError() const {
    static constexpr struct {
        int32_t low, high, error;
    } kErrors[] = {
        {13, 14, NPhaseError::kFinishing},       {16, 16, NPhaseError::kGrooving},
        {19, 20, NPhaseError::kDryPolishing},    {21, 22, NPhaseError::kWetPolishing},
        {23, 24, NPhaseError::kBackSafetyBevel}, {25, 26, NPhaseError::kFrontSafetyBevel}};
    for (const auto& e : kErrors) {
        if (Between(mType, e.low, e.high)) {
            return e.error;
        }
    }
    return 0;
}

// Tests a path of one point, at the smallest radius of the shape, instead of the whole outline.
// The back safety bevel is retried at the next cutting position until it clears or the outer
// position is used up; other types fail at the first collision. The one-point mFinalPath stays
// behind, so nothing may use it as an outline before BuildFinalPath has run.
int32_t NSpiralPhase::CheckCollisions() {
    const int32_t collisionError = CollisionError();
    const bool back =
        mType == NPhaseType::kBackSafetyBevel || mType == NPhaseType::kPartialBackSafetyBevel;
    int32_t result = 0;
    for (bool again = true; again;) {
        again = false;
        double angle = 0.0;
        // The qualified name bypasses any override and takes the base class's result; the call
        // also sets the angle that belongs to this radius.
        const double radius = NCyclePhase::GetSmallestRadius(angle);
        NPoint point;
        point.SetPolar(radius, angle);
        mFinalPath.assign(1, point);
        mWorkingShape = mFinalPath;
        BuildToolPathPoints();
        if (mCollisionChecker == nullptr) {
            NLog::Write(mPhaseLog, NLogCategory::Tpl, 2, "No collision checker is available!");
            // A missing checker counts as an error, so an unchecked phase does not pass as free of
            // collisions.
            result = NPhaseError::kNoCollisionChecker;
        } else if (CheckToolCollision(mToolPathPoints)) {
            if (back && StepCuttingPosition()) {
                again = true;
            } else {
                result = collisionError;
            }
            // Also logged when a retry follows, so this line alone does not mean that the phase
            // failed.
            NLog::Write(mPhaseLog, NLogCategory::Tpl, 2, "Collision detected during %s phase.",
                        GetDisplayName());
        } else if (back) {
            NLog::Write(mPhaseLog, NLogCategory::Tpl, 3,
                        "Using Safety Bevel Cutting Position at %0.2fmm", mSBCuttingPosition);
        }
        mWorkingShape.clear();
        mToolPathPoints.clear();
    }
    return result;
}

// Runs the final path alone through Z, rotation, tilt and wrap, in the order GenerateSpiral uses,
// to see whether the tilt has to be reduced. The return value is the number of the operator's
// question, or 0 when none is needed. A collision that remains is reported through
// mCalculationError instead.
int32_t NSpiralPhase::CheckTilt() {
    if (mCollisionChecker == nullptr) {
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 2, "No collision checker is available!");
        return NPhaseError::kNoCollisionChecker;
    }
    mWorkingShape = mFinalPath;
    CalculateZPositions(0.0);
    RotateShape(mWorkingShape);
    ApplyFinishingTilt(mWorkingShape);
    AdjustWrap(mWorkingShape);
    BuildToolPathPoints();
    int32_t answer = 0;
    bool stillColliding = false;
    // The front safety bevel has no row in the table, so its reduction is logged but asks no
    // question.
    if (CheckPathCollisions(mToolPathPoints, true, &stillColliding)) {
        static constexpr struct {
            int32_t low, high, question;
        } kQuestions[] = {{13, 14, 17}, {16, 16, 18}, {19, 20, 21}, {21, 22, 22}, {23, 24, 23}};
        for (const auto& q : kQuestions) {
            if (Between(mType, q.low, q.high)) {
                answer = q.question;
            }
        }
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 4,
                    "Tilt reduction of %0.1f degrees required during %s phase.",
                    GetTiltReductionDegrees(), GetDisplayName());
    }
    // Tested outside the branch above, so the flag counts whatever the call returned.
    if (stillColliding) {
        // A path that collides whatever the tilt is not published: the phase reports the
        // collision instead.
        mCalculationError = CollisionError();
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 2, "Collision detected during %s phase.",
                    GetDisplayName());
    }
    mWorkingShape.clear();
    mToolPathPoints.clear();
    return answer;
}

// Polishing and safety bevels use a fixed number of turns. Other types divide the deepest cut by
// the feed per turn: a start radius of 32.0 over a final radius of 30.5 with a feed of 0.5 gives 3
// turns.
void NSpiralPhase::ComputeRevolutions() {
    if (Between(mType, NPhaseType::kBackSafetyBevel, NPhaseType::kPartialFrontSafetyBevel)) {
        mRevolutions = 0.2;
        return;
    }
    if (Between(mType, NPhaseType::kDryPolishing, NPhaseType::kPartialWetPolishing)) {
        mRevolutions = mLapFactor;
        return;
    }
    double depth = 0.0;
    for (const NPoint& p : mFinalPath) {
        const double start = RadiusAtAngle(mStartPath, p.GetAngle());
        // A start radius of kFltMax or more is no usable distance and would swamp the depth.
        // Points where the final path lies outside the start path are ignored too, as depth begins
        // at 0.
        if (start < kFltMax && start - p.GetRadius() > depth) {
            depth = start - p.GetRadius();
        }
    }
    mRevolutions = mFeed > 0.0 ? depth / mFeed : 0.0;
}

void NSpiralPhase::CalculateToolPath() {
    if (!mHasWork) {
        return;
    }
    mProgressTag = mType;
    mProgressCount = 0;
    mProgressTotal = 0;
    if (mProgressCallback != nullptr) {
        mProgressCallback(reinterpret_cast<void*>(static_cast<intptr_t>(mType)), 0, 1000);
    }
    if (mType == NPhaseType::kFrontSafetyBevel || mType == NPhaseType::kPartialFrontSafetyBevel) {
        BuildFrontSafetyBevelShapes();
    } else if (mType == NPhaseType::kBackSafetyBevel ||
               mType == NPhaseType::kPartialBackSafetyBevel) {
        BuildBackSafetyBevelShapes();
    } else {
        PrepareShapes();
    }
    // Has to happen before BuildFinalPath, so that the final path is built from the adjusted
    // radii.
    if (mType == NPhaseType::kPartialGrooving ||
        Between(mType, NPhaseType::kBackSafetyBevel, NPhaseType::kPartialFrontSafetyBevel)) {
        ApplyFinishingTiltToRadii();
    }
    BuildFinalPath();
    BuildStartPath();
    // Needs both paths, as it measures the distance between them.
    ComputeRevolutions();
    // Estimate for the progress display: 400 points and 3 turns give 2400 + 800 = 3200.
    mProgressTotal = static_cast<int32_t>(mFinalPath.size() * 2 * mRevolutions) +
                     static_cast<int32_t>(mFinalPath.size() * 2);
    {
        // CheckTilt reads mFinalPath, so an alternative path is put in its place for the check.
        // The original is restored before the error test, because the spiral is still wound
        // towards it.
        const NShape finalPath = mFinalPath;
        if (!mAlternativeFinalPath.empty()) {
            mFinalPath = mAlternativeFinalPath;
        }
        mOwnLinkedValue = CheckTilt();
        mFinalPath = finalPath;
    }
    // Leaves before a path is generated or written, so a colliding phase publishes nothing.
    if (mCalculationError != 0) {
        return;
    }
    // GenerateSpiral divides by the turns, so they must be above 0. No depth or no feed gives one
    // full turn, and a very shallow cut still gets a fifth of a turn.
    if (mRevolutions <= 0.0) {
        mRevolutions = 1.0;
    } else if (mRevolutions < 0.2) {
        mRevolutions = 0.2;
    }
    // GenerateSpiral indexes the path and takes remainders by its size, so it must not see an
    // empty one.
    if (mFinalPath.empty()) {
        mCalculationError = NToolPathError::kEmptyOutline;
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 2, "%s: the final path has no points.",
                    GetDisplayName());
        return;
    }
    GenerateSpiral();
    // Without a finishing-data phase in the chain, finishing stores the data points itself through
    // a short-lived writer. It must follow GenerateSpiral, whose result in mWorkingShape it
    // writes.
    if (mType == NPhaseType::kFinishing && FindLinkedPhase(NPhaseType::kFinishingData) == nullptr) {
        NDataPhase writer(NPhaseType::kFinishingData);
        writer.SetDataFile(mDataFileName, mEyeSide);
        writer.WriteDataPoints(mWorkingShape, mBevelFlag, mTool);
    }
    BuildToolPathPoints();
    WriteToolPathData();
    LogCreatedPath();
    if (mProgressCallback != nullptr) {
        mProgressCallback(nullptr, 0, 0);
    }
}

// Appends the path in stages: an approach for polishing, the spiral with its closing lap, an
// optional lap on the alternative path, extra laps for a wide groove, and the exit. Z, rotation
// and tilt are applied to the whole sequence at the end. It expects a non-empty final path and
// mRevolutions above 0.
void NSpiralPhase::GenerateSpiral() {
    NShape& w = mWorkingShape;
    w.clear();
    const NShape& f = mFinalPath;
    const size_t n = f.size();
    size_t cursor =
        FindPointAtAngle(f, mPreviousPhase != nullptr ? mPreviousPhase->GetEndAngle() : 0.0);
    // Steps to the next point of the final path, wrapping at its end, and adds the angle covered
    // to the caller's counter. All stages share the cursor, so each one continues where the
    // previous one stopped.
    auto advance = [&](double& travelled) {
        const size_t next = (cursor + 1) % n;
        AddSignedAngleStep(f[cursor].GetAngle(), f[next].GetAngle(), travelled);
        cursor = next;
    };
    // Bounds the loops that wait for an angle to build up, in case the points do not advance it.
    // With 400 points it allows 1616 steps.
    const size_t guard = 4 * n + 16;
    if (Between(mType, NPhaseType::kDryPolishing, NPhaseType::kPartialWetPolishing) &&
        mMaterialParams != nullptr) {
        const bool dry = mType <= NPhaseType::kPartialDryPolishing;
        // Polishing approaches from 3.0 outside down to half the take-off, falling linearly over a
        // quarter turn. After 45 degrees the distance is 1.5; with a take-off of 0.2 it stops at
        // 0.1, after 87 degrees.
        const double dMin = 0.5 * (dry ? mMaterialParams->GetDryPolishTakeOff()
                                       : mMaterialParams->GetWetPolishTakeOff());
        double d = 3.0;
        double t = 0.0;
        for (size_t k = 0; d > dMin && k < guard; ++k) {
            d = std::max(dMin, (1.0 - t / (kPi / 2.0)) * 3.0);
            NPoint p = f[cursor];
            p.SetPolar(p.GetRadius() + d, p.GetAngle());
            p.SetBasePolar(p.GetBaseRadius() + d, p.GetBaseAngle());
            w.push_back(p);
            advance(t);
        }
    }
    const double total = mRevolutions * kTwoPi;
    double t = 0.0;
    const size_t lapPoints = static_cast<size_t>(static_cast<double>(n) * mLapFactor);
    const size_t limit =
        static_cast<size_t>((mRevolutions + 2.0) * static_cast<double>(n) * 4.0) + guard;
    size_t atFinal = 0;
    for (size_t iteration = 0; atFinal < lapPoints && iteration < limit; ++iteration) {
        // The fraction is the share of the distance to the start path that is left: 1 at the
        // beginning, 0.5 after 1.5 of 3 turns. Once it would fall below 0 it is held there and the
        // points count towards the closing lap, 440 of them for a path of 400 points.
        double fraction = 1.0 - t / total;
        if (fraction < 0.0) {
            fraction = 0.0;
            ++atFinal;
        } else {
            atFinal = 0;
        }
        NPoint p;
        ProjectToShapeAlongSegment(mStartPath, f[cursor], fraction, p);
        if (!w.empty()) {
            const NPoint& last = w.back();
            const double distance = std::hypot(p.GetX() - last.GetX(), p.GetY() - last.GetY());
            // Fills gaps longer than 1.0 with points at unit spacing: a distance of 2.5 gets two,
            // at 0.4 and 0.8 of the way. Actual, base and final positions are interpolated alike
            // so that they stay matched.
            if (distance > 1.0) {
                // A copy is required because push_back may reallocate w and leave the reference to
                // its last point dangling.
                const NPoint from = last;
                for (int j = 1; j / distance < 1.0; ++j) {
                    const double s = j / distance;
                    NPoint q = p;
                    q.SetXY(from.GetX() + s * (p.GetX() - from.GetX()),
                            from.GetY() + s * (p.GetY() - from.GetY()));
                    q.SetBaseXY(from.GetBaseX() + s * (p.GetBaseX() - from.GetBaseX()),
                                from.GetBaseY() + s * (p.GetBaseY() - from.GetBaseY()));
                    q.SetFinalXY(from.GetFinalX() + s * (p.GetFinalX() - from.GetFinalX()),
                                 from.GetFinalY() + s * (p.GetFinalY() - from.GetFinalY()));
                    w.push_back(q);
                    // Each inserted point takes the current index and pushes p's own one further,
                    // so p still comes after them.
                    p.IncrementIndex();
                }
            }
        }
        w.push_back(p);
        advance(t);
        ReportProgress();
    }
    // Marks the end of the spiral. The cut shape below is taken from the points before it, so laps
    // appended later do not enter it.
    size_t alternativeStart = w.size();
    const bool alternativeLap = mType != NPhaseType::kPartialGrooving &&
                                mType != NPhaseType::kBackSafetyBevel &&
                                mType != NPhaseType::kFrontSafetyBevel;
    if (alternativeLap && !mAlternativeFinalPath.empty()) {
        const NShape& alt = mAlternativeFinalPath;
        const int segment = FindSegmentAtAngle(alt, f[cursor].GetAngle());
        // Starts with the point after the segment that holds the current angle, or with the first
        // point when no segment is found.
        const size_t from = segment < 0 ? 0 : static_cast<size_t>(segment) + 1;
        for (size_t k = 0; k < alt.size(); ++k) {
            w.push_back(alt[(from + k) % alt.size()]);
        }
    }
    const double grooveWidth = mGrooveWidth;
    const double grooverWidth = mTool != nullptr ? mTool->GetGrooverWidth() : 0.0;
    const bool widen = mType == NPhaseType::kPartialGrooving && grooveWidth > grooverWidth;
    if (widen && w.size() >= n && grooverWidth > 0.0) {
        // Taken before the shift below and kept as a separate copy, since w is changed and grows
        // while the laps are added.
        const NShape lap(w.end() - static_cast<long>(n), w.end());
        for (NPoint& p : w) {
            SetZShift(p, (grooveWidth - grooverWidth) / 2.0);
        }
        // Laps overlap by at least half the groover's width. A groove of 1.0 and a groover of 0.6
        // give ceil(3.33) = 4 laps, with Z shifts from 0.2 to -0.2 in steps of 0.133.
        const int laps = static_cast<int>(std::ceil(grooveWidth / (grooverWidth * 0.5)));
        if (laps > 1) {
            const double step = (grooveWidth - grooverWidth) / (laps - 1);
            for (int l = 0; l < laps; ++l) {
                const double start = (grooveWidth - grooverWidth) / 2.0 -
                                     (grooveWidth - grooverWidth) * l / (laps - 1);
                double travelled = 0.0;
                for (size_t k = 0; k < lap.size(); ++k) {
                    if (k > 0) {
                        AddSignedAngleStep(lap[k - 1].GetAngle(), lap[k].GetAngle(), travelled);
                    }
                    NPoint p = lap[k];
                    // The shift also falls by one step during the lap, so each lap ends where the
                    // next begins. The clamp keeps the last lap at the far side of the groove
                    // instead of cutting beyond it.
                    SetZShift(p, std::max((grooverWidth - grooveWidth) / 2.0,
                                          start - step * travelled / kTwoPi));
                    w.push_back(p);
                }
            }
        }
    }
    if (mAlternativeFinalPath.empty()) {
        for (int pass = 0; pass < 5; ++pass) {
            SmoothRadiiOpen(w, true);
        }
    }
    // Takes the last full lap of the spiral without its final 6 points: with 1640 points and 400
    // per lap, points 1234 to 1634. It must be read before rotation and tilt change w.
    const size_t cutEnd = alternativeStart >= 6 ? alternativeStart - 6 : 0;
    const size_t cutStart = cutEnd >= n ? cutEnd - n : 0;
    BuildCutShapeFromPath(mCutShape, w, cutStart, cutEnd);
    if (mType == NPhaseType::kFrontSafetyBevel || mType == NPhaseType::kPartialFrontSafetyBevel) {
        SetBasePositions(w);
    }
    // Mirror of the polishing approach: the tool leaves the final path by 3.0 over a quarter turn,
    // so it is 1.5 away after 45 degrees. The first point lies on the path itself.
    double exitTravelled = 0.0;
    double d = 0.0;
    for (size_t k = 0; d < 3.0 && k < guard; ++k) {
        d = std::min(3.0, exitTravelled / (kPi / 2.0) * 3.0);
        NPoint p = f[cursor];
        p.SetPolar(p.GetRadius() + d, p.GetAngle());
        p.SetBasePolar(p.GetBaseRadius() + d, p.GetBaseAngle());
        // Keeps the exit at the Z shift where the last groove lap ended, so the tool does not move
        // sideways while still in the groove.
        if (widen) {
            SetZShift(p, (grooverWidth - grooveWidth) / 2.0);
        }
        w.push_back(p);
        advance(exitTravelled);
    }
    // Front bevels and undercuts have their own Z calculation. For the rest the order matters: the
    // full-rim lift reads the tilt that ApplyFinishingTilt has set. CalculateZPositions takes no
    // path because it works on mWorkingShape, which w refers to.
    if (mType == NPhaseType::kFrontSafetyBevel || mType == NPhaseType::kPartialFrontSafetyBevel ||
        mType == NPhaseType::kUndercut) {
        CalculateFrontSafetyBevelZ(w);
    } else {
        CalculateZPositions(0.0);
        RotateShape(w);
        ApplyFinishingTilt(w);
        AdjustWrap(w);
        ApplyFullRimLift(w);
    }
    ApplySectorLifts();
    // Becomes the starting angle of the next phase's spiral.
    mEndAngle = f[cursor].GetAngle();
}

// On a full-rim frame the tilted tool's bevel sits higher by the tilt's share of the difference
// between the tool's radius and its bevel radius.
void NSpiralPhase::ApplyFullRimLift(NShape& path) const {
    if (mCycleParams == nullptr || mEye == nullptr || !mEye->IsFullRimFrame() || mTool == nullptr) {
        return;
    }
    // With a radius of 80, a bevel radius of 78 and a tilt of 5 degrees, Z rises by 2 * 0.087 =
    // 0.17. An untilted point does not move.
    const double lift = mTool->GetRadius() - mTool->GetBevelRadius();
    for (NPoint& p : path) {
        p.SetZ(p.GetZ() + std::sin(p.GetTilt()) * lift);
    }
}

// Moves points outward in radius, not in Z, according to the sectors of an enabled custom frame.
// It runs after the tilt has been applied, since one of the lifts depends on it.
void NSpiralPhase::ApplySectorLifts() {
    const NLens* lens = FinishedLens();
    const NCustomFrame* frame = lens != nullptr ? lens->GetCustomFrame() : nullptr;
    if (frame == nullptr || !frame->HasElements() || !frame->IsEnabled()) {
        return;
    }
    const NBevel* bevel = Bevel();
    const int32_t type = mType;
    for (NPoint& p : mWorkingShape) {
        double lift = 0.0;
        if (type == NPhaseType::kPartialGrooving) {
            lift = frame->GetSectorClearance(p.GetAngle(), NCustomFrame::kGroove);
        } else if (type == 14 || type == 20 || type == 22 || type == 24 || type == 26) {
            lift = frame->GetSectorClearance(p.GetAngle(), NCustomFrame::kBevel);
        } else if (frame->GetSectorClearance(p.GetAngle(), NCustomFrame::kBevel) == 0.0 &&
                   bevel != nullptr) {
            // The remaining types are lifted only in sectors whose bevel clearance is 0. The lift
            // is the tilted share of the bevel's width plus 2.0: a width of 3.0 at 10 degrees
            // gives 0.52 + 2.0 = 2.52.
            lift =
                std::sin(p.GetTilt()) * (bevel->GetBackZ(p.GetFinalRadius(), p.GetFinalAngle()) -
                                         bevel->GetFrontZ(p.GetFinalRadius(), p.GetFinalAngle())) +
                2.0;
        }
        if (lift != 0.0) {
            p.SetPolar(p.GetRadius() + lift, p.GetAngle());
        }
    }
}
