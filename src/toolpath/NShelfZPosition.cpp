/*
 * Turns the flat shelving spiral into a tilted path on the shelf floor, reworking the processor's
 * own copy of the points in place. The order of the passes is fixed: ComputeTiltAndZ first gives
 * the points tilt, Z and X-rotation value, and LimitTilt then reads all three to raise the tilt,
 * smooth it, lower it and smooth it again. The passes find the lens edge through one lookup of the
 * start shape, and the edge must exist in the direction of every point. The largest reductions and
 * the status stay in the processor's results for its getters.
 */
#include "src/toolpath/NShelfZPosition.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "src/job/NBevel.h"
#include "src/job/NEye.h"
#include "src/job/NLens.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NTool.h"
#include "src/pathpoints/NToolPathCollisionChecker.h"
#include "src/pathpoints/NToolPathPoint.h"
#include "src/toolpath/NBoxGrid.h"
#include "src/toolpath/NPoint5DFields.h"
#include "src/toolpath/NSmoothing.h"
#include "src/toolpath/NSpiralParameters.h"
#include "src/toolpath/NToolPathErrors.h"
#include "src/utils/geometry/NAngle.h"

namespace NShelfZGeometry {

double ShapeRadiusAt(const NPathLookup& shape, double angle) {
    const double radius = shape.RadiusAt(angle);
    // kNotFound is a very large number rather than an error, so letting it through would put the
    // edge at an absurd radius and spoil slopes and neighbour searches without any sign.
    if (radius == NPathLookup::kNotFound) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "The lens outline does not surround the lens centre");
    }
    return radius;
}

// Z is added to what the point already holds, so running this twice on the same points would raise
// them twice.
void ComputeTiltAndZ(std::vector<NPoint5D>& points, const NPathLookup& shape,
                     const NBevel& shelfRule, const NBevel& bevel) {
    for (NPoint5D& p : points) {
        const double theta = p.GetAngle().GetRadians();
        const double rS = ShapeRadiusAt(shape, theta);
        const double rF = p.GetFinalRadius();
        double tilt = 0.0;
        // With the edge inside the final point or less than 1 mm from it, the slope between the
        // two would rest on too short a distance, so the bevel's angle is used. That call takes
        // and returns degrees, while GetApexZ takes radians.
        if (rS < rF || std::fabs(rS - rF) < 1.0) {
            tilt = bevel.GetBaseCurveAngle(rF, theta * 180.0 / kPi) * kPi / 180.0;
        } else {
            // Slope of the floor from the final point out to the edge: with the edge at 30 mm, the
            // final point at 25 mm and the floor 0.5 mm higher at the edge, the tilt is atan2(0.5,
            // 5), about 0.1 radians.
            tilt =
                std::atan2(shelfRule.GetApexZ(rS, theta) - shelfRule.GetApexZ(rF, theta), rS - rF);
        }
        p.SetTilt(NAngle(tilt, NAngle::kRadians));
    }
    for (NPoint5D& p : points) {
        const double finalAngle = p.GetFinalAngle().GetRadians();
        p.SetZ(p.GetZ() + shelfRule.GetApexZ(p.GetFinalRadius(), finalAngle));
        // The X-rotation value is the distance along the point's own direction from the tool
        // centre back to the projection of the final point: radius 40 and final radius 30 at the
        // same angle give 10. ForEachNeighbour subtracts it from the radius to get that projection
        // again.
        NPointFields::SetXRotation(
            p, p.GetRadius() - std::cos(AngleDifference(p.GetAngle().GetRadians(), finalAngle)) *
                                   p.GetFinalRadius());
    }
}

// Works on a separate tool path point, so the path itself is not changed. An answer of 2 degrees
// of travel followed by 0 gives 3 degrees of tilt, plus the margin.
double FindCollisionReduction(NToolPathCollisionChecker* checker, int32_t toolPosition,
                              const NPoint5D& point, double margin) {
    if (checker == nullptr) {
        return 0.0;
    }
    NToolPathPoint q;
    q.SetAll(point.GetRadius(), 0.0, point.GetZ(), point.GetWrap().GetRadians(), 0.0,
             point.GetAngle().GetRadians(), 0.0, 0.0);
    q.SetRotations(NPointFields::GetXRotation(point), 0.0);
    const double tilt = point.GetTilt().GetRadians();
    double reduction = 0.0;
    for (int call = 0;; ++call) {
        if (call >= kMaxClearanceCalls) {
            throw NToolPathException(NToolPathError::kNotConverged,
                                     "The collision model found no tilt that clears the tool");
        }
        // Each round asks again with the whole reduction so far taken off the original tilt, so
        // the steps add up.
        q.SetB(tilt - reduction);
        double travel = 0.0;
        checker->FindClearance(toolPosition, &q, 'A', -1, travel);
        // The test for a finite number comes first because a NaN would pass the comparison with
        // kNotFound.
        if (!std::isfinite(travel) || travel >= NPathLookup::kNotFound) {
            throw NToolPathException(NToolPathError::kUnreachablePoint,
                                     "A shelf point lies outside the machine's travel");
        }
        const double step = travel * 1.5 * kPi / 180.0;
        reduction += step;
        // Only an exact 0 ends the search; a tiny remaining travel leads to another round.
        if (step == 0.0) {
            break;
        }
    }
    if (reduction > 0.0) {
        reduction += margin;
    }
    return reduction;
}

