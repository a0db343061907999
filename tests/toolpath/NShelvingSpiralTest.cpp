// The shelving spirals and the segmented spirals of the two shelving phases.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "src/toolpath/NPoint5DFields.h"
#include "src/toolpath/NSegmentedSpiral.h"
#include "src/toolpath/NShelvingSpiral.h"
#include "src/toolpath/NSpiralParameters.h"
#include "src/toolpath/NToolPathErrors.h"
#include "support/ToolPathFakes.h"
#include "support/ToolPathShapes.h"

namespace {

using testsupport::CirclePath;

constexpr double kSpiralDeg = kPi / 180.0;

// A pass count of -1 leaves the number of revolutions to be worked out from the stock and the
// feed.
NSpiralParameters::NValues Shelving() {
    NSpiralParameters::NValues v;
    v.phaseType = NPhaseType::kShelving;
    v.toolRadius = 5.0;
    v.feed = 1.0;
    v.passCount = -1;
    v.clockwise = true;
    return v;
}

// The start section is 10 points, the spiral 3 * 360, the final revolution 360 and the end section
// 20, so the sections begin at indices 0, 10, 1090 and 1450. The index arithmetic in the checks
// below follows from this.
TEST(NShelvingSpiralPath, WindsInFromTheOuterPathAtOneDegreeAPoint) {
    NSpiralParameters::NValues v = Shelving();
    v.startAngle = 10.7;
    v.startDistance = 2.0;
    v.endAngle = 20.0;
    v.endDistance = 3.0;
    v.entryAngle = 40.0;
    v.startSpeed = 1.5;
    v.endSpeed = 2.5;
    const NSpiralParameters params(v);
    NShelvingSpiralPath spiral(params);
    // Base radii 30 (outer) and 27 (inner): 3 mm of stock at 1 mm a revolution.
    const std::vector<NPoint5D> out =
        spiral.Build(CirclePath(40.0, 400, 30.0), CirclePath(37.0, 400, 27.0));
    // The stock is measured between the base radii, 30 - 27 = 3 mm. An exact multiple of the feed
    // must not round up to a fourth revolution.
    ASSERT_EQ(spiral.GetRevolutions(), 3) << "exactly three feeds give three revolutions";
    ASSERT_EQ(out.size(), 10u + 3u * 360u + 360u + 20u) << "10.7 degrees make 10 start points";
    EXPECT_NEAR(spiral.GetStartAngle(), 40.0 - 10.7, 1e-12);
    EXPECT_NEAR(out[0].GetRadius(), 42.0, 1e-9) << "the start distance outside the outer path";
    // The start distance shrinks evenly over the 10 points: 2 mm at the first and 2 * 1/10 = 0.2
    // mm at the last.
    EXPECT_NEAR(out[9].GetRadius(), 40.0 + 0.2, 1e-9);
    EXPECT_EQ(NPointFields::GetFeed(out[0]), 1.5);
    EXPECT_NEAR(out[0].GetFinalRadius(), 27.0, 1e-9) << "finishing on the shelf contour";
    EXPECT_NEAR(out[10].GetRadius(), 40.0, 1e-9) << "the spiral starts on the outer path";
    // The start section begins at 29.3 degrees and takes ten whole steps, so the spiral begins at
    // 39.3 degrees, not quite at the entry angle of 40.
    EXPECT_NEAR(out[10].GetAngle().GetRadians(), (40.0 - 10.7 + 10.0) * kSpiralDeg, 1e-9);
    EXPECT_NEAR(out[10 + 1080].GetRadius(), 37.0, 1e-9) << "the final revolution on the inner";
    // A feed of 0 on a point means that it sets no speed of its own; only the start and end
    // sections carry one here.
    EXPECT_EQ(NPointFields::GetFeed(out[500]), 0.0) << "the spiral keeps the phase's feed";
    EXPECT_NEAR(out[10 + 1080 + 360].GetRadius(), 37.0, 1e-9) << "the end leaves from the inner";
    // The end distance grows from 0 at the first end point, so the last of the 20 has reached
    // 19/20 of 3 mm, which is 2.85 and not the full distance.
    EXPECT_NEAR(out.back().GetRadius(), 37.0 + 3.0 * 19.0 / 20.0, 1e-9);
    EXPECT_EQ(NPointFields::GetFeed(out.back()), 2.5);

    v.startAngle = 0.0;
    v.entryAngle = 10.0;
    const NSpiralParameters noStart(v);
    NShelvingSpiralPath entered(noStart);
    const std::vector<NPoint5D> plain =
        entered.Build(CirclePath(40.0, 400, 30.0), CirclePath(37.0, 400, 27.01));
    EXPECT_EQ(entered.GetRevolutions(), 3) << "2.99 mm";
    EXPECT_EQ(plain.size(), 3u * 360u + 360u + 20u) << "a start angle of 0 makes no start point";

    v.entryAngle = 10.0;
    v.startAngle = 30.0;
    const NSpiralParameters early(v);
    NShelvingSpiralPath wrapped(early);
    // Begin alone settles the start angle and the revolutions, without making points. 10 - 30 =
    // -20 degrees is wrapped to 340, and 3.01 mm of stock needs a fourth revolution.
    wrapped.Begin(CirclePath(40.0, 400, 30.0), CirclePath(37.0, 400, 26.99));
    EXPECT_NEAR(wrapped.GetStartAngle(), 340.0, 1e-12);
    EXPECT_EQ(wrapped.GetRevolutions(), 4) << "3.01 mm";
}

TEST(NShelvingSpiralPath, LeavesPointsOnTheInnerPathWhereItLiesOutside) {
    const NSpiralParameters params(Shelving());
    NShelvingSpiralPath spiral(params);
    // An inner path that bulges out past the outer one round angle 0.
    std::vector<NPoint5D> inner = CirclePath(37.0, 400, 27.0);
    // Ten points at 0.9 degrees bulge out from 0 to 8.1 degrees. The check below stays under 4
    // degrees, well inside the bulge, where the spiral must follow the inner path at 45 mm and not
    // wind between the two.
    for (size_t i = 0; i < 10; ++i) {
        inner[i].Set(45.0, inner[i].GetAngle());
    }
    const std::vector<NPoint5D> out = spiral.Build(CirclePath(40.0, 400, 30.0), inner);
    for (const NPoint5D& p : out) {
        if (NormalizeRadians(p.GetAngle().GetRadians()) < 4.0 * kSpiralDeg) {
            ASSERT_NEAR(p.GetRadius(), 45.0, 1e-9);
        }
    }
    NSpiralParameters::NValues v = Shelving();
    // Stock divided by a feed of 0 gives no number of revolutions, so Build has to refuse the
    // setting.
    v.feed = 0.0;
    const NSpiralParameters noFeed(v);
    NShelvingSpiralPath none(noFeed);
    EXPECT_EQ(testsupport::ToolPathErrorOf(
                  [&] { none.Build(CirclePath(40.0, 400), CirclePath(37.0, 400)); }),
              NToolPathError::kInvalidSetting);
}

// The buffer of 1 mm puts the intermediate path at 37 + 1 = 38. Phase one takes the 2 mm from 40
// to 38 in one revolution at its feed of 2. One revolution on the intermediate path and one on the
// inner path follow, and those two are flagged and run at the phase-two speed.
TEST(NTwoPhaseShelvingSpiralPath, FlagsItsTwoFinalShapeRevolutions) {
    NSpiralParameters::NValues v = Shelving();
    v.finalShapeBuffer = 1.0;
    v.phaseOneFeed = 2.0;
    v.phaseOneSpeed = 3.0;
    v.phaseTwoSpeed = 1.0;
    const NSpiralParameters params(v);
    NTwoPhaseShelvingSpiralPath spiral(params);
    // 40 down to the intermediate path at 38: one revolution at 2 mm.
    const std::vector<NPoint5D> out =
        spiral.Build(CirclePath(40.0, 400, 30.0), CirclePath(37.0, 400, 27.0));
    EXPECT_EQ(spiral.GetPhaseOneRevolutions(), 1);
    EXPECT_EQ(spiral.GetRevolutions(), 2);
    ASSERT_EQ(out.size(), 3u * 360u);
    for (size_t i = 0; i < out.size(); ++i) {
        const bool finalShape = i >= 360;
        ASSERT_EQ(NPointFields::GetFlag(out[i]), finalShape ? 1 : 0) << i;
        ASSERT_EQ(NPointFields::GetFeed(out[i]), finalShape ? 1.0 : 3.0) << i;
    }
    EXPECT_NEAR(out[360].GetRadius(), 38.0, 1e-9) << "a revolution on the intermediate path";
    EXPECT_NEAR(out[720].GetRadius(), 37.0, 1e-9) << "and one on the inner path";
    EXPECT_EQ(spiral.GetIntermediatePath().size(), 400u);
}

// The start path round the lens (radius 32) and a shelf contour arc of radius 30 from `from` to
// `to` radians (increasing, possibly past 2 pi), one point every 0.01 rad.
std::vector<NPoint5D> Arc(double from, double to, double radius = 30.0) {
    std::vector<NPoint5D> arc;
    // Adding 0.01 repeatedly drifts by rounding, and the slack of 1e-9 keeps the last point from
    // being lost: 0.2 to 1.0 gives 81 points, a count the tests below use. The loop variable
    // itself is not wrapped, so an arc may run past 2 pi.
    for (double a = from; a <= to + 1e-9; a += 0.01) {
        NPoint5D p;
        p.Set(radius, NAngle(NormalizeRadians(a), NAngle::kRadians));
        p.SetBase(radius - 5.0, NAngle(NormalizeRadians(a), NAngle::kRadians));
        arc.push_back(p);
    }
    return arc;
}

// The phase's own feed is fixed at 0.4 and differs from the forward feeds used below, so the pass
// count shows which of the two was taken.
NSpiralParameters::NValues Segmented(double forward, double backward, double zFeed) {
    NSpiralParameters::NValues v;
    v.phaseType = NPhaseType::kSegmentedShelving;
    v.feed = 0.4;
    v.forwardFeed = forward;
    v.backwardFeed = backward;
    v.zFeed = zFeed;
    v.forwardSpeed = 2.0;
    v.backwardSpeed = 3.0;
    return v;
}

// The fraction of the way from the shelf (30) to the start path (32) of point p.
double FractionOf(const NPoint5D& p) {
    // 1 means on the start path and 0 on the shelf, so 31.5 mm gives 0.75.
    return (p.GetRadius() - 30.0) / 2.0;
}

// The stock is 2 mm, so a feed of 0.5 makes 4 passes and the fallback feed of 0.4 makes 5. The
// shift of 1/12 equals the backward share of the two feeds, 0.25 / 0.75 = 1/3, taken of one pass
// step of 1/4.
TEST(NSegmentedSpiralPath, PassesForwardAndBackwardCloserAndCloser) {
    const struct {
        const char* name;
        double forward, backward, zFeed;
        int32_t passes;
        double forwardShift;  // forward passes lie this much further out than backward ones
        double forwardZ;
        bool finalPass;
    } cases[] = {
        {"forward only", 0.5, 0.0, 0.0, 4, 0.0, 0.0, true},
        {"with backward feed and Z feed", 0.5, 0.25, 0.1, 4, 1.0 / 12.0, 0.1, false},
        {"the phase's feed when no forward feed", 0.0, 0.0, 0.0, 5, 0.0, 0.0, true},
    };
    for (const auto& c : cases) {
        const NSpiralParameters params(Segmented(c.forward, c.backward, c.zFeed));
        NSegmentedSpiralPath spiral(params);
        const std::vector<NPoint5D> out = spiral.Build(CirclePath(32.0, 400), Arc(0.2, 1.0));
        ASSERT_EQ(spiral.GetPassCount(), c.passes) << c.name;
        ASSERT_EQ(spiral.GetAngles().size(), 46u) << c.name << ": ceil(0.8 / one degree)";
        // A pair is 46 forward points and then 44 backward ones, two fewer than forward, so the
        // backward pass starts 46 points into the pair.
        const size_t pair = 46 + 44;
        // Pairs are made for all passes but the last, whose fraction would be 0. With 4 passes the
        // backward ones lie at 0.75, 0.5 and 0.25, and a forward shift of 1/12 puts the first
        // forward pass at about 0.833.
        for (int32_t k = 1; k < c.passes; ++k) {
            const size_t forward = static_cast<size_t>(k - 1) * pair;
            const double t = 1.0 - static_cast<double>(k) / c.passes;
            EXPECT_NEAR(FractionOf(out[forward]), t + c.forwardShift, 1e-9) << c.name << " " << k;
            EXPECT_NEAR(FractionOf(out[forward + 46]), t, 1e-9) << c.name << " " << k;
            EXPECT_EQ(out[forward].GetZ(), c.forwardZ) << c.name;
            EXPECT_EQ(out[forward + 46].GetZ(), 0.0) << c.name;
            EXPECT_EQ(NPointFields::IsBackwardPass(out[forward + 46]), 1) << c.name;
            EXPECT_EQ(NPointFields::GetFeed(out[forward + 46]), 3.0) << c.name;
        }
        const size_t passes = static_cast<size_t>(c.passes - 1) * pair;
        // The final pass has 81 points, as many as the shelf contour, and not the 46 of the
        // one-degree grid. The case with backward feed and Z feed has no such pass and ends after
        // its last pair.
        EXPECT_EQ(out.size(), passes + (c.finalPass ? 81u : 0u)) << c.name;
    }
}

TEST(NSegmentedSpiralPath, ReturnsToZeroAfterAPairWithANegativeZFeed) {
    const NSpiralParameters params(Segmented(0.5, 0.0, -0.2));
    NSegmentedSpiralPath spiral(params);
    const std::vector<NPoint5D> out = spiral.Build(CirclePath(32.0, 400), Arc(0.2, 1.0));
    ASSERT_EQ(spiral.GetPassCount(), 4);
    // The point after the first 90 is an extra one: it stays at the place of point 89 but has Z 0
    // and no backward flag. Each later index is therefore one higher than in a path without it.
    const NPoint5D& copy = out[46 + 44];
    EXPECT_EQ(copy.GetZ(), 0.0);
    EXPECT_EQ(NPointFields::IsBackwardPass(copy), 0);
    EXPECT_EQ(copy.GetRadius(), out[46 + 43].GetRadius()) << "a copy of the last backward point";
}

TEST(NSegmentedSpiralPath, CutsAShelfThatRunsAcrossAngleZero) {
    const NSpiralParameters params(Segmented(0.5, 0.0, 0.0));
    NSegmentedSpiralPath spiral(params);
    // From 350 degrees through 0 to 20 degrees.
    const std::vector<NPoint5D> out =
        spiral.Build(CirclePath(32.0, 400), Arc(350.0 * kSpiralDeg, (360.0 + 20.0) * kSpiralDeg));
    ASSERT_EQ(spiral.GetPassCount(), 4);
    // The arc's points are 0.01 rad apart, so the last one can fall short of 20 degrees by nearly
    // one step; the tolerance is just over that.
    EXPECT_NEAR(spiral.GetSpan(), 30.0 * kSpiralDeg, 0.011);
    const std::vector<double>& angles = spiral.GetAngles();
    ASSERT_GE(angles.size(), 29u) << "the range is worked over, not skipped";
    for (size_t i = 1; i < angles.size(); ++i) {
        double step = 0.0;
        // A plain subtraction would jump by almost 2 pi where the angles pass 0. The signed
        // distance goes the short way round and keeps the sign, so a step backwards would fail as
        // well.
        SignedAngularDistance(angles[i - 1], angles[i], step);
        ASSERT_NEAR(step, kSpiralDeg, 1e-9) << "one degree forward, through 0";
    }
    EXPECT_NEAR(FractionOf(out[0]), 0.75, 1e-9);
}

// The buffer puts the transition path at 30.3 mm. Phase one removes 1.5 mm at 0.5 and phase two
// 0.3 mm at 0.1, three passes each.
TEST(NTwoPhaseSegmentedSpiralPath, CutsToTheTransitionPathThenToTheShelf) {
    NSpiralParameters::NValues v = Segmented(0.5, 0.0, 0.0);
    v.finalShapeBuffer = 0.3;
    v.phaseOneFeed = 0.5;
    v.phaseTwoFeed = 0.1;
    v.phaseOneSpeed = 4.0;
    v.phaseTwoSpeed = 1.0;
    const NSpiralParameters params(v);
    NTwoPhaseSegmentedSpiralPath spiral(params);
    // The transition path at 30.3, the start path 1.5 mm further out.
    const std::vector<NPoint5D> out = spiral.Build(CirclePath(31.8, 400), Arc(0.2, 1.0));
    ASSERT_EQ(spiral.GetPhaseOnePasses(), 3);
    ASSERT_EQ(spiral.GetPhaseTwoPasses(), 3);
    ASSERT_EQ(spiral.GetPassCount(), 6);
    const size_t pair = 46 + 44;
    // The last phase-one pass has a fraction of 0: it is cut as a full pair on the transition path
    // itself, unlike the last pass of phase two, which becomes the final pass.
    const double phaseOne[] = {2.0 / 3.0, 1.0 / 3.0, 0.0};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(out[k * pair].GetRadius(), 30.3 + 1.5 * phaseOne[k], 1e-9) << k;
        EXPECT_EQ(NPointFields::GetFeed(out[k * pair]), 4.0);
        EXPECT_EQ(NPointFields::GetFlag(out[k * pair]), 0);
    }
    const NPoint5D& separator = out[3 * pair];
    EXPECT_EQ(NPointFields::GetFlag(separator), 1) << "the separator after phase one";
    EXPECT_EQ(NPointFields::IsBackwardPass(separator), 0);
    const double phaseTwo[] = {2.0 / 3.0, 1.0 / 3.0};
    for (size_t k = 0; k < 2; ++k) {
        // The 1 skips the separator, so every phase-two index sits one point past a multiple of
        // the pair length.
        const NPoint5D& p = out[3 * pair + 1 + k * pair];
        EXPECT_NEAR(p.GetRadius(), 30.0 + 0.3 * phaseTwo[k], 1e-9) << k;
        EXPECT_EQ(NPointFields::GetFlag(p), 1);
        EXPECT_EQ(NPointFields::GetFeed(p), 1.0);
    }
    // Three pairs of phase one, the separator, two pairs of phase two and the 81 points of the
    // final pass: 450 + 1 + 81 = 532.
    EXPECT_EQ(out.size(), 5 * pair + 1 + 81) << "the final pass closes on the shelf";
    EXPECT_EQ(NPointFields::GetFlag(out.back()), 1);

