/*
 * Checks how a path point derives its segment time and axis velocities from the point before it,
 * and how a phase path sums those times. Points are timed one after another in path order, each
 * against its predecessor or null for the first. ComputeSegmentTiming is a second pass that needs
 * the stored times of the segments on both sides of a point. Feeds are given in metres per minute
 * and lengths in mm, so an expected time is the length divided by the feed in mm per second. The
 * last test covers the polar and Cartesian forms of NPoint.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/pathpoints/NToolPathPoint.h"
#include "src/toolpath/NPhaseToolPath.h"
#include "src/toolpath/NPoint.h"
#include "src/utils/geometry/NAngle.h"
#include "src/utils/geometry/NPoint5D.h"

namespace {

constexpr double kFeed = 6.0;                        // metres per minute
constexpr double kFeedRate = kFeed * 1000.0 / 60.0;  // 100 mm per second

// The first argument of SetAll is the distance of the base position from the centre, so At(3, 4,
// z, c) passes 5. The C tests need that radius to turn an angle into a length.
NToolPathPoint At(double baseX, double baseY, double z, double c) {
    NToolPathPoint p;
    p.SetAll(std::hypot(baseX, baseY), 0.0, z, 0.0, 0.0, c, baseX, baseY);
    return p;
}

// The point and its base point are set separately, so a test can give the two pairs different
// distances and see which one was measured.
NPoint5D ShapePoint(double x, double y, double baseX, double baseY) {
    NPoint5D p;
    p.SetXY(x, y);
    p.SetBaseXY(baseX, baseY);
    return p;
}

// The limit lies between 0.000009 and 0.00001 mm, and the upper value is kept. A dropped point
// still stores its feed but gets a time of 0; force keeps it whatever its length.
TEST(NToolPathPoint, SegmentTimingKeepsOrDropsBySegmentLength) {
    const struct {
        const char* name;
        double dx;
        bool force;
        bool kept;
        double time;
    } cases[] = {
        {"a 0.000009 mm step is dropped", 0.000009, false, false, 0.0},
        {"forced, it is kept with its own time", 0.000009, true, true, 0.000009 / kFeedRate},
        {"a 0.00001 mm step is kept", 0.00001, false, true, 0.00001 / kFeedRate},
        {"a 2 mm step takes 0.02 s", 2.0, false, true, 0.02},
    };
    for (const auto& c : cases) {
        const NToolPathPoint previous = At(0.0, 0.0, 1.0, 0.0);
        NToolPathPoint p = At(c.dx, 0.0, 1.0, 0.0);
        EXPECT_EQ(p.ComputeSegment(&previous, kFeed, c.force), c.kept) << c.name;
        EXPECT_DOUBLE_EQ(p.GetFeedRate(), kFeedRate) << c.name << ": the feed is stored";
        // The shortest expected time is 0.000009 / 100 = 9e-8 s, so the tolerance has to lie far
        // below that to tell it from 0.
        EXPECT_NEAR(p.GetSegmentTime(), c.time, 1e-15) << c.name;
    }
}

TEST(NToolPathPoint, FirstPointAndZeroFeedTakeNoTime) {
    NToolPathPoint first = At(20.0, 0.0, 1.0, 0.0);
    EXPECT_TRUE(first.ComputeSegment(nullptr, kFeed, false));
    EXPECT_EQ(first.GetSegmentTime(), 0.0);
    EXPECT_DOUBLE_EQ(first.GetFeedRate(), kFeedRate);

    // X, Y, Z and C all differ from the first point, so the zero velocities come from the zero
    // feed and not from an axis standing still.
    NToolPathPoint p = At(22.0, 1.0, 2.0, 0.5);
    EXPECT_TRUE(p.ComputeSegment(&first, 0.0, false)) << "a point at feed 0 is kept";
    EXPECT_EQ(p.GetSegmentTime(), 0.0);
    EXPECT_EQ(p.GetXVelocity(), 0.0);
    EXPECT_EQ(p.GetYVelocity(), 0.0);
    EXPECT_EQ(p.GetZVelocity(), 0.0);
    EXPECT_EQ(p.GetCVelocity(), 0.0);
}

TEST(NToolPathPoint, CTurnsTheShortWayAcrossTheSeamForLengthAndVelocity) {
    // C from 6.2 to 0.1 radians is 0.183 radians of turn at a mean radius of 10 mm.
    const NToolPathPoint previous = At(10.0, 0.0, 0.0, 6.2);
    NToolPathPoint p = At(10.0, 0.0, 0.0, 0.1);
    ASSERT_TRUE(p.ComputeSegment(&previous, kFeed, false));
    // 0.1 + 6.2832 - 6.2 = 0.1832 radians, where the plain difference would be 6.1. At 10 mm that
    // is 1.832 mm, or 0.0183 s at 100 mm/s. Both positions are equal, so the turn alone makes up
    // the length.
    const double turn = 0.1 + kTwoPi - 6.2;
    EXPECT_NEAR(p.GetSegmentTime(), turn * 10.0 / kFeedRate, 1e-12);
    EXPECT_NEAR(p.GetCVelocity(), turn * 180.0 / kPi / p.GetSegmentTime(), 1e-9)
        << "the C velocity follows the same short turn, in degrees per second";
}

TEST(NToolPathPoint, ShapePointTimingMeasuresBasePointsOrPoints) {
    const NToolPathPoint previous = At(0.0, 0.0, 1.0, 0.0);
    {
        // The points are 5 mm apart and their base points 1 mm, so a time of 0.01 s can only come
        // from the base points.
        NToolPathPoint p = At(0.0, 0.0, 1.0, 0.0);
        ASSERT_TRUE(p.ComputeSegmentFromShapePoints(
            &previous, kFeed, ShapePoint(3.0, 4.0, 1.0, 0.0), ShapePoint(0.0, 0.0, 0.0, 0.0)));
        EXPECT_DOUBLE_EQ(p.GetSegmentTime(), 1.0 / kFeedRate) << "base points 1 mm apart";
    }
    {
        NToolPathPoint p = At(0.0, 0.0, 1.0, 0.0);
        ASSERT_TRUE(p.ComputeSegmentFromShapePoints(
            &previous, kFeed, ShapePoint(3.0, 4.0, 0.04, 0.0), ShapePoint(0.0, 0.0, 0.0, 0.0)));
        EXPECT_DOUBLE_EQ(p.GetSegmentTime(), 5.0 / kFeedRate)
            << "base points 0.04 mm apart: the points themselves are measured";
        // The X velocity is the whole measured length over the time, 5 / 0.05 = 100 mm/s, and not
        // the X offset of 3 mm over it.
        EXPECT_DOUBLE_EQ(p.GetXVelocity(), kFeedRate);
    }
    {
        // The base points lie 7.07 mm apart and Z changes by 0.5 mm, yet the point is dropped:
        // only X and Y of the points count here.
        NToolPathPoint p = At(0.0, 0.0, 1.5, 0.0);
        EXPECT_FALSE(p.ComputeSegmentPlanar(&previous, kFeed, ShapePoint(1.0, 1.0, 0.0, 0.0),
                                            ShapePoint(1.0, 1.0, 5.0, 5.0)))
            << "planar timing ignores Z: a point over the previous one is dropped";
    }
    {
        // Unlike ComputeSegment, which stores the feed for a first point too, this call leaves it
        // at 0.
        NToolPathPoint p = At(0.0, 0.0, 1.5, 0.0);
        EXPECT_TRUE(p.ComputeSegmentFromShapePoints(nullptr, kFeed, ShapePoint(1.0, 1.0, 0.0, 0.0),
                                                    ShapePoint(1.0, 1.0, 5.0, 5.0)));
        EXPECT_EQ(p.GetSegmentTime(), 0.0);
        EXPECT_EQ(p.GetFeedRate(), 0.0) << "without a previous point the feed is not stored";
    }
}

// A path along X whose segments take 1 s, then 3 s: the velocity through the middle point comes
// from the two segments that meet at it.
TEST(NToolPathPoint, VelocityThroughAPointUsesTheTwoSegmentsMeetingThere) {
    std::vector<NToolPathPoint> path = {At(10.0, 0.0, 0.0, 0.0), At(20.0, 0.0, 0.0, 0.0),
                                        At(50.0, 0.0, 0.0, 0.0)};
    ASSERT_TRUE(path[0].ComputeSegment(nullptr, 0.6, false));  // 10 mm/s
    ASSERT_TRUE(path[1].ComputeSegment(&path[0], 0.6, false));
    ASSERT_TRUE(path[2].ComputeSegment(&path[1], 0.6, false));
    ASSERT_DOUBLE_EQ(path[1].GetSegmentTime(), 1.0);
    ASSERT_DOUBLE_EQ(path[2].GetSegmentTime(), 3.0);
    // All segment times must be set before this loop, because the middle point reads the time
    // stored in the point after it. A null neighbour marks an end of the path.
    for (size_t k = 0; k < path.size(); ++k) {
        path[k].ComputeSegmentTiming(k > 0 ? &path[k - 1] : nullptr,
                                     k + 1 < path.size() ? &path[k + 1] : nullptr);
    }
    // 40 mm in 4 s gives 10 mm/s, the programmed feed.
    EXPECT_DOUBLE_EQ(path[1].GetXVelocity(), (10.0 + 30.0) / (1.0 + 3.0));
    EXPECT_EQ(path[0].GetXVelocity(), 0.0) << "the first point stands still";
    EXPECT_EQ(path[2].GetXVelocity(), 0.0) << "the last point stands still";
    EXPECT_EQ(path[1].GetYVelocity(), 0.0) << "an axis that does not move has no velocity";
}

TEST(NToolPathPoint, CVelocityHasOneUnitWhicheverOperationWroteIt) {
    // A steady turn at 10 mm: 0.01 radians per point.
    std::vector<NToolPathPoint> path;
    for (int k = 0; k < 3; ++k) {
        const double c = 0.01 * k;
        path.push_back(At(10.0 * std::cos(c), 10.0 * std::sin(c), 0.0, c));
    }
    path[0].ComputeSegment(nullptr, kFeed, false);
    path[1].ComputeSegment(&path[0], kFeed, false);
    path[2].ComputeSegment(&path[1], kFeed, false);
    // Read before ComputeSegmentTiming overwrites it. Both segments turn 0.01 radians in the same
    // time t, so 0.02 / 2t from the second pass must equal 0.01 / t from the first.
    const double fromSegment = path[1].GetCVelocity();
    path[1].ComputeSegmentTiming(&path[0], &path[2]);
    EXPECT_NEAR(path[1].GetCVelocity(), fromSegment, 1e-9);
    EXPECT_NEAR(fromSegment, 0.01 * 180.0 / kPi / path[1].GetSegmentTime(), 1e-9)
        << "degrees per second";
}

TEST(NPhaseToolPath, TotalTimeIsTheSumOfEverySegment) {
    std::vector<NToolPathPoint> points(4);
    // Used as lengths as well as times, since 1 mm takes 1 s: the points land at X = 0, 1, 3 and 6
    // mm.
    const double previousTimes[] = {0.0, 1.0, 2.0, 3.0};
    NToolPathPoint previous = At(0.0, 0.0, 0.0, 0.0);
    for (size_t k = 0; k < points.size(); ++k) {
        // Segments of growing length at 0.06 m/min (1 mm/s): times 0, 1, 2, 3 s.
        points[k] = At(previous.GetBaseX() + previousTimes[k], 0.0, 0.0, 0.0);
        points[k].ComputeSegment(k == 0 ? nullptr : &previous, 0.06, false);
        // Copied only after timing, so the next point is placed and measured from this one.
        previous = points[k];
    }
    const NPhaseToolPath path(points, 2, 0.0, false, false, true, false, "Roughing", 3, 0.0, 1, 0);
    EXPECT_DOUBLE_EQ(path.GetTotalTime(), 6.0)
        << "segment times that never decrease still add up, not just the last one";
    EXPECT_EQ(path.GetPointCount(), 4u);
    EXPECT_FALSE(path.NeedsConfirmation());
    EXPECT_EQ(path.GetSubIndex(), 0);
}

TEST(NPhaseToolPath, DurationAndMode) {
    NToolPathPoint first = At(0.0, 0.0, 0.0, 0.0);
    first.ComputeSegment(nullptr, 0.06, false);
    // 61.2 mm at 1 mm/s takes 61.2 s, a full minute and a fraction, so both the minutes and the
    // rounding are exercised.
    NToolPathPoint second = At(61.2, 0.0, 0.0, 0.0);
    second.ComputeSegment(&first, 0.06, false);
    const NPhaseToolPath path({first, second}, 0, 0.0, false, false, true, false, "x", 3, 0.0, 4,
                              0);
    int32_t minutes = 0, seconds = 0;
    path.GetDurationMinSec(minutes, seconds);
    EXPECT_EQ(minutes, 1);
    EXPECT_EQ(seconds, 2) << "61.2 s is rounded up to 62 s";
    EXPECT_EQ(path.GetMode(), 2) << "mode 4 is answered as 2";
    NToolPathPoint copy;
    // The index counts from 0, so 1 selects the second point.
    copy.CopyFromPath(path, 1);
    EXPECT_DOUBLE_EQ(copy.GetBaseX(), 61.2);
    EXPECT_DOUBLE_EQ(path.GetLastPoint().GetSegmentTime(), 61.2);
}

TEST(NPoint, FormsStayInStep) {
    NPoint p;
    // Angles are brought into a range that includes pi but not -pi: 3 pi loses one full turn, and
    // -pi gains one.
    p.SetPolar(2.0, 3.0 * kPi);
    EXPECT_DOUBLE_EQ(p.GetAngle(), kPi);
    p.SetPolar(2.0, -kPi);
    EXPECT_DOUBLE_EQ(p.GetAngle(), kPi) << "-pi is brought to pi";
    EXPECT_NEAR(p.GetX(), -2.0, 1e-15);
    // The centre has no direction of its own; its angle is set to 0 and does not keep the earlier
    // pi.
    p.SetXY(0.0, 0.0);
    EXPECT_EQ(p.GetRadius(), 0.0);
    EXPECT_EQ(p.GetAngle(), 0.0);
    p.SetBaseXY(3.0, 4.0);
    EXPECT_DOUBLE_EQ(p.GetBaseRadius(), 5.0);
    p.SetFinalPolar(1.0, kPi / 2.0);
    EXPECT_NEAR(p.GetFinalX(), 0.0, 1e-15);
    NPoint q = p;
    EXPECT_TRUE(q.EqualsXY(p));
    // The comparison is exact: even 1e-300 mm counts as a difference.
    q.SetXY(0.0, 1e-300);
    EXPECT_TRUE(q.DiffersXY(p));
}

}  // namespace
