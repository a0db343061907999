/*
 * Checks points that hold Cartesian and polar values side by side, where setting one form must
 * bring the other up to date.
 */
#include "src/utils/geometry/NUtilsPoint.h"

#include <gtest/gtest.h>

namespace {

TEST(NUtilsPoint2D, KeepsCartesianAndPolarFormsTogether) {
    NUtils::NPoint2D origin;
    EXPECT_EQ(origin.GetRadius(), 0.0);
    EXPECT_EQ(origin.GetAngle().GetRadians(), 1.0) << "the origin's angle is 1 radian";

    NUtils::NPoint2D p;
    p.SetXY(0, -3);
    EXPECT_DOUBLE_EQ(p.GetAngle().GetRadians(), -kPi / 2);
    EXPECT_DOUBLE_EQ(p.GetRadius(), 3);
    // Changing x keeps y and derives the polar form again: (4, -3) has radius 5.
    p.SetX(4);
    EXPECT_DOUBLE_EQ(p.GetY(), -3);
    EXPECT_DOUBLE_EQ(p.GetRadius(), 5);

    NUtils::NPoint2D q(2, 0);
    // Changing the angle keeps the radius instead, so (2, 0) turns to (-2, 0).
    q.SetAngleRadians(kPi);
    EXPECT_DOUBLE_EQ(q.GetX(), -2);
    EXPECT_NEAR(q.GetY(), 0, 1e-12);
    EXPECT_DOUBLE_EQ(q.GetRadius(), 2);
    q.SetRadius(4);
    EXPECT_DOUBLE_EQ(q.GetX(), -4);
}

TEST(NUtilsPoint2D, CopiesDropTheTagButThreeDimensionalCopiesKeepIt) {
    NUtils::NPoint2D p(1, 2);
    p.SetTag(65);
    EXPECT_EQ(NUtils::NPoint2D(p).GetTag(), 0u);
    NUtils::NPoint3D q(1, 2, 3);
    q.SetTag(65);
    const NUtils::NPoint3D copy(q);
    EXPECT_EQ(copy.GetTag(), 65u);
    EXPECT_EQ(copy.GetZ(), 3);
}

TEST(NUtilsPoint3D, Distance) {
    NUtils::NPoint3D a;
    NUtils::NPoint3D b;
    b.SetXYZ(1, 2, 2);
    // √(1 + 4 + 4) = 3, with the first point at the origin by default.
    EXPECT_DOUBLE_EQ(NUtils::NPoint3D::Distance(a, b), 3);
}

}  // namespace
