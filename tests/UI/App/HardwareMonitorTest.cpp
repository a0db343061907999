// The hardware monitor on plcsim's inputs: the E-stop's box and lights with and without a watched
// cycle, one box while the E-stop stays pressed, the machine's polling going on while a box is
// open, the water level during and after a cycle, a change told before the monitor's thread runs,
// a cycle error the catalogue does not know, and the message to the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "UI/App/HardwareMonitorUnit.h"
#include "UI/App/MachineObjectLinkView.h"
#include "errors/NErrorHandler.h"
#include "machine/model/MachineRig.h"
#include "src/cycles/NCycle.h"
#include "src/machine/BnrInterface.h"
#include "src/utils/core/NMessageService.h"

namespace {

// A cycle that only stands in a state the test gives it.
class StandingCycle : public NCycle {
public:
    explicit StandingCycle(NMachine* machine) : NCycle(machine, this) {}
    void Enter(int32_t state) { SetState(state); }

protected:
    void RunCycle() override {}
};

class MonitorAtPlc : public testsupport::MachineRig {
protected:
    void SetUp() override {
        MachineRig::SetUp();
        BuildAtPlc();
        ASSERT_NE(mMachine, nullptr);
        // The lights act only once started, powered and enabled, as the machine's start leaves
        // them.
        NTowerLights* lights = mMachine->GetTowerLights();
        lights->Start();
        lights->PowerOn();
        lights->Enable();
        mErrors = std::make_unique<NErrorHandler>("logs/error.log", mBoxes);
        mMonitor = std::make_unique<NHardwareMonitor>(*mMachine, *mErrors);
        mMonitor->SetNotifyForm([this](int32_t machineError, int32_t cycleError) {
            std::lock_guard<std::mutex> lock(mPostLock);
            mPosts.emplace_back(machineError, cycleError);
        });
        if (ResumeAtSetUp()) {
            mMonitor->Resume();
        }
    }

    // False: the test starts the monitor's thread itself.
    virtual bool ResumeAtSetUp() const { return true; }

    void TearDown() override {
        mBoxes.SetHold(false);
        while (mBoxes.GetOpenCount() > 0) {
            mBoxes.ReleaseOne();
        }
        mMonitor.reset();
        mErrors.reset();
        MachineRig::TearDown();
    }

    std::vector<std::pair<int32_t, int32_t>> Posts() {
        std::lock_guard<std::mutex> lock(mPostLock);
        return mPosts;
    }
    size_t BoxesWith(const std::string& text) const {
        size_t n = 0;
        for (const auto& box : mBoxes.GetShown()) {
            n += box.text.find(text) != std::string::npos ? 1 : 0;
        }
        return n;
    }
    bool Light(int32_t light, bool on, bool blinking) const {
        const NTowerLights* lights = mMachine->GetTowerLights();
        return lights->IsOn(light) == on && (!on || lights->IsBlinking(light) == blinking);
    }
    void PressEStop(bool pressed) {
        Control(std::string("<Set var=\"BRInfo\" index=\"53\" value=\"") + (pressed ? "1" : "0") +
                "\"/>");
    }

