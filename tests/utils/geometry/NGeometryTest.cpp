#include "src/utils/geometry/NGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "src/utils/geometry/NAngle.h"

namespace {

TEST(NCircle, ThroughThreePoints) {
    const NCircle unit(1, 0, 0, 1, -1, 0);
    EXPECT_NEAR(unit.GetCenterX(), 0, 1e-12);
    EXPECT_NEAR(unit.GetCenterY(), 0, 1e-12);
    EXPECT_DOUBLE_EQ(unit.GetRadius(), 1);
    const NCircle collinear(0, 0, 1, 1, 2, 2);
    EXPECT_EQ(collinear.GetCenterX(), 0);
    EXPECT_EQ(collinear.GetCenterY(), 0);
    EXPECT_EQ(collinear.GetRadius(), 0) << "collinear points give the fallback circle";
}

TEST(NCircle, SegmentCrossingsPreferThePlusCandidate) {
    const NCircle unit(0, 0, 1);
    struct Case {
        double x1, y1, x2, y2;
        int hits;
        double x, y;
    };
    for (const Case c :
         {Case{0, 0, 2, 0, 1, 1, 0}, Case{0, 0, 0.5, 0, 0, 0, 0}, Case{-2, 0, 2, 0, 1, 1, 0},
          Case{2, 0, -2, 0, 1, -1, 0}, Case{0, 2, 0, -2, 1, 0, 1}, Case{0, -2, 0, 2, 1, 0, 1},
          Case{3, 3, 4, 3, 0, 0, 0}}) {
        double x = 0, y = 0;
        EXPECT_EQ(unit.LineIntersections(c.x1, c.y1, c.x2, c.y2, x, y), c.hits)
            << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
        if (c.hits == 1) {
            EXPECT_NEAR(x, c.x, 1e-12);
            EXPECT_NEAR(y, c.y, 1e-12);
        }
    }
    double x = -5, y = 0;
    unit.LineIntersectionPoints(-2, 0, 2, 0, x, y);
    EXPECT_NEAR(x, -1, 1e-12);
    EXPECT_NEAR(y, 0, 1e-12);
}

TEST(NCircle, ZeroRadiusFallsBackToTheLineThroughItsPoints) {
    const NCircle line(0, 0, 1, 1, 2, 2);  // collinear: radius 0, first and third points kept
    double x = 0, y = 0;
    EXPECT_EQ(line.LineIntersections(0, 2, 2, 0, x, y), 1);
    EXPECT_DOUBLE_EQ(x, 1);
    EXPECT_DOUBLE_EQ(y, 1);
    EXPECT_EQ(line.LineLineIntersection(0, 1, 1, 2, x, y), 0) << "parallel lines";
}

TEST(InterpolateLinear, InterpolatesAndExtrapolates) {
    EXPECT_DOUBLE_EQ(InterpolateLinear(5, 0, 10, 0, 100), 50);
    EXPECT_DOUBLE_EQ(InterpolateLinear(15, 0, 10, 0, 100), 150);
    EXPECT_DOUBLE_EQ(InterpolateLinear(5, 3, 3.0000005, 7, 9), 7);
}

TEST(InterpolateOnArc, InterpolatesAcrossTheWrap) {
    double value = -1;
    EXPECT_TRUE(InterpolateOnArc(0.1, value, kTwoPi - 0.1, 0.3, 0, 4));
    EXPECT_NEAR(value, 2, 1e-12);
    value = -1;
    EXPECT_FALSE(InterpolateOnArc(kPi, value, kTwoPi - 0.1, 0.3, 0, 4));
    EXPECT_EQ(value, -1) << "a miss leaves the value untouched";
}

TEST(InterpolateInMap, HoldsTheEndValues) {
    const std::map<double, double> table{{1, 10}, {2, 20}};
    struct Case {
        double x, expected;
    };
    for (const Case c : {Case{0.5, 10}, Case{1, 10}, Case{1.5, 15}, Case{2, 20}, Case{7, 20}}) {
        EXPECT_DOUBLE_EQ(InterpolateInMap(c.x, table), c.expected) << c.x;
    }
    EXPECT_EQ(InterpolateInMap(1, {}), 0);
}

TEST(LinesIntersection, WritesThePointAndSaysWhetherItIsOnBothSegments) {
    double x = 0, y = 0;
    EXPECT_EQ(LinesIntersection(0, 0, 2, 2, 0, 2, 2, 0, x, y), 1);
    EXPECT_DOUBLE_EQ(x, 1);
    EXPECT_DOUBLE_EQ(y, 1);
    EXPECT_EQ(LinesIntersection(0, 0, 1, 1, 3, 0, 2, 1, x, y), 0);
    EXPECT_DOUBLE_EQ(x, 1.5);
    EXPECT_DOUBLE_EQ(y, 1.5);
    x = y = 9;
    EXPECT_EQ(LinesIntersection(0, 0, 1, 1, 0, 1, 1, 2, x, y), 0);
    EXPECT_EQ(x, 9) << "parallel lines leave the outputs alone";
}

TEST(NCylinder, TestsPointsAgainstTheTool) {
    NCylinder tool;
    tool.Init(0, 0, 0, 0);
    tool.SetSize(5, 10, 10);
    double depth = 0, angle = 0;
    ASSERT_TRUE(tool.TestPoint(2, 0, 5, &depth, &angle));
    EXPECT_DOUBLE_EQ(depth, 2);
    EXPECT_NEAR(angle, (0 - std::atan2(-2.0, -5.0)) * 180 / kPi, 1e-9);
    EXPECT_NEAR(angle, 158.2, 0.05);
    EXPECT_TRUE(tool.TestPoint(2, 0, 5, nullptr, nullptr));
    depth = 7;
    EXPECT_FALSE(tool.TestPoint(2, 0, 10, &depth, nullptr)) << "y must stay below y0 + T";
    EXPECT_EQ(depth, 7) << "outside leaves the outputs alone";
    EXPECT_FALSE(tool.TestPoint(-0.5, 0, 5, nullptr, nullptr)) << "5.5 from the axis";
    tool.Init(0, 6, 0, 0);  // h above R: no axis
    EXPECT_FALSE(tool.TestPoint(2, 0, 5, nullptr, nullptr));
}

TEST(NMatrix, ClampsItsSizeAndSolvesByColumns) {
    const NMatrix big(12, 15);
    EXPECT_EQ(big.GetRows(), 10u);
    EXPECT_EQ(big.GetColumns(), 10u);
    EXPECT_EQ(big.Get(10, 0), 0);

    NMatrix m(3, 2);
    const double values[3][2] = {{1, 1}, {1, 3}, {2, 6}};
    for (unsigned r = 0; r < 3; ++r) {
        for (unsigned c = 0; c < 2; ++c) {
            m.Set(r, c, values[r][c]);
        }
    }
    m.Set(5, 0, 99);  // ignored
    m.Reduce();
    EXPECT_NEAR(m.Get(2, 0), 0, 1e-12);
    EXPECT_NEAR(m.Get(2, 1), 2, 1e-12);
    EXPECT_DOUBLE_EQ(m.Get(0, 0), 1);
    EXPECT_NEAR(m.Get(0, 1), 0, 1e-12);
}

TEST(NMatrix, SkipsZeroDivisorsAndOutOfRangeColumns) {
    NMatrix m(2, 2);
    m.Set(0, 0, 4);
    m.Set(1, 0, 2);
    m.DivideColumn(0, 0);
    m.DivideColumn(5, 2);
    EXPECT_EQ(m.Get(0, 0), 4);
    m.SubtractColumn(1, 0, 0.5);
    EXPECT_EQ(m.Get(0, 1), -2);
    m.SubtractColumn(2, 0, 1);
    EXPECT_EQ(m.Get(1, 1), -1);
}

TEST(NPolynomial, EvaluatesIncludingAtZero) {
    NPolynomial p(2);
    p.SetCoefficient(0, 3);
    p.SetCoefficient(1, 2);
    p.SetCoefficient(2, 9);  // beyond the count: ignored
    EXPECT_EQ(p.GetCoefficient(2), 0);
    EXPECT_DOUBLE_EQ(p.Evaluate(1), 5);
    EXPECT_DOUBLE_EQ(p.Evaluate(0), 3) << "the value at 0 is the constant term";
    EXPECT_DOUBLE_EQ(p.Evaluate(-2), -1);
    const auto d = p.Derivative();
    EXPECT_EQ(d->GetCount(), 1u);
    EXPECT_EQ(d->GetCoefficient(0), 2);
}

}  // namespace
