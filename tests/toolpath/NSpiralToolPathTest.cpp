/*
 * Checks the spiral that takes a tool from a start path in to a final path, mostly on concentric
 * circles so that each radius can be worked by hand. Begin settles the entry angle and the pass
 * count; Build returns the points of up to four sections in order: run-on, spiral, final shape and
 * lift-off. The section counts locate the points in the result, so many checks index from them.
 * Further tests cover the variant that spirals in Z, the processor that publishes the path, and
 * the errors that must end a walk which cannot finish.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/toolpath/NOutlineChain.h"
#include "src/toolpath/NPhaseCalculationSystem.h"
#include "src/toolpath/NSpiralPath.h"
#include "src/toolpath/NSpiralToolPath.h"
#include "src/toolpath/NToolPathErrors.h"
#include "support/ToolPathShapes.h"

namespace {

using testsupport::CirclePath;

// Shared settings in which only the pass count varies: 0 leaves the spiral section out, and -1 has
// the count worked out from the stock.
NSpiralParameters::NValues Plain(int32_t passCount) {
    return testsupport::PlainSpiralValues(passCount);
}

TEST(NSpiralPath, EntryAngleComesFromTheSettingsUnlessFixed) {
    const struct {
        double entry, start;
        bool fixed;
        double expected;
    } cases[] = {{30.0, 45.0, false, 345.0},
                 {45.0, 45.0, false, 0.0},
                 {90.0, 10.0, false, 80.0},
                 {30.0, 45.0, true, 57.29577951308232}};
    for (const auto& c : cases) {
        NSpiralParameters::NValues v = Plain(1);
        v.entryAngle = c.entry;
        v.startAngle = c.start;
        const NSpiralParameters params(v);
        NSpiralPath spiral(params);
        if (c.fixed) {
            spiral.SetEntryAngle(1.0);
            // Without this flag Begin works the angle out from the settings, as in the other
            // cases, so it has to be set before Begin.
            spiral.SetEntryFixed(true);
        }
        spiral.Begin(CirclePath(40.0, 400), CirclePath(30.0, 400));
        EXPECT_NEAR(spiral.GetEntryAngle(), c.expected, 1e-9) << c.entry << " " << c.start;
    }
}

TEST(NSpiralPath, SectionCountsFollowTheSettings) {
    // At 400 points a step is 0.9 degrees, so 89.5 degrees needs 100 steps: the lift-off has 100
    // points and the run-on one more. The final shape is a full turn and one point to close it,
    // 401, while the safety bevel phases add a second, giving 362 for 360 points and 402 for 400.
    const struct {
        const char* name;
        int32_t phaseType;
        int n;
        double startAngle, startDistance, endAngle, endDistance;
        int32_t runOn, finalShape, liftOff;
    } cases[] = {
        {"no run-on without angle and distance", 3, 400, 0.0, 0.0, 0.0, 0.0, 0, 401, 0},
        {"a start angle without a distance stops at once", 3, 400, 10.0, 0.0, 0.0, 0.0, 0, 401, 0},
        {"run-on and lift-off of about 90 degrees", 3, 400, 89.5, 3.0, 89.5, 3.0, 101, 401, 100},
        {"a safety bevel runs past the turn", 25, 360, 0.0, 0.0, 0.0, 0.0, 0, 362, 0},
        {"and 400 points give 402", 23, 400, 0.0, 0.0, 0.0, 0.0, 0, 402, 0},
    };
    for (const auto& c : cases) {
        NSpiralParameters::NValues v = Plain(0);
        v.phaseType = c.phaseType;
        v.startAngle = c.startAngle;
        v.startDistance = c.startDistance;
        v.endAngle = c.endAngle;
        v.endDistance = c.endDistance;
        const NSpiralParameters params(v);
        NSpiralPath spiral(params);
        const std::vector<NPoint5D> out =
            spiral.Build(CirclePath(40.0, c.n), CirclePath(30.0, c.n));
        EXPECT_EQ(spiral.GetRunOnCount(), c.runOn) << c.name;
        EXPECT_EQ(spiral.GetSpiralCount(), 0) << c.name << ": pass count 0, no spiral";
        EXPECT_EQ(spiral.GetFinalShapeCount(), c.finalShape) << c.name;
        EXPECT_EQ(spiral.GetLiftOffCount(), c.liftOff) << c.name;
        // No point is dropped on plain circles, so the path is as long as the sum of its sections;
        // a later test shows a case where it is shorter.
        EXPECT_EQ(out.size(), static_cast<size_t>(c.runOn + c.finalShape + c.liftOff)) << c.name;
    }
}

TEST(NSpiralPath, PassCountComesFromTheLargestStockAboveTheMinimumDifference) {
    // Only stock strictly above the minimum counts, so 2 mm against a minimum of 2.0 needs no
    // pass. Once it counts, all of it is divided by the feed and rounded up: 2.5 mm at 1 mm gives
    // 3 passes, not the 1 that the 0.5 mm above the minimum would need.
    const struct {
        double start, minimum, feed;
        int32_t passes;
    } cases[] = {
        {32.0, 0.0, 1.0, 2},   // 2 mm of stock at 1 mm per revolution
        {32.0, 2.0, 1.0, 0},   // differences of at most 2.0 do not count
        {32.5, 2.0, 1.0, 3},   // 2.5 mm
        {32.0, 0.0, 0.75, 3},  // ceil(2.667)
        {32.0, 0.0, 2.0, 1},   // exactly one feed
    };
    for (const auto& c : cases) {
        NSpiralParameters::NValues v = Plain(-1);
        v.feed = c.feed;
        const NSpiralParameters params(v);
        NSpiralPath spiral(params);
        spiral.SetMinimumDifference(c.minimum);
        // Base points: the outlines (30 and start - 10 ... ): the stock is start - 30 in base
        // radius.
        spiral.Begin(CirclePath(c.start + 10.0, 400, c.start), CirclePath(40.0, 400, 30.0));
        EXPECT_EQ(spiral.GetPassCount(), c.passes) << c.start << " " << c.minimum << " " << c.feed;
    }
}

TEST(NSpiralPath, SpiralClosesInFromTheStartPathToTheFinalPath) {
    const NSpiralParameters params(Plain(2));
    NSpiralPath spiral(params);
    const std::vector<NPoint5D> out = spiral.Build(CirclePath(40.0, 400), CirclePath(30.0, 400));
    // Two turns of 400 steps, one more when the summed steps fall a rounding short of them.
    const int spiralCount = spiral.GetSpiralCount();
    ASSERT_TRUE(spiralCount == 800 || spiralCount == 801) << spiralCount;
    ASSERT_EQ(out.size(), static_cast<size_t>(spiralCount) + 401u);
    // The fraction starts at 1 and ends at 1 / spiralCount, so the spiral stops just short of the
    // final path and the first final-shape point is the first to lie on it.
    for (int k = 0; k < spiralCount; ++k) {
        const double t = 1.0 - static_cast<double>(k) / spiralCount;
        ASSERT_NEAR(out[k].GetRadius(), 30.0 + 10.0 * t, 1e-9) << k;
        ASSERT_NEAR(out[k].GetBaseRadius(), 20.0 + 10.0 * t, 1e-9) << k;
        ASSERT_NEAR(out[k].GetFinalRadius(), 20.0, 1e-9) << k << ": the third point is the base";
    }
    for (size_t k = static_cast<size_t>(spiralCount); k < out.size(); ++k) {
        ASSERT_NEAR(out[k].GetRadius(), 30.0, 1e-9) << "final shape on the final path";
    }
    // Clockwise false walks the final path backwards with the same section lengths.
    NSpiralParameters::NValues v = Plain(2);
    v.clockwise = false;
    const NSpiralParameters backwards(v);
    NSpiralPath reverse(backwards);
    const std::vector<NPoint5D> back = reverse.Build(CirclePath(40.0, 400), CirclePath(30.0, 400));
    ASSERT_EQ(back.size(), out.size());
    // Angles are compared by their difference round the circle, so two equal directions on either
    // side of 0 still match.
    EXPECT_NEAR(AngleDifference(back[0].GetAngle().GetRadians(), out[0].GetAngle().GetRadians()),
                0.0, 1e-12)
        << "the same entry";
    // One step is 2 pi / 400. Both directions start at the same entry point and part from the
    // second point on.
    EXPECT_NEAR(AngleDifference(back[1].GetAngle().GetRadians(),
                                out[0].GetAngle().GetRadians() - kTwoPi / 400),
                0.0, 1e-12)
        << "then one step backwards";
}

TEST(NSpiralPath, RunOnApproachesFromOutsideAndSkipsPointsOutsideTheStartPath) {
    NSpiralParameters::NValues v = Plain(0);
    v.startAngle = 89.5;
    v.startDistance = 3.0;
    v.startSpeed = 2.5;
    v.entryAngle = 89.5;  // the run-on starts at 0 degrees
    const NSpiralParameters params(v);
    std::vector<NPoint5D> final = CirclePath(30.0, 400);
    // Point 20 lies at 18 degrees, inside the run-on, which covers about the first 90 degrees. Its
    // 41 mm is beyond the start path at 40.
    final[20].Set(41.0, final[20].GetAngle());  // outside the start path
    NSpiralPath spiral(params);
    const std::vector<NPoint5D> out = spiral.Build(CirclePath(40.0, 400), final);
    ASSERT_EQ(spiral.GetRunOnCount(), 101);
    // GetItemCount is the sum of the planned sections, 101 + 401 = 502, and one of those points is
    // not made.
    EXPECT_EQ(out.size(), static_cast<size_t>(spiral.GetItemCount() - 1))
        << "the point outside the start path makes no run-on point";
    EXPECT_NEAR(out[0].GetRadius(), 43.0, 1e-9) << "the start distance outside the start path";
    EXPECT_EQ(out[0].GetAuxValueA(), 2.5) << "at the start speed";
    // The skipped point moves later ones forward by one, so index 50 holds run-on step 51: 40 + 3
    // * 50/101, about 41.49 mm.
    EXPECT_NEAR(out[50].GetRadius(), 40.0 + 3.0 * (1.0 - 51.0 / 101.0), 1e-9);

    // The processor publishes what was made and reports that many items.
    const NSpiralParameters processorParams(v);
    // The two shapes are added before the spiral that reads them, and AddProcessor hands back
    // plain pointers to link them with. The settings are passed by address and are declared before
    // the system, so they outlive it.
    NPhaseCalculationSystem system("Roughing", nullptr, nullptr);
    auto* s = system.AddProcessor(std::make_unique<NStartShape>(testsupport::Circle(40.0, 400)));
    std::vector<NPoint> bump = testsupport::Circle(30.0, 400);
    bump[20].SetPolar(41.0, bump[20].GetAngle());
    auto* f = system.AddProcessor(std::make_unique<NStartShape>(bump));
    auto* spiralProcessor =
        system.AddProcessor(std::make_unique<NSpiralToolPath>(s, f, &processorParams));
    ASSERT_TRUE(system.Run().IsComplete());
    // Unlike the spiral's own GetItemCount above, the processor's count leaves out the skipped
    // point.
    EXPECT_EQ(spiralProcessor->GetItemCount(), spiralProcessor->GetOutput().GetCount());
    EXPECT_EQ(spiralProcessor->GetOutput().GetCount(), out.size());
}

TEST(NSpiralPath, LiftOffLeavesByTheEndDistance) {
    // The sign selects the shape of the exit. A positive distance grows evenly from 0, so the last
    // of 50 points is 3 * 49/50 = 2.94 mm out; a negative one applies in full from the first
    // point, here 2 mm inward.
    for (const double endDistance : {3.0, -2.0}) {
        NSpiralParameters::NValues v = Plain(0);
        v.endAngle = 44.5;
        v.endDistance = endDistance;
        v.endSpeed = 9.0;
        const NSpiralParameters params(v);
        NSpiralPath spiral(params);
        const std::vector<NPoint5D> out =
            spiral.Build(CirclePath(40.0, 400), CirclePath(30.0, 400));
        const int32_t liftOff = spiral.GetLiftOffCount();
        ASSERT_EQ(liftOff, 50);
        for (int j = 0; j < liftOff; ++j) {
            // The lift-off is the last section, so its points are counted back from the end.
            const NPoint5D& p = out[out.size() - liftOff + j];
            const double d = endDistance < 0.0 ? endDistance : endDistance * j / liftOff;
            EXPECT_NEAR(p.GetRadius(), 30.0 + d, 1e-9) << endDistance << " " << j;
            EXPECT_NEAR(p.GetBaseRadius(), 20.0 + d, 1e-9);
            // Only the tool centre and the base move away; the final point stays on the contour at
            // 20 mm.
            EXPECT_NEAR(p.GetFinalRadius(), 20.0, 1e-9);
            EXPECT_EQ(p.GetAuxValueA(), 9.0);
        }
    }
}

TEST(NSpiralZPath, SpiralsInZOverTheFinalPath) {
    NSpiralParameters::NValues v = Plain(7);  // ignored: the depth decides
    v.phaseType = NPhaseType::kBackSafetyBevel;
    v.feed = 0.5;
    v.endAngle = 3.5;
    v.endDistance = 2.0;
    const NSpiralParameters params(v);
    // A depth of 1.0 mm at a feed of 0.5 gives the two passes. The start path at 40 mm has no
    // influence on the radius, since the descent is in Z alone.
    NSpiralZPath spiral(params, 1.0);
    const std::vector<NPoint5D> out = spiral.Build(CirclePath(40.0, 400), CirclePath(30.0, 400));
    EXPECT_EQ(spiral.GetPassCount(), 2);
    ASSERT_EQ(spiral.GetLiftOffCount(), 4);
    // The lift-off rises with the square of the way covered: 2.0 * (j / 4)^2 gives 0, 0.125, 0.5
    // and 1.125, so it leaves the surface gently and ends below the full 2 mm.
    const double liftOffZ[] = {0.0, 0.125, 0.5, 1.125};
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(out[out.size() - 4 + j].GetZ(), liftOffZ[j], 1e-12) << j;
    }
    EXPECT_NEAR(out[0].GetZ(), 1.0, 1e-12) << "the spiral starts at the depth";
    for (const NPoint5D& p : out) {
        ASSERT_NEAR(p.GetRadius(), 30.0, 1e-9) << "every point on the final path";
    }
}

TEST(NSpiralPath, FinishingSpiralOffsetsRevolutionsAndCutsAnOutline) {
    NSpiralParameters::NValues v = Plain(2);
    v.phaseType = NPhaseType::kFinishing;
    // In the finishing phase the spiral starts this far outside the final path, at 31 mm, and not
    // on the start path at 32.
    v.roughDifferential = 1.0;
    const NSpiralParameters params(v);
    NSpiralPath spiral(params);
    const std::vector<NPoint5D> out = spiral.Build(CirclePath(32.0, 400), CirclePath(30.0, 400));
    const int spiralCount = spiral.GetSpiralCount();
    ASSERT_TRUE(spiralCount == 800 || spiralCount == 801) << spiralCount;
    ASSERT_EQ(out.size(), static_cast<size_t>(spiralCount) + 401u);
    EXPECT_NEAR(out[0].GetRadius(), 31.0, 1e-9) << "the rough differential outside the final path";
    EXPECT_NEAR(out[spiralCount - 1].GetRadius(), 30.0 + 1.0 / spiralCount, 1e-9);
    const std::vector<NPoint5D>& cut = spiral.GetCutOutline();
    ASSERT_EQ(cut.size(), 400u);
    // The cut outline starts at angle 0 exactly, wherever the spiral itself enters.
    EXPECT_EQ(cut[0].GetAngle().GetRadians(), 0.0);
    for (const NPoint5D& p : cut) {
        ASSERT_NEAR(p.GetRadius(), 20.0, 1e-3) << "the final path less the tool radius";
    }
}

TEST(NSpiralPath, RefusesPathsItCannotWalk) {
    const NSpiralParameters params(Plain(1));
    {
        NSpiralPath spiral(params);
        EXPECT_THROW(spiral.Begin(CirclePath(40.0, 400), CirclePath(30.0, 1)), NToolPathException);
    }
    {
        // A final path that goes out along an arc and back: a lap adds up to nothing.
        std::vector<NPoint5D> arc;
        // The arc covers 0 to 0.49 rad. Its 49 forward steps add up to 0.49, and the step from the
        // last point back to the first takes the same away, so the angle walked never grows into a
        // full turn and the walk must stop itself.
        for (int i = 0; i < 50; ++i) {
            NPoint5D p;
            p.Set(30.0, NAngle(0.01 * i, NAngle::kRadians));
            arc.push_back(p);
        }
        NSpiralPath spiral(params);
        // The error number matters here, so the exception is caught by hand. FAIL returns from the
        // test and throws nothing, so the catch below cannot swallow it.
        try {
            spiral.Begin(CirclePath(40.0, 400), arc);
            FAIL() << "the walk round the path must end";
        } catch (const NToolPathException& e) {
            EXPECT_EQ(e.GetNumber(), NToolPathError::kNotConverged);
        }
    }
    {
        // A start path that covers only part of the turn: the spiral would reach for a radius
        // that does not exist.
        std::vector<NPoint5D> arc;
        // This arc spans 0.49 rad, about 28 degrees. At most angles of the turn there is no start
        // radius to wind in from, so Build has to report a failed calculation.
        for (int i = 0; i < 50; ++i) {
            NPoint5D p;
            p.Set(40.0, NAngle(0.01 * i, NAngle::kRadians));
            arc.push_back(p);
        }
        NSpiralPath spiral(params);
        try {
            spiral.Build(arc, CirclePath(30.0, 400));
            FAIL() << "the start path must surround the centre";
        } catch (const NToolPathException& e) {
            EXPECT_EQ(e.GetNumber(), NToolPathError::kCalculationFailed);
        }
    }
    {
        // A pass count of -1 asks for stock divided by feed; with a fixed count the feed of 0
        // would not come into that division.
        NSpiralParameters::NValues v = Plain(-1);
        v.feed = 0.0;
        const NSpiralParameters zeroFeed(v);
        NSpiralPath spiral(zeroFeed);
        try {
            spiral.Begin(CirclePath(40.0, 400), CirclePath(30.0, 400));
            FAIL() << "no number of revolutions removes stock at feed 0";
        } catch (const NToolPathException& e) {
            EXPECT_EQ(e.GetNumber(), NToolPathError::kInvalidSetting);
        }
    }
}

// Reaches the final-shape extension with sections set by hand.
class ExtensionProbe : public NSpiralPath {
public:
    using NSpiralPath::NSpiralPath;
    int32_t Extend(std::vector<NPoint5D> final, int32_t finalShape, int32_t liftOff) {
        mFinal = NPathLookup(std::move(final));
        // With no run-on and no spiral, the final shape starts at the path's first point and the
        // lift-off window follows straight after it, so the indices in the tests are those of the
        // path itself.
        mRunOnCount = 0;
        mSpiralCount = 0;
        mFinalShapeCount = finalShape;
        mLiftOffCount = liftOff;
        ExtendFinalShape();
        // ExtendFinalShape works on the member in place, so the grown count is read back from
        // there.
        return mFinalShapeCount;
    }
};

// A path at a constant 30 mm that keeps the angles exactly as given, so a test can place a
// backward step at a chosen index.
std::vector<NPoint5D> Angles(const std::vector<double>& angles) {
    std::vector<NPoint5D> path;
    for (const double a : angles) {
        NPoint5D p;
        p.Set(30.0, NAngle(a, NAngle::kRadians));
        path.push_back(p);
    }
    return path;
}

TEST(NSpiralPath, FinalShapeExtendsPastBackwardStepsAndStopsWhenItCannot) {
    const NSpiralParameters params(Plain(0));
    {
        // Lift-off windows of 2 from point 1: backward steps at 1 -> 2 (first of its window, no
        // extension) and 4 -> 5 (second of its window: one more final-shape point).
        ExtensionProbe probe(params);
        // The count goes from 1 to 2: of the two falls in angle, 0.6 to 0.5 and 1.5 to 1.4, only
        // the later one adds a point.
        EXPECT_EQ(probe.Extend(Angles({0.0, 0.6, 0.5, 1.0, 1.5, 1.4, 2.0, 2.5}), 1, 2), 2);
    }
    {
        // Every window's only backward step is its first point: no pass extends anything, and
        // the scan would go round for ever.
        ExtensionProbe probe(params);
        try {
            // With four points and windows of two, a window can only start at point 1 or 3. The
            // falls from 0.5 to 0.4 and from 0.9 round to 0.0 are therefore first in their window
            // on every lap, and only a limit on the scan ends it.
            probe.Extend(Angles({0.0, 0.5, 0.4, 0.9}), 1, 2);
            FAIL() << "the extension must end";
        } catch (const NToolPathException& e) {
            EXPECT_EQ(e.GetNumber(), NToolPathError::kNotConverged);
        }
    }
}

}  // namespace
