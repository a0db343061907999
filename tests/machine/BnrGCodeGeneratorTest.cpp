// NC program files: the exact text the writer produces, its time estimate, and the moves it
// refuses (outside the axis limits, into a collision, also by turning B alone).

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "machine/MachineGeometry.h"
#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/NMotionCheck.h"
#include "src/machine/NMotionRoute.h"
#include "src/utils/core/NException.h"
#include "support/TempDir.h"

using testsupport::MachineGeometry;

namespace {

std::string Full(const NCS_AxisPosition& p, const char* feed) {
    char line[200];
    std::snprintf(line, sizeof line, "G01 X%0.6f Y%0.6f Z%0.6f A%0.6f C%0.6f F%s\n", p.mX, p.mY,
                  p.mZ, p.mB, p.mC, feed);
    return line;
}

int32_t ThrownNumber(const std::function<void()>& call) {
    try {
        call();
    } catch (const NException& e) {
        return e.GetNumber();
    }
    return 0;
}

class GCodeWriter : public testing::Test {
protected:
    void SetUp() override {
        NMachineFolders::SetNcFolder(mDir.Path() + "/mnt/");
        NMachineFolders::SetTempFolder(mDir.Path() + "/temp/");
    }
    testsupport::TempDir mDir;
    MachineGeometry g;
};

}  // namespace

TEST_F(GCodeWriter, WritesTheProgramTextAndEstimatesItsTime) {
    const NCS_AxisPosition start = g.AxisAtCollision(0, 0, 150, 0, 0);
    const NCS_AxisPosition end = g.AxisAtCollision(55, 0, 150, 0, 0);
    g.SetAxes(start);
    BnrGCodeGenerator writer(g.cs.get(), CDS::NCollisionConfig(), "Sample");
    writer.WriteAxisMove(10.0, end, false);
    writer.WriteM209();
    writer.Close();
    EXPECT_FALSE(writer.HasError());
    const std::string expected = "F36000.000\nF600.000\n" + Full(end, "600.000") + "M209\nM30\n";
    EXPECT_EQ(testsupport::ReadFile(mDir.Path() + "/mnt/Sample.cnc"), expected);
    EXPECT_EQ(testsupport::ReadFile(mDir.Path() + "/temp/last.cnc"), expected);
    // 15 s to start, 55 mm at 600 mm/min, 2 s for M209.
    EXPECT_NEAR(writer.GetEstimate(), 15.0 + 5.5 + 2.0, 1e-9);
    EXPECT_EQ(writer.GetEstimatedSeconds(), 22u);
}

TEST_F(GCodeWriter, NumberedProgramsCountAndWrap) {
    BnrGCodeGenerator::SetProgramCounter(999999);
    BnrGCodeGenerator last(g.cs.get(), CDS::NCollisionConfig());
    BnrGCodeGenerator first(g.cs.get(), CDS::NCollisionConfig());
    EXPECT_EQ(last.GetProgramName(), "G999999");
    EXPECT_EQ(first.GetProgramName(), "G000000");
}

TEST_F(GCodeWriter, RefusesMovesOutsideTheLimitsAndIntoCollisions) {
    const NCS_AxisPosition start = g.AxisAtCollision(0, 0, 100, -40, 0);
    g.SetAxes(start);
    BnrGCodeGenerator writer(g.cs.get(), CDS::NCollisionConfig(), "Refusals");
    NCS_AxisPosition far = start;
    far.mX = 400.0;
    EXPECT_EQ(ThrownNumber([&] { writer.WriteAxisMove(10.0, far, false); }),
              BnrGCodeGenerator::kOutOfLimits);
    // Turning B alone swings the clamp into the spindle.
    NCS_AxisPosition swung = g.AxisAtCollision(0, 0, 100, 15, 0);
    EXPECT_EQ(ThrownNumber([&] { writer.WriteMove(swung, false, 8); }),
              NCoordinateSystem::kCollision);
    writer.Close();
    const std::string text = testsupport::ReadFile(mDir.Path() + "/mnt/Refusals.cnc");
    EXPECT_EQ(text.find("G01"), std::string::npos) << "no refused move is written";
}

