// NC program files: the exact text the writer produces, its time estimate, and the moves it
// refuses (outside the axis limits, into a collision, also by turning B alone).

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "machine/MachineGeometry.h"
#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/NMachineFolders.h"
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
