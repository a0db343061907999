/*
 * Completes a shelf path at both ends. ExtendEnds lengthens the path with run-out points along the
 * directions in which the shape leaves at its ends. AddEnds shifts points according to the marks
 * left on them by the spiral and by ExtendEnds, then adds an entry, an exit and, last, the
 * approach in front of everything. Two processors wrap these functions: each copies its input in
 * Begin, changes the whole copy in ProcessItem and publishes it in Finish.
 */
#include "src/toolpath/NShelfEntryExit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "src/materials/NCycleParams.h"
#include "src/materials/NTool.h"
#include "src/toolpath/NPoint5DFields.h"
#include "src/toolpath/NShelfZPosition.h"
#include "src/toolpath/NSpiralParameters.h"
#include "src/toolpath/NToolPathAngles.h"
#include "src/toolpath/NToolPathErrors.h"
#include "src/utils/geometry/NAngle.h"

namespace NShelfEndsGeometry {

namespace {

constexpr double kRunOutStep = 0.5;
// The margin added to a collision reduction of an entry or exit move, a quarter degree.
constexpr double kMoveMargin = 0.004363323129985824;

// The direction in which the shape leaves through a, coming from b and before it c.
double EndDirection(const NPoint5D& a, const NPoint5D& b, const NPoint5D& c) {
    // Averages the directions of the two outermost segments, which evens out a kink at the very
    // end. With c at (0, 0), b at (1, 0) and a at (2, 1) the segments point to 0 and 45 degrees,
    // so the result is 22.5.
    return MeanDirection(std::atan2(a.GetY() - b.GetY(), a.GetX() - b.GetX()),
                         std::atan2(b.GetY() - c.GetY(), b.GetX() - c.GetX()));
}

// count run-out points from the end point, each 0.5 mm further along the direction.
std::vector<NPoint5D> RunOut(NPoint5D point, double direction, int32_t count) {
    const double dx = kRunOutStep * std::cos(direction);
    const double dy = kRunOutStep * std::sin(direction);
    std::vector<NPoint5D> out;
    out.reserve(static_cast<size_t>(count));
    // The point is a running copy, so each step builds on the one before. The base point takes the
    // same vector, which keeps its offset from the point, and the extension mark lets AddEnds
    // raise these points on a segmented shelf.
    for (int32_t c = 0; c < count; ++c) {
        point.SetXY(point.GetX() + dx, point.GetY() + dy);
        point.SetBaseXY(point.GetBaseX() + dx, point.GetBaseY() + dy);
        NPointFields::SetXRotation(point, NPointFields::GetXRotation(point) + kRunOutStep);
        NPointFields::SetExtension(point, 1);
        out.push_back(point);
    }
    return out;
}

// The point moved out along its direction, base point and X rotation alike.
void MoveOut(NPoint5D& point, double by) {
    // Each radius grows along its own angle. A negative distance moves the point inward.
    point.Set(point.GetRadius() + by, point.GetAngle());
    point.SetBase(point.GetBaseRadius() + by, point.GetBaseAngle());
    NPointFields::SetXRotation(point, NPointFields::GetXRotation(point) + by);
}

void SetTiltLess(NPoint5D& point, double tilt, double reduction) {
    point.SetTilt(Radians(tilt - reduction));
}

double RadialXRotation(const NPoint5D& q) {
    return std::hypot(q.GetY() - q.GetBaseY(), q.GetX() - q.GetBaseX());
}

}  // namespace

double MeanDirection(double a, double b) {
    if (a < 0.0) {
        a += kTwoPi;
    }
    if (b < 0.0) {
        b += kTwoPi;
    }
    // Directions more than half a turn apart are averaged across angle 0, by lifting the smaller
    // one a full turn. For 350 and 20 degrees, 20 becomes 380, the mean is 365 and the result 5,
    // where a plain mean would give 185, the opposite way.
    if (std::fabs(a - b) > kPi) {
        if (a < kPi) {
            a += kTwoPi;
        } else if (b < kPi) {
            b += kTwoPi;
        }
    }
    double mean = (a + b) * 0.5;
    if (mean > kTwoPi) {
        mean -= kTwoPi;
    }
    return mean;
}

void ExtendEnds(std::vector<NPoint5D>& path, const std::vector<NPoint5D>& shape, double extension) {
    // Only whole steps count: an extension of 1.7 mm gives 3 points and reaches 1.5 mm.
    const double steps = std::trunc(extension / kRunOutStep);
    // Tested as a double and in negated form, so that NaN, infinity and huge values are refused
    // before the cast to an integer, which would be undefined for them.
    if (!(steps <= kMaxExtension)) {
        throw NToolPathException(NToolPathError::kInvalidSetting,
                                 "The shelf's end extension would need more than " +
                                     std::to_string(kMaxExtension) + " points");
    }
    const auto count = static_cast<int32_t>(steps);
    const size_t n = shape.size();
    // Two segments are needed for an end direction, hence three shape points. Otherwise, or with
    // an extension below one step, the path stays as it is.
    if (count <= 0 || n < 3 || path.empty()) {
        return;
    }
    std::vector<NPoint5D> front =
        RunOut(path.front(), EndDirection(shape[0], shape[1], shape[2]), count);
    std::vector<NPoint5D> back =
        RunOut(path.back(), EndDirection(shape[n - 1], shape[n - 2], shape[n - 3]), count);
    // RunOut lists its points going away from the path. At the front the furthest must come first,
    // so that the path runs inward to its old first point.
    std::reverse(front.begin(), front.end());
    path.insert(path.begin(), front.begin(), front.end());
    path.insert(path.end(), back.begin(), back.end());
}

// Returns the later end of the first segment that holds the angle, in radians.
int32_t FindPathIndexAt(const std::vector<NPoint5D>& path, double angle) {
    if (angle == 0.0) {
        return 0;
    }
    const auto n = static_cast<int32_t>(path.size());
    for (int32_t k = 1; k < n; ++k) {
        const double a = path[static_cast<size_t>(k - 1)].GetAngle().GetRadians();
        const double b = path[static_cast<size_t>(k)].GetAngle().GetRadians();
        const double span = AngleDifference(a, b);
        // The angle lies within the segment when it is no further from either end than the ends
        // are from each other. For a segment from 10 to 12 degrees, 11 passes with 1 and 1 against
        // 2, while 13 fails with 3.
        if (span >= AngleDifference(angle, b) && span >= AngleDifference(angle, a)) {
            return k;
        }
    }
    // Reached when no segment holds the angle, such as one between the last point and the first,
    // as that closing segment is not searched. An empty path would give -1, so the entry and exit
    // call RequirePath first.
    return n - 1;
}

int32_t CountRunPoints(const std::vector<NPoint5D>& path, int32_t k, double spanDegrees,
                       bool exit) {
    const auto n = static_cast<int32_t>(path.size());
    const double span = spanDegrees * NShelfZGeometry::kOneDegree;
    // Allows two laps more than the span needs: for 90 degrees that is 1 + 2 = 3 times the number
    // of points. Past this the angles are not adding up, as when the path runs the other way
    // round, and the loop would not end.
    const int64_t bound = (static_cast<int64_t>(std::ceil(span / kTwoPi)) + 2) * n;
    // An exit counts the step that leads to its first point, an entry does not. With points 1
    // degree apart and a span of 2.5, an entry takes 4 points (sums 0, 1, 2, 3) and an exit 3
    // (sums 1, 2, 3).
    const int32_t before = exit ? (k == 0 ? n - 1 : k - 1) : k;
    double previous = path[static_cast<size_t>(before)].GetAngle().GetRadians();
    double sum = 0.0;
    int32_t count = 0;
    while (sum < span) {
        if (count >= bound) {
            throw NToolPathException(NToolPathError::kNotConverged,
                                     "The path round the lens does not go round its centre");
        }
        const double current = path[static_cast<size_t>(k)].GetAngle().GetRadians();
        SignedAngularDistance(previous, current, sum);
        previous = current;
        ++count;
        k = (k + 1) % n;
    }
    return count;
}

namespace {

double Capped(const NEndSettings& s, double feed) {
    return std::min(feed, s.maxFeedRate);
}

void RequirePath(const std::vector<NPoint5D>& path) {
    if (path.empty()) {
        throw NToolPathException(NToolPathError::kEmptyOutline,
                                 "A segmented shelf's entry and exit need the path round the lens");
    }
}

void AddSegmentEntry(std::vector<NPoint5D>& points, const std::vector<NPoint5D>& path,
                     const NEndSettings& s,
                     const std::function<double(const NPoint5D&)>& reductionOf) {
    RequirePath(path);
    const NPoint5D& first = points.front();
    const double a0 = first.GetAngle().GetDegrees();
    // The entry begins the start angle before the first point, wrapped across 0: a first point at
    // 10 degrees and a start angle of 30 give 340.
    const double startDegrees = s.startAngle > a0 ? a0 + 360.0 - s.startAngle : a0 - s.startAngle;
    const auto n = static_cast<int32_t>(path.size());
    int32_t k = FindPathIndexAt(path, startDegrees * kPi / 180.0);
    const int32_t m = CountRunPoints(path, k, s.startAngle, false);
    std::vector<NPoint5D> entry;
    entry.reserve(static_cast<size_t>(m));
    for (int32_t j = 0; j < m; ++j) {
        NPoint5D q = path[static_cast<size_t>(k)];
        // The offset shrinks evenly but does not reach 0, as the shelf's own first point follows.
        // With a start distance of 4 and 4 points it is 4, 3, 2, 1.
        q.Set(q.GetRadius() + s.startDistance * (1.0 - static_cast<double>(j) / m), q.GetAngle());
        NPointFields::SetFeed(q, Capped(s, j == 0 ? kEntryFeed : s.startSpeed));
        q.SetZ(first.GetZ());
        // The height and full tilt are set before the reduction is asked for, so the collision
        // test sees the point where the tool will really be.
        q.SetTilt(first.GetTilt());
        SetTiltLess(q, first.GetTilt().GetRadians(), reductionOf(q));
        // Taken after the radius has grown while the base point was left in place, so it reflects
        // the entry offset. The exit moves both outward.
        NPointFields::SetXRotation(q, RadialXRotation(q));
        entry.push_back(q);
        k = (k + 1) % n;
    }
    // The entry is gathered separately because this insertion invalidates the reference to the
    // first point used in the loop.
    points.insert(points.begin(), entry.begin(), entry.end());
}

void AddSegmentExit(std::vector<NPoint5D>& points, const std::vector<NPoint5D>& path,
                    const NEndSettings& s,
                    const std::function<double(const NPoint5D&)>& reductionOf) {
    RequirePath(path);
    // A copy, since push_back below may move the points in memory.
    const NPoint5D last = points.back();
    const auto n = static_cast<int32_t>(path.size());
    int32_t k = FindPathIndexAt(path, last.GetAngle().GetRadians());
    const int32_t m = CountRunPoints(path, k, s.endAngle, true);
    for (int32_t i = 0; i < m; ++i) {
        NPoint5D q = path[static_cast<size_t>(k)];
        // Mirrors the entry: with an end distance of 4 and 4 points the offset is 0, 1, 2, 3. The
        // exit thus starts on the path and moves outward.
        const double extra = std::min(s.endDistance * i / m, s.endDistance);
        q.Set(q.GetRadius() + extra, q.GetAngle());
        q.SetBase(q.GetBaseRadius() + extra, q.GetBaseAngle());
        NPointFields::SetFeed(q, Capped(s, s.endSpeed));
        q.SetZ(last.GetZ() + s.endZDistance);
        q.SetTilt(last.GetTilt());
        NPointFields::SetXRotation(q, RadialXRotation(q));
        SetTiltLess(q, last.GetTilt().GetRadians(), reductionOf(q));
        points.push_back(q);
        k = (k + 1) % n;
    }
}

}  // namespace

void AddEnds(std::vector<NPoint5D>& points, const std::vector<NPoint5D>& path,
             const NEndSettings& s, const std::function<double(const NPoint5D&)>& reductionOf) {
    if (points.empty()) {
        throw NToolPathException(NToolPathError::kEmptyOutline, "The shelf path has no points");
    }
    // These shifts come before the entry and exit are built, because those take their height and
    // tilt from the first and last points. A point with several marks collects the shift of each.
    for (NPoint5D& p : points) {
        if (NPointFields::GetFlag(p) != 0) {
            p.SetZ(p.GetZ() + s.finalShapeZBuffer);
        }
    }
    if (s.segmented) {
        for (NPoint5D& p : points) {
            if (s.zFeed < 0.0 && NPointFields::IsBackwardPass(p) != 0) {
                // Subtracting the negative feed raises the backward pass: a Z feed of -0.5 lifts
                // it by 0.5, while the unmarked copies the spiral adds after each pass stay down.
                p.SetZ(p.GetZ() - s.zFeed);
            }
        }
        for (NPoint5D& p : points) {
            if (NPointFields::IsExtension(p) != 0) {
                p.SetZ(p.GetZ() + 0.1);
            }
        }
        // A negative backward feed adds no depth in the spiral; here it draws the backward passes
        // away from the cut. With -0.2 a point at radius 30 goes to 30.2, and its base point moves
        // out by the same amount.
        if (s.backwardFeed < 0.0) {
            for (NPoint5D& p : points) {
                if (NPointFields::IsBackwardPass(p) != 0) {
                    p.Set(p.GetRadius() - s.backwardFeed, p.GetAngle());
                    p.SetBase(p.GetBaseRadius() - s.backwardFeed, p.GetBaseAngle());
                }
            }
        }
    }
    const double out = s.cutter ? s.toolRadius : 2.0 * s.toolRadius;
    if (s.startAngle > 0.0 && s.startDistance > 0.0) {
        if (s.segmented) {
            AddSegmentEntry(points, path, s, reductionOf);
        }
    } else {
        NPoint5D q = points.front();
        MoveOut(q, out);
        NPointFields::SetFeed(q, Capped(s, kEntryFeed));
        SetTiltLess(q, q.GetTilt().GetRadians(), reductionOf(q));
        points.insert(points.begin(), q);
    }
    if (s.endAngle > 0.0 && s.endDistance > 0.0) {
        if (s.segmented) {
            AddSegmentExit(points, path, s, reductionOf);
        }
    } else {
        NPoint5D q = points.back();
        // The point's own radius cancels out, so the exit ends at the clearance radius plus the
        // tool allowance, however deep the last point lies.
        MoveOut(q, s.clearanceRadius - q.GetRadius() + out);
        q.SetZ(q.GetZ() + s.endZDistance);
        NPointFields::SetFeed(q, Capped(s, s.endSpeed));
        SetTiltLess(q, q.GetTilt().GetRadians(), reductionOf(q));
        points.push_back(q);
    }
    // The approach: from the angle where the previous phase ended, at a safe radius, round to
    // the first point's angle.
    const NPoint5D first = points.front();
    NPoint5D from = first;
    // The clearance radius from NShelfEntryExit::Begin already holds one tool radius and a second
    // is added here. A shape reaching 30 with a tool radius of 10 gives 40, then 50 plus the
    // margin, with the base point at 40 plus the margin.
    const double radius = s.clearanceRadius + s.toolRadius + kApproachMargin;
    from.Set(radius, Radians(s.linkedEndAngle));
    from.SetBase(radius - s.toolRadius, Radians(s.linkedEndAngle));
    NPoint5D round = first;
    round.Set(radius, first.GetAngle());
    round.SetBase(radius - s.toolRadius, first.GetAngle());
    // Both points share one radius and the first point's height and tilt, so the tool turns about
    // the lens at a constant distance and then moves straight in.
    points.insert(points.begin(), {from, round});
}

}  // namespace NShelfEndsGeometry

