#include <gtest/gtest.h>

#include <cmath>

#include "machine/MachineGeometry.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NCoordinateSystemPosition.h"
#include "src/pathpoints/NToolPathPoint.h"
#include "src/utils/core/NException.h"
#include "support/LogFolder.h"
#include "support/TempDir.h"

using testsupport::MachineGeometry;

namespace {

// Linear axes and angles share one tolerance of 1e-9, and the label with the axis letter tells
// which component of which case missed.
void ExpectAxes(const NCoordinateSystemPosition& p, double x, double y, double z, double b,
                double c, const char* what) {
    EXPECT_NEAR(p.mX, x, 1e-9) << what << ": X";
    EXPECT_NEAR(p.mY, y, 1e-9) << what << ": Y";
    EXPECT_NEAR(p.mZ, z, 1e-9) << what << ": Z";
    EXPECT_NEAR(p.mB, b, 1e-9) << what << ": B";
    EXPECT_NEAR(p.mC, c, 1e-9) << what << ": C";
}

// The log is flushed first, since lines may still be waiting in memory. Just the file name of the
// category path is used, because the log folder of the test takes the place of the directory.
std::string SystemLogText(const testsupport::LogFolder& log) {
    NLog::Instance().FlushAll();
    return testsupport::ReadFile(
        log / std::filesystem::path(NLog::GetCategoryPath(NLogCategory::Sys)).filename().string());
}

}  // namespace

TEST(NCoordinateSystemPosition, DistancesMeasureTheLensPlaneAndZButNotB) {
    // X and Y are turned by C before measuring, so a quarter turn at radius 10 is the chord 10 *
    // sqrt(2), not an arc. In the last row (0, 5) has to keep its 90 degrees: taken as angle 0 it
    // would fall on (5, 0) and the distance would be 0.
    const struct {
        NCS_AxisPosition a, b;
        double distance;
        const char* what;
    } cases[] = {
        {{10, 0, 0, 0, 0}, {10, 0, 0, 0, 90}, 10.0 * std::sqrt(2.0), "a quarter turn at r 10"},
        {{3, 4, 0, 0, 0}, {3, 4, 12, 0, 0}, 12.0, "Z alone"},
        {{3, 4, 5, 0, 0}, {3, 4, 5, 45, 0}, 0.0, "B alone"},
        {{0, 5, 0, 0, 0},
         {5, 0, 0, 0, 0},
         5.0 * std::sqrt(2.0),
         "a point on the Y axis keeps its angle"},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(NCoordinateSystemPosition::Distance(c.a, c.b), c.distance, 1e-9) << c.what;
    }
}

TEST(NCoordinateSystemPosition, CartesianPointsKeepTheAngleOfPointsOnAnAxis) {
    const NCS_AxisPosition onY(0, 5, 0, 0, 0);
    EXPECT_NEAR(onY.GetCartesianX(), 0.0, 1e-12);
    EXPECT_NEAR(onY.GetCartesianY(), 5.0, 1e-12) << "(0, 5) lies at 90 degrees, not at 0";
    // A point on the negative X axis has the angle 180. With C 90 added that is 270 degrees, which
    // at radius 4 is (0, -4).
    const NCS_AxisPosition onX(-4, 0, 0, 0, 90);
    EXPECT_NEAR(onX.GetCartesianX(), 0.0, 1e-12);
    EXPECT_NEAR(onX.GetCartesianY(), -4.0, 1e-12) << "(-4, 0) turned by 90 degrees";

    NToolPathPoint point;
    // The fifth and sixth arguments are B and C in radians, and the spindle position converts them
    // to 90 and 180 degrees.
    point.SetAll(1, 2, 3, 0, M_PI / 2.0, M_PI, 0, 0);
    const NCS_SpindlePosition tip(point);
    ExpectAxes(tip, 1, 2, 3, 90, 180, "a tool-path point's angles in degrees");
}

