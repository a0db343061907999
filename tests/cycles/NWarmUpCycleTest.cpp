// The warm-up on a started machine at plcsim: the ten-minute warm-up from the cutter in the
// spindle to the mill spinning at three speeds, a stop while spinning, and the warm-up on the
// shipped reference machine as it comes. Its logic on the fake machine's parts: no warm-up at
// all, no mill to take, a lowered probe.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cycles/CycleRig.h"
#include "cycles/FakeCycleRig.h"
#include "cycles/StockedToolStore.h"
#include "src/cycles/NWarmUpCycle.h"
#include "src/machine/model/NMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NClock.h"

TARVO_SUITES_WITHOUT_SIMULATOR(WarmUpLogic);

namespace {

class WarmUp : public testsupport::CycleRig {
protected:
    void SetUp() override {
        CycleRig::SetUp();
        StartMachine();
        testsupport::StockToolStore(*mMachine);
    }

    // The speeds (revolutions per minute) plcsim's spindle was started at, in order.
    std::vector<int> SpindleStarts() {
        const std::string log = Control("<Log since=\"0\"/>");
        const auto attribute = [](const std::string& entry, const std::string& name) {
            const size_t at = entry.find(" " + name + "=\"");
            if (at == std::string::npos) {
                return std::string();
            }
            const size_t from = at + name.size() + 3;
            return entry.substr(from, entry.find('"', from) - from);
        };
        std::vector<int> speeds;
        for (size_t at = log.find("<Req "); at != std::string::npos;
             at = log.find("<Req ", at + 1)) {
            const std::string entry = log.substr(at, log.find("/>", at) - at);
            if (attribute(entry, "code") == "30" && attribute(entry, "p1") == "1") {
                speeds.push_back(static_cast<int>(std::stod(attribute(entry, "p2"))));
            }
        }
        return speeds;
    }

    // The spindle's speed in plcsim (revolutions per minute).
    int PlcRpm() {
        const std::string reply =
            Control("<Get var=\"BRAchsenInfo\" index=\"0\" field=\"Drehzahl\"/>");
        const size_t quote = reply.find('"');
        return quote == std::string::npos ? -1 : std::stoi(reply.substr(quote + 1));
    }

