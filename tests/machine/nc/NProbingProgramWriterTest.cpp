// The NC programs of probing phases, plain and decentration, against golden files; where they
// leave the machine; and the phase without points.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "cycles/GeneratorRig.h"
#include "machine/MachineGeometry.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/nc/NProbingProgramWriter.h"
#include "src/toolpath/NPhaseToolPath.h"
#include "src/utils/core/NException.h"
#include "support/TempDir.h"

TARVO_SUITES_WITHOUT_SIMULATOR(ProbingInGenerator, ProbingProgram);

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kOffset = 1.5;

// Points on a circle of 25 mm about the lens centre, C in quarter turns, Z going up and down
// 1 mm per segment; with the base points at the centre and a feed of 0.12 m/min (2 mm/s) every
// segment after the first takes 0.5 s.
std::vector<NToolPathPoint> Circle(int count, int flagged) {
    std::vector<NToolPathPoint> points;
    for (int i = 0; i < count; ++i) {
        NProbePathPoint point;
        point.SetAll(25.0, 0.0, i % 2 == 0 ? 2.0 : 3.0, 0.0, 0.0, i * kPi / 2.0, 0.0, 0.0);
        if (i == flagged) {
            point.SetProbeFlag();
        }
        point.ComputeSegment(points.empty() ? nullptr : &points.back(), 0.12, true);
        points.push_back(point);
    }
    return points;
}

NPhaseToolPath ProbingPhase(std::vector<NToolPathPoint> points, bool initialProbe) {
    return NPhaseToolPath(std::move(points), 0, 0.0, false, false, true, initialProbe,
                          initialProbe ? "InitialProbing" : "Probing", initialProbe ? 2 : 8, 0.0, 1,
                          0);
}

std::string GoldenProgram(const std::string& name) {
    return testsupport::ReadFile(std::string(TARVO_FIXTURES_DIR) + "/cycles/" + name);
}

class ProbingProgram : public testing::Test {
protected:
    void SetUp() override {
        NMachineFolders::SetNcFolder(mDir.Path() + "/mnt/");
        NMachineFolders::SetTempFolder(mDir.Path() + "/temp/");
        std::filesystem::create_directories(mDir.Path() + "/mnt");
        g.SetAxes(g.cs->ProbeToAxisPosition(NProbingProgram::SafePosition(kOffset), true));
        BnrGCodeGenerator::SetProgramCounter(41);
    }
    std::string WriteProgram(const NPhaseToolPath& phase, NCS_AxisPosition& end) {
        auto writer = NProbingProgram::Write(phase, g.cs.get(), CDS::NCollisionConfig(),
                                             g.cs->GetAxisPosition(), kOffset, end);
        EXPECT_FALSE(writer->HasError());
        EXPECT_EQ(writer->GetProgramName(), "G000041");
        return testsupport::ReadFile(writer->GetFilePath());
    }

    testsupport::TempDir mDir;
    testsupport::MachineGeometry g;
};

}  // namespace

TEST_F(ProbingProgram, PlainProbingRunsThePathOnceWithTheFlaggedPointApproachedFromAbove) {
    NCS_AxisPosition end;
    const std::string text = WriteProgram(ProbingPhase(Circle(5, 2), false), end);
    EXPECT_EQ(text, GoldenProgram("probing_plain.cnc"));
}

TEST_F(ProbingProgram, DecentrationProbingRunsThePathThreeTimesTurnedAboutC) {
    NCS_AxisPosition end;
    const std::string text = WriteProgram(ProbingPhase(Circle(3, 1), true), end);
    EXPECT_EQ(text, GoldenProgram("probing_decentration.cnc"));
}

