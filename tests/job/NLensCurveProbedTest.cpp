/*
 * Fits lens surfaces to synthetic probe points and compares the results with the known shape. Most
 * points lie on a sphere of 100 mm radius, which is 5.30 D at index 1.53, and some are shifted to
 * spoil the fit. The first group of tests covers a fit with one sphere for the whole lens; the
 * second covers a fit made of angular sectors, each with its own sphere. In both, the points are
 * collected first and the curve is built from them in its constructor.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/job/NLensCurveProbed.h"
#include "support/SphereProbes.h"

namespace {

using testsupport::Sag;

// m points at radius 20 evenly round the lens on the sphere, then the two points that fix the
// centre height (at radii 5 and 15 along angle 0).
void FillSphere(NProbeData& data, int m, double firstAngle = 0.0) {
    // With m = 8 the points stand 45 degrees apart, and the set has m + 2 = 10 points in the end.
    for (int i = 0; i < m; ++i) {
        data.AddPoint(firstAngle + i * 360.0 / m, 20.0, Sag(20.0));
    }
    // These two are added last, and the bad-fit test relies on that when it shifts the final point
    // to upset the centre height.
    data.AddPoint(0.0, 5.0, Sag(5.0));
    data.AddPoint(0.0, 15.0, Sag(15.0));
}

// Two points give no sphere, so callers get null from GetSphere and zero from the other getters.
// The curve still counts as valid here, unlike a sector fit with too few points.
TEST(NLensCurveProbed, WithoutThreePointsAnswersFlat) {
    NProbeData data;
    data.AddPoint(0, 10, 1);
    data.AddPoint(0, 20, 2);
    const NLensCurveProbed c(data, 0.0);
    EXPECT_EQ(c.GetSphere(), nullptr);
    EXPECT_EQ(c.GetSurfaceHeight(30.0, 20.0, true), 0.0);
    EXPECT_EQ(c.GetBaseCurve(), 0.0);
    EXPECT_EQ(c.GetCrossCurve(), 0.0);
    EXPECT_EQ(c.GetCenterHeight(), 0.0);
    EXPECT_TRUE(c.IsValid());
}

TEST(NLensCurveProbed, FitsASphere) {
    NProbeData data;
    data.AddPoint(0, 10, Sag(10));
    data.AddPoint(0, 25, Sag(25));
    data.AddPoint(180, 20, Sag(20));
    data.AddPoint(180, 30, Sag(30));
    const NLensCurveProbed c(data, 0.0);
    ASSERT_NE(c.GetSphere(), nullptr);
    EXPECT_NEAR(c.GetSphere()->GetRadius(), 100.0, 0.01);
    EXPECT_TRUE(c.IsValid());
    // A radius of 100 mm at index 1.53 gives (1.53 - 1) * 1000 / 100 = 5.30 D. A sphere curves
    // equally in all directions, so the cross curve is exactly the same value.
    EXPECT_NEAR(c.GetBaseCurve(), 5.30, 0.001);
    EXPECT_EQ(c.GetCrossCurve(), c.GetBaseCurve());
    // Nothing was probed at 45 degrees, so this height comes from the fitted sphere.
    EXPECT_NEAR(c.GetSurfaceHeight(45.0, 20.0, false), Sag(20), 0.001);
    EXPECT_EQ(c.GetRating(), 99.0);

    // A radius offset of 2 mm turns the fitted 98 mm into 100 mm.
    NProbeData small;
    for (const auto& [a, r] : {std::pair{0.0, 10.0}, {0.0, 25.0}, {180.0, 20.0}, {180.0, 30.0}}) {
        // The height on a 98 mm sphere at radius r; for r = 10 it is 98 - sqrt(9604 - 100), about
        // 0.51 mm.
        small.AddPoint(a, r, 98.0 - std::sqrt(98.0 * 98.0 - r * r));
    }
    const NLensCurveProbed offset(small, 2.0);
    EXPECT_NEAR(offset.GetSphere()->GetRadius(), 100.0, 0.01);
}

TEST(NLensCurveProbed, ExactlyThreePointsSkipTheCheck) {
    // Only three points exist: the fit stands without a second sphere (no fourth point read).
    NProbeData data;
    data.AddPoint(0, 10, Sag(10));
    data.AddPoint(0, 25, Sag(25));
    data.AddPoint(180, 20, Sag(20));
    const NLensCurveProbed c(data, 0.0);
    ASSERT_NE(c.GetSphere(), nullptr);
    EXPECT_TRUE(c.IsValid());
    EXPECT_NEAR(c.GetBaseCurve(), 5.30, 0.001);
}

TEST(NLensCurveProbed, InconsistentSpheresAreNotValid) {
    NProbeData data;
    data.AddPoint(0, 10, Sag(10));
    data.AddPoint(0, 25, Sag(25));
    data.AddPoint(180, 20, Sag(20));
    data.AddPoint(180, 30, Sag(30) + 10.0);  // second sphere: radius 61.6 against 100
    // Raising the fourth point by 10 mm bends the check sphere to about 530 / 61.6 = 8.6 D against
    // 5.3 D for the first, too far apart to be accepted.
    EXPECT_FALSE(NLensCurveProbed(data, 0.0).IsValid());

    // Both spheres flatter than 1 D: never rejected, however different.
    NProbeData flat;
    flat.AddPoint(0, 10, 0.0);
    flat.AddPoint(0, 25, 0.01);
    flat.AddPoint(180, 20, 0.02);
    flat.AddPoint(180, 30, 0.2);
    // One dioptre corresponds to a radius of 530 mm. Among surfaces flatter than that, small
    // height differences change the radius greatly, so a comparison would say little.
    EXPECT_TRUE(NLensCurveProbed(flat, 0.0).IsValid());
}

// Nine points are one short of the minimum. No sector is built, so lookups give null, heights and
// curves give zero, and the curve reports itself as not valid.
TEST(NLensCurveProbedBySector, FewerThanTenPointsAnswerAsAnInvalidCurve) {
    NProbeData data;
    FillSphere(data, 7);  // 9 points
    const NLensCurveProbedBySector c(data, 0.0);
    EXPECT_EQ(c.GetSectorCount(), 0u);
    EXPECT_EQ(c.FindSector(1.0), nullptr);
    EXPECT_EQ(c.GetSurfaceHeight(10.0, 20.0, true), 0.0);
    EXPECT_EQ(c.GetMeridianCurve(10.0), 0.0);
    EXPECT_EQ(c.GetBaseCurve(), 0.0);
    EXPECT_EQ(c.GetCenterHeight(), 0.0);
    NPoint3D out(1, 2, 3);
    EXPECT_FALSE(c.IntersectSegment(NPoint3D(0, 0, -5), NPoint3D(0, 0, 5), out));
    EXPECT_EQ(c.GetRating(), 0.0);
    EXPECT_FALSE(c.IsValid());
}

TEST(NLensCurveProbedBySector, FollowsASphere) {
    NProbeData data;
    FillSphere(data, 8);  // 10 points: 8 sector spheres, the last pair split at angle 0
    const NLensCurveProbedBySector c(data, 0.0);
    size_t owning = 0;
    for (size_t i = 0; i < c.GetSectorCount(); ++i) {
        // Counts spheres and not entries: a sector split at angle zero takes two entries in the
        // list, but only one of them owns the sphere. That is why 8 spheres go with 9 entries.
        owning += c.GetSector(i).OwnsSphere() ? 1 : 0;
    }
    EXPECT_EQ(owning, 8u);
    EXPECT_EQ(c.GetSectorCount(), 9u);
    EXPECT_NEAR(c.GetCenterHeight(), 0.0, 1e-6);
    for (double a : {0.0, 20.0, 100.0, 359.0}) {
        EXPECT_NEAR(c.GetSurfaceHeight(a, 20.0, true), Sag(20.0), 1e-6) << a;
        EXPECT_NEAR(c.GetMeridianCurve(a), 5.30, 1e-4) << a;
    }
    // Negative angles wrap round, so -10 and 350 degrees name the same place.
    EXPECT_NEAR(c.GetSurfaceHeight(-10.0, 12.0, true), c.GetSurfaceHeight(350.0, 12.0, true),
                1e-12);
    EXPECT_NEAR(c.GetBaseCurve(), 5.30, 1e-4);
    EXPECT_GT(c.GetRating(), 98.0);
    EXPECT_TRUE(c.IsValid());
    NPoint3D out;
    // The segment runs parallel to the lens axis at x = 10 and meets the surface at 100 -
    // sqrt(10000 - 100), about 0.50 mm.
    EXPECT_TRUE(c.IntersectSegment(NPoint3D(10, 0, -5), NPoint3D(10, 0, 5), out));
    EXPECT_NEAR(out.GetZ(), Sag(10.0), 1e-6);
}

TEST(NLensCurveProbedBySector, BadFitIsReportedNotValid) {
    NProbeData data;
    FillSphere(data, 8);
    // The last point, which fixes the centre height with its neighbour, lies 2 mm off.
    NProbeData off;
    const auto points = data.GetPoints();
    for (size_t i = 0; i < points.size(); ++i) {
        // Copies the points in their order and adds 2 mm to the height of the last one only.
        off.AddPoint(points[i]->GetAngle(), points[i]->GetRadius(),
                     points[i]->GetPosition() + (i + 1 == points.size() ? 2.0 : 0.0));
    }
    const NLensCurveProbedBySector c(off, 0.0);
    EXPECT_EQ(c.GetSectorCount(), 9u);
    // All sectors are still built, so the verdict comes from how well the points fit and not from
    // a lack of them.
    EXPECT_LT(c.GetRating(), 1.0);
    EXPECT_FALSE(c.IsValid());
}

TEST(NLensCurveProbedBySector, SectorsAcrossAngleZero) {
    NProbeData data;
    // No point lies at angle zero, so the sector from 355 to 5 degrees crosses it and has to be
    // stored as two entries, 355 to 360 and 0 to 5. With the two centre points the set just
    // reaches the required ten.
    for (double a : {5.0, 50.0, 95.0, 140.0, 185.0, 230.0, 275.0, 355.0}) {
        data.AddPoint(a, 20.0, Sag(20.0));
    }
    data.AddPoint(0.0, 5.0, Sag(5.0));
    data.AddPoint(0.0, 15.0, Sag(15.0));
    const NLensCurveProbedBySector c(data, 0.0);
    const double deg = kPi / 180.0;
    // Sector angles are in radians, whereas probe points are added in degrees.
    const auto* low = c.FindSector(2.0 * deg);
    const auto* high = c.FindSector(358.0 * deg);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(low->GetStartAngle(), 0.0);
    EXPECT_NEAR(low->GetEndAngle(), 5.0 * deg, 1e-12);
    EXPECT_NEAR(high->GetStartAngle(), 355.0 * deg, 1e-12);
    EXPECT_EQ(high->GetEndAngle(), kTwoPi);
    EXPECT_EQ(&low->GetSphere(), &high->GetSphere()) << "one sphere shared by both entries";
    // On a common boundary the earlier sector in the list answers.
    const auto* boundary = c.FindSector(50.0 * deg);
    // 50 degrees ends the sector that starts at 5 and begins the one that ends at 95; the answer
    // is the one starting at 5.
    EXPECT_NEAR(boundary->GetStartAngle(), 5.0 * deg, 1e-12);
    EXPECT_EQ(c.FindSector(-2.0 * deg), high);
}

}  // namespace

TEST(NLensCurveProbedBySector, PointsThatCannotBoundASectorStayOutOfTheFit) {
    // 64 points round a 100 mm sphere; then the same with a point at the lens centre, and with
    // one point taken twice. Neither may move the centre height or the rating of the fit.
    NProbeData clean;
    FillSphere(clean, 64);
    const NLensCurveProbedBySector reference(clean, 0.0);
    ASSERT_TRUE(reference.IsValid());

    struct Case {
        const char* what;
        double angle;
        double radius;
    } cases[] = {{"a point at the centre", 45.0, 0.0},
                 {"a point a thousandth of a millimetre off the centre", 45.0, 0.001},
                 {"a point taken twice", 5.625, 20.0}};
    for (const Case& c : cases) {
        NProbeData data;
        const auto points = clean.GetPoints();
        for (size_t i = 0; i < points.size(); ++i) {
            // The clean points stand 360 / 64 = 5.625 degrees apart, so index 1 lies at 5.625.
            // Inserted before index 2, the repeated point directly follows its twin, and a sector
            // between the two would have no width.
            if (i == 2) {
                data.AddPoint(c.angle, c.radius, Sag(c.radius));
            }
            data.AddPoint(points[i]->GetAngle(), points[i]->GetRadius(), points[i]->GetPosition());
        }
        const NLensCurveProbedBySector fit(data, 0.0);
        // The tolerance is tight on purpose: the extra point must be left out of the fit, not
        // merely have little weight in it.
        EXPECT_NEAR(fit.GetCenterHeight(), reference.GetCenterHeight(), 1e-9) << c.what;
        EXPECT_TRUE(fit.IsValid()) << c.what;
        for (double a : {0.0, 7.0, 100.0, 300.0}) {
            EXPECT_NEAR(fit.GetSurfaceHeight(a, 20.0, true), Sag(20.0), 1e-6) << c.what << a;
        }
    }
}
