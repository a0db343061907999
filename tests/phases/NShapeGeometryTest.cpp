/*
 * Pins down the plane geometry that the phases build tool paths with: angles, crossings, offsets,
 * loop removal, smoothing and extents. Shapes are lists of points whose last point joins back to
 * the first without being repeated. Most tests call one free function on a small square or circle
 * whose answer can be worked out by hand. The last two drive a whole phase object instead, from a
 * given outline to the tool-centre path. The tests share no state, so their order does not matter.
 */
#include "src/phases/NShapeGeometry.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "phases/TestPhase.h"
#include "src/utils/geometry/NAngle.h"
#include "support/ToolPathShapes.h"

using namespace NShapeGeometry;

namespace {

NPoint XY(double x, double y) {
    NPoint p;
    p.SetXY(x, y);
    return p;
}

// Corners run counter-clockwise from 45 degrees, and half is half the side: Square(10) has its
// corners at radius 14.14. The offset tests rely on this order, because out[i] is compared with
// square[i].
NShape Square(double half) {
    return {XY(half, half), XY(-half, half), XY(-half, -half), XY(half, -half)};
}

}  // namespace

TEST(NShapeGeometry, AnglesAreMeasuredTheShortWayRound) {
    // The two angles are 6.1 rad apart, more than half a turn, so the answer is the rest of the
    // turn, about 0.18.
    EXPECT_NEAR(AngleBetween(0.1, 6.2), kTwoPi - 6.1, 1e-12);
    EXPECT_NEAR(AngleBetween(-kPi, kPi), 0.0, 1e-12);
    // A zero vector has no direction; the answer is fixed at exactly 0 so that callers get a
    // usable number.
    EXPECT_EQ(DirectionAngle(0.0, 0.0), 0.0);
    // Straight down is 270 degrees and not -90: directions are counted upwards from zero.
    EXPECT_NEAR(DirectionAngle(0.0, -1.0), 1.5 * kPi, 1e-12);
    double v = 0.0;
    // The arc runs from 350 to 10 degrees, so angle 0 lies halfway along it and the value is
    // halfway between 1 and 3.
    ASSERT_TRUE(InterpolateOnArc(0.0, 350.0 * kPi / 180.0, 10.0 * kPi / 180.0, 1.0, 3.0, v))
        << "an arc across the zero angle holds it";
    EXPECT_NEAR(v, 2.0, 1e-12);
    EXPECT_FALSE(InterpolateOnArc(kPi, 0.0, 0.5, 1.0, 3.0, v));
}

TEST(NShapeGeometry, RadiusAtAnAngleOutsideEveryArcIsUnknown) {
    const NShape arc = {XY(10, 0), XY(0, 10)};
    // One point spans no arc, and FLT_MAX stands for "unknown". The outer radius below answers the
    // same situation with 0 instead, so callers of the two must test for different values.
    EXPECT_EQ(RadiusAtAngle({XY(10, 0)}, kPi), static_cast<double>(FLT_MAX));
    EXPECT_NEAR(RadiusAtAngle(testsupport::Circle(20.0, 400), 1.0), 20.0, 0.01);
    EXPECT_EQ(GetOuterRadiusAtAngle(arc, -kPi / 2.0, true, nullptr, nullptr), 0.0);
}

// Crossing tests answer by geometry: segments along the axes cross, collinear segments cross
// only where they overlap, and segments meeting end to end do not.
TEST(NShapeGeometry, SegmentsCrossGeometrically) {
    // One segment runs from a to b, the other from c to d.
    struct Case {
        const char* what;
        NPoint a, b, c, d;
        bool cross;
    };
    // Sharing an end is no crossing, since neighbouring sides of an outline always do so. An end
    // that lies inside the other segment is one: (1, 0) is the middle of the side from (0, 0) to
    // (2, 0).
    const Case cases[] = {
        {"proper crossing", XY(0, 0), XY(2, 2), XY(0, 2), XY(2, 0), true},
        {"axis-parallel crossing", XY(-1, 0), XY(1, 0), XY(0, -1), XY(0, 1), true},
        {"disjoint collinear", XY(0, 0), XY(1, 0), XY(2, 0), XY(3, 0), false},
        {"overlapping collinear", XY(0, 0), XY(2, 0), XY(1, 0), XY(3, 0), true},
        {"end to end", XY(0, 0), XY(1, 0), XY(1, 0), XY(2, 1), false},
        {"end inside the other", XY(1, 0), XY(1, 2), XY(0, 0), XY(2, 0), true},
        {"apart", XY(0, 0), XY(1, 1), XY(3, 0), XY(4, 1), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SegmentsCross(c.a, c.b, c.c, c.d), c.cross) << c.what;
        // The answer must not depend on which segment is given first.
        EXPECT_EQ(SegmentsCross(c.c, c.d, c.a, c.b), c.cross) << c.what << ", swapped";
    }
}

