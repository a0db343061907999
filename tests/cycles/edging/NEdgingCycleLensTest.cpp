// The edging cycle on plcsim's lens: a probing phase whose program plcsim runs and whose probed
// points lie on the lens's faces, stopped or aborted by a PLC error while it runs; and a job with
// the real planning, roughed on the machine and resumed after its pause.
// The programs plcsim ran are kept as test output.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cycles/EdgingRig.h"
#include "phases/PlanFixture.h"
#include "src/cycles/edging/NEdgingCycle.h"
#include "src/machine/BnrMotionSystem.h"
#include "src/machine/model/NMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"

namespace {

using testsupport::EdgingObserver;
using testsupport::Sag;
using testsupport::SaveProgramsRun;

// plcsim's lens: 4 D front (n = 1.53), 3 D back, 4 mm thick, back vertex at the probe frame's 0.
constexpr double kFrontRadius = 132.5;
constexpr double kBackRadius = 176.67;
constexpr double kThickness = 4.0;
constexpr const char* kEdgedLens =
    "<Workpiece kind=\"lens\" front-radius=\"132.5\" back-radius=\"176.67\" ct=\"4.0\" "
    "diameter=\"70\"/>";
// The radius the probing phase follows, mm.
constexpr double kLensProbeRadius = 20.0;
constexpr double kLensFaceTolerance = 0.01;
// The frames of these tests include planning and whole programs: bounded in real time, far
// beyond what they need.
constexpr uint32_t kLensCycleEndMs = 3000000;

class EdgingCycleProbing : public testsupport::EdgingRig {
protected:
    void SetUp() override {
        EdgingRig::SetUp();
        ASSERT_EQ(Control(kEdgedLens).find("Error"), std::string::npos);
    }

