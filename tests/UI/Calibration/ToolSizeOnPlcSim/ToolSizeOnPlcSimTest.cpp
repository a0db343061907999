// The tool-size calibration dialog on the shipped machine at plcsim, beside the job screen and
// its run side (offscreen platform): Start asks the host link for the test job "002", the job
// screen makes it the current job, the dialog turns it into the calibration job and the edging
// cycle cuts it; the measured value then corrects the cutter. The red panel stops a cut, and
// the dialog returns to set-up without a correction; so does a planning error, which the job
// screen shows. Without a machine link the cycle simulator cuts the test lens. The calibration
// screen's B axis radius procedure runs the dialog twice on the same machine, with the automation
// off meanwhile; so does the tool screen's size button, which opens the dialog for its position.
//
// Every test starts a machine of its own, one after the other in this one program.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Comm/DCS/DcsHostLink.h"
#include "Comm/DCSParse/DcsContext.h"
#include "JobScreen/JobScreenFixture.h"
#include "JobScreen/Run/ShippedScreenRig.h"
#include "Screens/ScreenRig.h"
#include "UI/App/MachineCycles.h"
#include "UI/App/ScreenMachines.h"
#include "UI/Calibration/CalibrateToolSizeForm.h"
#include "UI/Calibration/CalibrationScreen.h"
#include "UI/Dialogs/ZekCamForm.h"
#include "UI/Items/NumberItems.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/Run/JobCycles.h"
#include "UI/JobScreen/Run/JobScreenRun.h"
#include "UI/Screens/JobSession.h"
#include "UI/Settings/Setup.h"
#include "UI/Tools/ToolScreen.h"
#include "UiTestSupport.h"
#include "src/cycles/edging/NEdgingCycle.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/job/NEdge.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/model/NMachine.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NTool.h"
#include "src/toolpath/NToolPathErrors.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}

namespace {

// The program's machine as the dialog sees it without a machine link.
class UnlinkedMachine : public TCalibrationMachine {
public:
    explicit UnlinkedMachine(TCalibrationMachine& machine) : mMachine(machine) {}
    std::unique_ptr<NCalibrationCycle> MakeCycle(const std::vector<int32_t>&) override {
        return nullptr;
    }
    bool IsFlatDiskCalibrationAllowed() const override { return false; }
    bool IsOffline() const override { return true; }
    void RequestStart() override {}
    void ResetProbeSettings() override {}
    void RestoreProbeSettings() override {}
    void KeepProbeSettings() override {}
    NObservable* Subject() override { return mMachine.Subject(); }

private:
    TCalibrationMachine& mMachine;
};

// The cycle simulator as the program hands it to the job screen's cycle side.
class SimulatorOfTheScreen : public TJobCycleSimulator {
public:
    explicit SimulatorOfTheScreen(TZekCamForm& form) : mForm(form) {}
    bool IsVisible() const override { return mForm.isVisible(); }
    void Start(NToolPath* toolPath) override { StartFor(toolPath, nullptr); }
    void StartFor(NToolPath* toolPath, TEvents events) override {
        ++starts;
        mForm.SetToolPath(toolPath);
        mForm.SetEventCallback(std::move(events));
        PostJobMessage(&mForm, TZekCamForm::kStartCycle);
    }
    void Resume() override { PostJobMessage(&mForm, TZekCamForm::kResumeCycle); }
    void Stop() override {
        ++stops;
        mForm.StopCycle();
        mForm.SetToolPath(nullptr);
        mForm.SetEventCallback(nullptr);
    }

    int starts = 0;
    int stops = 0;

private:
    TZekCamForm& mForm;
};

// The cycle questions posted to the job screen, with their codes.
class QuestionRecorder : public QObject {
public:
    explicit QuestionRecorder(QObject* screen) : mScreen(screen) {
        screen->installEventFilter(this);
    }
    ~QuestionRecorder() override { mScreen->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == TJobMessageEvent::EventType()) {
            const auto* message = static_cast<TJobMessageEvent*>(event);
            if (message->GetNumber() == NJobMessage::CycleQuestion) {
                codes.push_back(static_cast<int32_t>(message->GetWParam()));
            }
        }
        return false;
    }
    std::vector<int32_t> codes;

private:
    QObject* mScreen;
};