TEST(NCoordinateSystem, ConvertsTheToolTipProbesAndPadWithItsOffsets) {
    MachineGeometry g;
    NCoordinateSystem& cs = *g.cs;
    // A zero position leaves the bare offsets, so these five numbers are the reference for the
    // conversions below.
    ExpectAxes(cs.SpindleToAxisPosition({0, 0, 0, 0, 0}, 0, 0, 0), 53.0, 109.0, 106.0, -31.5, 31.0,
               "the tool tip at the lens centre");
    // The arm turns with B. At 90 degrees its 45 lie fully along X, 53 + 45 = 98, and Z changes by
    // the same amount, 106 + 45 = 151.
    const NCS_AxisPosition swung = cs.SpindleToAxisPosition({0, 0, 0, 90, 0}, 0, 0, 0);
    EXPECT_NEAR(swung.mX, 98.0, 1e-9) << "B 90 swings the tip by the arm height 45";
    EXPECT_NEAR(swung.mZ, 151.0, 1e-9);
    // Probe Z runs against axis Z: with a reference of 2.68, a probe height of 10 gives 2.68 - 10
    // = -7.32. The pad's Z below follows the same rule, 2.68 - 3 = -0.32.
    EXPECT_NEAR(cs.ProbeToAxisPosition({0, 0, 10, 0, 0}, true).mZ, -7.32, 1e-9);
    ExpectAxes(cs.AxisToProbePosition(cs.ProbeToAxisPosition({5, 6, 7, 8, 9}, false)), 5, 6, 7, 8,
               9, "probe and axis conversions are inverse");
    ExpectAxes(cs.ProbePadToAxisPosition({1, 2, 3, 0, 0}), 186.0, 9.0, -0.32, -31.5, 31.0,
               "the pad with its offsets (Y offset 7 reads as written)");
    EXPECT_DOUBLE_EQ(cs.GetProbePadYOffset(), 7.0);
    // Going back from the axis position of a zero tool tip cancels the offsets, but the arm height
    // of 45 stays in z.
    const CDS::NCollisionPosition frame = cs.ToCollisionPosition({53, 109, 106, -31.5, 31});
    EXPECT_DOUBLE_EQ(frame.x, 0.0);
    EXPECT_DOUBLE_EQ(frame.y, 0.0);
    EXPECT_DOUBLE_EQ(frame.z, 45.0);
    EXPECT_DOUBLE_EQ(frame.b, 0.0);
    EXPECT_DOUBLE_EQ(frame.c, 0.0);

    // The switch belongs to the object and stays on for the following calls. Tool positions take
    // the extra 180 degrees at once, 31 + 180 = 211, while the probe conversion adds it on request
    // through its last argument.
    cs.SetBlock180Offset(true);
    EXPECT_NEAR(cs.SpindleToAxisPosition({0, 0, 0, 0, 0}, 0, 0, 0).mC, 211.0, 1e-9);
    EXPECT_NEAR(cs.ProbeToAxisPosition({0, 0, 0, 0, 0}, false).mC, 31.0, 1e-9)
        << "the probe's block offset only when asked";
    EXPECT_NEAR(cs.ProbeToAxisPosition({0, 0, 0, 0, 0}, true).mC, 211.0, 1e-9);

    // A reading of 60 at probe height 10 means that the reference is 70 in this setup, instead of
    // 2.68.
    MachineGeometry pad(true);
    EXPECT_NEAR(pad.cs->ProbeToAxisPosition({0, 0, 10, 0, 0}, true).mZ, 60.0, 1e-9)
        << "with the probe-pad calibration the probes' Z reference is the probing height";
}

TEST(NCoordinateSystem, ToolStoreAndPresetPositions) {
    MachineGeometry g;
    NCoordinateSystem& cs = *g.cs;
    // A place below the first is not refused but treated as place 0. Place 2 lies 60 further along
    // X.
    EXPECT_NEAR(cs.GetToolStoreAxisPosition(-3).mX, 151.88, 1e-9) << "place 0 for any below";
    ExpectAxes(cs.GetToolStoreAxisPosition(2), 211.88, 0.4, 104.12, -31.5, 31.0, "place 2");
    ExpectAxes(cs.GetPresetAxisPosition(0), 60.0, 0.0, 0.0, -31.5, 121.0, "home");
    ExpectAxes(cs.GetPresetAxisPosition(1), 300.0, 100.0, 0.0, -31.5, 31.0, "unloading");
    ExpectAxes(cs.GetPresetAxisPosition(2), 250.0, 110.0, 15.0, -31.5, 40.0, "loading");
}