    // No stock outside the transition path: no phase-one angles, no backward passes.
    NTwoPhaseSegmentedSpiralPath thin(params);
    // The start path at 30.2 mm already lies inside the transition path at 30.3, so phase one has
    // no passes. The separator is absent too: 2 * 46 + 81 = 173 points.
    const std::vector<NPoint5D> none = thin.Build(CirclePath(30.2, 400), Arc(0.2, 1.0));
    EXPECT_EQ(thin.GetPhaseOnePasses(), 0);
    EXPECT_TRUE(thin.GetAngles().empty());
    EXPECT_EQ(none.size(), 2u * 46u + 81u) << "forward passes only, then the final pass";
}

// With no forward feed the phase's feed takes over, and when that is 0 as well no pass count
// exists.
TEST(NSegmentedSpiralPath, RefusesAPassDepthOfZero) {
    NSpiralParameters::NValues v = Segmented(0.0, 0.0, 0.0);
    v.feed = 0.0;
    const NSpiralParameters params(v);
    NSegmentedSpiralPath spiral(params);
    EXPECT_EQ(
        testsupport::ToolPathErrorOf([&] { spiral.Build(CirclePath(32.0, 400), Arc(0.2, 1.0)); }),
        NToolPathError::kInvalidSetting);
    // The forward feed of 0.5 does not help the two-phase spiral: with no phase-one or phase-two
    // feed set here and a phase feed of 0, it refuses as well.
    NSpiralParameters::NValues two = Segmented(0.5, 0.0, 0.0);
    two.feed = 0.0;
    two.finalShapeBuffer = 0.3;
    const NSpiralParameters noPhaseFeed(two);
    NTwoPhaseSegmentedSpiralPath twoPhase(noPhaseFeed);
    EXPECT_EQ(
        testsupport::ToolPathErrorOf([&] { twoPhase.Build(CirclePath(32.0, 400), Arc(0.2, 1.0)); }),
        NToolPathError::kInvalidSetting);
}

}  // namespace