    NScriptedMessageService mBoxes;
    std::unique_ptr<NErrorHandler> mErrors;
    std::unique_ptr<NHardwareMonitor> mMonitor;
    std::mutex mPostLock;  // guards mPosts
    std::vector<std::pair<int32_t, int32_t>> mPosts;
};

// The monitor's thread not yet running, as after a Resume whose thread still waits for the
// processor.
class MonitorBeforeItsThreadAtPlc : public MonitorAtPlc {
protected:
    bool ResumeAtSetUp() const override { return false; }
};

TEST_F(MonitorBeforeItsThreadAtPlc, ALowWaterToldBeforeTheThreadRunsIsShownOnceItRuns) {
    Control("<Fault kind=\"water-low\"/>");
    ASSERT_TRUE(Eventually([this] { return !mMonitor->IsIdle(); }))
        << "the change was not kept for the monitor's thread";
    EXPECT_EQ(BoxesWith("Water level low."), 0u);
    mMonitor->Resume();
    EXPECT_TRUE(Eventually([this] { return BoxesWith("Water level low.") == 1; }));
    EXPECT_TRUE(Eventually([this] { return mMonitor->IsIdle(); }));
}

TEST_F(MonitorAtPlc, EStopWithoutACycleShowsOneBoxRedBlinkingThenYellowWhileThePollingGoesOn) {
    mBoxes.SetHold(true);
    PressEStop(true);
    ASSERT_TRUE(mBoxes.WaitForShown(1, 120000)) << "no box for the E-stop";
    EXPECT_EQ(BoxesWith("Machine E-Stop pressed."), 1u);
    EXPECT_TRUE(Light(NLightsPart::RED, true, true)) << "red blinks while the box is open";
    // The box holds the monitor's thread only: the machine still hears its inputs.
    EXPECT_TRUE(Eventually([this] { return !mMachine->IsPowered(); }))
        << "the machine's polling stopped while the box was open";
    mBoxes.SetHold(false);
    mBoxes.ReleaseOne();
    EXPECT_TRUE(Eventually([this] { return Light(NLightsPart::YELLOW, true, false); }))
        << "yellow, steady, once the box is closed with no cycle watched";
    // More updates while the E-stop stays pressed bring no second box.
    Control("<Fault kind=\"air-low\"/>");
    ASSERT_TRUE(Eventually([this] { return mMachine->GetMachineHealth()->IsAirPressureLow(); }));
    EXPECT_TRUE(Eventually([this] { return mMonitor->IsIdle(); }));
    EXPECT_EQ(BoxesWith("Machine E-Stop pressed."), 1u);
    // Released and pressed again: a new box.
    Control("<Clear/>");
    PressEStop(false);
    ASSERT_TRUE(Eventually([this] { return mMachine->IsPowered(); }));
    PressEStop(true);
    EXPECT_TRUE(Eventually([this] { return BoxesWith("Machine E-Stop pressed.") == 2; }));
}

TEST_F(MonitorAtPlc, EStopWithAWatchedCycleLeavesTheLightsRedBlinking) {
    StandingCycle cycle(mMachine.get());
    cycle.Enter(NCycle::kRunning);
    mMonitor->AttachCycle(&cycle);
    PressEStop(true);
    ASSERT_TRUE(mBoxes.WaitForShown(1, 120000));
    ASSERT_TRUE(Eventually([this] { return mMonitor->IsIdle(); }));
    EXPECT_TRUE(Light(NLightsPart::RED, true, true));
    EXPECT_FALSE(Light(NLightsPart::YELLOW, true, false));
    mMonitor->DetachCycle();
}

TEST_F(MonitorAtPlc, LowWaterIsShownOnlyOnceTheWatchedCycleEnds) {
    StandingCycle cycle(mMachine.get());
    cycle.Enter(NCycle::kRunning);
    mMonitor->AttachCycle(&cycle);
    Control("<Fault kind=\"water-low\"/>");
    ASSERT_TRUE(Eventually([this] { return !mMachine->GetMachineHealth()->IsWaterLevelOK(); }));
    ASSERT_TRUE(Eventually([this] { return mMonitor->IsIdle(); }));
    EXPECT_EQ(BoxesWith("Water level low."), 0u) << "shown during a running cycle";
    cycle.Enter(NCycle::kFinished);
    // The next health update after the cycle's end shows it.
    Control("<Clear/>");
    ASSERT_TRUE(Eventually([this] { return mMachine->GetMachineHealth()->IsWaterLevelOK(); }));
    Control("<Fault kind=\"water-low\"/>");
    EXPECT_TRUE(Eventually([this] { return BoxesWith("Water level low.") >= 1; }));
    mMonitor->DetachCycle();
}

TEST_F(MonitorAtPlc, ACycleErrorTheCatalogueDoesNotKnowIsShownAs6000WithItsNumber) {
    StandingCycle cycle(mMachine.get());
    mMonitor->AttachCycle(&cycle);
    cycle.RecoverableError(98765);
    ASSERT_TRUE(mBoxes.WaitForShown(1, 120000));
    EXPECT_EQ(BoxesWith("An unknown cycle error has occurred [98765]."), 1u);
    EXPECT_TRUE(Eventually([this] {
        const auto posts = Posts();
        return std::find(posts.begin(), posts.end(), std::make_pair(0, 6000)) != posts.end();
    })) << "the screen is told of 6000 as the cycle error";
    // A known machine error reaches the screen with its own number.
    StandingCycle second(mMachine.get());
    mMonitor->AttachCycle(&second);
    second.UnrecoverableError(NMachine::kHomingFailed);
    EXPECT_TRUE(Eventually([this] {
        const auto posts = Posts();
        return std::find(posts.begin(), posts.end(), std::make_pair(NMachine::kHomingFailed, 0)) !=
               posts.end();
    }));
    // The first cycle was let go when the second was attached: it tells the monitor nothing more.
    const size_t shown = mBoxes.GetShown().size();
    cycle.RecoverableError(98766);
    EXPECT_TRUE(Eventually([this] { return mMonitor->IsIdle(); }));
    EXPECT_EQ(BoxesWith("[98766]"), 0u);
    EXPECT_GE(mBoxes.GetShown().size(), shown);
    mMonitor->DetachCycle();
}

// After a restore the spindle's tool is recorded unknown while plcsim's spindle holds one: the
// machine's start ends in "Unknown tool installed in the spindle", and the box says that the
// restore is why and where the tool is set.
TEST_F(MonitorAtPlc, AnUnknownToolAfterARestoreSaysWhyAndWhereToSetIt) {
    mMachine->GetSpindle()->SetInstalledTool(nullptr, false);
    mMonitor->NoteToolForgottenByRestore();
    ASSERT_TRUE(StartAndWait());
    ASSERT_EQ(mMachine->GetErrorCode(), NSpindle::kUnknownTool);
    EXPECT_TRUE(
        Eventually([this] { return BoxesWith("Unknown tool installed in the spindle.") == 1; }));
    EXPECT_EQ(BoxesWith("restored from a backup"), 1u);
    EXPECT_EQ(BoxesWith("\"Set Active\""), 1u);
}

// The E-stop pressed while a cycle runs: the program it aborted ends the cycle in an error the
// catalogue does not know (the server's 4); the operator sees one box, the E-stop's, which says
// what to do next, and no "unknown cycle error".
TEST_F(MonitorAtPlc, AnEStopDuringACycleGivesOneBoxThatSaysWhatToDoNext) {
    StandingCycle cycle(mMachine.get());
    cycle.Enter(NCycle::kRunning);
    mMonitor->AttachCycle(&cycle);
    PressEStop(true);
    ASSERT_TRUE(mBoxes.WaitForShown(1, 120000)) << "no box for the E-stop";
    cycle.UnrecoverableError(4);
    EXPECT_TRUE(Eventually([this] {
        const auto posts = Posts();
        return std::find(posts.begin(), posts.end(), std::make_pair(11105, 0)) != posts.end();
    })) << "the screen is told of the E-stop";
    EXPECT_TRUE(Eventually([this] { return mMonitor->IsIdle(); }));
    EXPECT_EQ(BoxesWith("An unknown cycle error"), 0u);
    ASSERT_EQ(mBoxes.GetShown().size(), 1u);
    EXPECT_EQ(mBoxes.GetShown().front().text,
              "[Error]11105\nMachine E-Stop pressed.\nRelease the E-Stop, then touch Reset.");
    mMonitor->DetachCycle();
    PressEStop(false);
    ASSERT_TRUE(Eventually([this] { return mMachine->IsPowered(); }));
    // A later cycle's unknown error is told as one again.
    StandingCycle second(mMachine.get());
    mMonitor->AttachCycle(&second);
    second.RecoverableError(98767);
    EXPECT_TRUE(Eventually([this] { return BoxesWith("[98767]") == 1; }));
    mMonitor->DetachCycle();
}

// plcsim ended under a running cycle: the server reports the lost link, the cycle ends in errors
// the catalogue does not know; the operator is told once that the link is lost and what to do,
// the status bar's view reads the link lost, and no "unknown cycle error" is shown.
TEST_F(MonitorAtPlc, ALostPlcLinkIsToldOnceWithWhatToDo) {
    StandingCycle cycle(mMachine.get());
    cycle.Enter(NCycle::kRunning);
    mMonitor->AttachCycle(&cycle);
    Control("<Fault kind=\"exit\"/>");
    ASSERT_TRUE(Eventually([this] { return mMachine->GetLink()->IsPlcLinkLost(); }))
        << "the server's report of the lost link";
    EXPECT_TRUE(TMachineObjectLinkView(*mMachine).IsLinkLost());
    cycle.UnrecoverableError(4);
    ASSERT_TRUE(mBoxes.WaitForShown(1, 120000));
    // The next cycle's error while the link is still lost brings no second box.
    StandingCycle second(mMachine.get());
    mMonitor->AttachCycle(&second);
    second.RecoverableError(98768);
    EXPECT_TRUE(Eventually([this] {
        const auto posts = Posts();
        return std::count(posts.begin(), posts.end(), std::make_pair(11111, 0)) == 1 &&
               std::count(posts.begin(), posts.end(), std::make_pair(0, 11111)) == 1;
    })) << "the screen is told of the lost link each time";
    EXPECT_TRUE(Eventually([this] { return mMonitor->IsIdle(); }));
    EXPECT_EQ(BoxesWith("An unknown cycle error"), 0u);
    EXPECT_EQ(BoxesWith("The link to the machine is lost"), 1u);
    EXPECT_EQ(BoxesWith("start plcsim again), then touch Reset."), 1u);
    EXPECT_EQ(BoxesWith("[98768]"), 0u);
    mMonitor->DetachCycle();
}

}  // namespace
