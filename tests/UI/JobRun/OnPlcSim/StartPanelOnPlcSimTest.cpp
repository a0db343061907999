// The job screen's Start panel over the machine on plcsim: a cycle started from the screen locks
// the machine, the panel turns red "Stop" and the job's fields are locked against touches and
// keys; a stop request greys the panel while the machine is still locked, keeps the request
// while the cycle still ends after the machine's unlock, and the panel turns green again once
// the cycle is over. The screen's machine answers (locked, ready) come from the machine itself.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <cstdio>
#include <string>
#include <vector>

#include "JobScreen/JobScreenFixture.h"
#include "UI/JobRun/JobCycles.h"
#include "UI/JobRun/MachineCycles.h"
#include "UI/JobScreen/JobMachineEnvironment.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/KeyCodes.h"
#include "UI/KeypadUnit.h"
#include "UI/NumberItems.h"
#include "UI/Settings/Setup.h"
#include "cycles/CycleRig.h"
#include "phases/PlanFixture.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NProbingSystem.h"
#include "src/machine/parts/NToolStore.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NUnset.h"
#include "support/ToolPathShapes.h"

namespace startpanel {

// Real time; the cycle takes a fraction of it at plcsim's time scale.
constexpr uint32_t kCycleEndMs = 3000000;

// The one application object of this test program (the cycle test beside this one makes it
// the same way when it runs first); it lives to the program's end.
void EnsureApplication() {
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    static int argc = 1;
    static char name[] = "ui_jobrun_plc_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
}

// Tools and materials from the machine's catalogue as the fixture's tables; the machine's
// state as the machine answers it. One tick of the panel reads "locked" and then "ready": the
// answers of one tick are kept consistent (a machine seen locked is not ready in the same tick,
// as the machine's own readiness requires it unlocked), and the last "locked" is kept for the
// test to see what the tick saw.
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

class StartPanelOnPlcSim : public testsupport::CycleRig {
protected:
    void SetUp() override {
        CycleRig::SetUp();
        ASSERT_EQ(UseShippedMachine().size(), 4U) << "machine, tools, materials, plcsim";
        StartMachine();
        EnsureApplication();
    }

    // The screen's tools and materials from the machine's catalogue (before the screen is made).
    void PrepareEnvironment(MachineStateEnvironment& environment) {
        NListOfTools* tools = mMachine->GetToolStore()->GetTools();
        ASSERT_NE(tools, nullptr);
        environment.tools = tools;
        environment.machine = true;
        environment.probePoints = mMachine->GetProbingSystem()->GetProbePoints();
        environment.materials.clear();
        int32_t material = -1;
        const NListOfMaterials* materials = tools->GetMaterials();
        ASSERT_NE(materials, nullptr);
        for (uint32_t i = 0; i < materials->GetMaterialCount(); ++i) {
            const NMaterial* m = materials->GetMaterialAt(i);
            environment.materials.emplace_back(static_cast<int32_t>(i) + 1, m->mName.GetValue());
            if (m->mName.GetValue() == "CR-39") {
                material = static_cast<int32_t>(i);
            }
        }
        ASSERT_GE(material, 0);
        int32_t cutter = 0;
        for (int32_t position = 1; position <= 7; ++position) {
            const NTool* tool = tools->GetToolAtPosition(position);
            if (tool == nullptr) {
                continue;
            }
            environment.Install(position, tool->GetType(), tool->mProfile.GetValue());
            environment.settings.emplace_back(position, material + 1, true);
            environment.settings.emplace_back(position, material + 1, false);
            if (tool->GetType() == 9 && cutter == 0) {
                cutter = position;
            }
        }
        ASSERT_GT(cutter, 0);
        mMaterial = material;
        mCutter = cutter;
    }

