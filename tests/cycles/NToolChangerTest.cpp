// The tool changer on a started machine at plcsim: the PLC's own exchange, putting a tool away,
// taking one into an empty spindle, no change at all; a nested changer stopped by its parent.
// Its logic on the fake machine's parts: the positions it works out, its failures and their
// numbers, and a nested changer's error reaching its parent.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "cycles/CycleRig.h"
#include "cycles/FakeCycleRig.h"
#include "cycles/StockedToolStore.h"
#include "src/cycles/NToolChanger.h"
#include "src/machine/model/NMachine.h"
#include "src/materials/NListOfTools.h"

TARVO_SUITES_WITHOUT_SIMULATOR(ToolChangerLogic, ToolChangerFailure);

namespace {

// A cycle that only stands for the parent of a nested changer.
class ParentCycle : public NCycle {
public:
    explicit ParentCycle(NCycleMachine* machine) : NCycle(machine, this) {}

protected:
    void RunCycle() override {}
};

class ToolChanger : public testsupport::CycleRig {
protected:
    void SetUp() override {
        CycleRig::SetUp();
        // The way home from a put-away tool is checked: on the reference machine, whose store
        // lies where the collision model has it.
        UseShippedMachine();
        StartMachine();
        testsupport::StockToolStore(*mMachine);
    }

    NTool* ToolAt(int32_t position) const {
        return mMachine->GetToolStore()->GetTools()->GetToolAtPosition(position);
    }

    // The tool plcsim's spindle holds (BRInfo[51]; 0 none).
    int PlcTool() {
        const std::string reply = Control("<Get var=\"BRInfo\" index=\"51\"/>");
        const size_t quote = reply.find('"');
        return quote == std::string::npos ? -100 : std::stoi(reply.substr(quote + 1));
    }

    size_t CountFrom(const std::string& text, size_t from) const {
        const std::string log = CycleLog();
        size_t n = 0;
        for (size_t at = log.find(text, from); at != std::string::npos;
             at = log.find(text, at + 1)) {
            ++n;
        }
        return n;
    }
};

TEST_F(ToolChanger, ExchangesPutsAwayTakesAndLeavesAnUnchangedToolAlone) {
    constexpr int kNone = 0;
    const struct {
        const char* name;
        int to;  // holder position of the new tool, kNone for none
        bool swap;
        bool storeMoves;
        bool ended;
    } steps[] = {
        {"1 -> 3", 3, true, false, true},    {"3 -> 5", 5, true, false, true},
        {"5 -> 4", 4, true, false, true},    {"4 -> none", kNone, false, true, true},
        {"none -> 2", 2, false, true, true}, {"2 -> 2", 2, true, false, false},
    };
    NSpindle* spindle = mMachine->GetSpindle();
    NToolStore* store = mMachine->GetToolStore();
    ASSERT_EQ(spindle->GetInstalledToolIndex(), 1);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const int from = spindle->GetInstalledToolIndex();
        const size_t logFrom = CycleLog().size();
        const size_t storeRequests = Requests(54);
        const size_t doorRequests = Requests(52);
        const size_t viceRequests = Requests(57);
        const size_t changeRequests = Requests(55);

        NToolChanger changer(mMachine.get(), step.to == kNone ? nullptr : ToolAt(step.to), true);
        EXPECT_EQ(changer.IsSwapByMachine(), step.swap);
        EXPECT_EQ(changer.GetCurrentPosition(), from);
        changer.Start();
        ASSERT_TRUE(WaitForEnd(changer));
        EXPECT_EQ(changer.GetState(), NCycle::kFinished);
        ASSERT_FALSE(changer.IsInError())
            << changer.GetMachineErrorCode() << " " << changer.GetCycleErrorCode();

        const int expected = step.to == kNone ? -1 : step.to;
        EXPECT_EQ(spindle->GetInstalledToolIndex(), expected);
        EXPECT_EQ(PlcTool(), step.to);
        EXPECT_EQ(Requests(55) > changeRequests, step.swap && step.ended)
            << "only the PLC exchanges one tool for another";
        EXPECT_EQ(Requests(54) > storeRequests, step.storeMoves);
        EXPECT_EQ(Requests(57) > viceRequests, step.storeMoves);
        EXPECT_EQ(CountFrom("Changing from tool # " + std::to_string(from) + " to tool # " +
                                std::to_string(step.to == kNone ? -1 : step.to),
                            logFrom),
                  1u);
        EXPECT_EQ(CountFrom("End of tool change", logFrom), step.ended ? 1u : 0u);
        if (!step.ended) {
            EXPECT_EQ(Requests(52), doorRequests) << "no change moves no door";
        }
        EXPECT_TRUE(store->IsRetractedAndClosed());
        EXPECT_TRUE(spindle->IsClampClosed());
        // The tool screen's change leaves the machine ready for the next cycle.
        EXPECT_TRUE(mMachine->IsReadyToStartACycle(false, true));
    }
}

