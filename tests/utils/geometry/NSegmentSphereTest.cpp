/*
 * Checks a line through two points and a sphere fitted to three meridian points or to four points
 * in space. The sphere is then asked for heights above a position in the plane, for the sag
 * against its pole and for the first crossing with a segment. Expected values come from circles
 * and lines that can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/utils/geometry/NSegment.h"
#include "src/utils/geometry/NSphere.h"

namespace {

TEST(NSegment, IsTheLineThroughBothPoints) {
    // Slope (7 - 3) / (3 - 1) = 2 and intercept 1, so x = 4 gives 9.
    const NSegment s(NPoint2D(1, 3), NPoint2D(3, 7));
    EXPECT_NEAR(s.Evaluate(4), 9, 1e-12);
    EXPECT_NEAR(s.Evaluate(0), 1, 1e-12) << "the value at x = 0 is the line's, not 0";
    // A vertical line has no slope, yet gives finite values. They match a run of 1 in place of 0:
    // slope 4 from (2, 1) gives 1 at x = 2 and 5 at x = 3.
    const NSegment vertical(NPoint2D(2, 1), NPoint2D(2, 5));
    EXPECT_NEAR(vertical.Evaluate(2), 1, 1e-12);
    EXPECT_NEAR(vertical.Evaluate(3), 5, 1e-12);
}

// A point at angle 0, so r becomes x and y is 0. The meridian tests can then read the centre as a
// plain x and z pair.
NPoint3D Meridian(double r, double z) {
    return NPoint3D(0, r, kConvertRadians, z);
}

TEST(NSphere, FromThreeMeridianPoints) {
    // The third point is taken on the opposite side, as (-10, 0). That is why repeating the first
    // one still fixes a circle, here of radius 10 about the origin.
    const NSphere s(Meridian(10, 0), Meridian(0, 10), Meridian(10, 0));
    EXPECT_NEAR(s.GetCentre().GetX(), 0, 1e-5);
    EXPECT_NEAR(s.GetCentre().GetZ(), 0, 1e-5);
    EXPECT_NEAR(s.GetRadius(), 10, 1e-5);
}

TEST(NSphere, MovesMeridianPointsApartFirst) {
    // Radii 20 and 20.3 lie closer than 0.5: the first becomes 19.3, so the circle runs through
    // (19.3, 0), (20.3, 1) and (-25, 5).
    const NSphere s(Meridian(20, 0), Meridian(20.3, 1), Meridian(25, 5));
    const double rc = s.GetCentre().GetX();
    const double zc = s.GetCentre().GetZ();
    EXPECT_NEAR(std::hypot(19.3 - rc, 0 - zc), s.GetRadius(), 1e-3);
    EXPECT_NEAR(std::hypot(20.3 - rc, 1 - zc), s.GetRadius(), 1e-3);
    EXPECT_NEAR(std::hypot(-25 - rc, 5 - zc), s.GetRadius(), 1e-3);
}

TEST(NSphere, FromFourPoints) {
    struct Case {
        double p[4][3];
        double centre[3];
        double radius;
    };
    // The second case is the first shifted by (1, 2, 3), so only the centre may move. Four points
    // in one plane fix no single sphere and give centre and radius 0.
    const Case cases[] = {
        {{{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, 0, 10}}, {0, 0, 0}, 10},
        {{{11, 2, 3}, {1, 12, 3}, {-9, 2, 3}, {1, 2, 13}}, {1, 2, 3}, 10},
        {{{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, -10, 0}}, {0, 0, 0}, 0},  // coplanar
    };
    for (const Case& c : cases) {
        const NSphere s(
            NPoint3D(c.p[0][0], c.p[0][1], c.p[0][2]), NPoint3D(c.p[1][0], c.p[1][1], c.p[1][2]),
            NPoint3D(c.p[2][0], c.p[2][1], c.p[2][2]), NPoint3D(c.p[3][0], c.p[3][1], c.p[3][2]));
        EXPECT_NEAR(s.GetCentre().GetX(), c.centre[0], 1e-9);
        EXPECT_NEAR(s.GetCentre().GetY(), c.centre[1], 1e-9);
        EXPECT_NEAR(s.GetCentre().GetZ(), c.centre[2], 1e-9);
        EXPECT_NEAR(s.GetRadius(), c.radius, 1e-6);
    }
}

TEST(NSphere, HeightsUseTheOffsetButCrossingsDoNot) {
    NSphere s(NPoint3D(10, 0, 0), NPoint3D(0, 10, 0), NPoint3D(-10, 0, 0), NPoint3D(0, 0, 10));
    // Widens the radius from 10 to 10.5 for GetRadius and the heights. The crossing below still
    // lies at z = 10, on the sphere without the offset.
    s.SetRadiusOffset(0.5);
    EXPECT_NEAR(s.GetRadius(), 10.5, 1e-9);
    EXPECT_NEAR(s.HeightAbove(NPoint2D(0, 0)), 10.5, 1e-9);
    EXPECT_NEAR(s.HeightBelow(NPoint2D(0, 0)), -10.5, 1e-9);
    NPoint3D hit;
    ASSERT_TRUE(s.IntersectSegment(NPoint3D(0, 0, 0), NPoint3D(0, 0, 20), hit));
    EXPECT_NEAR(hit.GetZ(), 10, 1e-9);
    // The segment ends at z = 5, inside the sphere; its extension would cross, but only the
    // stretch between both ends counts.
    EXPECT_FALSE(s.IntersectSegment(NPoint3D(0, 0, 0), NPoint3D(0, 0, 5), hit));
    EXPECT_FALSE(s.IntersectSegment(NPoint3D(20, 0, 0), NPoint3D(20, 0, 5), hit));
    ASSERT_TRUE(s.IntersectSegment(NPoint3D(-20, 0, 0), NPoint3D(20, 0, 0), hit));
    EXPECT_NEAR(hit.GetX(), -10, 1e-9) << "the crossing nearer the start";
}

TEST(NSphere, HeightIsTheHalfNearerZero) {
    // Centre z = -5, radius 10.
    const NSphere s(NPoint3D(10, 0, -5), NPoint3D(0, 10, -5), NPoint3D(-10, 0, -5),
                    NPoint3D(0, 0, 5));
    // Above the centre the two halves lie at 5 and -15, and 5 is nearer zero.
    EXPECT_NEAR(s.Height(NPoint2D(0, 0)), 5, 1e-9);
    EXPECT_NEAR(s.Sag(NPoint2D(0, 0)), 0, 1e-12);
    // At x = 6 the half is √(100 - 36) = 8 above the centre, so the height is 3, and the sag is
    // taken against the 5 at the pole.
    EXPECT_NEAR(s.Sag(NPoint2D(6, 0)), 3 - 5, 1e-9);
    // Here 100 - 400 = -300, whose absolute value goes under the root, giving about 12.32 rather
    // than NaN.
    EXPECT_NEAR(s.HeightAbove(NPoint2D(20, 0)), -5 + std::sqrt(300.0), 1e-9)
        << "outside the outline the height comes from |q|";
}

}  // namespace