TEST_F(ProbingProgram, EveryProgramEndsAtTheSafeProbePosition) {
    const NCS_AxisPosition safe =
        g.cs->ProbeToAxisPosition(NProbingProgram::SafePosition(kOffset), true);
    for (bool initialProbe : {false, true}) {
        for (bool block180 : {false, true}) {
            g.cs->SetBlock180Offset(block180);
            NCS_AxisPosition end;
            auto writer = NProbingProgram::Write(ProbingPhase(Circle(4, -1), initialProbe),
                                                 g.cs.get(), CDS::NCollisionConfig(),
                                                 g.cs->GetAxisPosition(), kOffset, end);
            const NCS_AxisPosition expected =
                g.cs->ProbeToAxisPosition(NProbingProgram::SafePosition(kOffset), true);
            EXPECT_DOUBLE_EQ(end.mX, expected.mX);
            EXPECT_DOUBLE_EQ(end.mZ, expected.mZ);
            EXPECT_DOUBLE_EQ(end.mC, expected.mC);
            EXPECT_DOUBLE_EQ(end.mC, safe.mC + (block180 ? 180.0 : 0.0));
        }
    }
}

TEST_F(ProbingProgram, APhaseWithoutPointsIsItsErrorAndWritesNoFile) {
    NCS_AxisPosition end;
    int32_t number = 0;
    try {
        NProbingProgram::Write(ProbingPhase({}, false), g.cs.get(), CDS::NCollisionConfig(),
                               g.cs->GetAxisPosition(), kOffset, end);
    } catch (const NException& e) {
        number = e.GetNumber();
    }
    EXPECT_EQ(number, NProbingProgram::kNoPoints);
    EXPECT_TRUE(std::filesystem::is_empty(mDir.Path() + "/mnt"));
}

TEST_F(ProbingProgram, AStopBetweenPointsOrAMoveOutsideTheLimitsLeavesTheProgramUnfinished) {
    for (bool initialProbe : {false, true}) {
        BnrGCodeGenerator stopped(g.cs.get(), CDS::NCollisionConfig(), "Stopped");
        int asked = 0;
        EXPECT_FALSE(NProbingProgram::WriteBody(stopped, ProbingPhase(Circle(5, 2), initialProbe),
                                                kOffset, [&asked] { return ++asked > 2; }));
        EXPECT_EQ(asked, 3) << "asked before each point, stopped at the third";

        std::vector<NToolPathPoint> points = Circle(3, -1);
        points[1].SetX(400.0);  // beyond the X axis
        BnrGCodeGenerator refused(g.cs.get(), CDS::NCollisionConfig(), "Refused");
        int32_t number = 0;
        try {
            NProbingProgram::WriteBody(refused, ProbingPhase(points, initialProbe), kOffset,
                                       nullptr);
        } catch (const NException& e) {
            number = e.GetNumber();
        }
        EXPECT_EQ(number, BnrGCodeGenerator::kOutOfLimits);
    }
}

// The probing writer installed in the G-code generator.
class ProbingInGenerator : public cyclestest::GeneratorRig {};

TEST_F(ProbingInGenerator, HandsOverEachProgramAndFailsThePhaseWithoutPoints) {
    mGenerator->SetProbingProgramWriter(NProbingProgram::WriteForGenerator);
    Plan({{8, 1, 0, 0.0, Circle(5, 2)}, {8, 1, 0, 0.0, {}}, {8, 1, 0, 0.0, Circle(3, -1)}});
    ASSERT_TRUE(RunToEnd());
    ASSERT_TRUE(mGenerator->HasProgram(0));
    const std::string text = ProgramText(0);
    EXPECT_EQ(text.rfind("F36000.000\nS0.000000\nF15000.000\n", 0), 0u) << text;
    EXPECT_NE(text.find("M214\n"), std::string::npos) << "the flagged point";
    EXPECT_EQ(text.substr(text.size() - 9), "M207\nM30\n");
    const NCS_AxisPosition safe =
        NProbingProgram::EndPosition(*mMachine->GetCoordinateSystem(), 0.0);
    EXPECT_DOUBLE_EQ(mGenerator->GetLastPosition().mX, safe.mX);
    EXPECT_DOUBLE_EQ(mGenerator->GetLastPosition().mC, safe.mC);

    EXPECT_TRUE(mGenerator->HasError());
    EXPECT_EQ(mGenerator->GetErrorPhase(), 1);
    EXPECT_EQ(mGenerator->GetErrorCode(), NProbingProgram::kNoPoints);
    EXPECT_FALSE(mGenerator->HasProgram(1));
    EXPECT_FALSE(mGenerator->HasProgram(2)) << "nothing after the failed phase";
}
