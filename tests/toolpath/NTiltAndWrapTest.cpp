/*
 * Pins down how lens tilts are derived, limited and reduced, from the bare angle functions up to
 * the processors that apply them to a whole path. The first tests call the NTiltGeometry functions
 * directly. The later ones add a processor to an NPhaseCalculationSystem, run it and read the
 * result through the pointer from AddProcessor, while the system owns the processor. A fake
 * collision checker decides which tilts are reachable, and a fake source supplies path points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "src/job/NBevel.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NLocalBevel.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NTool.h"
#include "src/toolpath/NPhaseCalculationSystem.h"
#include "src/toolpath/NTiltAndWrap.h"
#include "src/toolpath/NToolPathErrors.h"
#include "src/utils/core/NUnset.h"
#include "support/ToolPathFakes.h"
#include "support/ToolPathShapes.h"

namespace {

using namespace NTiltGeometry;

// Radians in one degree; the tables give degrees and are scaled by this where a call takes
// radians.
constexpr double kWrapDeg = kPi / 180.0;

TEST(NTiltGeometry, HoldsEachKindOfTiltWithinItsLimits) {
    const double limit = 55.0 * kWrapDeg;
    // FixedTilt takes its first angle in degrees, GrooveTilt in radians. Both cap before they
    // reduce: 60 with a limit of 55 and a reduction of 5 gives 50, where reducing first would
    // leave 55. Below 0 they differ: FixedTilt goes to -5, GrooveTilt stops at 0.
    const struct {
        const char* name;
        double tilt, expected;
    } cases[] = {
        {"a fixed angle", FixedTilt(10.0, 0.0, limit), 10.0 * kWrapDeg},
        {"a fixed angle above the limit", FixedTilt(60.0, 0.0, limit), limit},
        {"a fixed angle below its reduction goes negative", FixedTilt(10.0, 15.0 * kWrapDeg, limit),
         -5.0 * kWrapDeg},
        {"a groove tilt below its reduction stops at 0",
         GrooveTilt(20.0 * kWrapDeg, 30.0 * kWrapDeg, limit), 0.0},
        {"a groove tilt above the limit", GrooveTilt(70.0 * kWrapDeg, 0.0, limit), limit},
        // The tilt check finds its reduction on limited tilts, so it is taken off the limit.
        {"a fixed angle above the limit, reduced", FixedTilt(60.0, 5.0 * kWrapDeg, limit),
         limit - 5.0 * kWrapDeg},
        {"a groove tilt above the limit, reduced",
         GrooveTilt(70.0 * kWrapDeg, 5.0 * kWrapDeg, limit), limit - 5.0 * kWrapDeg},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.tilt, c.expected, 1e-12) << c.name;
    }

    const auto eye = testsupport::MakeEye(6.0);
    const NBevel& bevel = *eye->GetFinishedLens()->GetBevel();
    // GetBaseCurveAngle takes and returns degrees, while DynamicTilt wants the same direction in
    // radians.
    const double normal = bevel.GetBaseCurveAngle(25.0, 30.0) * kWrapDeg;
    EXPECT_NEAR(DynamicTilt(bevel, 25.0, 30.0 * kWrapDeg, 1.0 * kWrapDeg, limit),
                normal - 1.0 * kWrapDeg, 1e-12);
    EXPECT_EQ(DynamicTilt(bevel, 25.0, 30.0 * kWrapDeg, 90.0 * kWrapDeg, limit), 0.0)
        << "never negative";
    EXPECT_NEAR(DynamicTilt(bevel, 25.0, 30.0 * kWrapDeg, 1.0 * kWrapDeg, normal / 2.0),
                normal / 2.0 - 1.0 * kWrapDeg, 1e-12)
        << "a normal beyond the limit is reduced from the limit";
    // The limit is 27.5 degrees here, so a lateral angle of 40 is cut to 27.5 and then reduced to
    // 25.5.
    EXPECT_NEAR(DrillTilt(bevel, 40.0, 25.0, 0.0, 2.0 * kWrapDeg, limit / 2.0),
                limit / 2.0 - 2.0 * kWrapDeg, 1e-12)
        << "a lateral angle beyond the limit is reduced from the limit";
    EXPECT_EQ(DrillTilt(bevel, 0.0, 25.0, 0.0, 5.0 * kWrapDeg, limit), 0.0)
        << "a lateral angle of 0 and a reduction give 0, not a negative tilt";
    EXPECT_NEAR(DrillTilt(bevel, 10.0, 25.0, 0.0, 2.0 * kWrapDeg, limit), 8.0 * kWrapDeg, 1e-12);
    // Unset is not the same as 0: a lateral angle of 0 means no tilt, as above, while the unset
    // value switches to the normal.
    EXPECT_NEAR(DrillTilt(bevel, NUtils::kUnsetReal, 25.0, 30.0 * kWrapDeg, 0.0, limit), normal,
                1e-12)
        << "no lateral angle: the front surface's normal";
    // DynamicTilt gives 0 for these same arguments; a caller of PointNormalTilt has to cope with a
    // negative tilt.
    EXPECT_NEAR(PointNormalTilt(bevel, 25.0, 30.0 * kWrapDeg, 90.0 * kWrapDeg, limit),
                normal - kPi / 2.0, 1e-12)
        << "the drilling tilt of the edge processors has no floor";
}

TEST(NTiltGeometry, LocalBevelsRampToTheirTiltAndBack) {
    const double limit = 55.0 * kWrapDeg;
    const double t0 = 5.0 * kWrapDeg;
    // The angles are ramp start, full tilt from, full tilt to and ramp end. From a base of 5, the
    // fixed bevel blends towards 20, so half way is 12.5. The relative one adds its share of 20,
    // so half way is 5 + 10 = 15 and on the bevel 25.
    const std::vector<NLocalBevel> fixed = {NLocalBevel(30.0, 40.0, 60.0, 70.0, 'F', 20.0)};
    const std::vector<NLocalBevel> relative = {NLocalBevel(30.0, 40.0, 60.0, 70.0, 'R', 20.0)};
    const struct {
        double angle, fixed, relative;
    } cases[] = {
        {20.0, 5.0, 5.0},    // before the bevel
        {35.0, 12.5, 15.0},  // half way up the ramp
        {50.0, 20.0, 25.0},  // on the bevel
        {65.0, 12.5, 15.0},  // half way down
        {80.0, 5.0, 5.0},    // past it
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ApplyLocalBevels(fixed, c.angle * kWrapDeg, t0, limit), c.fixed * kWrapDeg,
                    1e-12)
            << c.angle;
        EXPECT_NEAR(ApplyLocalBevels(relative, c.angle * kWrapDeg, t0, limit),
                    c.relative * kWrapDeg, 1e-12)
            << c.angle;
    }
    // A fixed bevel keeps to the machine's limit and never tilts the lens the other way.
    const std::vector<NLocalBevel> steep = {NLocalBevel(30.0, 40.0, 60.0, 70.0, 'F', 70.0)};
    EXPECT_NEAR(ApplyLocalBevels(steep, 50.0 * kWrapDeg, t0, limit), limit, 1e-12);
    // A tenth of the way up the ramp the blend is -10 + 0.1 * 30 = -7, which is raised to 0.
    // Blending from 0 instead would give 2.
    EXPECT_NEAR(ApplyLocalBevels(fixed, 31.0 * kWrapDeg, -10.0 * kWrapDeg, limit), 0.0, 1e-12)
        << "the ramp up from a negative tilt starts at 0";
    const std::vector<NLocalBevel> steepRelative = {NLocalBevel(30.0, 40.0, 60.0, 70.0, 'R', 70.0)};
    // The sum 5 + 70 = 75 passes the limit of 55, so the cap on fixed bevels does not hold for
    // relative ones.
    EXPECT_NEAR(ApplyLocalBevels(steepRelative, 50.0 * kWrapDeg, t0, limit), 75.0 * kWrapDeg, 1e-12)
        << "a relative bevel adds its tilt as it is";
    const std::vector<NLocalBevel> invalid = {NLocalBevel(30.0, 40.0, 60.0, 70.0, 'F', 0.0)};
    EXPECT_EQ(ApplyLocalBevels(invalid, 50.0 * kWrapDeg, t0, limit), t0) << "no tilt, no bevel";
}

TEST(NTiltGeometry, LimitsTheGrooveTiltToTheShaftsClearance) {
    // 3 mm from the groover's edge to its shaft, less a groove of 0.8: 0.2 mm of room.
    const NGrooveClearance clearance{6.0, 4.0, 0.8};
    const double t0 = 20.0 * kWrapDeg;
    // At 20 degrees this edge moves sideways by 0.1 * sin(20) = 0.034 mm, within the 0.2 mm of
    // room, so the tilt comes back unchanged.
    EXPECT_EQ(LimitGrooveTilt(t0, 0.0, -1.0, 0.1, 0.0, clearance), t0)
        << "an edge of 0.1 mm above the apex clears the shaft";
    const double limited = LimitGrooveTilt(t0, 0.0, -1.0, 2.0, 0.0, clearance);
    // The largest clear tilt is asin(0.2 / 2), about 5.74 degrees, and the spare degree leaves
    // 4.74. The result is held to a window one kGrooveStep wide below that, not to an exact value.
    const double clear = std::asin(0.1);  // sin(t) * 2 = 0.2
    EXPECT_LE(limited, clear - kOneDegree + 1e-12) << "a degree more than needed";
    EXPECT_GT(limited, clear - kOneDegree - kGrooveStep);
    EXPECT_EQ(LimitGrooveTilt(t0, 0.0, -1.0, 2.0, 0.0, NGrooveClearance{6.0, 4.0, 5.0}), 0.0)
        << "no room at all: the tilt goes to 0, not below";
}

// The phase's converted path: n points at B = tilt.
std::vector<NToolPathPoint> Points(size_t n, double tilt) {
    std::vector<NToolPathPoint> points(n);
    for (size_t i = 0; i < n; ++i) {
        // The fifth value is the tilt B. The sixth is C, which grows by 0.01 per point, so a
        // checker can tell from it which point it was given.
        points[i].SetAll(30.0, 0.0, 0.0, 0.0, tilt, 0.01 * static_cast<double>(i), 20.0, 0.0);
    }
    return points;
}

TEST(NCheckTiltStatus, RaisesTheReductionUntilEveryPointIsReachable) {
    // A collision raises the reduction a degree at a time until the point is reachable, then one
    // spare degree is added: 11 against 10.5 needs 1 + 1 = 2, and 12 needs 2 + 1 = 3. For 2.5
    // against 0 the tilt goes to 1.5, 0.5 and stops at 0, so 2.5 + 1 = 3.5. A drill adds its one
    // step to the incoming 1, without the spare degree, and keeps status 0.
    const struct {
        const char* name;
        int32_t phaseType;
        double tilt, largest, incoming, reduction;
        int32_t status;
    } cases[] = {
        {"nothing collides", 13, 10.0, 30.0, 0.0, 0.0, 0},
        {"a reduction from an earlier phase still asks", 13, 10.0, 30.0, 3.0, 3.0, 17},
        {"one step and the extra degree", 13, 11.0, 10.5, 0.0, 2.0, 17},
        {"two steps", 13, 12.0, 10.5, 0.0, 3.0, 17},
        {"grooving", 15, 11.0, 10.5, 0.0, 2.0, 18},
        {"dry polishing", 19, 11.0, 10.5, 0.0, 2.0, 21},
        {"wet polishing", 21, 11.0, 10.5, 0.0, 2.0, 22},
        {"a point reduced to no tilt", 13, 2.5, 0.0, 0.0, 3.5, 17},
        {"a drill adds its own reduction without a degree or a question", 27, 11.0, 10.5, 1.0, 2.0,
         0},
    };
    for (const auto& c : cases) {
        NTool tool;
        tool.mPosition.SetValue(3);
        NSpiralParameters::NValues v;
        v.phaseType = c.phaseType;
        v.tool = &tool;
        const NSpiralParameters params(v);
        testsupport::CountingCollisionChecker checker;
        const double largest = c.largest * kWrapDeg;
        checker.largestTilt = [largest](const NToolPathPoint&) { return largest; };
        // The check works on this list through a pointer and empties it, so each row needs a fresh
        // one.
        std::vector<NToolPathPoint> points = Points(20, c.tilt * kWrapDeg);
        NPhaseCalculationSystem system("Finishing", nullptr, nullptr);
        auto* check = system.AddProcessor(
            std::make_unique<NCheckTiltStatus>(&points, &params, &checker, c.incoming * kWrapDeg));
        ASSERT_TRUE(system.Run().IsComplete()) << c.name;
        EXPECT_NEAR(check->GetTiltReduction(), c.reduction * kWrapDeg, 1e-12) << c.name;
        EXPECT_EQ(check->GetStatus(), c.status) << c.name;
        EXPECT_TRUE(points.empty()) << c.name << ": the list is emptied for the next conversion";
    }
}

TEST(NCheckTiltStatus, RefusesAPathWhosePointCollidesWithoutTilt) {
    NTool tool;
    NSpiralParameters::NValues v;
    v.phaseType = NPhaseType::kFinishing;
    v.tool = &tool;
    const NSpiralParameters params(v);
    testsupport::CountingCollisionChecker checker;
    // Point 7 collides however little it is tilted.
    checker.largestTilt = [](const NToolPathPoint& p) {
        // C is 0.07 at point 7, compared with a tolerance because the product is rounded. A
        // largest tilt of -1 lies below even an untilted point, so no reduction helps, while 1
        // radian is well above the 10 degrees of the others.
        return std::fabs(p.GetC() - 0.07) < 1e-9 ? -1.0 : 1.0;
    };
    std::vector<NToolPathPoint> points = Points(20, 10.0 * kWrapDeg);
    NPhaseCalculationSystem system("Finishing", nullptr, nullptr);
    system.AddProcessor(std::make_unique<NCheckTiltStatus>(&points, &params, &checker, 0.0));
    const NPhaseCalculationSystem::NResult result = system.Run();
    EXPECT_EQ(result.code, NToolPathError::kUnreachablePoint) << result.text;
    // Seven points pass first and point 7 takes about eleven tries, some 18 checks. Restarting the
    // list at each retry would take over 80.
    EXPECT_LT(checker.checks, 40) << "about ten degrees of retries, then the point at no tilt";

    // Without a checker the check does nothing.
    std::vector<NToolPathPoint> unchecked = Points(5, 10.0 * kWrapDeg);
    NPhaseCalculationSystem free("Finishing", nullptr, nullptr);
    auto* check = free.AddProcessor(
        std::make_unique<NCheckTiltStatus>(&unchecked, &params, nullptr, 2.0 * kWrapDeg));
    ASSERT_TRUE(free.Run().IsComplete());
    // An incoming reduction alone gives status 17 when there is a checker; without one it passes
    // through unchanged and the status stays 0.
    EXPECT_EQ(check->GetTiltReduction(), 2.0 * kWrapDeg);
    EXPECT_EQ(check->GetStatus(), 0);
}

// A finishing chain's tilt: the final path round the lens, the tool and the cycle limits.
struct TiltBench {
    std::unique_ptr<NEye> eye = testsupport::MakeEye(6.0);
    NTool tool;
    NCycleParams cycle;
    NSpiralParameters::NValues values;

    // The values keep raw pointers to the members beside them, so a bench must stay where it was
    // built: a moved one would still point at the old tool and cycle.
    TiltBench() {
        tool.mToolDiameter.SetValue(20.0);
        // The 30 is the bevel limit that a fixed angle of 40 runs into below. The polishing offset
        // of 2 is added to the tilt on polishing passes.
        cycle.SetMaxTilts(30.0, 25.0, 20.0);
        cycle.SetPolishingTiltOffset(2.0);
        values.phaseType = NPhaseType::kFinishing;
        values.eye = eye.get();
        values.tool = &tool;
        values.cycleParams = &cycle;
        values.toolRadius = 10.0;
    }
    NEdge& Edge() { return *eye->GetFinishedLens()->GetEdge(); }

    // Runs the processor over a circle of tool centres 10 mm outside a round edge of 30 mm.
    std::vector<NPoint5D> Run(const NToolPathPhase* linked, double reduction) {
        // Built anew on each call, so changes a test makes to the values between runs take effect.
        const NSpiralParameters params(values);
        std::vector<NPoint5D> path = testsupport::CirclePath(40.0, 100);
        for (NPoint5D& p : path) {
            p.SetWrap(NAngle(0.3, NAngle::kRadians));
        }
        NPhaseCalculationSystem system("Finishing", nullptr, nullptr);
        auto* source = system.AddProcessor(std::make_unique<testsupport::PointSource>(path));
        auto* tilt = system.AddProcessor(std::make_unique<NFindTiltAndWrap>(
            source, source, &params, linked, reduction, 0.0, nullptr));
        const NPhaseCalculationSystem::NResult result = system.Run();
        // A fatal ASSERT returns void, which a function returning points cannot do, so this is an
        // EXPECT.
        EXPECT_TRUE(result.IsComplete()) << result.text;
        EXPECT_EQ(tilt->WriteCsvRow(0).substr(0, 16), "X,Y,Z,Tilt,Wrap\n");
        // The points are returned by value because the system and its processors are destroyed
        // here; a reference into the output would dangle.
        return tilt->GetOutput().GetPoints();
    }
};

TEST(NFindTiltAndWrap, TiltsByTheEdgeAngleAndKeepsTheWrap) {
    TiltBench bench;
    const NBevel& bevel = *bench.eye->GetFinishedLens()->GetBevel();
    const double normal = bevel.GetBaseCurveAngle(30.0, 0.0) * kWrapDeg;
    testsupport::FakePhase linked;
    linked.tilt = [](double) { return 7.0 * kWrapDeg; };
    // The reduction is 1 degree in each row. Fixed 12 gives 11, and fixed 40 is cut to 30 and
    // gives 29. Polishing adds 2: 12 - 1 + 2 = 13, while the linked phase's 7 skips the reduction,
    // so 7 + 2 = 9.
    const struct {
        const char* name;
        int32_t phaseType;
        bool fullRim;
        int32_t mode;
        double angle;
        const NToolPathPhase* linked;
        double expected;
    } cases[] = {
        {"a fixed edge angle less the reduction", 13, true, 'F', 12.0, nullptr, 11.0 * kWrapDeg},
        {"a fixed edge angle above the bevel limit, reduced from the limit", 13, true, 'F', 40.0,
         nullptr, 29.0 * kWrapDeg},
        {"the surface normal at the edge", 13, false, 'D', 0.0, nullptr, normal - 1.0 * kWrapDeg},
        {"the earlier phase's tilt, unreduced", 19, false, 'D', 0.0, &linked, 9.0 * kWrapDeg},
        {"a fixed angle on a polishing pass", 21, false, 'F', 12.0, nullptr, 13.0 * kWrapDeg},
    };
    for (const auto& c : cases) {
        bench.values.phaseType = c.phaseType;
        bench.values.edgeTypeFlag = c.fullRim;
        // The rows share one bench, so each sets whatever it varies. Both angles get the same
        // value, so the row holds whichever of them the rim type selects.
        bench.Edge().SetEdgeAngle(c.mode, c.angle);
        bench.Edge().SetRimlessAngle(c.mode, c.angle);
        const std::vector<NPoint5D> out = bench.Run(c.linked, 1.0 * kWrapDeg);
        ASSERT_EQ(out.size(), 100u) << c.name;
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_NEAR(out[i].GetTilt().GetRadians(), c.expected, 1e-9) << c.name << " " << i;
            ASSERT_EQ(out[i].GetWrap().GetRadians(), 0.3) << c.name;
        }
        const NPoint5D& p = out[10];
        if (c.fullRim) {
            // The apex is taken at the 30 mm edge radius, not at the tool centre's 40 mm, and at
            // the tilt left after limit and reduction.
            EXPECT_NEAR(p.GetZ(),
                        bevel.GetApexZOnTool(30.0, p.GetBaseAngle().GetRadians(), c.expected), 1e-9)
                << c.name << ": Z on the bevel apex at the tilt";
        } else {
            EXPECT_EQ(p.GetZ(), 0.0) << c.name << ": Z as it came";
        }
    }
}

TEST(NFindTiltDrilling, TakesTheLateralAngleOrTheNormal) {
    TiltBench bench;
    bench.values.phaseType = NPhaseType::kDrilling;
    const NSpiralParameters params(bench.values);
    NDrillFeature feature;
    // The angle is given in degrees. Once set, it replaces the surface normal, so the position of
    // the points does not enter the expected tilt.
    feature.SetLateralAngle(4.0);
    NPoint5D p;
    p.SetXY(20.0, 5.0);
    NPhaseCalculationSystem system("Drilling", nullptr, nullptr);
    auto* source = system.AddProcessor(
        std::make_unique<testsupport::PointSource>(std::vector<NPoint5D>{p, p}));
    auto* tilt = system.AddProcessor(
        std::make_unique<NFindTiltDrilling>(source, &params, 3.0, &feature, nullptr));
    ASSERT_TRUE(system.Run().IsComplete());
    EXPECT_NEAR(tilt->GetOutput().GetPoint(1).GetTilt().GetRadians(), 4.0 * kWrapDeg, 1e-12)
        << "the reduction argument is not used";
    EXPECT_EQ(tilt->GetItemCount(), 2u);
}

}  // namespace
