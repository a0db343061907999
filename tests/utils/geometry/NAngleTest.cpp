#include "src/utils/geometry/NAngle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct ConstructionCase {
    double value;
    int unit;
    double radians;
};

class NAngleConstruction : public testing::TestWithParam<ConstructionCase> {};

TEST_P(NAngleConstruction, HoldsTheValueInRadians) {
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ(NAngle(c.value, c.unit).GetRadians(), c.radians);
}

INSTANTIATE_TEST_SUITE_P(UnitCodes, NAngleConstruction,
                         testing::Values(ConstructionCase{90, 2, kPi / 2},   // degrees
                                         ConstructionCase{90, 1, 90},        // radians
                                         ConstructionCase{1, 0, kTwoPi},     // turns
                                         ConstructionCase{100, 3, kPi / 2},  // grads
                                         ConstructionCase{5, 7, 0}));        // unknown code

TEST(NAngle, ConvertsBetweenUnits) {
    EXPECT_DOUBLE_EQ(NAngle(1, 0).GetDegrees(), 360.0);
    EXPECT_DOUBLE_EQ(NAngle(100, 3).GetDegrees(), 90.0);
    EXPECT_DOUBLE_EQ(NAngle(90, 2).GetGrads(), 100.0);
    EXPECT_DOUBLE_EQ(NAngle(180, 2).GetTurns(), 0.5);
    EXPECT_EQ(NAngle(90, 2).GetValue(7), 0.0);
    EXPECT_EQ(NAngle(0.3, 1).GetValue(1), 0.3) << "radians read back exactly as set";
    EXPECT_EQ(NAngle(37.5, 2).GetDegrees(), 37.5) << "degrees read back exactly as set";
}

TEST(NAngle, KeepsTheValueUntilNormalized) {
    NAngle a;
    a.SetDegrees(-90);
    EXPECT_DOUBLE_EQ(a.GetRadians(), -kPi / 2);
    a.Normalize();
    EXPECT_DOUBLE_EQ(a.GetRadians(), 3 * kPi / 2);
    EXPECT_NEAR(NAngle(720, 2).Normalize().GetRadians(), 0.0, 1e-12);
    NAngle nan(std::numeric_limits<double>::quiet_NaN(), 1);
    EXPECT_TRUE(std::isnan(nan.Normalize().GetRadians()));
}

TEST(NAngle, NormalizingHugeOrInfiniteValuesEnds) {
    EXPECT_TRUE(
        std::isinf(NAngle(std::numeric_limits<double>::infinity(), 1).Normalize().GetRadians()));
    const double r = NAngle(1e300, 1).Normalize().GetRadians();
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, kTwoPi);
    EXPECT_TRUE(std::isnan(AngularDistance(std::numeric_limits<double>::infinity(), 0.0)) ||
                AngularDistance(std::numeric_limits<double>::infinity(), 0.0) <= kPi);
}

TEST(NAngle, DirectionOfAPoint) {
    NAngle a;
    EXPECT_DOUBLE_EQ(a.SetFromXY(0, -1).GetRadians(), kPi);
    EXPECT_DOUBLE_EQ(a.SetFromXY(-1, 0).GetRadians(), -kPi / 2);
    EXPECT_EQ(a.SetFromXY(0, 0).GetRadians(), 0.0);
    EXPECT_DOUBLE_EQ(AngleOfXY(0, -1), 3 * kPi / 2);
    EXPECT_EQ(AngleOfXY(0, 0), 0.0);
    EXPECT_EQ(SafeAtan2(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(SafeAtan2(-1, 0), -kPi / 2);
    EXPECT_DOUBLE_EQ(NAngle(kPi / 6, 1).Sin(), std::sin(kPi / 6));
}

struct DistanceCase {
    double a, b, expected;
};

class AngularDistanceCases : public testing::TestWithParam<DistanceCase> {};

TEST_P(AngularDistanceCases, IsTheShorterWayRound) {
    const auto& c = GetParam();
    EXPECT_NEAR(AngularDistance(c.a, c.b), c.expected, 1e-12);
    EXPECT_NEAR(AngleDifference(c.a, c.b), c.expected, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, AngularDistanceCases,
                         testing::Values(DistanceCase{0.1, kTwoPi - 0.1, 0.2},
                                         DistanceCase{-kPi / 2, kPi / 2, kPi},
                                         DistanceCase{7 * kPi, 0, kPi},
                                         DistanceCase{1.0, 1.0, 0.0}));

TEST(SignedAngularDistance, CountsBackwardStepsNegativeAndWrapsForward) {
    struct Case {
        double a, b, added;
    };
    for (const Case c : {Case{1.0, 0.9, -0.1}, Case{6.2, 0.1, kTwoPi - 6.1},
                         Case{0.1, 6.2, kTwoPi - 6.1}, Case{0.2, 0.5, 0.3}}) {
        double sum = 10.0;
        SignedAngularDistance(c.a, c.b, sum);
        EXPECT_NEAR(sum - 10.0, c.added, 1e-12) << c.a << " -> " << c.b;
    }
}

TEST(ConvertAngle, UsesItsOwnUnitCodes) {
    struct Case {
        double x;
        int from, to;
        double expected;
    };
    for (const Case c : {Case{180, 1, 2, kPi}, Case{kPi, 2, 1, 180}, Case{1, 0, 3, 400},
                         Case{5, 9, 9, 5}, Case{5, 1, 9, 0}, Case{5, 9, 1, 1800}}) {
        EXPECT_DOUBLE_EQ(ConvertAngle(c.x, c.from, c.to), c.expected)
            << c.x << " from " << c.from << " to " << c.to;
    }
}

}  // namespace