// Plays the operator in each tool-size dialog the calibration screen opens: once a dialog is
// shown, the next script runs in its modal loop, and the dialog is closed with Esc. Notes each
// dialog's mode and position, and the automation setting while it was open.
class DialogScripts : public QObject {
public:
    using TScript = std::function<void(TCalibrateToolSizeForm&)>;
    explicit DialogScripts(std::vector<TScript> scripts) : mScripts(std::move(scripts)) {
        qApp->installEventFilter(this);
    }
    ~DialogScripts() override { qApp->removeEventFilter(this); }

    struct TSeen {
        int32_t mode;
        int32_t position;
        int32_t automation;
    };
    std::vector<TSeen> seen;
    size_t closed = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = dynamic_cast<TCalibrateToolSizeForm*>(watched);
        if (dialog == nullptr || event->type() != QEvent::Show) {
            return false;
        }
        const size_t index = seen.size();
        seen.push_back({dialog->GetMode(), dialog->GetPosition(), NSetup::Program().Automation});
        QMetaObject::invokeMethod(
            dialog,
            [this, dialog, index] {
                if (index < mScripts.size() && mScripts[index]) {
                    mScripts[index](*dialog);
                }
                ++closed;
                dialog->HandleKey(27);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    std::vector<TScript> mScripts;
};

// Bounds of the waits, program milliseconds: the panel, the cut.
constexpr uint32_t kPanelMs = 60000;
constexpr uint32_t kCycleEndMs = 30000000;

using jobrunplc::RunUntil;

class ToolSizeOnPlcSim : public jobrunplc::PreparedScreenRig {
protected:
    void SetUp() override {
        PreparedScreenRig::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The settings' tool table follows the machine's store, as the start-up fills it.
        NSetup& setup = NSetup::Program();
        NListOfTools* tools = mMachine->GetToolStore()->GetTools();
        setup.SetToolCatalogue(tools);
        for (int32_t position = 1; position <= NSetup::kPositions; ++position) {
            const NTool* tool = tools->GetToolAtPosition(position);
            setup.ToolTypes[position - 1] = tool != nullptr ? tool->GetType() : 0;
            setup.ToolProfiles[position - 1] = tool != nullptr ? tool->GetProfile() : 0;
        }
        mForm = std::make_unique<TJobForm>(mScreenContext, mEnvironment);
        FillScreen(*mForm);
        mForm->show();
        mLink = std::make_unique<DcsHostLink>(mHostContext);
        DcsHostLink* link = mLink.get();
        TJobScreenRun::TOptions options;
        options.requestTestJob = [link] { return link->RequestJob("002", 0, true) == 1; };
        mRun = MakeMachineJobScreenRun(*mForm, mHostContext, *mMachine, std::move(options));
        mContext = screentest::ProgramContext();
        mContext.session = &mForm->GetSession();
        mContext.machine = mMachine.get();
        mContext.calibrationJobs = &mRun->CalibrationJobs();
        mCalibration = MakeCalibrationMachine(mMachine.get());
        mDialog = std::make_unique<TCalibrateToolSizeForm>(mContext, mCalibration.get(), mCutter);
        mDialog->show();
        PutTestLens();
    }
    void TearDown() override {
        mDialog.reset();
        mRun.reset();
        mLink.reset();
        mForm.reset();
        NSetup::Program().SetToolCatalogue(nullptr);
        PreparedScreenRig::TearDown();
    }

    // Presses Start once the panel is green and waits until the cut has begun.
    void StartCut() { StartCut(*mDialog); }
    void StartCut(TCalibrateToolSizeForm& dialog) {
        ASSERT_TRUE(RunUntil(
            [&dialog] {
                dialog.RefreshStartPanel();
                return dialog.GetPanelState() == TCalibrateToolSizeForm::TPanel::Ready;
            },
            kPanelMs));
        dialog.StartPanelClick();
        ASSERT_TRUE(RunUntil([&dialog] { return dialog.GetCycle() != nullptr; }, kPanelMs))
            << "errors " << mErrors.codes.size();
        EXPECT_EQ(std::string(mForm->GetSession().Job().GetNumber()), "002");
    }
    bool InSetUp() const { return InSetUp(*mDialog); }
    static bool InSetUp(const TCalibrateToolSizeForm& dialog) {
        return dialog.GetEdit("BoxSizeEdit")->isEnabled();
    }
    // A new uncut lens in the chuck for the next pass.
    void PutTestLens() {
        ASSERT_EQ(Control("<Workpiece kind=\"lens\" front-radius=\"88.33\" back-radius=\"88.33\" "
                          "ct=\"3.00\" diameter=\"70\"/>")
                      .find("Error"),
                  std::string::npos);
    }
    // No roughing feed for any material: the planning of every cut fails.
    void StarveThePlanning() {
        NListOfMaterials* materials = mMachine->GetToolStore()->GetTools()->GetMaterials();
        for (uint32_t i = 0; i < materials->GetMaterialCount(); ++i) {
            NMaterial* material = materials->GetMaterialAt(i);
            for (NDoubleParam* percent :
                 {&material->mRoughFeedPercent, &material->mARRoughFeedPercent,
                  &material->mThickRoughFeedPercent}) {
                percent->SetValue(0.0);
            }
        }
    }

    // One pass in a dialog: a new lens, Start, the cut up to the measured entry, and `measured`
    // entered there.
    void CutAndMeasure(TCalibrateToolSizeForm& dialog, float measured) {
        PutTestLens();
        StartCut(dialog);
        ASSERT_TRUE(RunUntil([&dialog] { return dialog.GetEdit("MeasuredSizeEdit")->isEnabled(); },
                             kCycleEndMs))
            << "cycle error " << dialog.GetCycle()->GetCycleErrorCode();
        static_cast<CFloatEditItem*>(dialog.GetCurrentItem())->SetValue(measured);
        dialog.HandleKey(13);
        EXPECT_TRUE(InSetUp(dialog));
    }
    // The calibration screen over this machine and job screen: B Axis Radius alone ticked and
    // started; the empty cycle ends and the procedure opens its two dialogs for the scripts.
    void RunBAxisRadius(DialogScripts& scripts) {
        mDialog.reset();
        TCalibrationForm screen(mContext, MakeCalibrationMachine(mMachine.get()));
        screen.show();
        uitest::Touch(screen.GetStepBox(TCalibrationForm::kBAxisRadius));
        QCoreApplication::sendPostedEvents();
        screen.GetStartButton()->click();
        ASSERT_TRUE(
            RunUntil([&] { return !screen.IsRunning() && scripts.closed == 2; }, kCycleEndMs))
            << scripts.closed << " dialogs closed";
        QCoreApplication::processEvents();
        EXPECT_EQ(scripts.seen.size(), size_t{2});
    }

    jobtest::RecordingErrors mErrors;
    uitest::ScriptedBoxes mBoxes;
    TScreenContext mScreenContext = screentest::ProgramContext();
    DcsContext mHostContext;
    std::unique_ptr<TJobForm> mForm;
    std::unique_ptr<DcsHostLink> mLink;
    std::unique_ptr<TJobScreenRun> mRun;
    TScreenContext mContext;
    std::unique_ptr<TCalibrationMachine> mCalibration;
    std::unique_ptr<TCalibrateToolSizeForm> mDialog;
};

// Two passes on one machine.
TEST_F(ToolSizeOnPlcSim, ACutIsMeasuredAndCorrectsTheCutterAndTheRedPanelStopsTheNext) {
    ASSERT_FALSE(HasFatalFailure());
    NTool* cutter = mMachine->GetToolStore()->GetTools()->GetToolAtPosition(mCutter);
    const double bevel = cutter->GetBevelRadius();
    ASSERT_EQ(mDialog->GetKind(), 0);
    StartCut();
    ASSERT_FALSE(HasFatalFailure());
    const NEdge& edge = *mForm->GetSession().Job().GetRightEye()->GetFinishedLens()->GetEdge();
    EXPECT_NEAR(edge.GetBoxWidth(), 58.0, 0.01);
    ASSERT_TRUE(
        RunUntil([this] { return mDialog->GetEdit("MeasuredSizeEdit")->isEnabled(); }, kCycleEndMs))
        << "cycle error " << mDialog->GetCycle()->GetCycleErrorCode() << ", errors "
        << mErrors.codes.size();
    EXPECT_TRUE(CycleLogged("Executing Finishing\n"));
    auto* measured = static_cast<CFloatEditItem*>(mDialog->GetCurrentItem());
    measured->SetValue(57.6f);
    mDialog->HandleKey(13);
    const double corrected = cutter->GetBevelRadius();
    EXPECT_NEAR(corrected, bevel + 0.2, 1e-5);
    EXPECT_TRUE(InSetUp());
    EXPECT_EQ(mDialog->GetEdit("BlankDiameterEdit")->text(), QString("58"));
    EXPECT_FALSE(mForm->GetSession().IsWithCycle());

    // The next pass, on a new lens, stopped by the red panel: back to set-up, nothing corrected.
    PutTestLens();
    StartCut();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntil(
        [this] {
            mDialog->RefreshStartPanel();
            return mDialog->GetPanelState() == TCalibrateToolSizeForm::TPanel::Running;
        },
        kPanelMs));
    EXPECT_EQ(mDialog->GetStartPanel()->text(), QString("Stop"));
    mDialog->StartPanelClick();
    ASSERT_TRUE(RunUntil([this] { return InSetUp(); }, kCycleEndMs));
    EXPECT_FALSE(mDialog->GetEdit("MeasuredSizeEdit")->isEnabled());
    EXPECT_TRUE(mDialog->GetCycle()->IsStopping());
    EXPECT_NEAR(cutter->GetBevelRadius(), corrected, 1e-9);
}

// A tool the planning cannot serve (no roughing feed for any material): the cycle's planning
// fails, the job screen is told as for its own cycle and shows the error, and the dialog
// returns to set-up without a correction.
TEST_F(ToolSizeOnPlcSim, APlanningErrorIsShownByTheJobScreenAndReturnsToSetUp) {
    ASSERT_FALSE(HasFatalFailure());
    StarveThePlanning();
    NTool* cutter = mMachine->GetToolStore()->GetTools()->GetToolAtPosition(mCutter);
    const double bevel = cutter->GetBevelRadius();
    QuestionRecorder questions(mForm.get());
    StartCut();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunUntil([this] { return !mDialog->IsRunning() && InSetUp(); }, kCycleEndMs))
        << "errors " << mErrors.codes.size();
    const int32_t code = mDialog->GetCycle()->GetToolPathErrorCode();
    EXPECT_EQ(code, NToolPathError::kInvalidSetting);
    ASSERT_TRUE(RunUntil([&questions] { return !questions.codes.empty(); }, kPanelMs));
    EXPECT_EQ(questions.codes, std::vector<int32_t>{code});
    EXPECT_EQ(mErrors.codes, std::vector<int32_t>{code});
    EXPECT_FALSE(mDialog->GetEdit("MeasuredSizeEdit")->isEnabled());
    EXPECT_FALSE(mForm->GetSession().IsWithCycle());
    EXPECT_NEAR(cutter->GetBevelRadius(), bevel, 1e-9);
}

