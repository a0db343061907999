// The job screen's Start panel over the machine on plcsim: a cycle started from the screen locks
// the machine, the panel turns red "Stop" and the job's fields are locked against touches and
// keys; a stop request greys the panel while the machine is still locked, keeps the request
// while the cycle still ends after the machine's unlock, and the panel turns green again once
// the cycle is over. The screen's machine answers (locked, ready) come from the machine itself.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <cstdio>
#include <string>
#include <vector>

#include "JobScreen/JobScreenFixture.h"
#include "JobScreen/Run/ShippedScreenRig.h"
#include "UI/App/JobMachineEnvironment.h"
#include "UI/App/MachineCycles.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/NumberItems.h"
#include "UI/JobRun/ProgramCycleStats.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/Run/JobCycles.h"
#include "UI/Settings/Setup.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NToolStore.h"
#include "src/materials/NListOfTools.h"

namespace startpanel {

// Real time; the cycle takes a fraction of it at plcsim's time scale.
constexpr uint32_t kCycleEndMs = 3000000;

// The machine's state as the machine answers it. One tick of the panel reads "locked" and then
// "ready": the answers of one tick are kept consistent (a machine seen locked is not ready in the
// same tick, as the machine's own readiness requires it unlocked), and the last "locked" is kept
// for the test to see what the tick saw.
class MachineStateEnvironment : public jobtest::FakeEnvironment {
public:
    explicit MachineStateEnvironment(NMachine& onPlc)
        : mMachine(NSetup::Program(), &onPlc, false) {}

    bool HasMachine() const override { return true; }
    bool IsMachineLocked() const override {
        lastLocked = mMachine.IsMachineLocked();
        return lastLocked;
    }
    bool IsReadyToStartACycle() const override {
        return !lastLocked && mMachine.IsReadyToStartACycle();
    }
    int32_t LoaderType() const override { return mMachine.LoaderType(); }

