// The loader's lens transfers between a tray and the chuck, step by step, against plcsim's lenses.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "cycles/LoaderRig.h"
#include "src/machine/parts/NAutomationException.h"

namespace {

// The tray cycle with a body of the test's own in place of its automation states, and with
// neither preparation nor ending: the sequences run on the cycle's thread as they do in a run.
class TransferCycle : public NAutomationCycle {
public:
    TransferCycle(NMachine* machine, std::function<void(TransferCycle&)> body)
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

class LoaderTransferGuards : public LoaderTransfers {};

TEST_F(LoaderTransferGuards, AClampOverTheChuckRefusesTheLoadBeforeAnythingMoves) {
    StartLoader(1);
    PlaceTray(1, 11, 0);
    NLensClamp* clamp = mMachine->GetLensClamp();
    clamp->TurnOverChuck(true, false);
    const size_t armDowns = Requests(80);
    const size_t pivots = Requests(82);
    Run([](TransferCycle& c) { c.PutLensInMachine(1); });
    EXPECT_EQ(mMachineError, NAutomationCycle::kClampInTheWay);
    EXPECT_EQ(Requests(80), armDowns);
    EXPECT_EQ(Requests(82), pivots);
    EXPECT_EQ(AutomationLog().find("PutLensInMachine"), std::string::npos);
    EXPECT_NE(Lenses().find("z1=11/0"), std::string::npos) << Lenses();
    clamp->TurnOutsideChuck(true, false);
}

TEST_F(LoaderTransferGuards, ALensDroppedOnTheWayInIsLostAndThePositionsStay) {
    StartLoader(0);
    PlaceTray(1, 11, 0);
    // The lens falls off cup 1 when the arm has pivoted into the machine.
    ASSERT_EQ(Control("<Fault kind=\"drop-lens\" cup=\"1\" on=\"82\"/>"), "<Ok/>");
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
    EXPECT_NE(Lenses().find("dropped=11"), std::string::npos) << Lenses();
}

TEST_F(LoaderTransferGuards, NoLensInTheTrayPlaceIsReportedByTheHold) {
    StartLoader(1);
    PlaceTray(1, 0, 0);
    Run([](TransferCycle& c) { c.PutLensInMachine(1); });
    EXPECT_EQ(mMachineError, NAutomationCycle::kNoLensInTray);
}

}  // namespace