    // An initial probing phase once round the lens at kLensProbeRadius.
    static std::shared_ptr<NPhaseToolPath> ProbingPhase() {
        std::vector<NToolPathPoint> points;
        for (int i = 0; i <= 36; ++i) {
            NToolPathPoint p;
            p.SetX(kLensProbeRadius);
            p.SetC(i * 10.0 * kPi / 180.0);
            p.ComputeSegment(points.empty() ? nullptr : &points.back(), 20.0, true);
            points.push_back(p);
        }
        return std::make_shared<NPhaseToolPath>(points, 0, 0.0, false, false, true, true,
                                                "Initial probing",
                                                NEdgingCycle::kInitialProbingPhase, 0.0, 1, 0);
    }
};

TEST_F(EdgingCycleProbing, ProbedPointsLieOnTheLensFaces) {
    std::unique_ptr<NEdgingCycle> cycle = MakeCycle({ProbingPhase()});
    cycle->Start();
    ASSERT_TRUE(cycle->WaitForEnd(kLensCycleEndMs));
    EXPECT_FALSE(cycle->IsInError())
        << cycle->GetMachineErrorCode() << " " << cycle->GetCycleErrorCode();
    SaveProgramsRun(*mPlc, "ProbedPointsLieOnTheLensFaces");
    ASSERT_EQ(mPlanner->probeData.load(), 1);
    // The front through the lower probe, the back through the upper one.
    const double front = -kThickness + Sag(kFrontRadius, kLensProbeRadius);
    const double back = Sag(kBackRadius, kLensProbeRadius);
    ASSERT_GT(mPlanner->front.size(), 36U);
    ASSERT_EQ(mPlanner->front.size(), mPlanner->back.size());
    for (size_t i = 0; i < mPlanner->front.size(); ++i) {
        ASSERT_NEAR(mPlanner->front[i].GetProbeValue(), front, kLensFaceTolerance) << i;
        ASSERT_NEAR(mPlanner->back[i].GetProbeValue(), back, kLensFaceTolerance) << i;
    }
    EXPECT_TRUE(Logged("GCode file G"));
    EXPECT_NE(mLog.Read(NLogCategory::Sys).find("successfully executed"), std::string::npos);
}

TEST_F(EdgingCycleProbing, AProgramStoppedOrAbortedByThePlcEndsAsItShould) {
    const struct {
        const char* name;
        const char* fault;  // null: the operator stops the cycle instead
        int32_t machineError;
        const char* logged;
    } cases[] = {
        {"stopped by the operator", nullptr, 0, "execution aborted (request from user)"},
        // The PLC's error 20001 is the catalogue's 40240 ("Probe gradient alarm").
        {"aborted by a PLC error", "<Fault kind=\"cnc-abort\" after-ms=\"300\" error=\"20001\"/>",
         40240, "Error executing GCode file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t from = mLog.Read(NLogCategory::Sys).size();
        if (c.fault != nullptr) {
            ASSERT_EQ(Control(c.fault).find("Error"), std::string::npos);
        }
        std::unique_ptr<NEdgingCycle> cycle = MakeCycle({ProbingPhase()});
        cycle->Start();
        if (c.fault == nullptr) {
            ASSERT_TRUE(Eventually(
                [this, from] {
                    return mLog.Read(NLogCategory::Sys)
                               .find("Start executing GCode file G", from) != std::string::npos;
                },
                kLensCycleEndMs));
            cycle->Stop();
        }
        ASSERT_TRUE(cycle->WaitForEnd(kLensCycleEndMs));
        EXPECT_EQ(cycle->GetMachineErrorCode(), c.machineError);
        EXPECT_EQ(cycle->GetCycleErrorCode(), 0);
        EXPECT_EQ(cycle->GetState(), NCycle::kFinished);
        EXPECT_EQ(mPlanner->probeData.load(), 0);
        EXPECT_NE(mLog.Read(NLogCategory::Sys).find(c.logged, from), std::string::npos);
        cycle.reset();
        Control("<Clear/>");
        RestoreMachine();
        EXPECT_TRUE(Eventually([this] { return mMachine->IsReadyToStartACycle(false, true); }));
    }
}

// A job on the real planning: a pattern material (no probing), cut with the cutter of holder 1,
// a pause after roughing.
class EdgingCycleOnLens : public testsupport::CycleRig {
protected:
    // The cuts at the rig's program time; the stop while roughing keeps the machine's, so that
    // it lands in the cut.
    double NcTimeFactor() const override {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        return test != nullptr &&
                       std::string(test->name()) == "AStopWhileRoughingEndsSafelyWithoutAnError"
                   ? 1.0
                   : testsupport::RigNcTimeFactor();
    }

    void SetUp() override {
        CycleRig::SetUp();
        StartMachine();
        ASSERT_EQ(Control(kEdgedLens).find("Error"), std::string::npos);
        NListOfTools* tools = mMachine->GetToolStore()->GetTools();
        tools->GetTool(14)->mPosition.SetValue(1);
        mJob.cycle.SetPatternMaterial(true);
        mJob.eye->SetPolishingTool(0);
    }

    phasetest::PlanJob mJob;
};

TEST_F(EdgingCycleOnLens, RoughsTheLensAndGoesOnAfterItsPause) {
    NEdgingCycle cycle(mMachine.get(), mJob.eye.get(), mJob.cycle, 0);
    EdgingObserver observer(cycle, true);
    cycle.Attach(&observer);
    cycle.Start();
    ASSERT_TRUE(cycle.WaitForEnd(kLensCycleEndMs));
    cycle.Detach(&observer);
    SaveProgramsRun(*mPlc, "RoughsTheLensAndGoesOnAfterItsPause");
    const std::vector<NHint> hints = observer.Hints();
    ASSERT_GE(hints.size(), 3U);
    EXPECT_EQ(std::vector<NHint>(hints.begin(), hints.begin() + 3),
              (std::vector<NHint>{2, 3, 2002}));
    EXPECT_TRUE(CycleLogged("Executing Roughing"));
    EXPECT_TRUE(CycleLogged("OK - Pause complete"));
    EXPECT_EQ(cycle.GetState(), NCycle::kFinished);
}

// A stop while roughing cuts ends the program, turns the spindle off and ends the cycle at the
// home position without an error.
TEST_F(EdgingCycleOnLens, AStopWhileRoughingEndsSafelyWithoutAnError) {
    NEdgingCycle cycle(mMachine.get(), mJob.eye.get(), mJob.cycle, 0);
    EdgingObserver observer(cycle, true);
    cycle.Attach(&observer);
    cycle.Start();
    // The roughing program running: the motion system busy once roughing has begun (the
    // program starts a moment after the cycle logs the phase, so a log position taken when the
    // phase is seen may already lie past the program's start).
    const auto roughingDone = [this] { return CycleLogged("Executing Pausing"); };
    ASSERT_TRUE(Eventually(
        [&] {
            return roughingDone() ||
                   (CycleLogged("Executing Roughing") && mMachine->GetMotionBoard()->IsBusy());
        },
        kLensCycleEndMs));
    ASSERT_FALSE(roughingDone()) << "the roughing program ended before it was seen running";
    // Well into the cut.
    NUtils::NClock::Sleep(2000);
    cycle.Stop();
    ASSERT_TRUE(cycle.WaitForEnd(kLensCycleEndMs));
    cycle.Detach(&observer);
    SaveProgramsRun(*mPlc, "AStopWhileRoughingEndsSafelyWithoutAnError");
    EXPECT_EQ(cycle.GetState(), NCycle::kFinished);
    EXPECT_EQ(cycle.GetMachineErrorCode(), 0);
    EXPECT_EQ(cycle.GetCycleErrorCode(), 0);
    EXPECT_FALSE(cycle.IsInError());
    EXPECT_TRUE(CycleLogged("Stopping cycle"));
    EXPECT_TRUE(CycleLogged("Moving back home"));
    EXPECT_FALSE(mMachine->GetSpindle()->IsOn());
    EXPECT_FALSE(mMachine->IsLocked());
}

}  // namespace