    // Waits until the warm-up reaches the step (or has passed it).
    bool ReachesStep(const NWarmUpCycle& warmUp, int32_t step) {
        return Eventually([&] { return warmUp.GetStep() >= step; }, 600000);
    }
};

// The shipped reference machine as it comes (its tool store unchanged): the warm-up takes the
// machine's own mill.
class WarmUpOnShippedMachine : public WarmUp {
protected:
    void SetUp() override {
        CycleRig::SetUp();
        ASSERT_EQ(UseShippedMachine().size(), 4U) << "machine, tools, materials, plcsim";
        StartMachine();
    }
};

class WarmUpLogic : public testsupport::FakeCycleRig {
protected:
    void SetUp() override {
        FakeCycleRig::SetUp();
        testsupport::StockToolStore(*mMachine);
    }
};

TEST_F(WarmUpLogic, KindNoneOnlyStartsAndIsCompletedWithoutTurningTheSpindle) {
    NWarmUpCycle warmUp(mMachine.get(), 0);
    EXPECT_EQ(warmUp.GetTotalSeconds(), 0);
    warmUp.Start();
    ASSERT_TRUE(WaitForEnd(warmUp));
    EXPECT_EQ(warmUp.GetState(), NCycle::kFinished);
    EXPECT_FALSE(warmUp.IsInError());
    EXPECT_TRUE(warmUp.IsCompleted());
    EXPECT_EQ(warmUp.GetStep(), NWarmUpCycle::kStepDone);
    EXPECT_EQ(warmUp.GetRemainingSeconds(), 0);
    EXPECT_TRUE(CycleLogged("Starting Warmup Cycle"));
    EXPECT_FALSE(Logged("Turning on spindle"));
    // The spindle keeps its cutter.
    EXPECT_EQ(mMachine->GetSpindle()->GetInstalledToolIndex(), 1);
    EXPECT_TRUE(mMachine->IsReadyToStartACycle(false, true));
}

TEST_F(WarmUp, KindTwoTakesTheMillAndSpinsTenMinutesAtThreeRisingSpeeds) {
    NWarmUpCycle warmUp(mMachine.get(), 2);
    EXPECT_EQ(warmUp.GetTotalSeconds(), 600);
    const int32_t minutes[] = {5, 3, 2};
    const int32_t speeds[] = {15, 24, 30};
    for (int32_t k = 1; k <= 3; ++k) {
        EXPECT_EQ(warmUp.GetStepMinutes(k), minutes[k - 1]);
        EXPECT_EQ(warmUp.GetStepSpeed(k), speeds[k - 1]);
    }
    std::set<int32_t> seen;
    warmUp.Start();
    ASSERT_TRUE(Eventually(
        [&] {
            seen.insert(warmUp.GetStep());
            return warmUp.GetStep() >= 9;
        },
        600000));
    // The spindle's cutter was exchanged for the installed mill.
    EXPECT_TRUE(seen.count(6) == 1) << "a milling tool is loaded";
    EXPECT_EQ(mMachine->GetSpindle()->GetInstalledToolIndex(), 2);
    EXPECT_EQ(mMachine->GetSpindle()->GetInstalledTool()->GetType(), NToolType::Mill);
    // The time left counts down from the start of the spinning.
    EXPECT_GE(warmUp.GetRemainingSeconds(), 590);
    EXPECT_LE(warmUp.GetRemainingSeconds(), 600);

    // All but the last seconds of the ten minutes pass at a raised program clock; the end runs
    // at the rig's again, in time for the spindle's own run-down.
    const double speed = NUtils::NClock::GetSpeed();
    NUtils::NClock::SetSpeed(speed * 5.0);
    ASSERT_TRUE(ReachesStep(warmUp, 10));
    EXPECT_EQ(warmUp.GetCurrentSpeed(), 24);
    ASSERT_TRUE(ReachesStep(warmUp, 11));
    EXPECT_EQ(warmUp.GetCurrentSpeed(), 30);
    EXPECT_LE(warmUp.GetRemainingSeconds(), 120);
    ASSERT_TRUE(Eventually(
        [&] {
            return warmUp.GetRemainingSeconds() <= 30 || warmUp.GetState() == NCycle::kFinished;
        },
        600000));
    NUtils::NClock::SetSpeed(speed);

    ASSERT_TRUE(WaitForEnd(warmUp));
    EXPECT_FALSE(warmUp.IsInError())
        << warmUp.GetMachineErrorCode() << " " << warmUp.GetCycleErrorCode();
    EXPECT_TRUE(warmUp.IsCompleted());
    EXPECT_EQ(warmUp.GetStep(), NWarmUpCycle::kStepDone);
    EXPECT_EQ(warmUp.GetRemainingSeconds(), 0);
    EXPECT_EQ(warmUp.GetCurrentSpeed(), 0);
    EXPECT_EQ(SpindleStarts(), (std::vector<int>{15000, 24000, 30000}));
    EXPECT_EQ(PlcRpm(), 0);
    EXPECT_TRUE(mMachine->IsReadyToStartACycle(false, true));
}

TEST_F(WarmUp, AStopWhileSpinningEndsTheWarmUpCompletedWithTheSpindleOff) {
    NWarmUpCycle warmUp(mMachine.get(), 1);
    warmUp.Start();
    ASSERT_TRUE(ReachesStep(warmUp, 9));
    ASSERT_TRUE(Eventually([this] { return PlcRpm() == 15000; }));
    warmUp.Stop();
    ASSERT_TRUE(WaitForEnd(warmUp));
    EXPECT_FALSE(warmUp.IsInError())
        << warmUp.GetMachineErrorCode() << " " << warmUp.GetCycleErrorCode();
    EXPECT_TRUE(warmUp.IsCompleted()) << "a stopped warm-up counts as finished";
    EXPECT_EQ(warmUp.GetStep(), NWarmUpCycle::kStepDone);
    EXPECT_EQ(PlcRpm(), 0);
    EXPECT_TRUE(mMachine->GetSpindle()->IsOff());
    EXPECT_TRUE(mMachine->IsReadyToStartACycle(false, true));
}

// On the shipped data the daily warm-up changes the cutter for the mill in holder 3 (a checked
// tool change in the reference machine's geometry) and spins it; a stop ends it completed.
TEST_F(WarmUpOnShippedMachine, TakesTheMachinesMillFromHolderThreeAndSpinsIt) {
    NListOfTools* tools = mMachine->GetToolStore()->GetTools();
    ASSERT_NO_THROW(tools->GetInstalledMill()) << "the shipped machine carries a mill";
    const int32_t millId = tools->GetInstalledMill()->GetToolId();
    NWarmUpCycle warmUp(mMachine.get(), 1);
    warmUp.Start();
    ASSERT_TRUE(Eventually(
        [&] { return warmUp.GetStep() >= 9 || warmUp.GetState() == NCycle::kFinished; }, 600000));
    ASSERT_GE(warmUp.GetStep(), 9) << "machine error " << warmUp.GetMachineErrorCode()
                                   << ", cycle error " << warmUp.GetCycleErrorCode() << "\n"
                                   << CycleLog();
    EXPECT_EQ(mMachine->GetSpindle()->GetInstalledToolIndex(), 3);
    EXPECT_EQ(mMachine->GetSpindle()->GetInstalledTool()->GetToolId(), millId);
    ASSERT_TRUE(Eventually([this] { return PlcRpm() == 15000; }));
    warmUp.Stop();
    ASSERT_TRUE(WaitForEnd(warmUp));
    EXPECT_NE(warmUp.GetMachineErrorCode(), NListOfTools::kNoMillInstalled);
    EXPECT_FALSE(warmUp.IsInError())
        << warmUp.GetMachineErrorCode() << " " << warmUp.GetCycleErrorCode();
    EXPECT_TRUE(warmUp.IsCompleted());
    EXPECT_EQ(PlcRpm(), 0);
    EXPECT_TRUE(mMachine->IsReadyToStartACycle(false, true));
}

TEST_F(WarmUpLogic, WithoutAnInstalledMillTheWarmUpFailsUnrecoverably) {
    NListOfTools* tools = mMachine->GetToolStore()->GetTools();
    tools->GetToolAtPosition(2)->mPosition.SetValue(0);
    ASSERT_THROW(tools->GetInstalledMill(), NException);
    NWarmUpCycle warmUp(mMachine.get(), 1);
    warmUp.Start();
    ASSERT_TRUE(WaitForEnd(warmUp));
    EXPECT_EQ(warmUp.GetState(), NCycle::kFinished);
    EXPECT_EQ(warmUp.GetMachineErrorCode(), NListOfTools::kNoMillInstalled);
    EXPECT_FALSE(warmUp.IsCompleted());
    EXPECT_EQ(warmUp.GetStep(), 6);
    EXPECT_EQ(mMachine->GetSpindle()->GetInstalledToolIndex(), 1);
}

TEST_F(WarmUpLogic, ALoweredProbeRefusesTheWarmUpBeforeTheSpindleTurns) {
    mMachine->probes.raised = false;
    NWarmUpCycle warmUp(mMachine.get(), 1);
    warmUp.Start();
    ASSERT_TRUE(WaitForEnd(warmUp));
    EXPECT_EQ(warmUp.GetState(), NCycle::kFinished);
    EXPECT_EQ(warmUp.GetMachineErrorCode(), NWarmUpCycle::kProbeLowered);
    EXPECT_FALSE(warmUp.IsCompleted());
    EXPECT_EQ(warmUp.GetStep(), NWarmUpCycle::kStepRefused);
    for (const std::string& call : mMachine->calls.Calls()) {
        EXPECT_EQ(call.rfind("spindle.TurnOn", 0), std::string::npos) << call;
        EXPECT_EQ(call.rfind("machine.DeclareTool", 0), std::string::npos) << call;
    }
}

}  // namespace
