// The shelf's Z and tilt, the shelf extension and the entry and exit moves.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "src/job/NBevel.h"
#include "src/toolpath/NPoint5DFields.h"
#include "src/toolpath/NShelfEntryExit.h"
#include "src/toolpath/NShelfZPosition.h"
#include "src/toolpath/NSpiralParameters.h"
#include "src/toolpath/NToolPathErrors.h"
#include "support/ToolPathFakes.h"
#include "support/ToolPathShapes.h"

namespace {

using testsupport::CirclePath;

// Radians per degree. The angles in these tests are written in degrees and multiplied by this
// wherever a call or an expected value is in radians.
constexpr double kShelfDeg = kPi / 180.0;

// A shelf floor that rises 0.1 mm per mm outward.
class SlopeRule : public NBevel {
public:
    using NBevel::NBevel;
    // The second argument is ignored, so the height depends on the radius alone and expected
    // values can be worked by hand: 2.5 mm at a radius of 25 mm.
    double GetApexHeight(double radius, double) const override { return 0.1 * radius; }
};

// Tool centres 5 mm outside a shelf contour at `finalRadius`, every degree.
std::vector<NPoint5D> ShelfPath(double finalRadius, int n = 360) {
    // Each point carries three positions at one angle: the tool centre 5 mm further out, and the
    // base and final points on the contour. The spacing is 360 / n degrees, so the 36-point paths
    // below step by 10 degrees and point 10 lies at 100 degrees.
    std::vector<NPoint5D> points;
    for (int i = 0; i < n; ++i) {
        const NAngle a(kTwoPi * i / n, NAngle::kRadians);
        NPoint5D p;
        p.Set(finalRadius + 5.0, a);
        p.SetBase(finalRadius, a);
        p.SetFinal(finalRadius, a);
        points.push_back(p);
    }
    return points;
}

// At 25 mm the point is 5 mm inside the edge and the tilt follows the floor: atan2(3.0 - 2.5,
// 5.0), about 0.0997 rad. At 29.5 mm, half a millimetre inside the edge, and at 31 mm, beyond it,
// the tilt comes from the base curve angle instead, which is in degrees and needs converting.
TEST(NShelfZGeometry, TiltsAlongTheFloorOrWithTheSurfaceNearTheEdge) {
    const auto eye = testsupport::MakeThickEye(4.0, 6.0);
    const NLens& lens = *eye->GetFinishedLens();
    const SlopeRule shelf(lens, lens.GetCutterBevelData(), 0.0);
    const NPathLookup shape(CirclePath(30.0, 400));  // the lens edge at 30 mm
    const struct {
        double finalRadius;
        bool floor;
    } cases[] = {{25.0, true}, {29.5, false}, {31.0, false}};
    for (const auto& c : cases) {
        std::vector<NPoint5D> points = ShelfPath(c.finalRadius, 36);
        // A Z that is already there must survive, because the floor height is added to it and does
        // not replace it: 0.25 + 2.5 = 2.75 at 25 mm.
        points[3].SetZ(0.25);
        NShelfZGeometry::ComputeTiltAndZ(points, shape, shelf, *lens.GetBevel());
        const NPoint5D& p = points[3];
        const double expected =
            c.floor ? std::atan2(3.0 - 0.1 * c.finalRadius, 30.0 - c.finalRadius)
                    : lens.GetBevel()->GetBaseCurveAngle(c.finalRadius, 30.0) * kShelfDeg;
        EXPECT_NEAR(p.GetTilt().GetRadians(), expected, 1e-9) << c.finalRadius;
        EXPECT_NEAR(p.GetZ(), 0.25 + 0.1 * c.finalRadius, 1e-12) << "Z onto the floor";
        EXPECT_NEAR(NPointFields::GetXRotation(p), 5.0, 1e-9) << "the tool centre's reach";
    }
    std::vector<NPoint5D> points = ShelfPath(25.0, 36);
    EXPECT_EQ(testsupport::ToolPathErrorOf([&] {
                  NShelfZGeometry::ComputeTiltAndZ(points, NPathLookup(), shelf, *lens.GetBevel());
              }),
              NToolPathError::kCalculationFailed)
        << "an outline that does not surround the centre";
}

// What one LimitTilt call leaves behind: its results, the points it changed in place and how often
// it asked for a reduction.
struct LimitRun {
    NShelfZGeometry::NResults results;
    std::vector<NPoint5D> points;
    int asked = 0;
};

// Pass B on flat-floored points with the given tilts and a reduction per final point.
LimitRun RunLimit(std::vector<double> tilts, double maxTilt,
                  const std::function<double(const NPoint5D&)>& reduction, int32_t phaseType) {
    // The lens is a reference reached through the eye, so the eye stays in a local until the run
    // is over.
    const auto eye = testsupport::MakeThickEye(4.0, 6.0);
    const NLens& lens = *eye->GetFinishedLens();
    const SlopeRule shelf(lens, lens.GetCutterBevelData(), 0.0);
    LimitRun run;
    run.points = ShelfPath(25.0, static_cast<int>(tilts.size()));
    for (size_t i = 0; i < tilts.size(); ++i) {
        run.points[i].SetTilt(NAngle(tilts[i], NAngle::kRadians));
        run.points[i].SetZ(100.0);  // far above the floor: no neighbour raises a tilt
        // ComputeTiltAndZ fills this field in the test above. It does not run here, so the 5 mm
        // reach is set by hand along with the tilt and Z.
        NPointFields::SetXRotation(run.points[i], 5.0);
    }
    const NLogSource log("Test");
    run.results = NShelfZGeometry::LimitTilt(
        run.points, NPathLookup(CirclePath(30.0, 400)), shelf, 5.0, maxTilt, phaseType,
        [&](const NPoint5D& p) {
            // The call is counted before it is passed on, so the tests can check how often the
            // model was asked as well as what it answered.
            ++run.asked;
            return reduction(p);
        },
        log);
    return run;
}

TEST(NShelfZGeometry, HoldsTiltsAtTheLimitAndTakesTheCollisionReductionsOff) {
    // Every tilt starts at 30 degrees. The first run limits it to 20, which takes 10 degrees off;
    // the second allows 40, so there the limit changes nothing and the collision reduction acts
    // alone.
    const std::vector<double> tilts(36, 30.0 * kShelfDeg);
    const LimitRun free = RunLimit(
        tilts, 20.0 * kShelfDeg, [](const NPoint5D&) { return 0.0; }, NPhaseType::kShelving);
    EXPECT_NEAR(free.results.limitReduction, 10.0 * kShelfDeg, 1e-9);
    EXPECT_EQ(free.results.collisionReduction, 0.0);
    EXPECT_EQ(free.results.status, 0) << "the limit alone asks nothing";
    // The 36 final points lie 10 degrees apart and are all different, so no two points share an
    // answer.
    EXPECT_EQ(free.asked, 36) << "once per final point";
    for (const NPoint5D& p : free.points) {
        ASSERT_NEAR(p.GetTilt().GetRadians(), 20.0 * kShelfDeg, 1e-9) << "exactly the limit";
    }

    const LimitRun reduced = RunLimit(
        tilts, 40.0 * kShelfDeg,
        [](const NPoint5D& p) {
            // Picks out the point at 100 degrees, which is index 10 at a spacing of 10 degrees.
            // The small tolerance absorbs the rounding of the angle, and all other points get no
            // reduction.
            return std::fabs(p.GetAngle().GetRadians() - 10.0 * 10.0 * kShelfDeg) < 1e-6
                       ? 50.0 * kShelfDeg
                       : 0.0;
        },
        NPhaseType::kSegmentedShelving);
    EXPECT_NEAR(reduced.results.collisionReduction, 50.0 * kShelfDeg, 1e-9);
    // A collision reduction sets a status that depends on the phase: 20 for segmented shelving
    // here, 19 for plain shelving in the next test.
    EXPECT_EQ(reduced.results.status, 20);
    for (const NPoint5D& p : reduced.points) {
        ASSERT_GE(p.GetTilt().GetRadians(), 0.0) << "every published tilt is at least 0";
    }
    // 30 degrees less a reduction of 50 would be -20, so the tilt is held at 0, while the results
    // still report the full 50 degrees.
    EXPECT_EQ(reduced.points[10].GetTilt().GetRadians(), 0.0);
}

TEST(NShelfZGeometry, AsksTheCollisionModelForTheInnermostPointOfEachFinalPoint) {
    const auto eye = testsupport::MakeThickEye(4.0, 6.0);
    const NLens& lens = *eye->GetFinishedLens();
    const SlopeRule shelf(lens, lens.GetCutterBevelData(), 0.0);
    std::vector<NPoint5D> points = ShelfPath(25.0, 3);
    for (NPoint5D& p : points) {
        // The same radius and angle for all three points puts them in one group, although their
        // tool centres lie at different angles.
        p.SetFinal(25.0, NAngle());  // one final point
        p.SetZ(100.0);
    }
    // The radii run 40, 38, 39. The first point is asked about, the second is further in and is
    // asked about again, and the third is not further in than 38, so it causes no call.
    points[0].Set(40.0, points[0].GetAngle());
    points[1].Set(38.0, points[1].GetAngle());
    points[2].Set(39.0, points[2].GetAngle());
    std::vector<double> asked;
    const NLogSource log("Test");
    const NShelfZGeometry::NResults results = NShelfZGeometry::LimitTilt(
        points, NPathLookup(CirclePath(30.0, 400)), shelf, 5.0, 1.0, NPhaseType::kShelving,
        [&](const NPoint5D& p) {
            asked.push_back(p.GetRadius());
            // The two answers differ so that the result shows which position counted: 0.2 belongs
            // to the radius of 38 and 0.1 to the first one asked.
            return p.GetRadius() == 38.0 ? 0.2 : 0.1;
        },
        log);
    ASSERT_EQ(asked, (std::vector<double>{40.0, 38.0})) << "asked again only for a smaller one";
    EXPECT_EQ(results.collisionReduction, 0.2) << "the innermost position's reduction";
    EXPECT_EQ(results.status, 19);
}

TEST(NShelfZGeometry, EndsTheCollisionReductionOnEveryAnswer) {
    testsupport::CountingCollisionChecker checker;
    // The fake lets the tool through up to 10 degrees of tilt. The point starts at 16, so it has
    // to lose 6 degrees, and the one-degree margin makes that 7.
    checker.largestTilt = [](const NToolPathPoint&) { return 10.0 * kShelfDeg; };
    NPoint5D p = ShelfPath(25.0, 4)[1];
    p.SetTilt(NAngle(16.0, NAngle::kDegrees));
    const double margin = NShelfZGeometry::kOneDegree;
    EXPECT_NEAR(NShelfZGeometry::FindCollisionReduction(&checker, 2, p, margin), 7.0 * kShelfDeg,
                1e-9)
        << "six degrees clear the tool, one more for margin";
    EXPECT_EQ(checker.clearances, 2) << "one answer clears it, the second confirms";
    // Without a checker there is nothing to collide with, so the reduction is 0 and the margin is
    // not added either.
    EXPECT_EQ(NShelfZGeometry::FindCollisionReduction(nullptr, 2, p, margin), 0.0);

    checker.fixedAnswer = 3.4028234663852886e38;
    EXPECT_EQ(testsupport::ToolPathErrorOf(
                  [&] { NShelfZGeometry::FindCollisionReduction(&checker, 2, p, margin); }),
              NToolPathError::kUnreachablePoint)
        << "a position outside the machine's travel ends the search";
    // The same answer at every tilt means the search never sees the tool come clear. It has to
    // give up after kMaxClearanceCalls calls, and the counter is reset first so that earlier
    // searches do not count.
    checker.fixedAnswer = 1.0;
    checker.clearances = 0;
    EXPECT_EQ(testsupport::ToolPathErrorOf(
                  [&] { NShelfZGeometry::FindCollisionReduction(&checker, 2, p, margin); }),
              NToolPathError::kNotConverged);
    EXPECT_EQ(checker.clearances, NShelfZGeometry::kMaxClearanceCalls);
}

TEST(NShelfEndsGeometry, ExtendsAShelfStraightOnAtBothEnds) {
    // Averaging directions has to allow for the wrap. The plain mean of 6.2 and 0.1 is 3.15,
    // nearly the opposite way; taking 0.1 as 0.1 + 2 pi gives about 0.008. Likewise 3.0 and -3.0
    // meet at pi and not at 0.
    EXPECT_NEAR(NShelfEndsGeometry::MeanDirection(6.2, 0.1), (6.2 + 0.1 + kTwoPi) / 2.0 - kTwoPi,
                1e-12);
    EXPECT_NEAR(NShelfEndsGeometry::MeanDirection(3.0, -3.0), kPi, 1e-12);

    // A shelf along the x axis from (0, 10) to (10, 10).
    std::vector<NPoint5D> shape;
    for (int i = 0; i <= 10; ++i) {
        NPoint5D p;
        p.SetXY(i, 10.0);
        shape.push_back(p);
    }
    std::vector<NPoint5D> path = shape;
    for (NPoint5D& p : path) {
        // Base and centre coincide, while the final point is set to an unrelated place, so the
        // checks below can tell a moved base from a final point copied from the end.
        p.SetBaseXY(p.GetX(), p.GetY());
        p.SetFinal(7.0, NAngle(1.0, NAngle::kRadians));
    }
    // Extension points are 0.5 mm apart and only whole steps are made, so 1.2 mm gives two at each
    // end and 11 + 4 = 15 points. Index 2 is therefore the old first point, and index 14 lies at
    // 10 + 2 * 0.5 = 11.
    NShelfEndsGeometry::ExtendEnds(path, shape, 1.2);
    ASSERT_EQ(path.size(), 15u) << "1.2 / 0.5 = 2.4: two at each end";
    EXPECT_NEAR(path[0].GetX(), -1.0, 1e-9);
    EXPECT_NEAR(path[1].GetX(), -0.5, 1e-9);
    EXPECT_NEAR(path[14].GetX(), 11.0, 1e-9);
    EXPECT_NEAR(path[0].GetBaseX(), -1.0, 1e-9);
    EXPECT_EQ(NPointFields::IsExtension(path[0]), 1);
    EXPECT_EQ(NPointFields::IsExtension(path[2]), 0);
    EXPECT_NEAR(NPointFields::GetXRotation(path[0]), 1.0, 1e-12);
    EXPECT_NEAR(path[0].GetFinalRadius(), 7.0, 1e-12) << "the end point's final point";

    std::vector<NPoint5D> shortShape(shape.begin(), shape.begin() + 2);
    std::vector<NPoint5D> unchanged = shape;
    NShelfEndsGeometry::ExtendEnds(unchanged, shortShape, 1.2);
    EXPECT_EQ(unchanged.size(), shape.size()) << "two shape points give no direction";
}

NShelfEndsGeometry::NEndSettings EndSettings(bool segmented) {
    // The speeds, distances and angles mostly differ from one another, so a mixed-up setting shows
    // in the results. Start and end angles are in degrees, but the linked end angle is in radians.
    NShelfEndsGeometry::NEndSettings s;
    s.segmented = segmented;
    s.startAngle = 20.0;
    s.startDistance = 2.0;
    s.endAngle = 10.0;
    s.endDistance = 1.0;
    s.startSpeed = 3.0;
    s.endSpeed = 4.0;
    s.endZDistance = 0.5;
    s.toolRadius = 5.0;
    s.maxFeedRate = 6.0;
    s.linkedEndAngle = 1.0;
    s.clearanceRadius = 37.0;
    return s;
}

TEST(NShelfEndsGeometry, EntersAndLeavesTheShelf) {
    const auto noReduction = [](const NPoint5D&) { return 0.0; };
    const std::vector<NPoint5D> round = CirclePath(37.0, 400);
    // A shelf path of a quarter turn from 45 degrees, at 30 mm.
    std::vector<NPoint5D> shelf;
    for (int i = 0; i <= 90; ++i) {
        NPoint5D p;
        p.Set(30.0, NAngle((45.0 + i) * kShelfDeg, NAngle::kRadians));
        p.SetBase(25.0, p.GetAngle());
        p.SetZ(1.0);
        shelf.push_back(p);
    }

    std::vector<NPoint5D> plain = shelf;
    NShelfEndsGeometry::AddEnds(plain, round, EndSettings(false), noReduction);
    EXPECT_EQ(plain.size(), shelf.size() + 2) << "the spiral's own sections are its entry and exit";
    // The two approach points come first in every case: one at 37 + 5 + 5 = 47 mm at the linked
    // end angle, then one at the shelf's first angle, with its base one tool radius further in at
    // 42.
    EXPECT_NEAR(plain[0].GetRadius(), 37.0 + 5.0 + 5.0, 1e-12) << "the approach";
    EXPECT_NEAR(plain[0].GetAngle().GetRadians(), 1.0, 1e-12) << "from the linked end angle";
    EXPECT_NEAR(plain[1].GetAngle().GetRadians(), 45.0 * kShelfDeg, 1e-12);
    EXPECT_NEAR(plain[1].GetBaseRadius(), 42.0, 1e-12);

    const struct {
        const char* name;
        bool cutter;
        double out;
    } single[] = {{"a cutter moves out one radius", true, 5.0}, {"another tool two", false, 10.0}};
    for (const auto& c : single) {
        NShelfEndsGeometry::NEndSettings s = EndSettings(false);
        // Without a start angle the shelf gets a single entry point, and without an end distance a
        // single exit point. Together with the two approach points that makes four extra, so the
        // entry is at index 2.
        s.startAngle = 0.0;
        s.endDistance = 0.0;
        s.cutter = c.cutter;
        std::vector<NPoint5D> points = shelf;
        NShelfEndsGeometry::AddEnds(points, round, s, noReduction);
        ASSERT_EQ(points.size(), shelf.size() + 4) << c.name;
        const NPoint5D& entry = points[2];
        EXPECT_NEAR(entry.GetRadius(), 30.0 + c.out, 1e-12) << c.name;
        EXPECT_EQ(NPointFields::GetFeed(entry), 6.0) << c.name << ": held to MaxFeedRate";
        const NPoint5D& exit = points.back();
        EXPECT_NEAR(exit.GetRadius(), 37.0 + c.out, 1e-12) << c.name << ": to the clearance";
        EXPECT_NEAR(exit.GetZ(), 1.5, 1e-12) << c.name;
        EXPECT_EQ(NPointFields::GetFeed(exit), 4.0) << c.name;
    }

    std::vector<NPoint5D> segmented = shelf;
    // Marks shelf points 40 to 49 as extensions; the check on shelf point 45 below relies on it.
    for (size_t i = 40; i < 50; ++i) {
        NPointFields::SetExtension(segmented[i], 1);
    }
    NShelfEndsGeometry::AddEnds(segmented, round, EndSettings(true),
                                [](const NPoint5D&) { return 0.01; });
    // Twenty degrees of entry at 0.9 a point, counted from a zero step; ten of exit.
    const size_t entryCount = 24;
    // The 400-point outline has 0.9 degrees a step. The first entry point counts as no step, so it
    // takes 24 points to pass 20 degrees (23 * 0.9 = 20.7); the exit passes 10 degrees after 12
    // (10.8).
    ASSERT_EQ(segmented.size(), 2 + entryCount + shelf.size() + 12);
    const NPoint5D& firstEntry = segmented[2];
    EXPECT_NEAR(firstEntry.GetRadius(), 37.0 + 2.0, 1e-9) << "the full start distance";
    EXPECT_EQ(NPointFields::GetFeed(firstEntry), 6.0) << "15 held to MaxFeedRate";
    EXPECT_EQ(NPointFields::GetFeed(segmented[3]), 3.0);
    // The distance falls by 2 / 24 mm a point, so the last entry point is still 0.083 mm outside
    // and the shelf path itself closes the gap.
    EXPECT_NEAR(segmented[2 + entryCount - 1].GetRadius(), 37.0 + 2.0 / entryCount, 1e-9);
    EXPECT_NEAR(firstEntry.GetTilt().GetRadians(), -0.01, 1e-12) << "less its reduction";
    EXPECT_NEAR(segmented[2 + entryCount + 45].GetZ(), 1.1, 1e-12) << "an extension, 0.1 higher";
    const NPoint5D& firstExit = segmented[2 + entryCount + shelf.size()];
    EXPECT_NEAR(firstExit.GetRadius(), 37.0, 1e-9) << "the exit starts on the path";
    EXPECT_NEAR(firstExit.GetZ(), 1.5, 1e-12) << "already lifted";

    std::vector<NPoint5D> lost = shelf;
    // The entry and exit of a segmented shelf run along the outline, so an empty one is refused
    // with its own error.
    EXPECT_EQ(testsupport::ToolPathErrorOf(
                  [&] { NShelfEndsGeometry::AddEnds(lost, {}, EndSettings(true), noReduction); }),
              NToolPathError::kEmptyOutline);
}

}  // namespace