// Every step the writers emit takes the one route: a stage added to a program sees the steps the
// file holds, as the file holds them, with the feed and mode they ran at.
TEST_F(GCodeWriter, AnAddedTraceSeesWhatTheFileHolds) {
    const NCS_AxisPosition start = g.AxisAtCollision(0, 0, 150, 0, 0);
    const NCS_AxisPosition end = g.AxisAtCollision(20, 0, 150, 0, 0);
    g.SetAxes(start);
    BnrGCodeGenerator writer(g.cs.get(), CDS::NCollisionConfig(), "Traced");
    NMotionTrace trace;
    writer.AddStage(&trace);
    writer.WriteSpeed(8000.0);
    writer.WriteM209();
    writer.InverseTimeOn();
    writer.WriteAxisMove(0.5, end, false);
    writer.InverseTimeOff();
    writer.WriteM207();
    writer.Close();
    ASSERT_FALSE(writer.HasError());
    EXPECT_EQ("F36000.000\n" + trace.GetText(),
              testsupport::ReadFile(mDir.Path() + "/mnt/Traced.cnc"));
    using Kind = NMotionStep::Kind;
    const std::vector<Kind> kinds = {Kind::kSpindle, Kind::kMCode,          Kind::kInverseTimeOn,
                                     Kind::kMove,    Kind::kInverseTimeOff, Kind::kMCode,
                                     Kind::kEnd};
    ASSERT_EQ(trace.GetSteps().size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(trace.GetSteps()[i].kind, kinds[i]) << "step " << i;
    }
    const NMotionStep& move = trace.GetSteps()[3];
    EXPECT_TRUE(move.inverseTime);
    EXPECT_DOUBLE_EQ(move.feed, 120.0) << "a half-second segment is written as F = 60 / 0.5";
    // 15 s to start, 2 s for M209, the half-second segment, 5 s for M207.
    EXPECT_NEAR(writer.GetEstimate(), 15.0 + 2.0 + 0.5 + 5.0, 1e-9);
}

// The check, the estimate and a trace run on a route without a file: a refused move reaches
// neither the estimate nor the trace, and the probe M-codes set the collision description.
TEST_F(GCodeWriter, ARouteWithoutAFileChecksEstimatesAndTraces) {
    const NCS_AxisPosition start = g.AxisAtCollision(0, 0, 150, 0, 0);
    const NCS_AxisPosition end = g.AxisAtCollision(55, 0, 150, 0, 0);
    NMotionRoute route;
    NMotionCheck check(g.cs.get(), CDS::NCollisionConfig());
    NMotionTimeEstimate estimate;
    NMotionTrace trace;
    route.AddStage(&check);
    route.AddStage(&estimate);
    route.AddStage(&trace);
    route.SetCurrentPosition(start);
    route.Feed(10.0);
    route.Move(end, false, NCoordinateSystem::kMaskAll);
    NCS_AxisPosition far = end;
    far.mX = 400.0;
    EXPECT_EQ(ThrownNumber([&] { route.Move(far, false, NCoordinateSystem::kMaskAll); }),
              NMotionCheck::kOutOfLimits);
    route.MCode(204);
    EXPECT_TRUE(check.GetConfig().mProbeLowered);
    route.MCode(207);
    EXPECT_FALSE(check.GetConfig().mProbeLowered);
    EXPECT_EQ(trace.GetText(), "F600.000\n" + Full(end, "600.000") + "M204\nM207\n");
    EXPECT_NEAR(estimate.GetSeconds(), 15.0 + 5.5 + 0.0 + 5.0, 1e-9);
    EXPECT_EQ(route.GetLastPosition().mX, end.mX)
        << "a refused move leaves the axes where they were";
}

// The turn the check sweeps is the machine's: the shortest way to the written angle, half a turn
// forward, so a probing position written 202.5 degrees on turns 157.5 back and a written step
// of exactly -180 turns forward.
TEST(MotionCheckTurnOfC, IsTheShortestWayWithHalfATurnForward) {
    const struct {
        double from;
        double to;
        double turn;
    } cases[] = {
        {0.0, 90.0, 90.0},    {0.0, 180.0, 180.0}, {180.0, 0.0, 180.0}, {0.0, -180.0, 180.0},
        {0.0, 202.5, -157.5}, {202.5, 0.0, 157.5}, {350.0, 10.0, 20.0}, {10.0, 350.0, -20.0},
        {0.0, 540.0, 180.0},  {45.0, 45.0, 0.0},   {0.0, 360.0, 0.0},   {-90.0, 90.0, 180.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(NMotionCheck::TurnOfC(c.from, c.to), c.turn)
            << "from " << c.from << " to " << c.to;
    }
}