void SmoothTilt(std::vector<NPoint5D>& points, int passes, int mode) {
    std::vector<double> tilts(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        tilts[i] = points[i].GetTilt().GetRadians();
    }
    NSmoothing::Smooth(tilts, passes, mode);
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].SetTilt(NAngle(tilts[i], NAngle::kRadians));
    }
}

namespace {

// The lens edge under each point's direction, with the shelf floor's height there, and a grid
// over it to find the edge points within the tool radius of a tool centre.
class NEdgePoints {
public:
    NEdgePoints(const std::vector<NPoint5D>& points, const NPathLookup& shape,
                const NBevel& shelfRule, double toolRadius)
        : mRadius(toolRadius) {
        const size_t n = points.size();
        mR.resize(n);
        mX.resize(n);
        mY.resize(n);
        mZ.resize(n);
        mAngle.resize(n);
        std::vector<NBoxGrid::Box> boxes(n);
        for (size_t i = 0; i < n; ++i) {
            mAngle[i] = points[i].GetAngle().GetRadians();
            mR[i] = ShapeRadiusAt(shape, mAngle[i]);
            mX[i] = mR[i] * std::cos(mAngle[i]);
            mY[i] = mR[i] * std::sin(mAngle[i]);
            mZ[i] = shelfRule.GetApexZ(mR[i], mAngle[i]);
            // Each edge point is a box of no size. Its index in the grid is the index of its path
            // point, which is what lets j stand for both.
            boxes[i] = {mX[i], mY[i], mX[i], mY[i]};
        }
        mGrid = NBoxGrid(std::move(boxes));
    }

    // Calls f(j, e) for every edge point j within the tool radius of tool centre i, e the radial
    // distance along i's direction from the projection of its final point to j's.
    template <typename F>
    void ForEachNeighbour(const std::vector<NPoint5D>& points, size_t i, F f) {
        const double x = points[i].GetX();
        const double y = points[i].GetY();
        mGrid.Collect({x - mRadius, y - mRadius, x + mRadius, y + mRadius}, mCandidates);
        for (const uint32_t j : mCandidates) {
            // Only the point's own entry is left out; edge points in the same direction that come
            // from other revolutions still count.
            if (j == i) {
                continue;
            }
            const double dx = std::fabs(x - mX[j]);
            const double dy = std::fabs(y - mY[j]);
            // The grid is searched with a square, whose corners reach beyond the tool's circle, so
            // the true distance decides. A point exactly on the circle is outside.
            if (dx < mRadius && dy < mRadius && std::hypot(dx, dy) < mRadius) {
                // Positive when the edge point lies further out than the final point, negative
                // when it lies further in: 30 mm against 27 mm gives 3.
                const double e = mR[j] * std::cos(AngleDifference(mAngle[i], mAngle[j])) -
                                 (points[i].GetRadius() - NPointFields::GetXRotation(points[i]));
                f(j, e);
            }
        }
    }

    double Z(size_t j) const { return mZ[j]; }

private:
    double mRadius;
    std::vector<double> mR, mX, mY, mZ, mAngle;
    NBoxGrid mGrid;
    std::vector<uint32_t> mCandidates;
};

}  // namespace