// Without a machine link: Start fetches the test job as with one, the simulator runs the
// planning of the calibration job to its end, and the measured value corrects the cutter.
TEST_F(ToolSizeOnPlcSim, WithoutALinkTheCycleSimulatorCutsTheTestLens) {
    ASSERT_FALSE(HasFatalFailure());
    UnlinkedMachine unlinked(*mCalibration);
    TZekCamForm simulatorForm;
    simulatorForm.SetTrace([](const std::string&) {});
    simulatorForm.GetFiveSecondsButton()->setChecked(true);
    simulatorForm.show();
    SimulatorOfTheScreen simulator(simulatorForm);
    mRun->Cycles().SetSimulator(&simulator);
    mDialog = std::make_unique<TCalibrateToolSizeForm>(mContext, &unlinked, mCutter);
    mDialog->show();
    NTool* cutter = mMachine->GetToolStore()->GetTools()->GetToolAtPosition(mCutter);
    const double bevel = cutter->GetBevelRadius();

    ASSERT_TRUE(RunUntil(
        [this] {
            mDialog->RefreshStartPanel();
            return mDialog->GetPanelState() == TCalibrateToolSizeForm::TPanel::Ready;
        },
        kPanelMs));
    mDialog->StartPanelClick();
    ASSERT_TRUE(RunUntil([&simulator] { return simulator.starts == 1; }, kPanelMs));
    EXPECT_EQ(std::string(mForm->GetSession().Job().GetNumber()), "002");
    EXPECT_TRUE(mForm->GetSession().IsWithCycle());
    EXPECT_EQ(mDialog->GetCycle(), nullptr);
    mDialog->RefreshStartPanel();
    EXPECT_EQ(mDialog->GetPanelState(), TCalibrateToolSizeForm::TPanel::Running);
    ASSERT_TRUE(
        RunUntil([this] { return mDialog->GetEdit("MeasuredSizeEdit")->isEnabled(); }, kCycleEndMs))
        << "errors " << mErrors.codes.size() << ", phase " << simulatorForm.GetPhaseNumber();
    EXPECT_GT(simulatorForm.GetPhaseNumber(), 1);
    EXPECT_EQ(simulator.stops, 1);
    EXPECT_FALSE(mForm->GetSession().IsWithCycle());
    EXPECT_TRUE(mErrors.codes.empty());
    auto* measured = static_cast<CFloatEditItem*>(mDialog->GetCurrentItem());
    measured->SetValue(57.6f);
    mDialog->HandleKey(13);
    EXPECT_NEAR(cutter->GetBevelRadius(), bevel + 0.2, 1e-5);
    EXPECT_TRUE(InSetUp());
    mDialog.reset();
    mRun->Cycles().SetSimulator(nullptr);
}