TEST_F(ToolChanger, ANestedChangerStoppedByItsParentEndsAndIsJoined) {
    NSpindle* spindle = mMachine->GetSpindle();
    auto changer = std::make_unique<NToolChanger>(mMachine.get(), nullptr, true);
    changer->StartWithoutMachine();
    // The parent gives up waiting while the changer is still moving.
    ASSERT_TRUE(Eventually([&] { return changer->GetState() == NCycle::kRunning; }));
    changer->WaitUntilFinished(1);
    ASSERT_NE(changer->GetState(), NCycle::kFinished) << "the change was expected to take longer";
    changer->Stop();
    changer.reset();
    EXPECT_TRUE(CycleLogged("Cycle Stopping"));
    // Whatever the stop interrupted, the store and the clamp are closed again and Tarvo's idea
    // of the spindle's tool is plcsim's.
    EXPECT_TRUE(mMachine->GetToolStore()->IsRetractedAndClosed());
    EXPECT_TRUE(spindle->IsClampClosed());
    const int plc = PlcTool();
    EXPECT_EQ(spindle->GetInstalledToolIndex(), plc > 0 ? plc : -1);
}

// The tool changer on the fake machine, its tool store stocked as on plcsim.
class ToolChangerLogic : public testsupport::FakeCycleRig {
protected:
    void SetUp() override {
        FakeCycleRig::SetUp();
        testsupport::StockToolStore(*mMachine);
    }

    NTool* ToolAt(int32_t position) const { return mMachine->ToolAt(position); }

    size_t CountFrom(const std::string& text, size_t from) const {
        const std::string log = CycleLog();
        size_t n = 0;
        for (size_t at = log.find(text, from); at != std::string::npos;
             at = log.find(text, at + 1)) {
            ++n;
        }
        return n;
    }
};

enum class Fault { kStoreStuck, kHolderEmpty };

struct FailureCase {
    const char* name;
    Fault fault;
    int to;  // the new tool's position, 0 none
    int32_t error;
    const char* logged;
};

class ToolChangerFailure : public ToolChangerLogic,
                           public testing::WithParamInterface<FailureCase> {
protected:
    void Provoke(Fault fault) {
        if (fault == Fault::kStoreStuck) {
            mMachine->store.arrives = false;
            return;
        }
        // The spindle's tool goes away first (its clamp closes on nothing); then holder 2 is
        // found empty.
        mMachine->spindle.toolUnderClamp = false;
        NToolChanger putAway(mMachine.get(), nullptr, true);
        putAway.Start();
        ASSERT_TRUE(WaitForEnd(putAway));
        ASSERT_FALSE(putAway.IsInError());
    }
};