NExtendShelf::NExtendShelf(NPoint5DTaskProcessor* input, NPoint5DTaskProcessor* shape,
                           const NSpiralParameters* params)
    : NPoint5DTaskProcessor(params), mInput(input), mShape(shape) {
    SetEnabled(true);
    SetCsvColumns(NCsvColumn::kAll);
}

void NExtendShelf::Begin() {
    GetOutput().CopyFrom(mInput->GetOutput());
    mShapeCopy = mShape->GetOutput().GetPoints();
}

// Works on the whole path whatever the item number, so a second call would extend the ends again.
void NExtendShelf::ProcessItem(uint32_t) {
    const NSpiralParameters* params = GetSpiralParameters();
    const double extension = params != nullptr ? params->GetShelfEndExt() : 0.0;
    // Without parameters, or with an extension that is 0, negative or NaN, the copied input passes
    // through unchanged.
    if (!(extension > 0.0)) {
        return;
    }
    if (mShapeCopy.size() < 3) {
        NLog::Write(mLog, NLogCategory::Tpl, 4,
                    "The shelf contour has %d points: no end direction, no extension",
                    static_cast<int>(mShapeCopy.size()));
        return;
    }
    NShelfEndsGeometry::ExtendEnds(GetOutput().GetWorkingPoints(), mShapeCopy, extension);
}

