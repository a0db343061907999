/*
 * Checks points that store an angle and a radius and work out x and y on demand. The plain points
 * take their angle from atan2, while the five-axis point carries a current, a base and a final
 * position along with flags and extra values. Conversions between the forms, copying and clearing
 * are compared with known triangles and angles.
 */
#include "src/utils/geometry/NPolarPoint.h"

#include <gtest/gtest.h>

#include <cmath>

#include "src/utils/geometry/NPoint5D.h"

namespace {

TEST(NPoint2D, StoresPolarFormFromCartesian) {
    struct Case {
        double x, y, angle, radius;
    };
    // The origin has no direction and is given the angle 1.0. The others follow atan2, whose range
    // runs from -π to π, so (0, -2) gives -π/2.
    for (const Case c : {Case{0, 0, 1.0, 0}, Case{-1, 0, kPi, 1}, Case{0, -2, -kPi / 2, 2},
                         Case{3, 4, std::atan2(4.0, 3.0), 5}}) {
        const NPoint2D p(c.x, c.y);
        EXPECT_DOUBLE_EQ(p.GetAngle(), c.angle) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(p.GetRadius(), c.radius) << c.x << "," << c.y;
    }
    NPoint2D p(0, -2);
    // Brings the angle into the positive turn: -π/2 + 2π = 3π/2. The position stays the same.
    p.NormalizeAngle();
    EXPECT_DOUBLE_EQ(p.GetAngle(), 3 * kPi / 2);
    EXPECT_NEAR(p.GetX(), 0, 1e-12);
    EXPECT_DOUBLE_EQ(p.GetY(), -2);
    p.Rotate(kPi);
    EXPECT_DOUBLE_EQ(p.GetAngle(), 5 * kPi / 2) << "rotation does not normalise";
    EXPECT_DOUBLE_EQ(NPoint2D::Distance(NPoint2D(0, 0), NPoint2D(3, 4)), 5);
}

TEST(NPoint2D, PolarConstructorUsesConvertAngleCodes) {
    EXPECT_DOUBLE_EQ(NPoint2D(90, 5, kConvertDegrees).GetAngle(), kPi / 2);
    // With the radian code the number is stored as it is, without reduction to one turn.
    EXPECT_DOUBLE_EQ(NPoint2D(90, 5, kConvertRadians).GetAngle(), 90);
    EXPECT_DOUBLE_EQ(NPoint2D(90, 5, kConvertDegrees).GetRadius(), 5);
}

TEST(NPoint3D, CopyDerivesTheAngleAgain) {
    const NPoint3D p(3 * kPi / 2, 2, kConvertRadians, 7);
    const NPoint3D copy(p);
    // 3π/2 and -π/2 are one direction. The copy is worked out from x and y, so its angle falls
    // back into the range of atan2; compare positions, not angles, after copying.
    EXPECT_DOUBLE_EQ(copy.GetAngle(), -kPi / 2);
    EXPECT_NEAR(copy.GetX(), p.GetX(), 1e-12);
    EXPECT_EQ(copy.GetZ(), 7);
    const NPoint4D q(90, 1, kConvertDegrees, 2, 3);
    EXPECT_EQ(q.GetW(), 3);
    EXPECT_EQ(q.GetZ(), 2);
}

TEST(NPoint5D, BuildsFromCartesianWithEverythingElseZero) {
    const NPoint5D p(3, 4, 1.5, NAngle(), NAngle());
    EXPECT_DOUBLE_EQ(p.GetRadius(), 5);
    EXPECT_DOUBLE_EQ(p.GetAngle().GetRadians(), std::atan2(4.0, 3.0));
    EXPECT_EQ(p.GetZ(), 1.5);
    EXPECT_EQ(p.GetBaseRadius(), 0);
    EXPECT_EQ(p.GetBaseAngle().GetRadians(), 0);
    EXPECT_EQ(p.GetFinalRadius(), 0);
    EXPECT_EQ(p.GetFinalAngle().GetRadians(), 0);
    EXPECT_FALSE(p.IsCorner());
    EXPECT_EQ(p.GetAuxValueD(), 0);
    NPoint5D origin;
    origin.SetXY(0, 0);
    EXPECT_EQ(origin.GetAngle().GetRadians(), 0) << "the 5-D origin has angle 0";
}

TEST(NPoint5D, RoundsTheFinalPositionToSixDecimals) {
    NPoint5D p;
    p.SetFinal(1, NAngle(kPi / 3, NAngle::kRadians));
    // cos 60° comes out of the library a hair off 0.5, and sin 60° = 0.8660254 is cut to 0.866025.
    // Exact comparison works only because the getter rounds.
    EXPECT_EQ(p.GetFinalX(), 0.5);
    EXPECT_EQ(p.GetFinalY(), 0.866025);
    p.Set(1, NAngle(kPi / 3, NAngle::kRadians));
    EXPECT_NE(p.GetY(), 0.866025) << "other getters are exact";
    p.SetFinalXY(-0.0000005, 0.0000015);
    // -0.0 equals 0.0 in this comparison, so the sign of the zero is not checked.
    EXPECT_EQ(p.GetFinalX(), -0.0) << "exact binary value below the tie rounds towards zero";
}

TEST(NPoint5D, CopiesEveryField) {
    NPoint5D p(1, 2, 3, NAngle(10, NAngle::kDegrees), NAngle(20, NAngle::kDegrees));
    p.SetBaseXY(4, 5);
    p.SetFinalXY(6, 7);
    p.SetCorner();
    p.SetFlagB(1);
    p.SetFlagC(1);
    p.SetFlagD(1);
    p.SetAuxValueA(1.5);
    p.SetAuxValueB(2.5);
    p.SetAuxValueC(3.5);
    p.SetAuxValueD(4.5);
    const NPoint5D q = p;
    EXPECT_DOUBLE_EQ(q.GetBaseX(), 4);
    EXPECT_DOUBLE_EQ(q.GetFinalY(), 7);
    EXPECT_DOUBLE_EQ(q.GetTilt().GetDegrees(), 10);
    EXPECT_DOUBLE_EQ(q.GetWrap().GetDegrees(), 20);
    EXPECT_TRUE(q.IsCorner());
    EXPECT_EQ(q.GetFlagB() + q.GetFlagC() + q.GetFlagD(), 3);
    // 1.5 + 2.5 + 3.5 + 4.5 = 12, so a copy that loses one of them changes the sum.
    EXPECT_EQ(q.GetAuxValueA() + q.GetAuxValueB() + q.GetAuxValueC() + q.GetAuxValueD(), 12);
    p.Clear();
    EXPECT_EQ(p.GetRadius(), 0);
    EXPECT_FALSE(p.IsCorner());
    EXPECT_EQ(p.GetAuxValueC(), 0);
}

}  // namespace
