/*
 * Checks the paths of four spiral classes against radii, offsets and point counts that follow from
 * plain circles. A test fills a parameter set, builds a spiral from a start circle and a final
 * circle, and then indexes the flat point list that Build returns. The counts the spiral reports,
 * such as GetPhaseOneCount and GetSpiralCount, serve as indices into that list, so they are read
 * after Begin or Build. Where counts and offsets alone matter, Begin is enough.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "src/toolpath/NPoint5DFields.h"
#include "src/toolpath/NSpiralParameters.h"
#include "src/toolpath/NSpiralVariants.h"
#include "src/toolpath/NToolPathErrors.h"
#include "support/ToolPathFakes.h"
#include "support/ToolPathShapes.h"

namespace {

using testsupport::CirclePath;

TEST(NStepSpiralPath, KeepsOneFractionOfTheWayPerRing) {
    const NSpiralParameters params(testsupport::PlainSpiralValues(3, NPhaseType::kRoughing));
    NStepSpiralPath spiral(params);
    const std::vector<NPoint5D> out = spiral.Build(CirclePath(40.0, 100), CirclePath(30.0, 100));
    ASSERT_EQ(spiral.GetSpiralCount(), 303) << "three rings of n + 1 points";
    // Ring k stays at 30 + 10 * (3 - k) / 3 for its whole length: 40, 36.67 and 33.33 mm. The
    // final 30 mm is no ring; the final shape reaches it first, at index 303.
    const double expected[] = {40.0, 30.0 + 10.0 * 2.0 / 3.0, 30.0 + 10.0 / 3.0};
    for (int i = 0; i < 303; ++i) {
        // Integer division puts items 0 to 100 on ring 0, 101 to 201 on ring 1 and 202 to 302 on
        // ring 2.
        EXPECT_NEAR(out[static_cast<size_t>(i)].GetRadius(), expected[i / 101], 1e-9)
            << "item " << i << " lies on ring " << i / 101;
    }
    EXPECT_NEAR(out[303].GetRadius(), 30.0, 1e-9) << "the final shape follows on the final path";

    const NSpiralParameters none(testsupport::PlainSpiralValues(0, NPhaseType::kRoughing));
    NStepSpiralPath flat(none);
    flat.Build(CirclePath(40.0, 100), CirclePath(30.0, 100));
    EXPECT_EQ(flat.GetSpiralCount(), 0) << "no passes, no rings";
}

// A phase makes depth / feed revolutions, rounded up. In the first row phase one has 1.0 - 0.2 =
// 0.8 mm at 0.3, so 2.67 becomes 3. Phase two has 0.2 mm and a feed of 0, which falls back to the
// general feed of 0.1 and gives 2.
TEST(NTwoPhaseSpiralPath, SplitsTheRevolutionsBetweenItsPhases) {
    // The finishing rows take their depth from roughDifferential, although the circles are 10 mm
    // apart; roughing and shelving use that gap. The rows of exactly one feed guard the rounding,
    // as a tiny excess in the quotient must not add a revolution.
    const struct {
        const char* name;
        int32_t phaseType;
        double roughDifferential, buffer, feedOne, feedTwo;
        int32_t one, two;
    } cases[] = {
        {"finishing: 0.8 mm at 0.3, 0.2 mm at the feed 0.1", 13, 1.0, 0.2, 0.3, 0.0, 3, 2},
        {"a phase-two depth of exactly one feed", 13, 1.0, 0.2, 0.8, 0.2, 1, 1},
        {"a phase-one depth of exactly one feed", 13, 0.5, 0.2, 0.3, 0.1, 1, 2},
        {"roughing: 8 mm to the intermediate path, 2 mm below it", 3, 0.0, 2.0, 2.0, 1.0, 4, 2},
        {"shelving always has one phase-two revolution", 17, 0.0, 2.0, 2.0, 0.1, 4, 1},
    };
    for (const auto& c : cases) {
        NSpiralParameters::NValues v = testsupport::PlainSpiralValues(-1, c.phaseType);
        v.feed = 0.1;
        v.roughDifferential = c.roughDifferential;
        v.finalShapeBuffer = c.buffer;
        v.phaseOneFeed = c.feedOne;
        v.phaseTwoFeed = c.feedTwo;
        const NSpiralParameters params(v);
        NTwoPhaseSpiralPath spiral(params);
        spiral.Begin(CirclePath(40.0, 400), CirclePath(30.0, 400));
        EXPECT_EQ(spiral.GetPhaseOneRevolutions(), c.one) << c.name;
        EXPECT_EQ(spiral.GetPhaseTwoRevolutions(), c.two) << c.name;
        EXPECT_EQ(spiral.GetPassCount(), c.one + c.two) << c.name;
        // A turn of 400 steps may sum to a hair below a full turn and take one point more.
        EXPECT_NEAR(spiral.GetPhaseOneCount(), 400 * c.one, 1) << c.name;
        EXPECT_NEAR(spiral.GetSpiralCount(), 400 * (c.one + c.two), 2) << c.name;
    }
}

TEST(NTwoPhaseSpiralPath, PhaseOneEndsOnTheIntermediatePathAtItsOwnSpeed) {
    // The intermediate path lies at 30 + 2 = 32 mm. Phase one covers 8 mm at 2 mm per revolution,
    // so four turns, and phase two 2 mm at 1 mm, so two.
    NSpiralParameters::NValues v = testsupport::PlainSpiralValues(-1, NPhaseType::kRoughing);
    v.finalShapeBuffer = 2.0;
    v.phaseOneFeed = 2.0;
    v.phaseTwoFeed = 1.0;
    v.phaseOneSpeed = 4.0;
    v.phaseTwoSpeed = 2.0;
    const NSpiralParameters params(v);
    NTwoPhaseSpiralPath spiral(params);
    const std::vector<NPoint5D> out = spiral.Build(CirclePath(40.0, 400), CirclePath(30.0, 400));
    const size_t one = static_cast<size_t>(spiral.GetPhaseOneCount());
    const size_t spiralEnd = one + static_cast<size_t>(spiral.GetPhaseTwoCount());
    ASSERT_NEAR(static_cast<double>(one), 1600.0, 1.0) << "four revolutions";
    EXPECT_NEAR(out[0].GetRadius(), 40.0, 1e-9) << "phase one starts on the start path";
    // Phase one leaves its end value to phase two: with 1600 points a step is 0.005 mm, so its
    // last point is at 32.005 mm.
    EXPECT_NEAR(out[one - 1].GetRadius(), 32.0 + 8.0 / static_cast<double>(one), 1e-9)
        << "and ends one step above the intermediate path";
    EXPECT_NEAR(out[one].GetRadius(), 32.0, 1e-9) << "phase two starts on the intermediate path";
    EXPECT_NEAR(out[spiralEnd].GetRadius(), 30.0, 1e-9) << "the final shape on the final path";
    // The phase-two speed holds beyond the spiral, through the final shape to the end of the list.
    for (size_t i = 0; i < out.size(); ++i) {
        const double speed = i < one ? 4.0 : 2.0;
        ASSERT_EQ(NPointFields::GetFeed(out[i]), speed) << i;
        ASSERT_EQ(NPointFields::GetFlag(out[i]), 0) << i << ": only shelving flags its points";
    }

    // The same settings under shelving change phase two: it begins with a turn on the 32 mm path
    // at the phase-one speed, and the flag is 1 from its first point to the end of the list.
    v.phaseType = NPhaseType::kShelving;
    const NSpiralParameters shelving(v);
    NTwoPhaseSpiralPath shelf(shelving);
    const std::vector<NPoint5D> shelfOut =
        shelf.Build(CirclePath(40.0, 400), CirclePath(30.0, 400));
    const size_t shelfOne = static_cast<size_t>(shelf.GetPhaseOneCount());
    for (size_t i = shelfOne; i < shelfOut.size(); ++i) {
        ASSERT_EQ(NPointFields::GetFlag(shelfOut[i]), 1) << i << ": the final-shape revolutions";
    }
    EXPECT_NEAR(shelfOut[shelfOne].GetRadius(), 32.0, 1e-9) << "a revolution on the intermediate";
    EXPECT_EQ(NPointFields::GetFeed(shelfOut[shelfOne]), 4.0) << "at the phase-one speed";
}

TEST(NTwoPhaseSpiralPath, FinishingOffsetsBothPhasesOutwardAndEndsOnTheFinalPath) {
    NSpiralParameters::NValues v = testsupport::PlainSpiralValues(-1, NPhaseType::kFinishing);
    v.feed = 0.1;
    v.roughDifferential = 1.0;
    v.finalShapeBuffer = 0.2;
    v.phaseOneFeed = 0.4;
    const NSpiralParameters params(v);
    NTwoPhaseSpiralPath spiral(params);
    const std::vector<NPoint5D> out = spiral.Build(CirclePath(31.0, 400), CirclePath(30.0, 400));
    ASSERT_EQ(spiral.GetPhaseOneRevolutions(), 2);
    ASSERT_EQ(spiral.GetPhaseTwoRevolutions(), 2);
    // Phase one offsets the intermediate path (30.2) by 0.8 t, phase two the final path by 0.2 t.
    const auto one = static_cast<size_t>(spiral.GetPhaseOneCount());
    const auto all = static_cast<size_t>(spiral.GetSpiralCount());
    EXPECT_NEAR(out[0].GetRadius(), 31.0, 1e-6);
    EXPECT_NEAR(out[one].GetRadius(), 30.2, 1e-6) << "phase two starts at the buffer";
    EXPECT_NEAR(out[all].GetRadius(), 30.0, 1e-6) << "the final shape";
    EXPECT_EQ(spiral.GetCutOutline().size(), 400u) << "finishing makes its cut outline";
}

// The fixed depth of 1.0 mm matches the gap between the 31 and 30 mm circles of the groove tests.
NWideGroove Groove(double width, double groover, double wideningFeed) {
    NWideGroove g;
    g.grooveWidth = width;
    g.grooverWidth = groover;
    g.wideningFeed = wideningFeed;
    g.grooveDepth = 1.0;
    return g;
}

// The step count is ceil(width / groover + 0.1); the 0.1 forces an overlap when the width is a
// whole multiple of the groover. The outer offsets are plus and minus half of width less groover,
// 0.75 for 3.0 and 1.5, which puts the groover's edges on those of the groove.
TEST(NWideGrooveSpiralPath, CountsItsStepsFromTheWidths) {
    const struct {
        double width, groover;
        int32_t steps;
        double first, last;
    } cases[] = {
        {3.0, 1.5, 3, 0.75, -0.75},  // ceil(2.1)
        {2.0, 1.0, 3, 0.5, -0.5},    // twice the groover: 3, not 2
        {1.5, 1.0, 2, 0.25, -0.25},  // ceil(1.6)
    };
    for (const auto& c : cases) {
        const NSpiralParameters params(testsupport::PlainSpiralValues(0, NPhaseType::kGrooving));
        NWideGrooveSpiralPath spiral(params, Groove(c.width, c.groover, 0.5));
        spiral.Begin(CirclePath(31.0, 100), CirclePath(30.0, 100));
        EXPECT_EQ(spiral.GetStepCount(), c.steps) << c.width << " / " << c.groover;
        EXPECT_EQ(spiral.GetItemCount(), c.steps) << "one item per step";
        EXPECT_DOUBLE_EQ(spiral.StepOffset(0), c.first);
        EXPECT_DOUBLE_EQ(spiral.StepOffset(c.steps - 1), c.last);
    }
}

TEST(NWideGrooveSpiralPath, WidensTheLastStepAcrossTheGroove) {
    NSpiralParameters::NValues v = testsupport::PlainSpiralValues(1, NPhaseType::kGrooving);
    v.endAngle = 36.0;
    v.endDistance = 2.0;
    const NSpiralParameters params(v);
    NWideGrooveSpiralPath spiral(params, Groove(3.0, 1.5, 0.5));
    const std::vector<NPoint5D> out = spiral.Build(CirclePath(31.0, 100), CirclePath(30.0, 100));
    const int32_t n = 100;
    // Widening carries the groover from -0.75 to 0.75, so 1.5 mm at 0.5 mm per revolution, 3 turns
    // of 100 points. The 0.001 keeps a quotient a hair above 3 from becoming 4.
    ASSERT_EQ(spiral.GetWideningCount(), 3 * n) << "k = ceil(1.5 / 0.5 - 0.001)";
    ASSERT_EQ(spiral.GetFinalShapePart(), n);
    const size_t spiralCount = static_cast<size_t>(spiral.GetSpiralCount());
    const size_t liftOff = static_cast<size_t>(spiral.GetLiftOffCount());
    // A plain step is its spiral and its lift-off. Two transition points follow, so step a starts
    // at a * (step + 2), and the last step adds n + 3n + n points of final shape.
    const size_t step = spiralCount + liftOff;
    ASSERT_EQ(out.size(), 3 * step + 2 * 2 + static_cast<size_t>(5 * n))
        << "three steps, two transitions of two points, the widened final shape";

    // Every step starts at the same point of the final path, at its own offset.
    const double offsets[] = {0.75, 0.0, -0.75};
    for (int a = 0; a < 3; ++a) {
        const size_t first = static_cast<size_t>(a) * (step + 2);
        EXPECT_NEAR(out[first].GetAngle().GetRadians(), out[0].GetAngle().GetRadians(), 1e-12)
            << "step " << a;
        EXPECT_DOUBLE_EQ(NPointFields::GetGrooveZOffset(out[first]), offsets[a]) << "step " << a;
    }
    // Between the steps: out by the tool radius and the groove width, then to the next offset.
    const NPoint5D& away = out[step];
    EXPECT_NEAR(away.GetRadius(), out[step - 1].GetRadius() + 10.0 + 3.0, 1e-9);
    EXPECT_DOUBLE_EQ(NPointFields::GetGrooveZOffset(away), 0.75);
    // The second transition point changes the offset but keeps the radius, so the groover shifts
    // sideways only while clear of the lens.
    EXPECT_DOUBLE_EQ(NPointFields::GetGrooveZOffset(out[step + 1]), 0.0);
    EXPECT_EQ(out[step + 1].GetRadius(), away.GetRadius());

    // The last step: a part at -0.75, the ramp up, a part at +0.75, the lift-off at +0.75.
    const size_t finalShape = 2 * (step + 2) + spiralCount;
    EXPECT_DOUBLE_EQ(NPointFields::GetGrooveZOffset(out[finalShape]), -0.75);
    const size_t ramp = finalShape + n;
    EXPECT_DOUBLE_EQ(NPointFields::GetGrooveZOffset(out[ramp]), -0.75);
    // The last of the 300 ramp points is still short of the end: -0.75 + 1.5 * 299 / 300 = 0.745.
    // The next point is the first at 0.75.
    EXPECT_NEAR(NPointFields::GetGrooveZOffset(out[ramp + 3 * n - 1]),
                -0.75 + 1.5 * (3.0 * n - 1.0) / (3.0 * n), 1e-12);
    EXPECT_DOUBLE_EQ(NPointFields::GetGrooveZOffset(out[ramp + 3 * n]), 0.75);
    EXPECT_DOUBLE_EQ(NPointFields::GetGrooveZOffset(out.back()), 0.75);
    EXPECT_TRUE(spiral.GetCutOutline().empty());
}

TEST(NWideGrooveSpiralPath, RefusesSettingsWithoutAStep) {
    const NSpiralParameters params(testsupport::PlainSpiralValues(1, NPhaseType::kGrooving));
    // Groover width and widening feed are divisors in the step and widening counts, so 0 gives no
    // usable quotient. The unset groove width would give a step count far beyond int32_t.
    const struct {
        const char* name;
        NWideGroove groove;
    } cases[] = {
        {"a groover of no width", Groove(3.0, 0.0, 0.5)},
        {"no widening feed", Groove(3.0, 1.5, 0.0)},
        {"a groove width that is not set", Groove(3.4028234663852886e38, 1.5, 0.5)},
    };
    for (const auto& c : cases) {
        // The constructor runs outside the lambda, so the refusal has to come from Build; an
        // exception thrown here would fail the test.
        NWideGrooveSpiralPath spiral(params, c.groove);
        EXPECT_EQ(testsupport::ToolPathErrorOf(
                      [&] { spiral.Build(CirclePath(31.0, 100), CirclePath(30.0, 100)); }),
                  NToolPathError::kInvalidSetting)
            << c.name;
    }
}

TEST(NTwoPhaseWideGrooveSpiralPath, TakesTheGrooveDepthForItsPhases) {
    NSpiralParameters::NValues v = testsupport::PlainSpiralValues(-1, NPhaseType::kGrooving);
    // The groove depth of 1.0 mm splits into 0.8 mm for phase one and 0.2 mm for phase two. The
    // step count still follows the widths: ceil(2.0 / 1.5 + 0.1) = ceil(1.43) = 2.
    v.finalShapeBuffer = 0.2;
    v.phaseOneFeed = 0.4;
    v.phaseTwoFeed = 0.1;
    v.phaseOneSpeed = 3.0;
    v.phaseTwoSpeed = 1.5;
    const NSpiralParameters params(v);
    NTwoPhaseWideGrooveSpiralPath spiral(params, Groove(2.0, 1.5, 0.5));
    const std::vector<NPoint5D> out = spiral.Build(CirclePath(31.0, 100), CirclePath(30.0, 100));
    EXPECT_EQ(spiral.GetPhaseOneRevolutions(), 2) << "0.8 mm at 0.4";
    EXPECT_EQ(spiral.GetPhaseTwoRevolutions(), 2) << "0.2 mm at 0.1";
    EXPECT_EQ(spiral.GetStepCount(), 2);
    EXPECT_NEAR(out[0].GetRadius(), 31.0, 1e-9) << "phase one starts on the start path";
    EXPECT_EQ(NPointFields::GetFeed(out[0]), 3.0);
    const auto one = static_cast<size_t>(spiral.GetPhaseOneCount());
    // Both phases lie within the first step, so the phase-one count indexes the whole list
    // directly.
    EXPECT_NEAR(out[one].GetRadius(), 30.2, 1e-9) << "phase two starts on the intermediate path";
    EXPECT_EQ(NPointFields::GetFeed(out[one]), 1.5);
}

}  // namespace
