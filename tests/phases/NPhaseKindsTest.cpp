#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "phases/PlanFixture.h"
#include "src/job/NDrillFeature.h"
#include "src/phases/NCuttingPhases.h"
#include "src/phases/NProbePhases.h"
#include "src/phases/NSimplePhases.h"
#include "src/phases/NSpiralParametersBuilder.h"
#include "src/toolpath/NToolPathErrors.h"
#include "support/LogFolder.h"

namespace {

class FixedProbeData : public NProbeDataSource {
public:
    NProbeResult result;
    NProbeResult GetProbeData() const override { return result; }
};

// A first probing around a rounded rectangle, its path planned; the machine's data handed to it
// gives the value it passes to the next phase.
struct PlannedProbing {
    PlannedProbing()
        : phase(NPhaseType::kExecProbing1, shape, nullptr, nullptr, nullptr, job.eye.get(),
                &job.cycle, false) {
        phase.SetCycleParams(&job.cycle);
        phase.CalculateToolPath();
    }
    int32_t Probed(FixedProbeData& machine) {
        phase.OnMachineDone(&machine);
        phase.WaitForMachine();
        return phase.GetValueForNextPhase();
    }

    phasetest::PlanJob job;
    NShape shape = testsupport::RoundedRectangle(25, 20, 8, 200);
    NProbePhase phase;
};

}  // namespace

// Planning never changes the job's feature: a slot whose ends coincide is drilled as a hole on
// the phase's own copy.
TEST(NPhaseKinds, ADegenerateSlotBecomesAHoleOnlyInThePhase) {
    phasetest::PlanJob job;
    NDrillFeature slot;
    slot.SetFeatureType(NDrillFeature::kSlot);
    slot.SetStartX(12.0);
    slot.SetEndX(12.0);
    slot.SetStartY(3.0);
    slot.SetEndY(3.0);
    NShape shape;
    NDrillingPhase phase(CreateSpiralParameters(NPhaseType::kDrilling, job.eye.get(),
                                                job.tools->GetToolAtPosition(4),
                                                job.cycle.GetMaterialParams(4), &job.cycle),
                         &shape, slot);
    EXPECT_EQ(phase.GetFeature().GetFeatureType(), NDrillFeature::kHole);
    EXPECT_EQ(slot.GetFeatureType(), NDrillFeature::kSlot);
}

// A half probing receives fewer points than a turn; its checks stay within the data.
TEST(NPhaseKinds, HalfProbingNeverReadsBeyondItsData) {
    PlannedProbing probing;
    ASSERT_FALSE(probing.phase.GetToolPathPoints().empty());
    FixedProbeData machine;
    for (int k = 0; k < 10; ++k) {
        machine.result.front.emplace_back(25.0, 0.0, 0.0, 0.0, 0.0, 90.0 + 10.0 * k, 1.0);
        machine.result.back.emplace_back(25.0, 0.0, 0.0, 0.0, 0.0, 90.0 + 10.0 * k, 3.0);
    }
    EXPECT_NE(probing.Probed(machine), 9) << "the closing point is the last one received";
}

// The chuck emptied before the probing after the roughing: the probes met everywhere, which
// reads as no lens and as a fallen-off probe alike; the lens is told missing, not probed 2 mm
// smaller or reprobed.
TEST(NPhaseKinds, AProbingThatFindsNoLensTellsTheLensMissing) {
    PlannedProbing probing;
    FixedProbeData machine;
    machine.result.noLens = true;
    machine.result.probeFellOff = true;
    for (int k = 0; k < 10; ++k) {
        machine.result.front.emplace_back(25.0, 0.0, 0.0, 0.0, 0.0, 36.0 * k, 1.0);
        machine.result.back.emplace_back(25.0, 0.0, 0.0, 0.0, 0.0, 36.0 * k, 1.0);
    }
    EXPECT_EQ(probing.Probed(machine), 3) << "Missing Lens";
}

TEST(NPhaseKinds, BlankCircleHasFourHundredPoints) {
    phasetest::PlanJob job;
    NBlankPhase blank(*job.eye->GetBlankLens()->GetEdge(), false);
    blank.SetBlankCircle(20.0, 1.0, -2.0);
    NShape shape;
    blank.GetFinishedShape(shape);
    ASSERT_EQ(shape.size(), 400u);
    EXPECT_NEAR(shape[0].GetX(), 21.0, 1e-12);
    EXPECT_NEAR(shape[0].GetY(), -2.0, 1e-12);
}

TEST(NPhaseKinds, APauseReleasedBeforeItsWaitPassesAtOnce) {
    NShape shape;
    NPausePhase pause(&shape);
    pause.OnMachineDone(nullptr);
    pause.WaitForMachine();
    EXPECT_EQ(pause.GetToolNumber(), -3);
    NPausePhase stopped(&shape);
    stopped.CancelMachineWait();
    stopped.WaitForMachine();
}

// Settings that name a spiral type no spiral exists for leave the phase without a path: the
// calculation fails with the reason, logged under the phase's own name (dry or wet).
TEST(NPhaseKinds, APolishingSpiralTypeWithoutASpiralFailsTheCalculation) {
    for (const int32_t type : {NPhaseType::kDryPolishing, NPhaseType::kWetPolishing}) {
        testsupport::LogFolder logs;
        phasetest::PlanJob job;
        NPolishValues polish;
        polish.feed = 0.1;
        polish.takeOff = 0.1;
        polish.spiralType = 4;
        NPolishMaterialParams material(polish, polish, phasetest::EdgingValues(0.5, 3.0));
        const NShape shape = testsupport::RoundedRectangle(25, 20, 8, 200);
        NPolishingPhase phase(
            CreateSpiralParameters(type, job.eye.get(), job.tools->GetToolAtPosition(2), &material,
                                   &job.cycle),
            &shape);
        phase.SetCycleParams(&job.cycle);
        phase.CalculateToolPath();
        EXPECT_EQ(phase.GetCalculationError(), NToolPathError::kCalculationFailed);
        EXPECT_TRUE(phase.GetToolPathPoints().empty());
        NLog::Instance().FlushAll();
        std::ifstream in(logs / "tpl.log");
        std::stringstream text;
        text << in.rdbuf();
        const std::string name =
            type == NPhaseType::kDryPolishing ? "DryPolishing" : "WetPolishing";
        EXPECT_NE(text.str().find(name + ": "), std::string::npos) << text.str();
        EXPECT_NE(text.str().find("no tool path: no spiral of type 4."), std::string::npos)
            << text.str();
    }
}
