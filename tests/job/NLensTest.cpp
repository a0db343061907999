/*
 * Follows a lens from its stored parameters to what it derives from them: bevel and shelf rules,
 * the shelf contour, surface heights and the results of probing. Many values can be unset or out
 * of range, and the tests fix what the getters answer then. Rules are objects that the lens
 * replaces when a placement is set or the bevel rule is rebuilt, and a shelf rule can refer to the
 * bevel rule, so the two must stay in step. Probing that succeeds overwrites nominal values such
 * as thickness and curves, while the rejected sector fits and blank searches tested here leave
 * them as they were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "src/job/NBevel.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurveProbed.h"
#include "support/SphereProbes.h"

namespace {

using NUtils::kUnsetInt;
using NUtils::kUnsetReal;
using testsupport::Sag;

// Edge angles count 400 units to a full turn, so the points are spread evenly over the circle
// whatever their number.
void AddCircle(NEdge& edge, double radius, int count) {
    for (int i = 0; i < count; ++i) {
        edge.AddPoint(radius, i * 400.0 / count);
    }
}

TEST(NLens, ResetValues) {
    NLens lens;
    EXPECT_EQ(lens.GetCenterThickness(), kUnsetReal);
    EXPECT_EQ(lens.GetBevelModifier(), 1.5);
    EXPECT_EQ(lens.GetBevelPercent(), 33.0);
    EXPECT_EQ(lens.GetShelfHeightTemporal(), 1.25);
    EXPECT_EQ(lens.GetBevelPosition(), 0);
    EXPECT_EQ(lens.GetShelfPosition(), 1);
    EXPECT_EQ(lens.GetRimlessPosition(), 99);
    EXPECT_EQ(lens.GetAutoBevelMode(), 6);
    EXPECT_EQ(lens.GetBevelOffset(), kUnsetReal);
    // A new lens has positions but no rule objects, so code that reads a rule must expect null
    // until a placement or a rebuild has made one.
    EXPECT_EQ(lens.GetBevel(), nullptr);
    EXPECT_EQ(lens.GetShelfRule(), nullptr);

    // Writing through the parameter accepts the value, but 45 is outside its limits. The getter
    // therefore answers unset and does not return the bad number.
    lens.CenterThicknessParam().SetValue(45.0);
    EXPECT_EQ(lens.CenterThicknessParam().IsValid(), false);
    EXPECT_EQ(lens.GetCenterThickness(), kUnsetReal) << "outside its limits reads unset";
    lens.SetCenterThicknessOr(2.0, kUnsetReal);
    EXPECT_EQ(lens.GetCenterThickness(), 2.0);
    // The second argument wins when it is set; the first is the fallback, as the call with an
    // unset second value shows.
    lens.SetCenterThicknessOr(2.0, 3.1);
    EXPECT_EQ(lens.GetCenterThickness(), 3.1);
}

TEST(NLens, ResetClearsTheShelfContourButKeepsTheEdge) {
    NLens lens;
    AddCircle(*lens.GetEdge(), 25.0, 40);
    AddCircle(*lens.GetShelf(), 24.0, 40);
    lens.SetBevelModifier(3.0);
    // Reset restores parameters and empties the shelf contour, but the outline in the edge
    // survives. A caller that wants a new outline has to clear the edge itself.
    lens.Reset();
    EXPECT_EQ(lens.GetShelf()->GetPointCount(), 0u);
    EXPECT_EQ(lens.GetEdge()->GetPointCount(), 40u);
    EXPECT_EQ(lens.GetBevelModifier(), 1.5);
}

TEST(NLens, DiameterFromAHostPair) {
    // A negative second value is an amount to add, so 65 and -5 give 70. A positive one is the
    // diameter itself, and 0 leaves the first value. Without a usable first value the result is
    // unset.
    const struct {
        double a, b, diameter;
    } cases[] = {
        {65, -5, 70}, {65, 70, 70}, {65, 0, 65}, {0, 0, kUnsetReal}, {kUnsetReal, -5, kUnsetReal}};
    for (const auto& c : cases) {
        NLens lens;
        lens.SetDiameterFromPair(c.a, c.b);
        EXPECT_EQ(lens.GetDiameter(), c.diameter) << c.a << " " << c.b;
    }
}

TEST(NLens, Decentration) {
    NLens lens;
    lens.SetBcocin(2.5);
    lens.SetFbocin(0.5);
    // The horizontal decentration is the difference of the two values, 2.5 - 0.5.
    EXPECT_DOUBLE_EQ(lens.GetDecentrationX(), 2.0);
    lens.SetFbocin(kUnsetReal);
    // With one of the two values missing, the plain getter answers 0 so that it can be used in
    // sums. The other getter keeps the information that the value is unknown.
    EXPECT_EQ(lens.GetDecentrationX(), 0.0);
    EXPECT_EQ(lens.GetDecentrationXOrUnset(), kUnsetReal);
    lens.SetDy(-1.5);
    EXPECT_EQ(lens.GetDecentrationY(), -1.5);
}

TEST(NLens, ShelfHeightsNeedTheEditFlag) {
    NLens lens;
    lens.SetShelfHeightNasal(1.0);
    // Until shelf editing is allowed the height reads as unset, even directly after it was
    // written.
    EXPECT_EQ(lens.GetShelfHeightNasal(), kUnsetReal);
    // The second argument decides here: 12 keeps editing off and 0 turns it on.
    lens.SetCanEditShelf(0, 12);
    EXPECT_FALSE(lens.CanEditShelf());
    lens.SetCanEditShelf(0, 0);
    EXPECT_TRUE(lens.CanEditShelf());
    // Writing an unset height while editing is allowed makes the getter answer the default 0.8,
    // not unset.
    lens.SetShelfHeightNasal(kUnsetReal);
    EXPECT_EQ(lens.GetShelfHeightNasal(), 0.8);
    lens.SetShelfHeightNasal(1.0);
    EXPECT_EQ(lens.GetShelfHeightNasal(), 1.0);
}

TEST(NLens, BevelPositionFromAndToHostCodes) {
    // Codes outside the known range, such as -1 and 11, take the fallback. Code 10 is a known one:
    // it gives position 0 although the fallback is 5.
    const struct {
        int32_t host, fallback, position;
    } cases[] = {{3, 0, 4}, {7, 0, 0}, {10, 5, 0}, {1, 0, 6},  {2, 0, 7},
                 {4, 0, 3}, {5, 0, 2}, {6, 0, 8},  {-1, 5, 5}, {11, 3, 3}};
    for (const auto& c : cases) {
        NLens lens;
        lens.SetBevelPositionFromHost(c.host, c.fallback);
        EXPECT_EQ(lens.GetBevelPosition(), c.position) << c.host;
    }
    // The way back is not an exact inverse, because several positions share a host code. Positions
    // 0 and 5 both give 7, and 7 reads back as 0, so position 5 is lost on a round trip.
    const int32_t hostCodes[] = {7, 1, 5, 4, 3, 7, 1, 2, 6};
    NLens lens;
    for (int32_t position = 0; position < 9; ++position) {
        lens.SetBevelPosition(position);
        EXPECT_EQ(lens.GetBevelPositionHostCode(), hostCodes[position]) << position;
    }
    // A position outside the table must give an unset code and not read past its end.
    lens.SetBevelPosition(42);
    EXPECT_EQ(lens.GetBevelPositionHostCode(), kUnsetInt);
}

TEST(NLens, BevelPlacementStoresTheValuesThePositionNeeds) {
    NLens lens;
    // Host code 2 becomes position 7, which uses the percentage and ignores the curve: 4.0 is
    // passed, yet the curve keeps its 6.0. The call also creates the matching rule, without a
    // separate rebuild.
    lens.SetBevelPlacement(2, 40.0, 4.0, 0);
    EXPECT_EQ(lens.GetBevelPosition(), 7);
    EXPECT_EQ(lens.GetBevelPercent(), 40.0);
    EXPECT_EQ(lens.GetBevelCurve(), 6.0) << "the curve stays";
    EXPECT_NE(dynamic_cast<const NPercentBevel*>(lens.GetBevel()), nullptr);

    // Host code 6 becomes position 8, which needs both values, so this time the curve is stored as
    // well.
    lens.SetBevelPlacement(6, 40.0, 4.0, 0);
    EXPECT_EQ(lens.GetBevelPosition(), 8);
    EXPECT_EQ(lens.GetBevelCurve(), 4.0);
    EXPECT_EQ(lens.GetBevelPercent(), 40.0);
    EXPECT_NE(dynamic_cast<const NBaseBevel*>(lens.GetBevel()), nullptr);

    lens.SetBevelModifier(2.5);
    // Host code 5 becomes position 2, which works with the modifier. The value passed is unset, so
    // the modifier set just before stays at 2.5.
    lens.SetBevelPlacement(5, kUnsetReal, kUnsetReal, 0);
    EXPECT_EQ(lens.GetBevelPosition(), 2);
    EXPECT_EQ(lens.GetBevelModifier(), 2.5);

    lens.SetBevelPosition(8);
    // 120 is outside the limits of a percentage and reads as unset. Position 8 needs that value,
    // so the placement is incomplete until a valid one is set.
    lens.BevelPercentParam().SetValue(120.0);
    EXPECT_FALSE(lens.IsBevelPlacementComplete());
    lens.SetBevelPercent(50.0);
    EXPECT_TRUE(lens.IsBevelPlacementComplete());
    lens.SetBevelPosition(42);
    EXPECT_FALSE(lens.IsBevelPlacementComplete());

    lens.SetBevelPosition(2);
    // SetBevelPosition changes the stored number and the rule follows with this call.
    lens.RebuildBevelRule(true);
    EXPECT_NE(dynamic_cast<const NCenterBevel*>(lens.GetBevel()), nullptr);
}

TEST(NLens, ShelfRules) {
    NLens lens;
    // Here the first argument wins when set and the second is the fallback, the reverse of
    // SetCenterThicknessOr.
    lens.SetShelfPositionOr(kUnsetInt, 6);
    EXPECT_EQ(lens.GetShelfPosition(), 6);
    lens.SetShelfPositionOr(4, 6);
    EXPECT_EQ(lens.GetShelfPosition(), 4);

    lens.SetShelfPlacement(2, 40.0, 3.0, 1, 2.0);
    // The percentage is stored, but this position has no shelf rule, so callers must be ready for
    // null.
    EXPECT_EQ(lens.GetShelfRule(), nullptr);
    EXPECT_EQ(lens.GetShelfPercent(), 40.0);

    // Unset position and value take the last two arguments as defaults: position 1 and distance
    // 2.0. A shelf placed this way is measured without reference to another rule.
    lens.SetShelfPlacement(kUnsetInt, kUnsetReal, kUnsetReal, 1, 2.0);
    const auto* fixed = dynamic_cast<const NFixedBevel*>(lens.GetShelfRule());
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->GetDistance(), 2.0);
    EXPECT_EQ(fixed->GetReference(), nullptr);
}

TEST(NLens, ShelfRuleFollowsARebuiltBevelRule) {
    NLens lens;
    // The back lies at 5 and the front at 5 - 4 = 1, so halfway between them is the apex height of
    // 3.0 used at the end.
    lens.SetZOffset(5.0);
    lens.SetCenterThicknessOr(4.0, kUnsetReal);
    lens.SetBevelOffset(0.0);
    lens.SetShelfOffset(0.0);
    lens.RebuildBevelRule(false);
    // Position 6 places the shelf relative to the bevel: its rule keeps a pointer to the bevel
    // rule that the lens holds at this moment.
    lens.SetShelfPlacement(6, 0.5, kUnsetReal, 6, 2.0);
    const auto* first = dynamic_cast<const NFixedBevel*>(lens.GetShelfRule());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetReference(), lens.GetBevel());

    // The bevel rule is replaced; the shelf rule must refer to the new one, not the deleted.
    lens.SetBevelPosition(3);
    lens.RebuildBevelRule(false);
    const auto* shelf = dynamic_cast<const NFixedBevel*>(lens.GetShelfRule());
    ASSERT_NE(shelf, nullptr);
    EXPECT_EQ(shelf->GetReference(), lens.GetBevel());
    // Centre apex 3.0, plus total width 0 minus front width 0, plus 0.5.
    EXPECT_NEAR(lens.GetShelfRule()->GetApexZ(10.0, 1.0), 3.5, 1e-12);
}

TEST(NLens, ShelfHeightAroundTheLens) {
    NLens lens;
    lens.SetCanEditShelf(0, 0);
    lens.SetShelfHeightNasal(0.8);
    lens.SetShelfHeightTop(0.1);
    lens.SetShelfHeightTemporal(1.25);
    lens.SetShelfHeightBottom(0.1);
    // Nasal lies at angle 0 for the right eye and at pi for the left. Between two sides the height
    // is interpolated by angle, so at pi / 4 it is (0.8 + 0.1) / 2 = 0.45. Negative angles and
    // those beyond a full turn are brought into range first.
    const struct {
        int32_t eye;
        double angle, height;
    } cases[] = {
        {'R', 0, 0.8},          {'R', kPi / 4, 0.45}, {'R', kPi, 1.25}, {'R', 7 * kPi / 4, 0.45},
        {'R', -kPi / 4, 0.45},  {'L', 0, 1.25},       {'L', kPi, 0.8},  {'R', kTwoPi + kPi, 1.25},
        {'L', 3 * kPi / 2, 0.1}};
    for (const auto& c : cases) {
        EXPECT_NEAR(lens.InterpolateShelfHeight(c.eye, c.angle), c.height, 1e-12)
            << static_cast<char>(c.eye) << " " << c.angle;
    }
}

TEST(NLens, ShelfContourFromHeights) {
    NLens lens;
    lens.GetEdge()->AddPoint(30.0, 0.0);
    lens.GetEdge()->AddPoint(30.0, 50.0);  // pi/4
    lens.BuildShelfFromHeights('R', false);
    EXPECT_EQ(lens.GetShelf()->GetPointCount(), 0u) << "nothing without the edit flag";

    lens.SetCanEditShelf(0, 0);
    lens.Reset();
    lens.SetCanEditShelf(0, 0);
    lens.SetShelfHeightNasal(0.8);
    lens.SetShelfHeightTop(0.1);
    lens.BuildShelfFromHeights('R', false);
    ASSERT_EQ(lens.GetShelf()->GetPointCount(), 2u);
    const NPoint2D p0 = lens.GetShelf()->GetScaledPoint(0);
    // At angle 0 the nasal height applies in full: 30 - 0.8 = 29.2.
    EXPECT_NEAR(p0.GetRadius(), 29.2, 1e-12);
    EXPECT_NEAR(p0.GetAngle(), 0.0, 1e-12);
    const NPoint2D p1 = lens.GetShelf()->GetScaledPoint(1);
    // Halfway between nasal 0.8 and top 0.1 the height is 0.45. The point moves straight towards
    // the centre by that amount, so x and y shrink equally.
    const double h = 0.45;
    const double c = 30.0 * std::sqrt(0.5) - h * std::sqrt(0.5);
    EXPECT_NEAR(p1.GetX(), c, 1e-9);
    EXPECT_NEAR(p1.GetY(), c, 1e-9);

    lens.SetCutterBevelData(1.0, 0, 0, 0);
    lens.BuildShelfFromHeights('R', true);
    // The last argument also takes off the bevel height, here 1.0, so 29.2 becomes 28.2.
    EXPECT_NEAR(lens.GetShelf()->GetScaledPoint(0).GetRadius(), 28.2, 1e-12);
}

TEST(NLens, SurfaceHeights) {
    NLens lens;
    lens.SetCenterThicknessOr(3.0, kUnsetReal);
    lens.GetFrontCurve()->SetBaseCurve(0.0);
    lens.GetBackCurve()->SetBaseCurve(0.0);
    // Heights are counted from the back surface at 0 with z growing towards the back, so a flat
    // front 3 mm away lies at -3.
    EXPECT_EQ(lens.GetFrontSurfaceZ(20.0, 45.0), -3.0);
    EXPECT_EQ(lens.GetBackSurfaceZ(20.0, 45.0), 0.0);

    lens.GetFrontCurve()->SetBaseCurve(5.3);
    lens.GetBackCurve()->SetBaseCurve(5.3);
    // A curve of 5.3 corresponds to a radius of 530 / 5.3 = 100 mm. At 10 mm from the centre such
    // a surface has departed from its vertex plane by about 0.501 mm.
    const double sag = 100.0 - std::sqrt(100.0 * 100.0 - 100.0);
    EXPECT_NEAR(lens.GetFrontSurfaceZ(10.0, 90.0), -3.0 + sag, 1e-9);
    EXPECT_NEAR(lens.GetBackSurfaceZ(10.0, 90.0), -sag, 1e-9) << "nominal back sag flips";
    EXPECT_EQ(lens.GetFrontSurfaceZAtXY(0, 0), lens.GetFrontSurfaceZ(0, 0));
    // The variant taking x and y must agree with the one taking radius and degrees: (0, 10) is
    // radius 10 at 90 degrees.
    EXPECT_NEAR(lens.GetFrontSurfaceZAtXY(0, 10), lens.GetFrontSurfaceZ(10, 90), 1e-12);
    EXPECT_NEAR(lens.GetBackSurfaceZAtXY(-10, 0), lens.GetBackSurfaceZ(10, 180), 1e-12);

    NPoint3D out(1, 2, 3);
    // No back surface has been probed, so there is nothing to meet. The call returns false and
    // leaves the output point as it was.
    EXPECT_FALSE(lens.IntersectProbedBack(NPoint3D(0, 0, -1), NPoint3D(0, 0, 1), out));
    EXPECT_EQ(out.GetZ(), 3.0);
}

TEST(NLens, ThicknessMargin) {
    NLens lens;
    // An unset diameter gives no rings to examine, so the margin is 0.
    EXPECT_EQ(lens.FindMaxThicknessMargin(kUnsetReal), 0.0);
    lens.SetCenterThicknessOr(3.0, kUnsetReal);
    // Not a number or infinite: nothing to walk (and no endless walk from an infinite radius).
    EXPECT_EQ(lens.FindMaxThicknessMargin(std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(lens.FindMaxThicknessMargin(std::nan("")), 0.0);
    lens.GetFrontCurve()->SetBaseCurve(5.3);
    lens.GetBackCurve()->SetBaseCurve(-5.3);
    // Front and back heights cancel: the margin is the thickness.
    EXPECT_NEAR(lens.FindMaxThicknessMargin(60.0), 3.0, 1e-12);
    // With this sign the back curves away from the front's course and the lens thins outwards by
    // the sag of both surfaces: 3 - 2 * 0.080 = 2.84 at radius 4.
    lens.GetBackCurve()->SetBaseCurve(5.3);
    // Only the ring at radius 4 is examined for a diameter of 8.
    const double sag4 = 100.0 - std::sqrt(100.0 * 100.0 - 16.0);
    EXPECT_NEAR(lens.FindMaxThicknessMargin(8.0), 3.0 - 2.0 * sag4, 1e-12);
    // With no thickness at the centre the surfaces would overlap further out. The result is held
    // at 0, so it can be used as a distance.
    lens.SetCenterThicknessOr(0.0, kUnsetReal);
    EXPECT_EQ(lens.FindMaxThicknessMargin(60.0), 0.0) << "never negative";
}

TEST(NLens, ProbedCurvesReplaceTheNominalSurfaces) {
    NLens lens;
    // The nominal thickness is deliberately wrong: reading 3.0 afterwards proves that it came from
    // the probe data.
    lens.SetCenterThicknessOr(9.0, kUnsetReal);
    NProbeData front, back;
    for (const auto& [a, r] : {std::pair{0.0, 10.0}, {0.0, 25.0}, {180.0, 20.0}, {180.0, 30.0}}) {
        // Both surfaces get the same sag, the front starting at -2 and the back at 1. The distance
        // between the vertices is 3, and the back vertex gives the z offset of 1.
        front.AddPoint(a, r, Sag(r) - 2.0);
        back.AddPoint(a, r, 1.0 + Sag(r));
    }
    EXPECT_TRUE(lens.BuildProbedCurves(front, back, 0.0));
    EXPECT_FALSE(lens.IsProbedBySector());
    EXPECT_NEAR(lens.GetCenterThickness(), 3.0, 1e-6);
    EXPECT_NEAR(lens.GetZOffset(), 1.0, 1e-6);
    EXPECT_NEAR(lens.GetFrontCurve()->GetBaseCurve(), 5.30, 1e-3);
    // The probed back runs parallel to the front, and the nominal back curve counts the other way
    // round, hence the minus sign.
    EXPECT_NEAR(lens.GetBackCurve()->GetBaseCurve(), -5.30, 1e-3);
    EXPECT_NEAR(lens.GetFrontSurfaceZ(20.0, 33.0), 1.0 - 3.0 + Sag(20.0), 1e-3);
    EXPECT_NEAR(lens.GetBackSurfaceZ(20.0, 33.0), 1.0 + Sag(20.0), 1e-3);
    // Drops the fitted curves and the stored probe points. Thickness, offset and nominal curves
    // that were taken over from them remain.
    lens.ClearProbeResults();
    EXPECT_EQ(lens.GetProbedFrontCurve(), nullptr);
    EXPECT_EQ(lens.GetFrontProbeData()->GetCount(), 0);
    EXPECT_NEAR(lens.GetZOffset(), 1.0, 1e-6) << "clearing keeps the taken-over values";
}

TEST(NLens, BySectorFitOfTooFewPointsChangesNothing) {
    NLens lens;
    lens.SetCenterThicknessOr(3.0, kUnsetReal);
    lens.GetFrontCurve()->SetBaseCurve(4.0);
    NProbeData front, back;
    // Five points per surface, all on one ring, are too few for this fit. It must be refused
    // before anything on the lens is changed.
    for (int i = 0; i < 5; ++i) {
        front.AddPoint(i * 72.0, 20.0, 1.0);
        back.AddPoint(i * 72.0, 20.0, 4.0);
    }
    EXPECT_FALSE(lens.BuildProbedCurvesBySector(front, back, 0.0));
    EXPECT_EQ(lens.GetProbedFrontCurve(), nullptr);
    EXPECT_EQ(lens.GetCenterThickness(), 3.0);
    EXPECT_EQ(lens.GetFrontCurve()->GetBaseCurve(), 4.0);
}

TEST(NLens, BySectorFitThatMissesItsPointsChangesNothing) {
    NLens lens;
    lens.SetCenterThicknessOr(3.0, kUnsetReal);
    lens.GetFrontCurve()->SetBaseCurve(4.0);
    NProbeData front, back;
    testsupport::AddSphereProbes(front, back, {32, 20.0, 5.0, 15.0}, 2.0);
    // The back surface's last point lies 2 mm off: the fit is rated 0.
    NProbeData bad;
    for (int32_t i = 0; i < back.GetCount(); ++i) {
        const NProbePoint& p = back.GetPoint(i);
        const bool last = i + 1 == back.GetCount();
        // Copies the points one by one and raises the last by 2 mm, so the two data sets differ in
        // a single position.
        bad.AddPoint(p.GetAngle(), p.GetRadius(), p.GetPosition() + (last ? 2.0 : 0.0));
    }
    EXPECT_FALSE(lens.BuildProbedCurvesBySector(front, bad, 0.0));
    EXPECT_EQ(lens.GetProbedFrontCurve(), nullptr);
    EXPECT_EQ(lens.GetCenterThickness(), 3.0) << "an untrusted fit leaves the thickness alone";
    EXPECT_EQ(lens.GetFrontCurve()->GetBaseCurve(), 4.0);
    // The same data without the stray point are taken over.
    EXPECT_TRUE(lens.BuildProbedCurvesBySector(front, back, 0.0));
    EXPECT_NEAR(lens.GetCenterThickness(), 2.0, 1e-6);
}

// Three radial scans across a blank of radius 30 centred at (2, -1): the probe runs outward
// from the centre along each scan's direction (recorded at angle + 180 degrees) and falls off
// the blank at its edge.
void MakeScans(NProbeData& data, double cx, double cy, double blankRadius) {
    // Each scan has 60 samples, from radius 20 to 34.75. The blank's edge lies between about 27.8
    // and 32.2 from the origin, so each scan starts on the blank and ends off it.
    for (double angle : {0.0, 120.0, 240.0}) {
        const double a = (angle + 180.0) * kPi / 180.0;
        for (int k = 0; k < 60; ++k) {
            const double r = 20.0 + k * 0.25;
            const double x = r * std::cos(a) - cx;
            const double y = r * std::sin(a) - cy;
            // On the blank the height rises gently with the radius; beyond it the reading drops to
            // -5. That jump is what marks the edge.
            const bool on = std::hypot(x, y) <= blankRadius;
            data.AddPoint(angle, r, on ? 0.01 * r : -5.0);
        }
    }
}

TEST(NLens, BlankCentreFromThreeScans) {
    NLens lens;
    NProbeData front, back;
    MakeScans(front, 2.0, -1.0, 30.0);
    MakeScans(back, 2.0, -1.0, 30.0);
    ASSERT_TRUE(lens.ComputeBlankCentre(front, back));
    // The crossings are the last probe points on the blank, so the circle lies within about a
    // step (0.25 mm) of the blank's own.
    EXPECT_NEAR(lens.GetDx(), 2.0, 0.5);
    EXPECT_NEAR(lens.GetDy(), -1.0, 0.5);
    EXPECT_NEAR(lens.GetDiameter(), 60.0, 0.5);
    // A successful search also changes its inputs: 180 samples per surface are reduced to 4.
    // Callers that still need the raw scans must copy them first.
    EXPECT_EQ(front.GetCount(), 4);
    EXPECT_EQ(back.GetCount(), 4);
}

TEST(NLens, BlankCentreFailureLeavesEverything) {
    NLens lens;
    // Centre and diameter start with values of their own, so that a partial result written by a
    // failed search would show.
    lens.SetDx(1.5);
    lens.SetDy(-0.5);
    lens.SetDiameter(65.0);
    // Two scans only: the third has no crossing.
    NProbeData front, back;
    for (double angle : {0.0, 120.0}) {
        for (int k = 0; k < 10; ++k) {
            front.AddPoint(angle, 20.0 + k, k < 6 ? 0.1 * k : -5.0);
        }
    }
    EXPECT_FALSE(lens.ComputeBlankCentre(front, back));
    EXPECT_EQ(lens.GetDx(), 1.5);
    EXPECT_EQ(lens.GetDy(), -0.5);
    EXPECT_EQ(lens.GetDiameter(), 65.0);
    // Two scans of 10 samples are still complete, so after a failure the caller can use the data
    // again.
    EXPECT_EQ(front.GetCount(), 20) << "the probe data are not reduced";

    // Three scans whose crossings lie on one line: the third runs along the first again and
    // leaves the blank two points earlier.
    NProbeData straight;
    NProbeData none;
    // The last samples on the blank lie at radius 25, 25 and 23, all along the x axis. No circle
    // passes through three different points on one line, so the search must give up.
    for (const auto& [angle, on] : {std::pair{0.0, 6}, {180.0, 6}, {0.0, 4}}) {
        for (int k = 0; k < 10; ++k) {
            straight.AddPoint(angle, 20.0 + k, k < on ? 0.1 * k : -5.0);
        }
    }
    EXPECT_FALSE(lens.ComputeBlankCentre(straight, none));
    EXPECT_EQ(lens.GetDiameter(), 65.0);
    EXPECT_EQ(straight.GetCount(), 30);
}

TEST(NLens, BuildProbedCurvesAnswersFalseWhenTheBlankIsNotFound) {
    NLens lens;
    NProbeData front, back;
    for (int k = 0; k < 8; ++k) {
        // The points rise along a single direction. That is enough to fit curves, but it offers no
        // three scans from which to find the blank.
        front.AddPoint(0.0, 10.0 + 2 * k, Sag(10.0 + 2 * k));
        back.AddPoint(0.0, 10.0 + 2 * k, 2.0 + Sag(10.0 + 2 * k));
    }
    EXPECT_FALSE(lens.BuildProbedCurves(front, back, 0.0));
    // False here does not mean that nothing was built: the probed curves are in place although the
    // blank's centre was not found.
    EXPECT_NE(lens.GetProbedFrontCurve(), nullptr);
}

}  // namespace