// After a calibration run with B Axis Radius: the cutter's size from a cut of the test lens, then
// the B axis's radius from a cut with the axis tilted, which moves the arm height. The automation
// is off while the dialogs are open, and on again and saved afterwards.
TEST_F(ToolSizeOnPlcSim, TheBAxisRadiusProcedureCorrectsTheCutterThenTheArm) {
    ASSERT_FALSE(HasFatalFailure());
    NSetup& settings = NSetup::Program();
    settings.Automation = 1;
    NTool* cutter = mMachine->GetToolStore()->GetTools()->GetToolAtPosition(mCutter);
    const double bevel = cutter->GetBevelRadius();
    const NCoordinateSystem* coordinates = mMachine->GetCoordinateSystem();
    const double arm = coordinates->GetArmHeightOffset();
    double bevelAfterFirst = 0.0;
    DialogScripts scripts({[&](TCalibrateToolSizeForm& dialog) {
                               CutAndMeasure(dialog, 57.6f);
                               bevelAfterFirst = cutter->GetBevelRadius();
                           },
                           [&](TCalibrateToolSizeForm& dialog) { CutAndMeasure(dialog, 58.3f); }});
    RunBAxisRadius(scripts);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(scripts.seen.size(), size_t{2});
    EXPECT_EQ(scripts.seen[0].mode, 0);
    EXPECT_EQ(scripts.seen[0].position, mCutter);
    EXPECT_EQ(scripts.seen[1].mode, -1);
    EXPECT_EQ(scripts.seen[1].position, mCutter);
    EXPECT_EQ(scripts.seen[0].automation, 0);
    EXPECT_EQ(scripts.seen[1].automation, 0);
    // 57.6 against 58 grows the bevel radius by 0.2; 58.3 shrinks the arm height by 0.3.
    EXPECT_NEAR(bevelAfterFirst, bevel + 0.2, 1e-5);
    EXPECT_NEAR(cutter->GetBevelRadius(), bevel + 0.2, 1e-5);
    EXPECT_NEAR(coordinates->GetArmHeightOffset(), arm - 0.3, 1e-5);
    EXPECT_EQ(settings.Automation, 1);
    NSetup saved;
    saved.SetDataFolder(
        std::filesystem::path(settings.FilePath()).parent_path().parent_path().string());
    saved.Load();
    EXPECT_EQ(saved.Automation, 1);
    std::vector<std::string> titles;
    for (const auto& box : mBoxes.Shown()) {
        titles.push_back(box.caption);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Tool Size Calibration", "B Axis Calibration"}));
}

// Every other way out: a cut stopped by the red panel, then a cut whose planning fails; nothing is
// corrected and the automation is on again. With the automation off before, two dialogs closed
// without a cut leave it off and the settings file unwritten.
TEST_F(ToolSizeOnPlcSim, TheBAxisRadiusProcedureGivesTheAutomationBackOnEveryWayOut) {
    ASSERT_FALSE(HasFatalFailure());
    NSetup& settings = NSetup::Program();
    settings.Automation = 1;
    NTool* cutter = mMachine->GetToolStore()->GetTools()->GetToolAtPosition(mCutter);
    const double bevel = cutter->GetBevelRadius();
    const NCoordinateSystem* coordinates = mMachine->GetCoordinateSystem();
    const double arm = coordinates->GetArmHeightOffset();
    bool stopped = false;
    int32_t planningError = 0;
    DialogScripts scripts(
        {[&](TCalibrateToolSizeForm& dialog) {
             StartCut(dialog);
             ASSERT_TRUE(RunUntil(
                 [&dialog] {
                     dialog.RefreshStartPanel();
                     return dialog.GetPanelState() == TCalibrateToolSizeForm::TPanel::Running;
                 },
                 kPanelMs));
             dialog.StartPanelClick();
             ASSERT_TRUE(RunUntil([&dialog] { return InSetUp(dialog); }, kCycleEndMs));
             stopped = dialog.GetCycle()->IsStopping();
         },
         [&](TCalibrateToolSizeForm& dialog) {
             StarveThePlanning();
             PutTestLens();
             StartCut(dialog);
             ASSERT_TRUE(RunUntil([&dialog] { return !dialog.IsRunning() && InSetUp(dialog); },
                                  kCycleEndMs));
             planningError = dialog.GetCycle()->GetToolPathErrorCode();
         }});
    RunBAxisRadius(scripts);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(stopped);
    EXPECT_EQ(planningError, NToolPathError::kInvalidSetting);
    EXPECT_EQ(scripts.seen[0].automation, 0);
    EXPECT_EQ(scripts.seen[1].automation, 0);
    EXPECT_EQ(settings.Automation, 1);
    EXPECT_NEAR(cutter->GetBevelRadius(), bevel, 1e-9);
    EXPECT_NEAR(coordinates->GetArmHeightOffset(), arm, 1e-9);

    settings.Automation = 0;
    const std::filesystem::path file = settings.FilePath();
    ASSERT_TRUE(std::filesystem::remove(file));
    DialogScripts closed({nullptr, nullptr});
    RunBAxisRadius(closed);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(closed.seen[0].automation, 0);
    EXPECT_EQ(closed.seen[1].automation, 0);
    EXPECT_EQ(settings.Automation, 0);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// The tool screen's size button opens this dialog for its position, handed in as the start-up
// does: the cut is measured and corrects the cutter while the automation is off, and the
// automation is on again and saved once the dialog has closed. With the automation off before, a
// dialog closed without a cut leaves it off, in the settings and in their file.
TEST_F(ToolSizeOnPlcSim, TheToolScreensSizeButtonMeasuresACutWithTheAutomationOff) {
    ASSERT_FALSE(HasFatalFailure());
    mDialog.reset();
    NSetup& settings = NSetup::Program();
    settings.Automation = 1;
    NTool* cutter = mMachine->GetToolStore()->GetTools()->GetToolAtPosition(mCutter);
    const double bevel = cutter->GetBevelRadius();
    TToolForm screen(mContext, MakeToolMachine(mContext.machine));
    TCalibrationMachine* machine = mCalibration.get();
    TScreenContext& context = mContext;
    screen.SetToolSizeDialog(
        [&context, machine](int position, QWidget* owner) -> std::unique_ptr<QDialog> {
            return std::make_unique<TCalibrateToolSizeForm>(context, machine, position, owner);
        });
    screen.show();
    DialogScripts scripts({[&](TCalibrateToolSizeForm& dialog) {
        EXPECT_FALSE(screen.Column(mCutter).calibrateSize->isEnabled());
        CutAndMeasure(dialog, 57.6f);
    }});
    screen.CalibrateSize(mCutter);
    ASSERT_EQ(scripts.seen.size(), size_t{1});
    EXPECT_EQ(scripts.closed, size_t{1});
    EXPECT_EQ(scripts.seen[0].mode, 0);
    EXPECT_EQ(scripts.seen[0].position, mCutter);
    EXPECT_EQ(scripts.seen[0].automation, 0);
    EXPECT_NEAR(cutter->GetBevelRadius(), bevel + 0.2, 1e-5);
    EXPECT_TRUE(screen.Column(mCutter).calibrateSize->isEnabled());
    EXPECT_EQ(settings.Automation, 1);
    NSetup saved;
    saved.SetDataFolder(
        std::filesystem::path(settings.FilePath()).parent_path().parent_path().string());
    saved.Load();
    EXPECT_EQ(saved.Automation, 1);

    settings.Automation = 0;
    DialogScripts closed({nullptr});
    screen.CalibrateSize(mCutter);
    ASSERT_EQ(closed.seen.size(), size_t{1});
    EXPECT_EQ(closed.seen[0].automation, 0);
    EXPECT_EQ(settings.Automation, 0);
    saved.Load();
    EXPECT_EQ(saved.Automation, 0);
    EXPECT_NEAR(cutter->GetBevelRadius(), bevel + 0.2, 1e-5);
}

}  // namespace