TEST(NCoordinateSystem, IsAtPositionComparesEachAxisWithinItsError) {
    MachineGeometry g;
    g.SetAxes({60, 0, 0, -31.5, 10});
    NCoordinateSystem& cs = *g.cs;
    // The limits are 5 for X, Y and Z and 2 for B and C. C is compared as an angle within one
    // turn, so 370 - 360 = 10 matches.
    EXPECT_TRUE(cs.IsAtPosition({60, 0, 0, -31.5, 370}, 5.0, 2.0, false))
        << "a C target of 370 compares against 10";
    // Each axis is just inside its limit: 4.9 of 5 on the linear axes, 1.5 of 2 on B and 1.9 of 2
    // on C.
    EXPECT_TRUE(cs.IsAtPosition({64.9, 4.9, -4.9, -30, 11.9}, 5.0, 2.0, false));
    testsupport::LogFolder log;
    EXPECT_FALSE(cs.IsAtPosition({65, 0, 0, -31.5, 10}, 5.0, 2.0, true)) << "an error of 5 fails";
    // The limit itself is outside, also for angles: -29.5 is exactly 2 away from -31.5. The last
    // argument decides whether a miss is logged.
    EXPECT_FALSE(cs.IsAtPosition({60, 0, 0, -29.5, 10}, 5.0, 2.0, false));
    EXPECT_NE(SystemLogText(log).find(
                  "X axis is not at position: 65.000mm. Value read: 60.000mm. Max error: 5.000mm."),
              std::string::npos);
}

TEST(NCoordinateSystem, MovesGoAxisByAxisAndStopAtAnAbort) {
    MachineGeometry g;
    NCoordinateSystem& cs = *g.cs;
    const CDS::NCollisionConfig config;
    g.SetAxes(cs.GetPresetAxisPosition(0));
    testsupport::LogFolder log;
    // An empty mask still counts as a successful move and still writes the closing log line.
    EXPECT_TRUE(cs.MoveTo({1, 2, 3, 4, 5}, 20.0, config, 0)) << "mask 0 moves nothing";
    EXPECT_NE(SystemLogText(log).find("Motion done"), std::string::npos);
    EXPECT_EQ(g.axes['X']->mMoves, 0);

    // The target holds values for five axes, but the mask decides which are used: C stays put
    // although its target is 40.
    EXPECT_TRUE(cs.MoveTo({100, 10, 0, -31.5, 40}, 20.0, config,
                          NCoordinateSystem::kMaskX | NCoordinateSystem::kMaskY));
    EXPECT_DOUBLE_EQ(g.axes['X']->mPosition, 100.0);
    EXPECT_DOUBLE_EQ(g.axes['Y']->mPosition, 10.0);
    EXPECT_EQ(g.axes['C']->mMoves, 0);

    // Answer 8 stands for a stopped axis, which makes MoveTo return false; answer 2, set further
    // down, stands for a time-out, which throws. Callers have to handle both ways.
    g.axes['Y']->mWaitAnswer = 8;
    EXPECT_FALSE(cs.MoveTo({50, 20, 0, -31.5, 40}, 20.0, config, NCoordinateSystem::kMaskAll))
        << "a stopped axis ends the move";
    EXPECT_EQ(g.axes['X']->mPosition, 100.0) << "X comes after Y and does not move";
    g.axes['Y']->mWaitAnswer = 2;
    try {
        cs.MoveTo({50, 30, 0, -31.5, 40}, 20.0, config, NCoordinateSystem::kMaskY);
        FAIL() << "a time-out throws";
    } catch (const NException& e) {
        EXPECT_EQ(e.GetNumber(), 31006);
        EXPECT_STREQ(e.what(), "Timeout moving Y axis");
    }
    // Y still answers with a time-out here, but the mask names X alone, so the exception comes
    // from the X target.
    EXPECT_THROW(cs.MoveTo({400, 30, 0, -31.5, 40}, 20.0, config, NCoordinateSystem::kMaskX),
                 NAxisException)
        << "a target outside the limits is refused before anything moves";
}

