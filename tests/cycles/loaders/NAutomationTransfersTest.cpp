// The loader's lens transfers between a tray and the chuck, step by step, against plcsim's lenses;
// their guards (the clamp in the way, a lens lost, an empty tray place) on the fake machine.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "cycles/FakeCycleRig.h"
#include "cycles/LoaderRig.h"
#include "src/machine/parts/NAutomationException.h"

TARVO_SUITES_WITHOUT_SIMULATOR(LoaderTransferLogic);

namespace {

// The tray cycle with a body of the test's own in place of its automation states, and with
// neither preparation nor ending: the sequences run on the cycle's thread as they do in a run.
class TransferCycle : public NAutomationCycle {
public:
    TransferCycle(NMachine* machine, std::function<void(TransferCycle&)> body)
        : NAutomationCycle(machine), mBody(std::move(body)) {}
    TransferCycle(NCycleMachine* machine, std::function<void(TransferCycle&)> body)
        : NAutomationCycle(machine), mBody(std::move(body)) {}
    ~TransferCycle() override { WaitForEnd(); }

    using NAutomationCycle::GetAndHoldLens;
    using NAutomationCycle::GetLensFromMachine;
    using NAutomationCycle::PutAndGetLensFromMachine;
    using NAutomationCycle::PutFinishedLens;
    using NAutomationCycle::PutLensInMachine;

protected:
    void GetCycleReadyToStart() override {}
    void EndCycle() override {}
    void RunCycle() override { mBody(*this); }

private:
    std::function<void(TransferCycle&)> mBody;
};

std::string Golden(const std::string& name) {
    std::ifstream in(std::string(TARVO_FIXTURES_DIR) + "/cycles/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LoaderTransfers : public testsupport::LoaderRig, public testing::WithParamInterface<int> {
protected:
    // Runs the body on a cycle started without machine checks; answers the cycle's end state.
    int32_t Run(const std::function<void(TransferCycle&)>& body) {
        // As the tray cycle's preparation leaves the conveyor: running, the tray at A.
        NConveyor& conveyor = mMachine->GetAutomationSystem()->GetConveyor();
        conveyor.WriteIOConveyor(NConveyor::kForward, false);
        conveyor.SetPosition(1);
        TransferCycle cycle(mMachine.get(), body);
        cycle.StartWithoutMachine();
        EXPECT_TRUE(WaitForEnd(cycle));
        mMachineError = cycle.GetMachineErrorCode();
        return cycle.GetState();
    }
    // The step names the cycle logged, one a line.
    std::string Steps() const {
        std::string out;
        for (const std::string& line : Messages(NLogCategory::Automation, "AutomationCycle")) {
            if (line.rfind("SetState", 0) != 0) {
                out += line + "\n";
            }
        }
        return out;
    }
    int32_t mMachineError = 0;
};

// Each kind's sequences, in the order a two-eye tray uses them: first lens in, second lens held,
// exchange at the chuck, first finished lens back, the second taken out. The finished lenses end
// in their own places and nothing is left on the cups or the chuck.
TEST_P(LoaderTransfers, ExchangeTheLensesOfATrayInTheKindsOwnSteps) {
    const int kind = GetParam();
    StartLoader(kind);
    PlaceTray(1, 11, 12);
    const int32_t state = Run([](TransferCycle& c) {
        c.PutLensInMachine(1);
        c.GetAndHoldLens(2);
        c.PutAndGetLensFromMachine();
        c.PutFinishedLens(1);
        c.GetLensFromMachine(2);
    });
    EXPECT_EQ(state, NCycle::kFinished) << "error " << mMachineError;
    EXPECT_EQ(mMachineError, 0);
    EXPECT_EQ(Steps(), Golden("transfers_kind" + std::to_string(kind) + ".txt"));
    const std::string lenses = Lenses();
    EXPECT_NE(lenses.find("cup1=0 cup2=0 chuck=0"), std::string::npos) << lenses;
    // The tray stands at B: lens 11 went back to A, lens 12 to B.
    EXPECT_NE(lenses.find("z2=11/12"), std::string::npos) << lenses;
}

INSTANTIATE_TEST_SUITE_P(Kinds, LoaderTransfers, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& p) {
                             return "Kind" + std::to_string(p.param);
                         });

// ---- the transfers' guards on the fake machine's parts: the arm over the fake's lens places

class LoaderTransferLogic : public testsupport::FakeCycleRig {
protected:
    // The loader of this kind; a tray whose place A holds the lens.
    void InstallLoader(int kind, int lensAtA) {
        mMachine->loaderInstalled = true;
        mMachine->loaderType = kind;
        mMachine->loaderArm.SetPlaceLens(1, lensAtA);
    }
    // Runs the body on a cycle started without machine checks; answers the cycle's end state.
    int32_t Run(const std::function<void(TransferCycle&)>& body) {
        // As the tray cycle's preparation leaves the conveyor: running, the tray at A.
        testsupport::FakeConveyor& conveyor = mMachine->conveyor;
        conveyor.WriteIOConveyor(NConveyor::kForward, false);
        conveyor.SetPosition(1);
        TransferCycle cycle(static_cast<NCycleMachine*>(mMachine.get()), body);
        cycle.StartWithoutMachine();
        EXPECT_TRUE(WaitForEnd(cycle));
        mMachineError = cycle.GetMachineErrorCode();
        return cycle.GetState();
    }
    std::string AutomationLog() const { return mLog.Read(NLogCategory::Automation); }
    int32_t mMachineError = 0;
};

TEST_F(LoaderTransferLogic, AClampOverTheChuckRefusesTheLoadBeforeAnythingMoves) {
    InstallLoader(1, 11);
    mMachine->clamp.overChuck = true;
    Run([](TransferCycle& c) { c.PutLensInMachine(1); });
    EXPECT_EQ(mMachineError, NAutomationCycle::kClampInTheWay);
    EXPECT_EQ(mMachine->calls.Count("arm.MoveAutomationArmDown"), 0u);
    EXPECT_EQ(mMachine->calls.Count("arm.RotateArmInsideMachine"), 0u);
    EXPECT_EQ(AutomationLog().find("PutLensInMachine"), std::string::npos);
    EXPECT_EQ(mMachine->loaderArm.PlaceLens(1), 11);
}

TEST_F(LoaderTransferLogic, ALensDroppedOnTheWayInIsLostAndThePositionsStay) {
    InstallLoader(0, 11);
    // The lens falls off cup 1 when the arm has pivoted into the machine.
    mMachine->loaderArm.DropLensOn(1, "arm.RotateArmInsideMachine");
    TransferCycle* seen = nullptr;
    int32_t raw = -1;
    bool inMachine = true;
    Run([&](TransferCycle& c) {
        seen = &c;
        try {
            c.PutLensInMachine(1);
        } catch (...) {
            raw = c.GetRawLensPosition();
            inMachine = c.IsLensInMachine();
            throw;
        }
    });
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(mMachineError, NAutomationCycle::kLensLost);
    EXPECT_EQ(raw, 1);
    EXPECT_FALSE(inMachine);
    EXPECT_EQ(mMachine->loaderArm.Dropped(), std::vector<int>{11});
}

TEST_F(LoaderTransferLogic, NoLensInTheTrayPlaceIsReportedByTheHold) {
    InstallLoader(1, 0);
    Run([](TransferCycle& c) { c.PutLensInMachine(1); });
    EXPECT_EQ(mMachineError, NAutomationCycle::kNoLensInTray);
}

}  // namespace