void NExtendShelf::Finish() {
    GetOutput().Publish();
    // The run-out points change the length of the path, so the item count is taken again after
    // publishing.
    SetItemCount(GetOutput().GetCount());
}

NShelfEntryExit::NShelfEntryExit(NPoint5DTaskProcessor* input, NPoint5DTaskProcessor* shape,
                                 NPoint5DTaskProcessor* path, const NSpiralParameters* params,
                                 NToolPathCollisionChecker* checker, double linkedEndAngle,
                                 bool segmented)
    : NPoint5DTaskProcessor(params),
      mInput(input),
      mShape(shape),
      mPath(path),
      mChecker(checker),
      mLinkedEndAngle(linkedEndAngle),
      mSegmented(segmented) {
    SetEnabled(true);
    SetCsvColumns(NCsvColumn::kAll);
}

void NShelfEntryExit::Begin() {
    const NSpiralParameters* params = GetSpiralParameters();
    // ProcessItem dereferences both without a test of its own and relies on this check.
    if (params == nullptr || params->GetTool() == nullptr) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "ShelfEntryExit needs the phase's parameters and tool");
    }
    GetOutput().CopyFrom(mInput->GetOutput());
    // Reset so that a rerun with a smaller shape does not keep the old radius. It ends as the
    // shape's largest radius plus the tool radius, 40 for 30 and 10.
    mClearanceRadius = 0.0;
    for (const NPoint5D& p : mShape->GetOutput().GetWorkingPoints()) {
        mClearanceRadius = std::max(mClearanceRadius, p.GetRadius() + params->GetToolRadius());
    }
}

