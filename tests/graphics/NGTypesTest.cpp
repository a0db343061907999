/*
 * Checks matrices, points, boxes, colours and the free geometry functions against results small
 * enough to work out by hand. A matrix is judged mostly by where it sends a point, otherwise by
 * its raw entries, which are indexed 0 to 15. Besides the plain cases, the tests pin what
 * degenerate input gives: singular matrices, zero-length directions, flat triangles and segments
 * that never reach the plane.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "src/graphics/NGTypes.h"

namespace {

constexpr double kTypesPi = std::numbers::pi;

void ExpectPoint(const NGPoint3D& p, double x, double y, double z, double tol = 1e-12) {
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

TEST(NGMatrix, ModifiersMultiplyOnTheRight) {
    NGMatrix m = NGMatrix::Identity();
    // The modifier added last acts on the point first: (1, 0, 0) turns to (0, 1, 0) and then moves
    // to (1, 3, 3). In the opposite order below it moves to (2, 2, 3) and then turns to (-2, 2,
    // 3).
    m.Translate(1, 2, 3);
    m.RotateZ(kTypesPi / 2);
    ExpectPoint(NGPoint3D(1, 0, 0).Transformed(m), 1, 3, 3);
    NGMatrix n = NGMatrix::Identity();
    n.RotateZ(kTypesPi / 2);
    n.Translate(1, 2, 3);
    ExpectPoint(NGPoint3D(1, 0, 0).Transformed(n), -2, 2, 3);
    NGMatrix rx;
    rx.SetRotationX(kTypesPi / 2);
    ExpectPoint(NGPoint3D(0, 1, 0).Transformed(rx), 0, 0, 1);
}

TEST(NGMatrix, InvertLeavesSingularMatricesAndTransposesRotations) {
    NGMatrix zero({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    zero.Invert();
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(zero[k], 0.0);
    }
    // Two equal columns make the determinant 0 although most of the matrix looks ordinary. Invert
    // has to leave all entries as they were, not half worked.
    NGMatrix equalRows({1, 1, 0, 0, 2, 2, 0, 0, 3, 3, 1, 0, 0, 0, 0, 1});
    const NGMatrix before = equalRows;
    equalRows.Invert();
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(equalRows[k], before[k]);
    }
    NGMatrix r = NGMatrix::Identity();
    r.RotateX(0.3);
    r.RotateZ(1.1);
    NGMatrix inverse = r;
    inverse.Invert();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            EXPECT_NEAR(inverse[4 * col + row], r[4 * row + col], 1e-12);
        }
    }
}

TEST(NGMatrix, AlignToZTurnsTheDirectionOntoZ) {
    // The last case points exactly away from Z, where the cross product with Z vanishes and gives
    // no rotation axis; the first is on Z already.
    const NGPoint3D cases[] = {{0, 0, 5}, {1, 0, 0}, {0, -1, 0}, {1, 2, -3}, {0, 0, -1}};
    for (const NGPoint3D& d : cases) {
        NGMatrix m;
        m.SetAlignToZ(d);
        NGPoint3D u = d;
        u.Normalize();
        ExpectPoint(u.Transformed(m), 0, 0, 1, 1e-12);
    }
    NGMatrix m;
    m.SetAlignToZ(NGPoint3D(0, 0, 0));
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(m[k], NGMatrix::Identity()[k]);
    }
}

TEST(NGMatrix, OrthoOfACentredBox) {
    NGMatrix m;
    m.SetOrtho(-200, 200, -100, 100, -100000, 100000);
    EXPECT_DOUBLE_EQ(m[0], 2.0 / 400);
    EXPECT_DOUBLE_EQ(m[5], 2.0 / 200);
    // This is -2 / (100000 + 100000). The offsets in 12 to 14 vanish because each range is centred
    // on 0.
    EXPECT_DOUBLE_EQ(m[10], -0.00001);
    EXPECT_EQ(m[12], 0.0);
    EXPECT_EQ(m[13], 0.0);
    EXPECT_EQ(m[14], 0.0);
}

TEST(NGPoint3D, PointArithmeticMergesIndexAndFlags) {
    const NGPoint3D a(1, 2, 3, NGPoint3D::kEdge, -1);
    const NGPoint3D b(1, 1, 1, NGPoint3D::kRim, 7, false, true);
    const NGPoint3D d = a - b;
    ExpectPoint(d, 0, 1, 2);
    EXPECT_EQ(d.GetKind(), NGPoint3D::kEdge);
    // The left operand has index -1, so the right one's 7 is taken; the kind stays the left one's.
    EXPECT_EQ(d.index, 7);
    EXPECT_TRUE(d.IsBaCu());
    // A left operand with only the Vis flag gives the kind 0, not the right one's kind.
    NGPoint3D vis(1, 1, 1);
    vis.SetVis(true);
    EXPECT_EQ((vis + b).GetKind(), 0u);
    const NGPoint3D m = -NGPoint3D(1, 1, 1, NGPoint3D::kFront, 4);
    EXPECT_EQ(m.index, -1);
    EXPECT_EQ(m.flags, 0u);
    NGPoint3D k(0, 0, 0, NGPoint3D::kBevel, 1, true, true);
    k.SetKind(NGPoint3D::kShelf);
    EXPECT_TRUE(k.IsVis());
    EXPECT_FALSE(k.IsBaCu());
    EXPECT_EQ(k.GetKind(), NGPoint3D::kShelf);
    NGPoint3D tiny(1e-39, 0, 0);
    ExpectPoint(tiny.Normalize(), 0, 0, 0);
    // A large z does not help: x and y alone decide here, and 0.0005 is too small.
    EXPECT_FALSE(NGPoint3D(0.0005, -0.0005, 9).IsValid());
    EXPECT_TRUE(NGPoint3D(0.002, 0, 0).IsValid());
}

TEST(NGGeometry, BarycentricWeights) {
    const NGPoint3D t1(0, 0, 0), t2(2, 0, 0), t3(0, 2, 0);
    double w1, w2, w3;
    EXPECT_TRUE(Barycentric(NGPoint3D(1, 0, 0), t1, t2, t3, w1, w2, w3));
    EXPECT_NEAR(w3, 0.0, 1e-15);
    EXPECT_FALSE(Barycentric(NGPoint3D(3, 3, 0), t1, t2, t3, w1, w2, w3));
    // All three corners lie on one line, so there is no area to divide by. The call fails but
    // still sets the weights to 1 and 0.
    EXPECT_FALSE(Barycentric(NGPoint3D(1, 0, 0), t1, t2, NGPoint3D(4, 0, 0), w1, w2, w3));
    EXPECT_EQ(w1, 1.0);
    EXPECT_EQ(w2, 0.0);
}

struct CrossCase {
    NGPoint3D a1, a2, b1, b2;
    bool cross;
};

TEST(NGGeometry, SegmentCrossings) {
    const CrossCase cases[] = {
        {{0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, true},    // an X
        {{0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}, true},   // a plus
        {{0, 0, 0}, {2, 0, 0}, {3, -1, 0}, {3, 1, 0}, false},  // beyond the first
        {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, false},   // parallel
        {{1, 0, 0}, {1, 2, 0}, {0, 0, 0}, {2, 0, 0}, false},   // at an end of the first
        {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 2, 0}, true},    // at an end of the second
    };
    for (const CrossCase& c : cases) {
        EXPECT_EQ(SegmentsCross(c.a1, c.a2, c.b1, c.b2), c.cross)
            << c.a1.x << "," << c.a1.y << " " << c.b1.x << "," << c.b1.y;
    }
    NGPoint3D x;
    // The segments cross in x and y only. The z of 2 is the second segment's, halfway from 4 to 0;
    // the first lies at z = 0.
    ASSERT_TRUE(SegmentsCrossAt(x, {0, 0, 0}, {2, 2, 0}, {0, 2, 4}, {2, 0, 0}));
    ExpectPoint(x, 1, 1, 2, 1e-6);
}

TEST(NGGeometry, CornerBisectorsOfASquare) {
    const NGPoint3D square[] = {{1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
    // The second corner gives a full negative turn, the same direction as 0: the function does not
    // wrap its result, and this pins the raw value.
    const double expected[] = {0.0, -2.0 * kTypesPi, 0.0, 0.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(CornerBisectorAngle(i, 0, 1, square, 4), expected[i], 1e-12) << i;
    }
}

TEST(NGGeometry, CrossingOfThePlaneYZero) {
    NGPoint3D out;
    const NGPoint3D a(0, -1, 0, 0x208, 3);
    const NGPoint3D b(2, 1, 4, 0x20a, -1);
    CrossPlaneY0(a, b, out);
    ExpectPoint(out, 1, 0, 2, 1e-6);
    EXPECT_EQ(out.GetKind(), 0x208u);
    EXPECT_EQ(out.index, 3);
    // Both ends have y = -1, so no crossing exists and the first point comes back unchanged.
    CrossPlaneY0(a, NGPoint3D(5, -1, 0), out);
    ExpectPoint(out, 0, -1, 0);
}

TEST(NGBoundingBox, ExtendIgnoresNegativeX) {
    NGBoundingBox box;
    box.Extend(NGPoint3D(1, 2, 3));
    ExpectPoint(box.mMin, 1, 2, 3);
    ExpectPoint(box.mMax, 1, 2, 3);
    // The point is dropped whole: its y and z of 5 would otherwise have raised the maximum.
    box.Extend(NGPoint3D(-1, 5, 5));
    ExpectPoint(box.mMax, 1, 2, 3);
    NGColor c(0.2, 0.4, 0.6, 1.0);
    c.Blend(0.0, NGColor(1.0));
    EXPECT_EQ(c, NGColor(1.0));
}

}  // namespace