TEST(NShapeGeometry, LineIntersectionFindsCrossingsAlongTheAxes) {
    double x = 9.0, y = 9.0;
    ASSERT_TRUE(LineIntersection(-1, 0.5, 3, 0.5, 1, -2, 1, 2, x, y));
    EXPECT_DOUBLE_EQ(x, 1.0);
    EXPECT_DOUBLE_EQ(y, 0.5);
    EXPECT_FALSE(LineIntersection(0, 0, 1, 0, 0, 1, 1, 1, x, y)) << "parallel";
    EXPECT_FALSE(LineIntersection(0, 0, 1, 0, 2, -1, 2, 1, x, y)) << "beyond the first";
    EXPECT_FALSE(LineIntersection(0, 0, 1, 0, 1, 0, 1, 1, x, y)) << "touching at an end";
}

TEST(NShapeGeometry, SquareOffsetGetsRoundCornersOnlyOutward) {
    const NShape square = Square(10.0);
    NShape out;
    std::vector<CornerStruct> corners;
    // Each corner moves exactly 1 mm along its diagonal, from radius 14.14 to 15.14, and not to
    // the mitre at (11, 11). The rounding between the two offset sides is described separately in
    // corners.
    OffsetShape(square, out, 1.0, false, corners);
    ASSERT_EQ(out.size(), 4u);
    ASSERT_EQ(corners.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(std::hypot(out[i].GetX() - square[i].GetX(), out[i].GetY() - square[i].GetY()),
                    1.0, 1e-12);
        EXPECT_GT(out[i].GetRadius(), square[i].GetRadius()) << "outward along the diagonal";
        EXPECT_NEAR(corners[i].arc, kPi / 2.0, 1e-12);
        // A quarter turn gets 88 points, so the four corners add 352 when the arcs are inserted.
        EXPECT_EQ(corners[i].count, 88);
    }
    InsertCornerArcs(out, corners);
    EXPECT_EQ(out.size(), 4u + 352u);
    // The list still holds the four corners of the outward offset here, so the call has to empty
    // it as well as add none.
    OffsetShape(square, out, -1.0, false, corners);
    EXPECT_TRUE(corners.empty());
}

TEST(NShapeGeometry, MitredOffsetKeepsTheMitreWithinTwoMillimetres) {
    NShape out;
    OffsetShapeMitred(Square(10.0), out, 1.0);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_NEAR(out[0].GetX(), 11.0, 1e-9);
    EXPECT_NEAR(out[0].GetY(), 11.0, 1e-9);
    // A full mitre would put the corner at (15, 15), 7.07 mm from the old one. It is cut back to 5
    // mm along the diagonal, which gives radius 19.14.
    OffsetShapeMitred(Square(10.0), out, 5.0);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_NEAR(out[0].GetRadius(), std::hypot(10.0, 10.0) + 5.0, 1e-9);
}

// A loop whose crossing segments lie along the axes is cut out like any other.
TEST(NShapeGeometry, LoopsWithAxisParallelSidesAreRemoved) {
    NShape shape;
    for (int k = 0; k < 40; ++k) {
        const double a = kTwoPi * k / 40;
        shape.push_back(XY(20 * std::cos(a), 20 * std::sin(a)));
    }
    // A small loop between points 5 and 6: out along x, up, back across the way out, and down.
    NShape loop = {XY(25, 5), XY(25, 8), XY(22, 8), XY(22, 3)};
    shape.insert(shape.begin() + 6, loop.begin(), loop.end());
    const size_t before = shape.size();
    RemoveShapeLoops(shape);
    EXPECT_LT(shape.size(), before);
    for (size_t i = 0; i < shape.size(); ++i) {
        // Segments i and i + 1 share a point, so the comparison starts at i + 2.
        for (size_t j = i + 2; j + 1 < shape.size(); ++j) {
            double x = 0.0, y = 0.0;
            EXPECT_FALSE(LineIntersection(shape[i].GetX(), shape[i].GetY(), shape[i + 1].GetX(),
                                          shape[i + 1].GetY(), shape[j].GetX(), shape[j].GetY(),
                                          shape[j + 1].GetX(), shape[j + 1].GetY(), x, y))
                << "segments " << i << " and " << j << " still cross";
        }
    }
}