void NShelfEntryExit::ProcessItem(uint32_t) {
    const NSpiralParameters& params = *GetSpiralParameters();
    const NTool& tool = *params.GetTool();
    NShelfEndsGeometry::NEndSettings s;
    s.segmented = mSegmented;
    s.startAngle = params.GetStartAngle();
    s.endAngle = params.GetEndAngle();
    s.startDistance = params.GetStartDistance();
    s.endDistance = params.GetEndDistance();
    s.startSpeed = params.GetStartSpeed();
    s.endSpeed = params.GetEndSpeed();
    s.endZDistance = params.GetEndZDistance();
    s.finalShapeZBuffer = params.GetFinalShapeZBuffer();
    s.zFeed = params.GetZFeed();
    s.backwardFeed = params.GetBackwardFeed();
    s.toolRadius = params.GetToolRadius();
    s.cutter = tool.GetType() == NToolType::Cutter;
    s.maxFeedRate = params.GetCycleParams() != nullptr ? params.GetCycleParams()->GetMaxFeedRate()
                                                       : NCycleParams::kDefaultMaxFeedRate;
    s.linkedEndAngle = mLinkedEndAngle;
    s.clearanceRadius = mClearanceRadius;
    const int32_t position = tool.GetPosition();
    // The callback binds the checker, the tool position and the quarter-degree margin, so AddEnds
    // needs to know nothing of the machine. It runs before AddEnds returns, which makes capturing
    // the locals by reference sound.
    NShelfEndsGeometry::AddEnds(GetOutput().GetWorkingPoints(), mPath->GetOutput().GetPoints(), s,
                                [&](const NPoint5D& p) {
                                    return NShelfZGeometry::FindCollisionReduction(
                                        mChecker, position, p, NShelfEndsGeometry::kMoveMargin);
                                });
}

void NShelfEntryExit::Finish() {
    GetOutput().Publish();
    SetItemCount(GetOutput().GetCount());
}