    mutable bool lastLocked = false;

private:
    TMachineJobEnvironment mMachine;
};

class StartPanelOnPlcSim : public jobrunplc::ShippedScreenRig {};

// The controls the Start panel locks while a cycle runs (the generator frame's stay as they are).
const std::vector<const char*> kLockedControls = {"SetupButton",
                                                  "LoadFrameButton",
                                                  "EditFrameButton",
                                                  "SaveFrameButton",
                                                  "RoughingToolGroupBox",
                                                  "FinishingToolGroupBox",
                                                  "ShelvingToolGroupBox",
                                                  "DrillPanel",
                                                  "PreviewPanel",
                                                  "GeneratorPanel",
                                                  "EyeEdit",
                                                  "SizeEdit",
                                                  "FrameEdit",
                                                  "MaterialComboBox",
                                                  "EdgeAngleEdit",
                                                  "PolishCheckBox"};

TEST_F(StartPanelOnPlcSim, ARunningCycleLocksTheJobAndAStopGreysThePanelUntilTheCycleHasEnded) {
    ASSERT_FALSE(HasFatalFailure());
    MachineStateEnvironment environment(*mMachine);
    jobtest::RecordingErrors errors;
    uitest::ScriptedBoxes boxes;
    PrepareEnvironment(environment);
    ASSERT_FALSE(HasFatalFailure());
    TScreenContext context = screentest::ProgramContext();
    TJobForm form(context, environment);
    PrepareDemoJob(form, "5151");
    ASSERT_FALSE(HasFatalFailure());

    NListOfTools* tools = mMachine->GetToolStore()->GetTools();
    TMachineJobCycles machine(*mMachine, tools);
    TDiagnosticsState diagnostics;
    TProgramCycleStatsBook book(NSetup::Program(), [tools] { return tools; });
    TJobCycles cycles(form, machine, diagnostics, book, TJobCycles::TFolders{});
    auto* panel = static_cast<QPushButton*>(form.FindControl("StartStopPanel"));
    using S = TStartStopPanel::TPanelState;
    auto tick = [&form] {
        QCoreApplication::processEvents();
        form.Panel().StartStopButtonTimerTimer();
        return form.Panel().GetPanelState();
    };

    // The homed machine: green Start, the job open to edits.
    ASSERT_TRUE(testsupport::EventuallyWithin([&] { return tick() == S::Green; }, 60000));
    EXPECT_EQ(panel->text(), "Start");
    for (const char* name : kLockedControls) {
        EXPECT_TRUE(form.FindControl(name)->isEnabled()) << name;
    }

    // The operator was in the size field when Start was pressed.
    form.FocusItem(form.Fields().mSizeItem);
    ASSERT_EQ(form.GetCurrentItem(), form.Fields().mSizeItem);

    // Start: the cycle locks the machine and the panel turns red.
    PostJobMessage(&form, NJobMessage::StartCycle);
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(cycles.IsCycleRunning())
        << errors.codes.size() << " errors, first "
        << (errors.codes.empty() ? 0 : errors.codes.front()) << "\n"
        << mLog.Read(NLogCategory::Ui) << boxes.Shown().size() << " focus "
        << (form.GetCurrentItem() ? form.GetCurrentItem()->GetKey() : "");
    ASSERT_TRUE(testsupport::EventuallyWithin([&] { return tick() == S::Red; }, 120000))
        << "machine locked " << mMachine->IsLocked();
    EXPECT_EQ(panel->text(), "Stop");
    EXPECT_TRUE(panel->isEnabled());
    for (const char* name : kLockedControls) {
        EXPECT_FALSE(form.FindControl(name)->isEnabled()) << name;
    }
    EXPECT_FALSE(form.GetKeypad()->isEnabled());
    EXPECT_FALSE(form.Panel().StopRequested());

    // Keys typed into the size field (a keyboard's keys reach the screen past the keypad)
    // change nothing while the job is locked.
    const double size = gJob->GetRightEye()->GetFinishedLens()->GetEdge()->GetSize();
    for (uint16_t key : {uint16_t(NKeyCode::Digit0 + 3), uint16_t(NKeyCode::Enter)}) {
        form.HandleKey(key);
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(gJob->GetRightEye()->GetFinishedLens()->GetEdge()->GetSize(), size);

    // Stopped while it runs its phases.
    ASSERT_TRUE(testsupport::EventuallyWithin(
        [&] {
            tick();
            return CycleLogged("Executing ") || !cycles.IsCycleRunning();
        },
        kCycleEndMs));
    ASSERT_TRUE(cycles.IsCycleRunning());
    ASSERT_EQ(form.Panel().GetPanelState(), S::Red);

    // Stop: the request holds while the machine is locked (grey, disabled) and while the cycle
    // still ends after its unlock; the panel turns green once the cycle is over.
    PostJobMessage(&form, NJobMessage::StopCycle);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(form.Panel().StopRequested());
    int lockedTicks = 0;
    int unlockedTicksOfARunningCycle = 0;
    bool over = false;
    const bool ended = testsupport::EventuallyWithin(
        [&] {
            const S state = tick();
            const bool stillRuns = form.GetSlots().cycleStillRuns();
            if (environment.lastLocked) {
                ++lockedTicks;
                EXPECT_EQ(state, S::Grey);
                EXPECT_FALSE(panel->isEnabled());
                EXPECT_TRUE(form.Panel().StopRequested());
            } else if (stillRuns) {
                ++unlockedTicksOfARunningCycle;
                EXPECT_TRUE(form.Panel().StopRequested()) << "cleared while the cycle still runs";
            }
            over = !stillRuns && !cycles.IsCycleRunning() && state == S::Green &&
                   !form.Panel().StopRequested();
            return over;
        },
        kCycleEndMs);
    ASSERT_TRUE(ended) << "panel " << static_cast<int>(form.Panel().GetPanelState())
                       << ", stop requested " << form.Panel().StopRequested() << ", locked "
                       << mMachine->IsLocked();
    EXPECT_GT(lockedTicks, 0) << "the stopped cycle's end holds the machine locked";
    std::printf("after the stop: %d ticks locked, %d unlocked while the cycle ended\n", lockedTicks,
                unlockedTicksOfARunningCycle);
    EXPECT_EQ(panel->text(), "Start");
    EXPECT_TRUE(panel->isEnabled());
    for (const char* name : kLockedControls) {
        EXPECT_TRUE(form.FindControl(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(form.GetKeypad()->isEnabled());
}

}  // namespace startpanel
