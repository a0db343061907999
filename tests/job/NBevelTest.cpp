/*
 * Checks the rules that place the bevel apex between the front and back surface of a lens. Most
 * tests build a flat lens, whose surfaces lie at the same heights everywhere, so the expected apex
 * can be worked out by hand. The rules take the lens and its cutter data by reference and read
 * them when asked, so a test can change the lens and query the same rule again. The last two tests
 * cover the rule that also fits a curve to the edge and can search for another one.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>

#include "src/job/NBevel.h"
#include "src/job/NLens.h"

namespace {

using NUtils::kUnsetReal;

// A lens with flat surfaces: front at zOffset - thickness, back at zOffset; a round outline.
std::unique_ptr<NLens> FlatLens(double front, double back, double outlineRadius = 25.0) {
    auto lens = std::make_unique<NLens>();
    lens->SetZOffset(back);
    // The front height is not stored but follows from the other two: FlatLens(1.0, 5.0) sets
    // offset 5 and thickness 4, which puts the front at 5 - 4 = 1.
    lens->SetCenterThicknessOr(back - front, kUnsetReal);
    // Both offsets are zeroed so that the heights expected in the tests contain no share of the
    // lens's own settings.
    lens->SetBevelOffset(0.0);
    lens->SetShelfOffset(0.0);
    for (int i = 0; i < 400; ++i) {
        lens->GetEdge()->AddPoint(outlineRadius, i);
    }
    return lens;
}

TEST(NBevel, ApexHeightsOfTheSimpleRules) {
    const auto lens = FlatLens(1.0, 5.0);
    const NCutterBevelData& cutter = lens->GetCutterBevelData();
    // Front 1 and back 5 make the edge 4 thick. The center rule gives (1 + 5) / 2 = 3, the back
    // rule stays 1.5 in front of the back, and the percent rule gives 1 + 0.33 * 4 = 2.32.
    EXPECT_DOUBLE_EQ(NCenterBevel(*lens, cutter, 0.0).GetApexZ(20.0, 1.0), 3.0);
    EXPECT_DOUBLE_EQ(NBackBevel(*lens, cutter, 0.0).GetApexZ(20.0, 1.0), 3.5);
    EXPECT_NEAR(NPercentBevel(*lens, cutter, 0.0).GetApexZ(20.0, 1.0), 2.32, 1e-12);
    EXPECT_DOUBLE_EQ(NCenterBevel(*lens, cutter, -0.2).GetApexZ(20.0, 1.0), 2.8)
        << "the offset is added";
    EXPECT_DOUBLE_EQ(NCenterBevel(*lens, cutter, 0.0).GetEdgeThickness(20.0, 4.0), 4.0);
}

TEST(NBevel, AutomaticRule) {
    // The front lies at 0, so back is also the edge thickness and the apex is the distance from
    // the front. In the fourth row a third of 1.0 is 0.333, below the floor of 0.75, but half the
    // edge is 0.5 and wins. In the last row 10 percent of 3.0 is 0.3, which the limit raises to
    // 1.0.
    const struct {
        double back, frontWidth;
        int32_t mode;
        double percent;
        int32_t limit;
        double apex;
    } cases[] = {
        {3.0, 0.5, 6, kUnsetReal, 1, 1.0},   // one third, far enough from the front
        {2.0, 0.5, 6, kUnsetReal, 1, 0.75},  // one third too close: min(0.75, half)
        {2.0, 0.9, 6, kUnsetReal, 0, 0.9},   // the front width raises the floor; always applied
        {1.0, 0.5, 6, kUnsetReal, 1, 0.5},   // half the edge caps it
        {3.0, 0.5, 7, 10.0, 0, 0.3},         // percentage form without the limit
        {3.0, 0.5, 7, 10.0, 1, 1.0},         // with it: floor 1.0
    };
    for (const auto& c : cases) {
        const auto lens = FlatLens(0.0, c.back);
        lens->SetCutterBevelData(0.0, 0.0, c.frontWidth, 0.0);
        lens->SetAutoBevelSettings(c.mode, c.percent, c.limit);
        EXPECT_NEAR(NAutoBevel(*lens, lens->GetCutterBevelData(), 0.0).GetApexZ(20.0, 0.5), c.apex,
                    1e-12)
            << c.back << " " << c.mode;
    }
}

TEST(NBevel, FixedRuleAloneAndAfterAReference) {
    const auto lens = FlatLens(1.0, 5.0);
    lens->SetCutterBevelData(0.5, 1.2, 0.4, 0.0);
    const NCutterBevelData& cutter = lens->GetCutterBevelData();
    // Without a reference the fixed rule measures from the front surface: 1.0 + 0.7 = 1.7.
    EXPECT_DOUBLE_EQ(NFixedBevel(*lens, cutter, 0.0, 0.7, nullptr).GetApexZ(20.0, 1.0), 1.7);
    // The follower keeps the address of its reference, so the reference is declared first and has
    // to outlive it.
    const NCenterBevel reference(*lens, cutter, 0.1);
    const NFixedBevel follower(*lens, cutter, 0.0, 0.7, &reference);
    // Reference apex 3.1, plus 1.2 - 0.4, plus 0.7.
    EXPECT_NEAR(follower.GetApexZ(20.0, 1.0), 4.6, 1e-12);
    EXPECT_TRUE(follower.FollowsRule(&reference));
    // On a tool tilted by 30 degrees the apex shifts by the bevel height times the sine: 0.5 * 0.5
    // = 0.25.
    EXPECT_NEAR(follower.GetApexZOnTool(20.0, 1.0, kPi / 6), 4.6 + 0.25, 1e-12);
}

TEST(NBevel, SlopesAndTilt) {
    NLens lens;
    lens.SetCenterThicknessOr(0.0, kUnsetReal);
    // A curve of 5.3 is a radius of 530 / 5.3 = 100, so at 50 from the axis the slope is asin(50 /
    // 100) = 30 degrees. The back curve has the opposite sign and still yields a positive angle.
    lens.GetFrontCurve()->SetBaseCurve(5.3);
    lens.GetBackCurve()->SetBaseCurve(-5.3);
    const NCenterBevel rule(lens, lens.GetCutterBevelData(), 0.0);
    EXPECT_NEAR(rule.GetBaseCurveAngle(50.0, 0.0), 30.0, 1e-9);
    EXPECT_NEAR(rule.GetBackCurveAngle(50.0, 0.0), 30.0, 1e-9);
    // Front and back lie at one height: the tilt is the front slope.
    EXPECT_NEAR(rule.GetApexTiltAngle(50.0, 0.0), 30.0, 1e-9);
}

TEST(NBevel, EdgeWideQueries) {
    const auto lens = FlatLens(1.0, 5.0);
    lens->SetCutterBevelData(0.5, 0.0, 0.0, 3.0);
    const NCenterBevel rule(*lens, lens->GetCutterBevelData(), 0.0);
    EXPECT_DOUBLE_EQ(rule.GetMinEdgeThickness(), 4.0);
    EXPECT_TRUE(rule.IsApexWithinFrontLimit());  // 2.0 from the front, limit 2.75
    // The rule is not built again, so it has to read the cutter data afresh. The limit lies 0.25
    // below the last value passed, and the apex is 3 - 1 = 2.0 behind the front.
    lens->SetCutterBevelData(0.5, 0.0, 0.0, 2.0);
    EXPECT_FALSE(rule.IsApexWithinFrontLimit());  // limit 1.75

    NLens empty;
    const NCenterBevel none(empty, empty.GetCutterBevelData(), 0.0);
    // An outline without points leaves the minimum at its starting value, FLT_MAX, and the limit
    // holds because no point breaks it.
    EXPECT_EQ(none.GetMinEdgeThickness(), static_cast<double>(FLT_MAX));
    EXPECT_TRUE(none.IsApexWithinFrontLimit());
}

TEST(NBevel, SegmentCrossingsWithTheSurfaces) {
    const auto lens = FlatLens(1.0, 5.0);
    const NCenterBevel rule(*lens, lens->GetCutterBevelData(), 0.0);
    // The 7s show whether a failed intersection leaves the output point untouched.
    NUtils::NPoint3D out(7, 7, 7);
    // Both ends in front of the surface by more than the tolerance.
    EXPECT_FALSE(rule.IntersectFront({0, 0, -3}, {10, 0, -2}, out, true));
    EXPECT_EQ(out.GetZ(), 7.0);
    // A vertical segment takes the surface height at its position.
    EXPECT_TRUE(rule.IntersectFront({5, 0, -10}, {5, 0, 10}, out, true));
    EXPECT_DOUBLE_EQ(out.GetX(), 5.0);
    EXPECT_DOUBLE_EQ(out.GetZ(), 1.0);
    // A slanted one crosses where it reaches the height.
    EXPECT_TRUE(rule.IntersectBack({0, 0, -10}, {10, 0, 10}, out, true));
    EXPECT_NEAR(out.GetX(), 7.5, 1e-9);
    EXPECT_NEAR(out.GetZ(), 5.0, 1e-9);
}

TEST(NBaseBevel, FitsAndSearchesCurves) {
    const auto lens = FlatLens(1.0, 5.0);
    lens->SetCutterBevelData(0.0, 0.0, 0.0, 2.0);
    lens->SetFrontBevelLimit(0.5);
    lens->SetBackBevelLimit(0.5);
    lens->SetBevelCurve(0.0);
    lens->SetBevelPosition(NBevelPosition::Base);
    NBaseBevel rule(*lens, lens->GetCutterBevelData(), *lens->GetEdge(), 0.0, false);
    EXPECT_TRUE(rule.Fits());
    EXPECT_DOUBLE_EQ(rule.GetApexZ(20.0, 1.0), 2.5) << "front plus the modifier";
    EXPECT_TRUE(rule.FindFittingCurve()) << "already fits";

    // Raising the back limit to 3.0 and asking for curve 11 gives a bevel that does not fit, and
    // one for which the search finds no replacement.
    lens->SetBackBevelLimit(3.0);
    lens->SetBevelCurve(11.0);
    NBaseBevel tight(*lens, lens->GetCutterBevelData(), *lens->GetEdge(), 0.0, false);
    EXPECT_FALSE(tight.Fits());
    // The answers are saved before the search, which tries other curves on the rule itself. They
    // are compared exactly afterwards, so a failed search must put the old state back in full.
    const double apex = tight.GetApexZ(20.0, 1.0);
    const double prism = tight.GetPrism();
    const double baseOffset = tight.GetBaseOffset();
    EXPECT_FALSE(tight.FindFittingCurve());
    EXPECT_FALSE(tight.IsComplete());
    EXPECT_EQ(tight.GetCurve(), 11.0) << "a search that fits no curve leaves the rule's own";
    EXPECT_EQ(tight.GetApexZ(20.0, 1.0), apex) << "and the rule answers as before the search";
    EXPECT_EQ(tight.GetPrism(), prism);
    EXPECT_EQ(tight.GetBaseOffset(), baseOffset);
    EXPECT_FALSE(tight.Fits());
}

TEST(NBaseBevel, PercentCalibration) {
    const auto lens = FlatLens(1.0, 5.0);
    lens->SetBevelOffset(0.0);
    lens->SetBevelPlacement(6, 33.0, 0.0, 0);
    // Setting the placement makes the lens build its own rule, and the cast checks that it is the
    // fitted kind. Its offset is calibrated to the percentage: 1 + 0.33 * 4 = 2.32. On an evenly
    // thick lens this needs no prism.
    const auto* rule = dynamic_cast<const NBaseBevel*>(lens->GetBevel());
    ASSERT_NE(rule, nullptr);
    EXPECT_TRUE(rule->Fits());
    EXPECT_NEAR(rule->GetApexZ(20.0, 2.0), 2.32, 1e-9);
    EXPECT_NEAR(rule->GetPrism(), 0.0, 1e-12);
}

}  // namespace