NResults LimitTilt(std::vector<NPoint5D>& points, const NPathLookup& shape, const NBevel& shelfRule,
                   double toolRadius, double maxTilt, int32_t phaseType,
                   const std::function<double(const NPoint5D&)>& reductionOf,
                   const NLogSource& log) {
    NResults results;
    NEdgePoints edge(points, shape, shelfRule, toolRadius);
    for (size_t i = 0; i < points.size(); ++i) {
        double tilt = points[i].GetTilt().GetRadians();
        const double z = points[i].GetZ();
        edge.ForEachNeighbour(points, i, [&](size_t j, double e) {
            // Within 0.5 mm even a small height difference would give a steep angle, so such
            // neighbours ask for 0, which still lifts a negative tilt to level. Otherwise a floor
            // 0.4 mm higher at 2 mm asks for atan2(0.4, 2), about 0.2 radians.
            const double c = std::fabs(e) > 0.5 ? std::atan2(edge.Z(j) - z, std::fabs(e)) : 0.0;
            tilt = std::max(tilt, c);
        });
        points[i].SetTilt(NAngle(tilt, NAngle::kRadians));
    }
    SmoothTilt(points, kPlainPasses, 0);

    // The collision model is asked once per final point, for the innermost tool position that
    // touches it.
    std::map<std::pair<double, double>, std::pair<double, double>> reductions;
    // All reductions are gathered before the next loop changes any tilt, since reductionOf reads
    // the smoothed tilt. A point further in replaces the stored result: radii 42, 40 and 41 keep
    // the one for 40. The key compares the final coordinates exactly.
    for (const NPoint5D& p : points) {
        const std::pair<double, double> key{p.GetFinalX(), p.GetFinalY()};
        const auto found = reductions.find(key);
        if (found == reductions.end() || found->second.first > p.GetRadius()) {
            reductions[key] = {p.GetRadius(), reductionOf(p)};
        }
    }
    for (size_t i = 0; i < points.size(); ++i) {
        NPoint5D& p = points[i];
        const double t0 = p.GetTilt().GetRadians();
        double tilt = t0;
        // The limit is applied first and the collision reduction comes off the limited tilt: a
        // tilt of 0.25 with a limit of 0.2 and a reduction of 0.1 ends at 0.1. The result may drop
        // below 0 until the last loop.
        if (t0 > maxTilt) {
            results.limitReduction = std::max(results.limitReduction, t0 - maxTilt);
            tilt = maxTilt;
        }
        const auto found = reductions.find({p.GetFinalX(), p.GetFinalY()});
        const double c = found != reductions.end() ? found->second.second : 0.0;
        results.collisionReduction = std::max(results.collisionReduction, c);
        tilt -= c;
        p.SetTilt(NAngle(tilt, NAngle::kRadians));
        if (tilt != t0) {
            edge.ForEachNeighbour(points, i, [&](size_t j, double e) {
                // Height of the floor at the edge point above the tilted tool there: 1.0 against
                // 0.5 + 0.1 * 3 is a thinning of 0.2 mm. Only points whose tilt was changed are
                // measured, before the last smoothing.
                const double thinning = edge.Z(j) - (p.GetZ() + std::sin(tilt) * e);
                results.maxEdgeThinning = std::max(results.maxEdgeThinning, thinning);
            });
        }
    }
    // Only a collision reduction sets a status; a reduction by the tilt limit alone leaves it at
    // 0.
    if (results.collisionReduction > 0.0) {
        if (phaseType == NPhaseType::kShelving) {
            results.status = 19;
        } else if (phaseType == NPhaseType::kSegmentedShelving) {
            results.status = 20;
        }
    }
    if (results.maxEdgeThinning > 0.0) {
        NLog::Write(log, NLogCategory::Tpl, 4, "Maximum edge thinning of %0.2f mm.",
                    results.maxEdgeThinning);
    }
    SmoothTilt(points, kLoweringPasses, -1);
    for (NPoint5D& p : points) {
        if (p.GetTilt().GetRadians() < 0.0) {
            p.SetTilt(NAngle());
        }
    }
    return results;
}

}  // namespace NShelfZGeometry

NFindShelfZPosition::NFindShelfZPosition(NPoint5DTaskProcessor* input, NPoint5DTaskProcessor* shape,
                                         const NSpiralParameters* params,
                                         NToolPathCollisionChecker* checker)
    : NPoint5DTaskProcessor(params), mInput(input), mShape(shape), mChecker(checker) {
    SetEnabled(true);
}

void NFindShelfZPosition::Begin() {
    GetOutput().CopyWorkingFrom(mInput->GetOutput());
}

// The whole path is handled in one call and the item number plays no part.
void NFindShelfZPosition::ProcessItem(uint32_t) {
    const NSpiralParameters* params = GetSpiralParameters();
    const NEye* eye = params != nullptr ? params->GetEye() : nullptr;
    const NLens* lens = eye != nullptr ? eye->GetFinishedLens() : nullptr;
    // Without parameters the lens is null as well, so the test stops before it reaches params.
    if (lens == nullptr || lens->GetShelfRule() == nullptr || lens->GetBevel() == nullptr ||
        params->GetCycleParams() == nullptr || params->GetTool() == nullptr) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "FindShelfZPosition needs the finished lens with its shelf and "
                                 "bevel rules, the cycle parameters and the tool");
    }
    const NPathLookup shape(mShape->GetOutput().GetWorkingPoints());
    std::vector<NPoint5D>& points = GetOutput().GetWorkingPoints();
    NShelfZGeometry::ComputeTiltAndZ(points, shape, *lens->GetShelfRule(), *lens->GetBevel());
    const int32_t position = params->GetTool()->GetPosition();
    mResults = NShelfZGeometry::LimitTilt(
        points, shape, *lens->GetShelfRule(), params->GetToolRadius(),
        params->GetCycleParams()->GetMaxTiltShelf(), params->GetPhaseType(),
        [&](const NPoint5D& p) {
            return NShelfZGeometry::FindCollisionReduction(mChecker, position, p,
                                                           NShelfZGeometry::kOneDegree);
        },
        mLog);
}

void NFindShelfZPosition::Finish() {
    GetOutput().Publish();
    SetItemCount(GetOutput().GetCount());
}

std::string NFindShelfZPosition::GetCsvValues(uint32_t row) const {
    if (row >= GetOutput().GetWorkingCount()) {
        return std::string();
    }
    // Rows come from the working points, and the tilt is written in degrees although the passes
    // work in radians.
    const NPoint5D& p = GetOutput().GetWorkingPoint(row);
    return FormatCsvNumber(p.GetX()) + "," + FormatCsvNumber(p.GetY()) + "," +
           FormatCsvNumber(p.GetZ()) + "," + FormatCsvNumber(p.GetTilt().GetDegrees());
}