    // The demo job on the shipped material and the reference machine's cutter (as the cycle
    // test beside this one): a metal frame, a rounded rectangle in a 70 mm blank.
    void PrepareJob(TJobForm& form) {
        const int32_t material = mMaterial;
        const int32_t cutter = mCutter;
        jobtest::ScreenFixture::MakeDemoJob(*gJob);
        gJob->SetNumber("5151");
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            eye->SetMaterial(material);
            eye->SetRoughingTool(cutter);
            eye->SetFinishingTool(cutter);
            eye->SetFinishingCutter(cutter);
            NLens* lens = eye->GetFinishedLens();
            phasetest::FillOutline(*lens->GetEdge(), testsupport::RoundedRectangle(25, 20, 8, 200));
            phasetest::FillOutline(*eye->GetBlankLens()->GetEdge(), testsupport::Circle(35.0, 200));
            lens->GetBackCurve()->SetBaseCurve(3.0);
            lens->GetFrontCurve()->SetBaseCurve(NUtils::kUnsetReal);
            lens->SetCenterThicknessOr(NUtils::kUnsetReal, NUtils::kUnsetReal);
        }
        form.FillFrameTypeList();
        form.FillMaterialList();
        form.FillRoughingToolList();
        form.FillFinishingToolList();
        form.FillFinishingCutterList();
        form.FillShelvingToolList();
        form.LoadAllItems();
        form.OnFrameTypeChanged(nullptr, 0);
        form.show();
        ASSERT_EQ(Control("<Workpiece kind=\"lens\" front-radius=\"132.50\" "
                          "back-radius=\"176.67\" ct=\"4.00\" diameter=\"70\"/>")
                      .find("Error"),
                  std::string::npos);
    }

    int32_t mMaterial = -1;
    int32_t mCutter = 0;
};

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
    TJobForm form(environment);
    PrepareJob(form);
    ASSERT_FALSE(HasFatalFailure());

    NListOfTools* tools = mMachine->GetToolStore()->GetTools();
    TMachineJobCycles machine(*mMachine, tools);
    TDiagnosticsState diagnostics;
    TProgramCycleStatsBook book(NSetup::Program(), [tools] { return tools; });
    TJobCycles cycles(form, machine, diagnostics, book, TJobCycles::TFolders{});
    auto* panel = static_cast<QPushButton*>(form.FindControl("StartStopPanel"));
    using S = TJobForm::TPanelState;
    auto tick = [&form] {
        QCoreApplication::processEvents();
        form.StartStopButtonTimerTimer();
        return form.GetPanelState();
    };

    // The homed machine: green Start, the job open to edits.
    ASSERT_TRUE(testsupport::EventuallyWithin([&] { return tick() == S::Green; }, 60000));
    EXPECT_EQ(panel->text(), "Start");
    for (const char* name : kLockedControls) {
        EXPECT_TRUE(form.FindControl(name)->isEnabled()) << name;
    }

    // The operator was in the size field when Start was pressed.
    form.FocusItem(form.mSizeItem);
    ASSERT_EQ(form.GetCurrentItem(), form.mSizeItem);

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
    EXPECT_FALSE(form.StopRequested());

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
    ASSERT_EQ(form.GetPanelState(), S::Red);

    // Stop: the request holds while the machine is locked (grey, disabled) and while the cycle
    // still ends after its unlock; the panel turns green once the cycle is over.
    PostJobMessage(&form, NJobMessage::StopCycle);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(form.StopRequested());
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
                EXPECT_TRUE(form.StopRequested());
            } else if (stillRuns) {
                ++unlockedTicksOfARunningCycle;
                EXPECT_TRUE(form.StopRequested()) << "cleared while the cycle still runs";
            }
            over = !stillRuns && !cycles.IsCycleRunning() && state == S::Green &&
                   !form.StopRequested();
            return over;
        },
        kCycleEndMs);
    ASSERT_TRUE(ended) << "panel " << static_cast<int>(form.GetPanelState()) << ", stop requested "
                       << form.StopRequested() << ", locked " << mMachine->IsLocked();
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