TEST(NShapeGeometry, CloseNeighboursAreMergedByTheLoopRemoval) {
    NShape shape = testsupport::Circle(20.0, 100);
    NPoint near = shape[10];
    // The extra point lies 0.04 mm from its neighbour, while the circle's own points are about
    // 1.26 mm apart; merging must take out that one alone.
    near.SetXY(near.GetX() + 0.04, near.GetY());
    shape.insert(shape.begin() + 11, near);
    RemoveShapeLoops(shape);
    EXPECT_EQ(shape.size(), 100u);
}

TEST(NShapeGeometry, SmoothingPassesKeepWhatTheyMust) {
    NShape circle = testsupport::Circle(10.0, 60);
    SmoothRadiiSavitzkyGolay(circle);
    for (const NPoint& p : circle) {
        EXPECT_NEAR(p.GetRadius(), 10.0, 1e-9) << "the weights sum to 231";
    }
    NShape square = Square(10.0);
    MarkCorners(square, false);
    for (const NPoint& p : square) {
        EXPECT_TRUE(IsSharp(p));
        EXPECT_TRUE(p.IsCorner());
    }
    // The middle 0 is raised to 2 by the 4s on both sides. The 4s are not lowered towards their
    // zeros, and the two ends stay as they are.
    std::vector<double> values = {0, 4, 0, 4, 0};
    SmoothValues(values, 1);
    EXPECT_EQ(values, (std::vector<double>{0, 4, 2, 4, 0})) << "raising only";
    double w = 0.0, h = 0.0, p = 0.0;
    ShapeExtents(testsupport::Circle(10.0, 400), w, h, p);
    EXPECT_NEAR(w, 20.0, 1e-9);
    EXPECT_NEAR(p, 2 * kPi * 10.0, 0.01);
    NShape offCentre;
    for (int k = 0; k < 100; ++k) {
        const double a = kTwoPi * k / 100;
        offCentre.push_back(XY(5 + std::cos(a), 5 + std::sin(a)));
    }
    // The circle spans 4 to 6 in x, a width of 2 by itself; measured from the origin it is 6.
    ShapeExtents(offCentre, w, h, p);
    EXPECT_NEAR(w, 6.0, 1e-9) << "the origin counts";
}

// A tool-centre path is resampled every 0.9 degrees; an angle that the path does not cover gets
// no point, rather than one at the lens centre.
TEST(NShapeGeometry, ResamplingNeverPutsAPointAtTheLensCentre) {
    phasetest::TestPhase phase(NPhaseType::kSegmentedShelving, 0.2);
    NShape segment;
    // The outline leaves 4 degrees open around angle zero, wide enough for several steps of 0.9
    // degrees to find nothing there. A point made up at the centre would have radius 0 and fail
    // the check below.
    for (double degrees = 2.0; degrees <= 358.0; degrees += 2.0) {
        NPoint p;
        p.SetPolar(25.0, degrees * kPi / 180.0);
        segment.push_back(p);
    }
    NShape path;
    phase.BuildToolCentrePath(path, segment);
    ASSERT_FALSE(path.empty());
    for (const NPoint& p : path) {
        EXPECT_GT(p.GetRadius(), 20.0) << "at " << p.GetAngle();
    }
}

TEST(NShapeGeometry, ClosedFinalPathOfACircleIsTheOffsetCircle) {
    phasetest::TestPhase phase(NPhaseType::kRoughing, 10.0);
    NShape circle;
    for (int k = 0; k < 400; ++k) {
        NPoint p;
        p.SetPolar(20.0, k * kPi / 200.0);
        circle.push_back(p);
    }
    // The final path is built from the target shape, so the shape has to be set first. The phase's
    // 10 mm is added to the circle's 20, which gives 30.
    phase.SetTargetShape(circle);
    phase.BuildFinalPath();
    ASSERT_EQ(phase.GetFinalPath().size(), 400u);
    for (const NPoint& p : phase.GetFinalPath()) {
        EXPECT_NEAR(p.GetRadius(), 30.0, 1e-3);
    }
}
