#include "src/phases/NPhaseGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "src/utils/geometry/NAngle.h"

using namespace NPhaseGeometry;

namespace {

constexpr double kRadiansPerDegree = kPi / 180.0;

// A circle of n points, counter-clockwise from angle 0.
NShape PolygonOnCircle(double radius, int n) {
    NShape shape;
    for (int i = 0; i < n; ++i) {
        NPoint p;
        p.SetPolar(radius, i * kTwoPi / n - (i * kTwoPi / n > kPi ? kTwoPi : 0.0));
        shape.push_back(p);
    }
    return shape;
}

}  // namespace

// The sides follow the law of sines from the depth along the face; the angles close the triangle.
TEST(NPhaseGeometry, BevelTrianglesCloseAndFollowTheLawOfSines) {
    const NBevelTriangle back = SolveBackBevelTriangle(1.2, 30.0, 5.0, 10.0);
    const NBevelTriangle front = SolveFrontBevelTriangle(0.8, 25.0, -3.0, 12.0);
    for (const NBevelTriangle& t : {back, front}) {
        EXPECT_NEAR(t.p + t.q + t.r, 180.0, 1e-12);
        EXPECT_NEAR(t.out / std::sin(t.p * kRadiansPerDegree),
                    t.s / std::sin(t.r * kRadiansPerDegree), 1e-12);
        EXPECT_NEAR(t.out2 / std::sin(t.q * kRadiansPerDegree),
                    t.s / std::sin(t.r * kRadiansPerDegree), 1e-12);
    }
    EXPECT_NEAR(back.r, 85.0, 1e-12);
    EXPECT_NEAR(back.q, 25.0, 1e-12);
    EXPECT_NEAR(front.p, 53.0, 1e-12);
    // A flat triangle has no sides.
    const NBevelTriangle flat = SolveBackBevelTriangle(1.0, 30.0, 0.0, 90.0);
    EXPECT_EQ(flat.out, 0.0);
    EXPECT_EQ(flat.out2, 0.0);
}

TEST(NPhaseGeometry, AClosedPathIsResampledEveryNineTenthsOfADegree) {
    NShape path = PolygonOnCircle(30.0, 90);
    ResamplePath(path, false);
    ASSERT_EQ(path.size(), 400u);
    for (size_t k = 0; k < path.size(); k += 37) {
        EXPECT_NEAR(path[k].GetAngle(), std::remainder(k * kPi / 200.0, kTwoPi), 1e-9);
        EXPECT_NEAR(path[k].GetRadius(), 30.0, 0.05) << k;
    }
    NShape empty;
    ResamplePath(empty, true);
    EXPECT_TRUE(empty.empty());
}

// A path of the blade radius around the shape leaves a cut of the shape's perimeter; a path
// shrunk by 1% is scaled back until it does.
TEST(NPhaseGeometry, AFinalPathIsFittedToItsShapesPerimeter) {
    const NShape shape = PolygonOnCircle(25.0, 400);
    NShape path = PolygonOnCircle(25.0 * 0.99 + 10.0, 400);
    std::vector<CornerStruct> corners;
    const auto [wanted, got] = FitPathToPerimeter(path, shape, shape, 10.0, corners);
    EXPECT_NEAR(wanted.perimeter, kTwoPi * 25.0, 0.01);
    EXPECT_NEAR(got.perimeter, wanted.perimeter, 0.001);
    EXPECT_NEAR(path.front().GetRadius(), 35.0, 0.01);
}

TEST(NPhaseGeometry, ThePathsClosedLoopLeavesACutStartingAtItsSmallestAngle) {
    NShape path = PolygonOnCircle(20.0, 72);
    // Half a turn more after the loop closes: only the loop counts.
    const NShape loop = path;
    path.insert(path.end(), loop.begin(), loop.begin() + 36);
    std::rotate(path.begin(), path.begin() + 10, path.end());
    std::vector<CornerStruct> corners;
    NShape cut;
    CutShapeOfClosedLoop(cut, path, 5.0, false, corners);
    ASSERT_FALSE(cut.empty());
    for (const NPoint& p : cut) {
        EXPECT_NEAR(p.GetRadius(), 15.0, 0.05);
    }
    double first = cut.front().GetAngle();
    first += first < 0.0 ? kTwoPi : 0.0;
    for (const NPoint& p : cut) {
        const double a = p.GetAngle() < 0.0 ? p.GetAngle() + kTwoPi : p.GetAngle();
        EXPECT_LE(first, a + 1e-12);
    }
    // A path that never closes leaves no cut; neither does an empty range.
    CutShapeOfClosedLoop(cut, NShape(loop.begin(), loop.begin() + 30), 5.0, false, corners);
    EXPECT_TRUE(cut.empty());
    CutShapeFromPath(cut, loop, 5, 5, 5.0, false, corners);
    EXPECT_TRUE(cut.empty());
}

// The base point of a tool-centre point lies the blade radius inwards across its neighbours; a
// shape too short for neighbours takes its radius minus the blade radius.
TEST(NPhaseGeometry, BasePointsLieTheBladeRadiusInwards) {
    std::vector<CornerStruct> corners;
    NShape path = PolygonOnCircle(30.0, 120);
    SetBasePositions(path, 8.0, corners);
    for (const NPoint& p : path) {
        EXPECT_NEAR(p.GetBaseRadius(), 22.0, 0.05);
    }
    NShape three = PolygonOnCircle(30.0, 3);
    SetBasePositions(three, 8.0, corners);
    for (const NPoint& p : three) {
        EXPECT_NEAR(p.GetBaseRadius(), 22.0, 1e-12);
        EXPECT_NEAR(p.GetFinalRadius(), 22.0, 1e-12);
    }
}