TEST(NCoordinateSystem, CollisionsAreRememberedLoggedAndThrown) {
    MachineGeometry g;
    NCoordinateSystem& cs = *g.cs;
    const CDS::NCollisionConfig config;
    // AxisAtCollision takes coordinates of the collision frame and gives the axis position for
    // them: z 150 is well clear, z 0 is down on the chuck.
    const NCS_AxisPosition free = g.AxisAtCollision(0, 0, 150, 0, 0);
    const NCS_AxisPosition down = g.AxisAtCollision(0, 0, 0, 0, 0);
    cs.CheckPosition(free, config);
    EXPECT_FALSE(cs.HasCollision());
    testsupport::LogFolder log;
    try {
        cs.CheckPosition(down, config);
        FAIL() << "a colliding position throws";
    } catch (const NException& e) {
        EXPECT_EQ(e.GetNumber(), 32000);
        EXPECT_STREQ(e.what(), "Collision would occur.");
    }
    // The collision has to be stored before the exception leaves CheckPosition, since callers read
    // it afterwards.
    EXPECT_TRUE(cs.HasCollision());
    // The remembered position is in the collision frame, not in axis values, and the log line
    // prints it in the same frame.
    EXPECT_DOUBLE_EQ(cs.GetLastCollisionPosition().z, 0.0);
    const std::string text = SystemLogText(log);
    EXPECT_NE(text.find("Collision detected at position (0.000,0.000,0.000,0.000,0.000)"),
              std::string::npos);
    EXPECT_NE(text.find("Clamp Height at Collision: 0.000"), std::string::npos);

    // A single-axis move keeps the other axes where the move starts, not where the machine
    // stands: the machine is down on the chuck, the move from a free height stays free.
    g.SetAxes(down);
    // The two ends differ in Z alone, which matches the mask of the check.
    NCS_AxisPosition higher = free;
    higher.mZ -= 10.0;
    EXPECT_NO_THROW(cs.CheckStraightMove(free, higher, config, NCoordinateSystem::kMaskZ));
    EXPECT_THROW(cs.CheckStraightMove(free, down, config, NCoordinateSystem::kMaskZ), NException);
}

TEST(NCoordinateSystem, AxisClearanceStepsTheAskedAxis) {
    MachineGeometry g;
    NCoordinateSystem& cs = *g.cs;
    const CDS::NCollisionConfig config;
    // Starts at a value that is no result, so the 0 below proves that the call wrote it.
    double distance = -1.0;
    cs.CheckAxisClearance(g.AxisAtCollision(0, 0, 150, 0, 0), config, 'A', -1, distance);
    EXPECT_DOUBLE_EQ(distance, 0.0) << "a free position needs no travel";
    // The letter A selects the B axis here and -1 the downward direction. The result comes from
    // steps, so the test brackets the distance instead of asking for an exact number.
    cs.CheckAxisClearance(g.AxisAtCollision(0, 0, 100, 20, 0), config, 'A', -1, distance);
    EXPECT_GT(distance, 5.0) << "B steps down out of the swung clamp";
    EXPECT_LT(distance, 10.5);
    distance = 42.0;
    cs.CheckAxisClearance(g.AxisAtCollision(0, 0, 150, 0, 0), config, 'Q', -1, distance);
    EXPECT_DOUBLE_EQ(distance, 42.0) << "another letter leaves the distance";
    // When stepping does not clear the collision there is no distance to report, and the call
    // throws.
    EXPECT_THROW(cs.CheckAxisClearance(g.AxisAtCollision(0, 0, 0, 0, 0), config, 'A', -1, distance),
                 NException)
        << "a position that stays colliding throws";
}

