// A phase's tool-path points: the working shape turned into machine points and timed, the shape
// rotation, and the collision questions the phase asks the machine model.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NLens.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NTool.h"
#include "src/pathpoints/NToolPathCollisionChecker.h"
#include "src/phases/NCyclePhase.h"
#include "src/phases/NPhaseConstants.h"
#include "src/utils/geometry/NAngle.h"

using namespace NShapeGeometry;

namespace {

// The point of the path nearest the lens centre (the first of equals); null for an empty path.
const NToolPathPoint* Innermost(const std::vector<NToolPathPoint>& path) {
    // The result points into the caller's vector and is valid only while that vector is left
    // unchanged.
    const NToolPathPoint* best = nullptr;
    double bestDistance = 0.0;
    for (const NToolPathPoint& p : path) {
        const double d = std::hypot(p.GetX(), p.GetY());
        if (best == nullptr || d < bestDistance) {
            best = &p;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace

void NCyclePhase::RotateShape(NShape& shape) {
    // Without cycle parameters the rotation is zero and the points are not rewritten at all.
    const double rotation = mCycleParams != nullptr ? mCycleParams->GetShapeRotation() : 0.0;
    if (rotation == 0.0) {
        return;
    }
    for (NPoint& p : shape) {
        p.SetPolar(p.GetRadius(), p.GetAngle() + rotation);
    }
}

// Appends to mToolPathPoints without clearing it, so a path already there is continued and its
// last point becomes the predecessor of the first new one.
void NCyclePhase::BuildToolPathPoints() {
    if (mType == NPhaseType::kFinishing || mType == NPhaseType::kPartialFinishing) {
        // The base position goes into every machine point below, so it has to be brought up to
        // date first.
        SetBasePositions(mWorkingShape);
    }
    const bool grooving = mType == NPhaseType::kGrooving || mType == NPhaseType::kPartialGrooving;
    const NLens* lens = FinishedLens();
    const double grooveDepth =
        lens != nullptr && lens->GetEdge() != nullptr ? lens->GetEdge()->GetGrooveDepth() : 0.0;
    const NToolPathPoint* previous = mToolPathPoints.empty() ? nullptr : &mToolPathPoints.back();
    for (const NPoint& p : mWorkingShape) {
        NToolPathPoint t;
        double z = p.GetZ() - mZOffset;
        if (grooving) {
            z += GetZShift(p);
        }
        t.SetAll(std::hypot(p.GetX(), p.GetY()), 0.0, z, 0.0, p.GetTilt(), p.GetAngle() + kPi,
                 std::hypot(p.GetBaseX(), p.GetBaseY()), 0.0);
        // A point whose segment is refused is dropped, and previous stays on the last point kept,
        // so the next segment starts from there.
        if (!t.ComputeSegment(previous, mFeedRate, false)) {
            continue;
        }
        double xRotation = 0.0;
        if (grooving) {
            // Moves the final point towards the tool centre by the groove depth: with the centre
            // at (80, 0), the final point at (30, 0) and depth 1 it becomes (31, 0), and xRotation
            // is 49. If the two coincide there is no direction, and the division is skipped.
            const double dx = p.GetX() - p.GetFinalX();
            const double dy = p.GetY() - p.GetFinalY();
            const double length = std::hypot(dx, dy);
            double rx = p.GetFinalX();
            double ry = p.GetFinalY();
            if (length > 0.0) {
                rx += grooveDepth / length * dx;
                ry += grooveDepth / length * dy;
            }
            xRotation = p.GetRadius() - std::hypot(rx, ry) * std::cos(AngleBetween(
                                                                 p.GetAngle(), std::atan2(ry, rx)));
        } else if (mType == NPhaseType::kShelving || mType == NPhaseType::kSegmentedShelving) {
            xRotation = GetRadialOffset(p);
        } else if (mType == NPhaseType::kDrilling) {
            xRotation = mBladeRadius;
        } else {
            // Subtracts the final radius as projected onto the direction of the tool centre: 80
            // and 30 at 10 degrees apart give about 50.5.
            xRotation = p.GetRadius() - p.GetFinalRadius() *
                                            std::cos(AngleBetween(p.GetAngle(), p.GetFinalAngle()));
        }
        t.SetRotations(xRotation, mZOffset);
        mToolPathPoints.push_back(t);
        // Taken afresh after each push_back, which may move the vector's storage and leave an
        // older pointer dangling.
        previous = &mToolPathPoints.back();
    }
    // Timing looks at the following point too, so it can only run once the path is complete.
    ComputeToolPathTiming();
}

void NCyclePhase::ComputeToolPathTiming() {
    const size_t n = mToolPathPoints.size();
    for (size_t i = 0; i < n; ++i) {
        mToolPathPoints[i].ComputeSegmentTiming(i > 0 ? &mToolPathPoints[i - 1] : nullptr,
                                                i + 1 < n ? &mToolPathPoints[i + 1] : nullptr);
    }
}

// Only the innermost point is tested. False also covers an empty path and an absent checker, so it
// does not prove that a check took place.
bool NCyclePhase::CheckToolCollision(const std::vector<NToolPathPoint>& path) {
    const NToolPathPoint* point = Innermost(path);
    if (mCollisionChecker == nullptr || point == nullptr) {
        return false;
    }
    NToolPathPoint copy = *point;
    double depth = 0.0;
    mCollisionChecker->CheckPoint(GetToolNumber(), &copy, depth);
    return depth > 0.0;
}

bool NCyclePhase::CheckProbeCollision(const std::vector<NToolPathPoint>& path) {
    const NToolPathPoint* point = Innermost(path);
    if (mCollisionChecker == nullptr || point == nullptr) {
        return false;
    }
    double depth = 0.0;
    // The probe is asked about the position of the innermost point, as the machine model counts
    // positions along X in hundredths of a millimetre.
    mCollisionChecker->CheckPosition(static_cast<int32_t>(std::lround(point->GetX() * 100.0)),
                                     depth);
    return depth > 0.0;
}

// The meaning of the result depends on reduceTilt: without it, true means a collision was found;
// with it, true means a tilt reduction is in force, even one from an earlier call. The path itself
// is not changed; the outcome is kept in mTiltReduction, which ApplyFinishingTilt subtracts when
// it computes tilts.
bool NCyclePhase::CheckPathCollisions(const std::vector<NToolPathPoint>& path, bool reduceTilt,
                                      bool* stillColliding) {
    if (stillColliding != nullptr) {
        *stillColliding = false;
    }
    const double onEntry = mTiltReduction;
    if (mCollisionChecker != nullptr) {
        const bool noReduction = mType == NPhaseType::kFrontSafetyBevel ||
                                 mType == NPhaseType::kPartialFrontSafetyBevel ||
                                 mType == NPhaseType::kUndercut;
        const int32_t tool = mTool != nullptr ? mTool->GetPosition() : 0;
        // The reduction is tried on a copy, leaving the point's own B as the basis for the next
        // attempt.
        auto collides = [&](const NToolPathPoint& point, double reduction) {
            NToolPathPoint copy = point;
            copy.SetB(point.GetB() - reduction);
            double depth = 0.0;
            mCollisionChecker->CheckPoint(tool, &copy, depth);
            ReportProgress();
            return depth > 0.0;
        };
        for (size_t q = 0; q < path.size();) {
            // A colliding point is tested again with one degree more until it is free or its tilt
            // is used up, so q moves on only in those cases. Points already passed are not tested
            // again in this loop.
            if (!collides(path[q], mTiltReduction)) {
                ++q;
                continue;
            }
            if (!reduceTilt) {
                // Leaves stillColliding at false, since that flag is filled only when tilt may be
                // reduced.
                return true;
            }
            // These types skip a colliding point without raising the reduction; the last check
            // below can still report it.
            if (noReduction) {
                ++q;
                continue;
            }
            mTiltReduction += kDegree;
            // With B at 3.4 degrees and the reduction raised from 3 to 4, it settles at 3.4; with
            // B at 2 it goes back to 3.
            if (path[q].GetB() - mTiltReduction < 0.0) {
                // The tilt of this point is used up: no reduction frees it. The reduction is
                // never lowered again, which would give back the clearance of the points before.
                mTiltReduction = std::max(mTiltReduction - kDegree, path[q].GetB());
                ++q;
            }
        }
        // One more degree of margin, added only if this call changed the reduction.
        if (mTiltReduction != onEntry) {
            mTiltReduction += kDegree;
        }
        // Tests the whole path again with the final reduction, as points given up above may still
        // collide and earlier ones were tested with a smaller value. Skipped when the caller
        // passes no flag.
        if (reduceTilt && stillColliding != nullptr) {
            for (const NToolPathPoint& point : path) {
                if (collides(point, mTiltReduction)) {
                    *stillColliding = true;
                    NLog::Write(mLog, NLogCategory::Tpl, 2,
                                "%s: the tool path still collides after a tilt reduction of "
                                "%0.1f degrees.",
                                GetDisplayName(), GetTiltReductionDegrees());
                    break;
                }
            }
        }
    }
    return reduceTilt && mTiltReduction > 0.0;
}
