// The automation system over the stand-in machine: the rest-position sequences by loader type,
// the interlocks it keeps between arm and door, and a construction without a server link.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "AutomationRig.h"
#include "src/machine/parts/NAutomationSystem.h"

using testsupport::ThrownNumber;

class AutomationSystemTest : public testsupport::AutomationRig {
protected:
    std::unique_ptr<NAutomationSystem> Build(int32_t loaderType) {
        auto system =
            std::make_unique<NAutomationSystem>(&mLink, loaderType, mDir.Path() + "/no-scanner");
        WaitForPolls();
        return system;
    }
    std::vector<std::string> LoaderCalls() {
        return mMachine.CallsOf({"MoveArm", "PivotArm", "MoveSlide", "Cup", "Vacuum", "Air",
                                 "OpenAutomationDoor", "CloseAutomationDoor", "Belt", "LockTray",
                                 "UnlockTray"});
    }
    testsupport::TempDir mDir;
};

TEST_F(AutomationSystemTest, StartBringsALoadedArmInsideToRest) {
    // The arm inside the machine, cup 1 up, holding a finished lens, the door open.
    mMachine.SetState("IsArmIn", 1);
    mMachine.SetState("IsArmOut", 0);
    mMachine.SetState("IsCup1FaceDown", 0);
    mMachine.SetState("IsCup2FaceDown", 1);
    mMachine.SetState("IsVacuum2Sensed", 1);
    mMachine.SetState("IsAutomationDoorOpen", 1);
    mMachine.SetState("IsAutomationDoorClosed", 0);
    auto system = Build(0);
    EXPECT_TRUE(system->GetArm().GetDoorOpenInterlock()) << "the open door lets the arm pivot";
    mMachine.ClearCalls();
    system->Start();
    EXPECT_EQ(LoaderCalls(),
              (std::vector<std::string>{"MoveArmUp",     // forced
                                        "PivotArmOut",   // the arm leaves the machine
                                        "Cup1FaceDown",  // cup 1 was up
                                        "Cup2FaceDown",  // drop the finished lens: cup 1 up,
                                        "Vacuum2Off",    // let go,
                                        "Cup1FaceDown",  // and cup 1 down again
                                        "Vacuum1Off", "Vacuum2Off", "Air1Off", "Air2Off",
                                        "CloseAutomationDoor",  // the arm is outside now
                                        "BeltForward", "BeltStop"}));
    EXPECT_TRUE(LoggedAutomation("Drop Finished Lens"));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(system->GetConveyor().GetStopper(i).GetMaxTrays(), 0);
    }
    EXPECT_EQ(system->GetConveyor().GetBarCodeReader().GetLastBarcode(), "");
}

TEST_F(AutomationSystemTest, StartNeverOpensTheInletOnTheTrayWaitingThere) {
    // A tray waits at the inlet while the stoppers' threads run. The reset flushes the belt and
    // closes every stopper: the inlet must stay closed throughout, or its thread can count the
    // waiting tray while the belt stands and count it again when the cycle lets it in.
    using fakeserver::FakeMachine;
    auto system = Build(0);
    NStopper& inlet = system->GetConveyor().GetStopper(NStopper::kInletIndex);
    mMachine.SetState(FakeMachine::StopperKey("IsTraySensed", 4), 1);
    ASSERT_TRUE(Eventually([&] { return inlet.IsSensed(); }));
    std::atomic<bool> resetting{true};
    std::atomic<int> mostSeen{0};
    std::thread watcher([&] {
        while (resetting.load()) {
            mostSeen.store(std::max(mostSeen.load(), inlet.GetMaxTrays()));
        }
    });
    mMachine.ClearCalls();
    system->Start();
    resetting.store(false);
    watcher.join();
    Settle(1000);
    EXPECT_EQ(mostSeen.load(), 0) << "the inlet was opened during the reset";
    EXPECT_FALSE(mMachine.Called("ConveyorUnlock 4"));
    EXPECT_EQ(system->GetConveyor().GetTrayCount(), 0);
}

TEST_F(AutomationSystemTest, CellLoaderStartMovesNoArm) {
    mMachine.SetState("IsAutomationDoorOpen", 1);
    mMachine.SetState("IsAutomationDoorClosed", 0);
    auto system = Build(NAutomationSystem::kCellLoader);
    EXPECT_FALSE(system->GetConveyor().GetBarCodeReader().IsSerialSource());
    EXPECT_EQ(mMachine.GetState("SetLoaderType"), 2);
    mMachine.ClearCalls();
    system->Start();
    EXPECT_EQ(LoaderCalls(),
              (std::vector<std::string>{"Vacuum1Off", "Vacuum2Off", "Air1Off", "Air2Off",
                                        "CloseAutomationDoor", "BeltForward", "BeltStop"}));
}

TEST_F(AutomationSystemTest, StopEndsTheStopperThreadsAndRunsStart) {
    auto system = Build(0);
    mMachine.ClearCalls();
    system->Stop();
    EXPECT_TRUE(LoggedAutomation("Stop()"));
    EXPECT_TRUE(LoggedAutomation("Start()"));
    EXPECT_TRUE(mMachine.Called("BeltForward"));
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(system->GetConveyor().GetStopper(i).IsRunning());
    }
}

TEST_F(AutomationSystemTest, InterlocksFollowArmAndDoor) {
    auto system = Build(0);
    EXPECT_TRUE(system->GetDoor().GetArmOutsideInterlock());
    EXPECT_FALSE(system->GetArm().GetDoorOpenInterlock());
    system->GetDoor().Open(false);
    EXPECT_TRUE(system->GetArm().GetDoorOpenInterlock());
    system->GetArm().RotateArmInsideMachine(false);
    EXPECT_TRUE(Eventually([&] { return !system->GetDoor().GetArmOutsideInterlock(); }));
    EXPECT_EQ(ThrownNumber([&] { system->GetDoor().Close(false); }), 20001)
        << "the door does not close on the arm";
}

TEST_F(AutomationSystemTest, CellLoaderDoorLeavesTheArmInterlockAlone) {
    auto system = Build(NAutomationSystem::kCellLoader);
    system->GetDoor().Open(false);
    WaitForPolls();
    EXPECT_FALSE(system->GetArm().GetDoorOpenInterlock());
}

TEST_F(AutomationSystemTest, WithoutALinkItIsInErrorButHasEveryMember) {
    NAutomationSystem system(nullptr, 0, mDir.Path() + "/no-scanner");
    EXPECT_EQ(system.GetConstructionError(), 20025);
    EXPECT_TRUE(system.IsInError());
    EXPECT_FALSE(system.GetArm().IsArmIn()) << "the members exist, inert";
    system.GetConveyor().StopBelt();
    system.GetDoor().Open(true);
    EXPECT_EQ(ThrownNumber([&] { system.Start(); }), 20025);
    EXPECT_TRUE(Logged("Unable to obtain BnR interface."));
}
