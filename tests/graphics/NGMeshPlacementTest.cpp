#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/GraphicsFixtures.h"
#include "src/graphics/NGClipboardPoint.h"

namespace {

// A square [-h, h]^2 as one fan face of four vertices of the given kind (the first vertices are
// the outline in order, so 0-1, 1-2 and 2-3 are outline edges).
NGMesh Square(double h, uint32_t kind = NGPoint3D::kFront) {
    NGMesh m;
    m.mVertices = {NGPoint3D(-h, -h, 0.0, kind, 0), NGPoint3D(h, -h, 0.0, kind, 1),
                   NGPoint3D(h, h, 0.0, kind, 2), NGPoint3D(-h, h, 0.0, kind, 3)};
    m.mFaces = {4, 0, 1, 2, 3};
    return m;
}

struct CircleCase {
    const char* name;
    NGPoint3D centre;
    double radius;
    bool touches;
};

class CircleTriangle : public testing::TestWithParam<CircleCase> {};

// The triangle (0, 0), (10, 0), (0, 10).
TEST_P(CircleTriangle, TouchesOrNot) {
    const CircleCase& c = GetParam();
    const NGPoint3D a(0, 0, 0), b(10, 0, 0), t(0, 10, 0);
    EXPECT_EQ(CircleTouchesTriangleXY(c.centre, a, b, t, c.radius), c.touches);
    EXPECT_EQ(CircleTouchesTriangleXY(c.centre, t, b, a, c.radius), c.touches)
        << "the corners' order does not matter";
}

INSTANTIATE_TEST_SUITE_P(
    Table, CircleTriangle,
    testing::Values(CircleCase{"CentreInside", {2, 2, 0}, 0.1, true},
                    CircleCase{"CornerInCircle", {11, 0, 0}, 1.5, true},
                    CircleCase{"CornerOnCircle", {12, 0, 0}, 2.0, true},
                    CircleCase{"EdgeWithinRadius", {5, -1.9, 0}, 2.0, true},
                    CircleCase{"EdgeBeyondRadius", {5, -2.1, 0}, 2.0, false},
                    CircleCase{"HypotenuseWithin", {6.3, 6.3, 0}, 2.0, true},
                    CircleCase{"HypotenuseBeyond", {7, 7, 0}, 2.0, false},
                    // Beyond the end of both edges at the corner, outside the circle's reach.
                    CircleCase{"PastTheCorner", {-1.5, -1.5, 0}, 2.0, false},
                    CircleCase{"FarAway", {50, 50, 0}, 5.0, false},
                    // z takes no part.
                    CircleCase{"HeightIgnored", {2, 2, 100}, 0.1, true}),
    [](const testing::TestParamInfo<CircleCase>& p) { return p.param.name; });

TEST(NGMeshPlacement, DegenerateTriangleHoldsNoCentre) {
    const NGPoint3D a(0, 0, 0), b(10, 0, 0), c(20, 0, 0);
    EXPECT_FALSE(CircleTouchesTriangleXY(NGPoint3D(5, 1, 0), a, b, c, 0.5));
    EXPECT_TRUE(CircleTouchesTriangleXY(NGPoint3D(5, 0.4, 0), a, b, c, 0.5))
        << "its edges still count";
}

TEST(NGMeshPlacement, OnlyFrontTrianglesBlock) {
    const NGMesh front = Square(5.0);
    EXPECT_TRUE(front.CircleTouchesFront(NGPoint3D(6.9, 0, 0), 2.0));
    EXPECT_FALSE(front.CircleTouchesFront(NGPoint3D(7.1, 0, 0), 2.0));
    const NGMesh back = Square(5.0, NGPoint3D::kBack);
    EXPECT_FALSE(back.CircleTouchesFront(NGPoint3D(0, 0, 0), 2.0));
    NGMesh mixed = Square(5.0);
    mixed.mVertices[1].flags = NGPoint3D::kBack;
    // Only the triangle (0, 2, 3) is all front.
    EXPECT_FALSE(mixed.CircleTouchesFront(NGPoint3D(4, -4, 0), 0.5));
    EXPECT_TRUE(mixed.CircleTouchesFront(NGPoint3D(-4, 4, 0), 0.5));
}

TEST(NGMeshPlacement, FreePositionAlreadyAtTheTarget) {
    const NGMesh mesh = Square(5.0);
    NGPoint3D position(20, 0, 0);
    NGPoint3D target(20, 0, 0);
    ASSERT_TRUE(mesh.FindFreePosition(position, target, 2.0));
    EXPECT_EQ(position, NGPoint3D(20, 0, 0));
    EXPECT_EQ(target, NGPoint3D(20, 0, 0));
}

TEST(NGMeshPlacement, FreePositionNearestTheTargetOutsideTheFront) {
    const NGMesh mesh = Square(5.0);
    NGPoint3D position(0, 0, 0);
    NGPoint3D target(0, 0, 0);
    ASSERT_TRUE(mesh.FindFreePosition(position, target, 2.0));
    EXPECT_EQ(position, target);
    EXPECT_FALSE(mesh.CircleTouchesFront(position, 2.0));
    // The nearest free centres lie 7 mm from the middle, on an axis.
    EXPECT_NEAR(std::hypot(position.x, position.y), 7.0, 0.002);
    EXPECT_NEAR(std::min(std::fabs(position.x), std::fabs(position.y)), 0.0, 1e-9);

    // A target beside the square pulls the free place to its side.
    position = NGPoint3D(0, 0, 0);
    target = NGPoint3D(9, 1, 0);
    ASSERT_TRUE(mesh.FindFreePosition(position, target, 2.0));
    EXPECT_NEAR(position.x, 9.0, 0.002);
    EXPECT_NEAR(position.y, 1.0, 0.002);
}

TEST(NGMeshPlacement, NoFreePositionMovesNothing) {
    const NGMesh mesh = Square(100.0);
    NGPoint3D position(1, 2, 0);
    NGPoint3D target(3, 4, 0);
    EXPECT_FALSE(mesh.FindFreePosition(position, target, 2.0));
    EXPECT_EQ(position, NGPoint3D(1, 2, 0));
    EXPECT_EQ(target, NGPoint3D(3, 4, 0));
}

TEST(NGMeshPlacement, PointsAndDrillHolesOnTheMesh) {
    auto lens = graphicstest::RoundFlatLens();
    graphicstest::AddHole(*lens, 12.0, 4.0, 1.5);
    graphicstest::AddHole(*lens, 40.0, 0.0, 1.5);  // off the square
    const NGMesh mesh = Square(30.0);

    NGClipboardPoint inside(0, NGPoint3D(1, 1, 0), NGColor());
    EXPECT_TRUE(mesh.IsPointOnMesh(inside, 0.1, lens.get()));
    // 0.05 from the outline edge 0-1 (y = -30): not inside with margin 0.1; 0.2 from it, it is.
    NGClipboardPoint nearEdge(0, NGPoint3D(0, -29.95, 0), NGColor());
    EXPECT_FALSE(mesh.IsPointOnMesh(nearEdge, 0.1, lens.get()));
    nearEdge.mPosition.y = -29.8;
    EXPECT_TRUE(mesh.IsPointOnMesh(nearEdge, 0.1, lens.get()));

    NGClipboardDrillHole hole(lens->GetDrillFeatureAt(0));
    hole.mId = 0;
    EXPECT_TRUE(mesh.IsPointOnMesh(hole, 0.1, lens.get()));
    // The position of a hole is not what is tested: its feature's outline is.
    hole.mId = 1;
    EXPECT_FALSE(mesh.IsPointOnMesh(hole, 0.1, lens.get()));
    hole.mId = 5;
    EXPECT_FALSE(mesh.IsPointOnMesh(hole, 0.1, lens.get())) << "no feature, no test points";
    EXPECT_FALSE(mesh.IsPointOnMesh(hole, 0.1, nullptr));
}

}  // namespace