TEST(NCoordinateSystem, CalibrationsAdjustTheirOffsets) {
    MachineGeometry g;
    NCoordinateSystem& cs = *g.cs;
    // The pair lies level, at angle 0, so the new offset is 31 + 0 - 46 = -15, brought into the
    // range from 0 up to 360 as 345.
    cs.CalibrateChuckCOffset({0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, 46.0);
    EXPECT_NEAR(cs.GetChuckCOffset(), 345.0, 1e-9) << "-15 is stored as 345";
    // This works on the offset just stored: 345 + 15 = 360, which wraps to 0. The order of the two
    // calls therefore matters.
    cs.CalibrateChuckCOffset({0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, 345.0 - 360.0);
    EXPECT_NEAR(cs.GetChuckCOffset(), 0.0, 1e-9) << "exactly 360 is stored as 0";

    // A vertical pair is the geometric 90 degrees, not 0; -31.5 + 90 lies above the setting's
    // range of -35..0, so the offset reads as its minimum.
    cs.CalibrateChuckBOffset(5.0, 4.0, 5.0, 2.0);
    EXPECT_NEAR(cs.GetChuckBOffset(), -35.0, 1e-9);
    // A fresh machine, because a calibration adds to the offset already stored.
    MachineGeometry flat;
    flat.cs->CalibrateChuckBOffset(5.0, 2.0, 1.0, 2.0);
    EXPECT_NEAR(flat.cs->GetChuckBOffset(), -31.5, 1e-9) << "a level pair adds nothing";
    MachineGeometry h;
    h.cs->CalibrateChuckBOffset(2.0, 1.0, 0.0, 0.0);
    EXPECT_NEAR(h.cs->GetChuckBOffset(), -31.5 + std::atan2(1.0, 2.0) * 180.0 / M_PI, 1e-9);
    // The second slope is the opposite of the first, about -26.57 after +26.57 degrees, so the sum
    // returns to -31.5. That shows corrections add up rather than replace one another.
    h.cs->CalibrateChuckBOffset(3.0, 0.0, 1.0, 1.0);
    EXPECT_NEAR(h.cs->GetChuckBOffset(),
                -31.5 + std::atan2(1.0, 2.0) * 180.0 / M_PI + std::atan2(-1.0, 2.0) * 180.0 / M_PI,
                1e-9);

    // Each row pairs an adjustment with the getter that shows its effect. The lambdas capture
    // nothing, as they must to convert to plain function pointers.
    const struct {
        void (*adjust)(NCoordinateSystem&);
        double (NCoordinateSystem::*read)() const;
        double expected;
        const char* what;
    } cases[] = {
        {[](NCoordinateSystem& c) { c.SetToolSensorZPosition(100.0, 3.5); },
         &NCoordinateSystem::GetToolSensorZPosition, 103.5, "tool sensor"},
        {[](NCoordinateSystem& c) { c.AdjustChuckZOffset(2.0, 1.0); },
         &NCoordinateSystem::GetChuckZOffset, 105.0, "chuck Z"},
        {[](NCoordinateSystem& c) { c.AdjustProbeXOffset(2.0, 0.5); },
         &NCoordinateSystem::GetProbeXOffset, 186.5, "probe X"},
        {[](NCoordinateSystem& c) { c.AdjustProbeYOffset(11.0, 12.0, true); },
         &NCoordinateSystem::GetProbeYOffset, 8.5, "probe Y, 10 taken off each"},
        {[](NCoordinateSystem& c) { c.AdjustArmHeightOffset(1.0, 3.0); },
         &NCoordinateSystem::GetArmHeightOffset, 47.0, "arm height"},
        {[](NCoordinateSystem& c) { c.AdjustChuckXOffset(4.0, 2.0); },
         &NCoordinateSystem::GetChuckXOffset, 52.0, "chuck X"},
        {[](NCoordinateSystem& c) { c.AdjustProbeZOffset(1.0, 0.5); },
         &NCoordinateSystem::GetProbeZOffset, 2.18, "probe Z"},
    };
    for (const auto& c : cases) {
        // Each case gets its own machine, so no adjustment can leak into the next. The arm height,
        // for example, goes from 45 to 45 + (3 - 1) = 47, second value minus first.
        MachineGeometry fresh;
        c.adjust(*fresh.cs);
        EXPECT_NEAR(((*fresh.cs).*(c.read))(), c.expected, 1e-9) << c.what;
    }
}