TEST_P(ToolChangerFailure, EndsUnrecoverablyWithItsNumber) {
    const FailureCase& c = GetParam();
    Provoke(c.fault);
    const size_t logFrom = CycleLog().size();
    NToolChanger changer(mMachine.get(), c.to == 0 ? nullptr : ToolAt(c.to), true);
    changer.Start();
    ASSERT_TRUE(WaitForEnd(changer));
    EXPECT_EQ(changer.GetState(), NCycle::kFinished);
    EXPECT_EQ(changer.GetMachineErrorCode(), c.error);
    EXPECT_EQ(changer.GetCycleErrorCode(), 0);
    EXPECT_TRUE(Logged(c.logged)) << c.logged;
    EXPECT_EQ(CountFrom("End of tool change", logFrom), 0u);
    EXPECT_FALSE(mMachine->IsLocked());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolChangerFailure,
    testing::Values(FailureCase{"StoreDoesNotOpen", Fault::kStoreStuck, 0,
                                NToolChanger::kStoreNotOpen, "Unable to open the tool store"},
                    FailureCase{"NoToolInTheHolder", Fault::kHolderEmpty, 2,
                                NToolChanger::kNoToolDetected, "No tool detected"}),
    [](const testing::TestParamInfo<FailureCase>& param) { return param.param.name; });

TEST_F(ToolChangerLogic, WorksOutItsPositionsFromTheHolders) {
    NCoordinateSystem* coordinates = mMachine->GetCoordinateSystem();
    const NCS_AxisPosition home = coordinates->GetPresetAxisPosition(0);
    {
        // The spindle's tool 1 goes away: the last move stands before the first holder, low.
        NToolChanger putAway(mMachine.get(), nullptr, true);
        const NCS_AxisPosition holder = coordinates->GetToolStoreAxisPosition(0);
        EXPECT_NEAR(putAway.GetNewFrontPosition().mX, holder.mX, 1e-9);
        EXPECT_NEAR(putAway.GetNewFrontPosition().mY, holder.mY + 70.0, 1e-9);
        EXPECT_NEAR(putAway.GetNewFrontPosition().mZ, holder.mZ - 35.0, 1e-9);
        EXPECT_NEAR(putAway.GetApproachPosition().mX, holder.mX, 1e-9);
        EXPECT_NEAR(putAway.GetApproachPosition().mZ, home.mZ, 1e-9);
    }
    mMachine->GetSpindle()->SetInstalledTool(nullptr, false);
    // An empty spindle approaches the new tool's holder.
    NToolChanger take(mMachine.get(), ToolAt(2), true);
    const NCS_AxisPosition holder = coordinates->GetToolStoreAxisPosition(1);
    EXPECT_EQ(take.GetCurrentPosition(), -1);
    EXPECT_NEAR(take.GetApproachPosition().mX, holder.mX, 1e-9);
    EXPECT_NEAR(take.GetApproachPosition().mY, holder.mY + 70.0, 1e-9);
    EXPECT_NEAR(take.GetNewFrontPosition().mZ, holder.mZ, 1e-9);
}

TEST_F(ToolChangerLogic, ANestedChangersErrorReachesItsParent) {
    // The vice does not let the spindle's clamp open.
    mMachine->calls.FailOn("spindle.OpenClamp", NSpindle::kClampOpenTimedOut);
    ParentCycle parent(mMachine.get());
    NToolChanger changer(mMachine.get(), nullptr, true, &parent);
    changer.StartWithoutMachine();
    ASSERT_TRUE(WaitForEnd(changer));
    EXPECT_EQ(changer.GetMachineErrorCode(), NToolChanger::kClampNotOpen);
    EXPECT_EQ(parent.GetState(), NCycle::kUnrecoverableError);
    EXPECT_EQ(parent.GetMachineErrorCode(), NToolChanger::kClampNotOpen);
    EXPECT_TRUE(CycleLogged("UpdateToMachineErrorState"));
    EXPECT_TRUE(Logged("Unable to open the spindle clamp"));
    EXPECT_FALSE(CycleLogged("End of tool change"));
}

}  // namespace
