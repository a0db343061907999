// The job screen as the program binds it to the machine on plcsim: its first activation at
// start-up asks "Home Carriages"; OK starts the machine (reset and homing) with the busy box
// shown until the machine is ready; Cancel leaves it unhomed. The screen's environment answers
// from the machine: online, its probe points, the spindle's tool, the Start panel's readiness.
// The companions the program adds beside the screen on a machine with a link: no simulator, and
// the screen's warm-up slot runs the machine's warm-up cycle on the mill, which Cancel stops,
// and which a shutdown request taken while the spindle turns stops before the machine's stop.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UI/App/HardwareMonitorUnit.h"
#include "UI/App/JobMachineEnvironment.h"
#include "UI/App/JobScreenCompanions.h"
#include "UI/App/JobScreenMachine.h"
#include "UI/App/MachineShutdownActions.h"
#include "UI/App/ShutdownAfterCycle.h"
#include "UI/Dialogs/WarmupForm.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/QtMessageService.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/Screens/ScreenRig.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/FormTimer.h"
#include "UI/Shell/Shutdownunit.h"
#include "errors/NErrorHandler.h"
#include "machine/model/MachineRig.h"
#include "src/cycles/NWarmUpCycle.h"
#include "src/job/NJob.h"
#include "src/machine/NAxis.h"
#include "src/machine/parts/NProbingSystem.h"
#include "src/machine/parts/NSpindle.h"
#include "src/machine/parts/NStartButton.h"
#include "src/machine/parts/NToolStore.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NMessageService.h"

namespace {

// A day after every calendar day of the test (the settings count whole days).
constexpr int32_t kFarFutureDay = 1000000;

// The program's application object, made before the tests and destroyed after them, before
// the program's end: the server library, kept loaded to the end, then finds no application and
// leaves Qt alone when it ends.
class QtApplication : public testing::Environment {
public:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        mApplication = std::make_unique<QApplication>(mArgc, mArgv);
    }
    void TearDown() override { mApplication.reset(); }

private:
    int mArgc = 1;
    char mName[32] = "ui_startup_machine_tests";
    char* mArgv[2] = {mName, nullptr};
    std::unique_ptr<QApplication> mApplication;
};

const testing::Environment* const kQtApplication =
    testing::AddGlobalTestEnvironment(new QtApplication);

class JobScreenAtPlc : public testsupport::MachineRig {
protected:
    void SetUp() override {
        MachineRig::SetUp();
        NUiMessages::SetService(&mBoxes);
        // A cutter is installed and the warm-up was done today: the activation asks only to
        // home the carriages.
        NSetup& setup = NSetup::Program();
        setup.ToolTypes[0] = 9;
        setup.ToolProfiles[0] = 1;
        setup.LastWarmup = kFarFutureDay;
        setup.LastBackup = kFarFutureDay;
        BuildAtPlc();
        ASSERT_NE(mMachine, nullptr);
        mEnvironment = std::make_unique<TMachineJobEnvironment>(setup, mMachine.get(), false);
        mForm = std::make_unique<TJobForm>(mContext, *mEnvironment);
        mBusyBox = std::make_unique<TBusyBoxScreen>(CLanguage::Current());
        BindJobScreenToMachine(*mForm, mMachine.get(), mBusyBox.get(),
                               {[this] { return mSplash; }, [this] { mSplash = false; }, {}, {}});
        TJobScreenSlots& screenSlots = mForm->GetSlots();
        screenSlots.showWarmup = [](int32_t) {};
        // The busy box's loop runs until the machine is ready; should the machine never get
        // there, a generous bound in program time ends the loop so that the test fails instead
        // of hanging.
        mGuard = std::make_unique<NShell::TFormTimer>(nullptr, 900000);
        mGuard->setSingleShot(true);
        QObject::connect(mGuard.get(), &QTimer::timeout, [this] {
            mGuardFired = true;
            mBusyBox->done(0);
        });
    }

    void TearDown() override {
        mGuard.reset();
        mForm.reset();
        mBusyBox.reset();
        mEnvironment.reset();
        NUiMessages::SetService(nullptr);
        MachineRig::TearDown();
    }

    // The first activation at start-up, as the window system gives it to the shown screen.
    void ActivateAtStartUp(int answer) {
        mBoxes.QueueAnswer(answer);
        mForm->show();
        mGuard->Start();
        mForm->Activation().FormActivate();
        mGuard->stop();
    }

    std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (const auto& box : mBoxes.GetShown()) {
            captions.push_back(box.caption);
        }
        return captions;
    }

    // A mill in the second holder, unless the catalogue has one in place: the warm-up spins it.
    void MillInTheSecondHolder() {
        NListOfTools* tools = mMachine->GetToolStore()->GetTools();
        NTool* mill = tools->FindTool(NToolType::Mill, 8);
        ASSERT_NE(mill, nullptr) << "the catalogue has no mill";
        if (mill->GetPosition() <= 0) {
            ASSERT_EQ(tools->GetToolAtPosition(2), nullptr);
            mill->mPosition.SetValue(2);
        }
    }

    struct TWarmupRun {
        bool spun = false;
        bool boundRanOut = false;
    };
    // The screen's warm-up dialog shown; `onSpun` runs in its loop once the spindle turns. A
    // generous bound in program time rejects the dialog should it never close.
    TWarmupRun RunWarmup(TJobScreenSlots& screenSlots,
                         const std::function<void(TWarmupForm&)>& onSpun) {
        TWarmupRun run;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* warmup = dynamic_cast<TWarmupForm*>(QApplication::activeModalWidget());
            if (warmup == nullptr || run.spun || warmup->GetCycle() == nullptr ||
                warmup->GetCycle()->GetCurrentSpeed() <= 0) {
                return;
            }
            run.spun = true;
            onSpun(*warmup);
        });
        NShell::TFormTimer bound(nullptr, 900000);
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [&] {
            run.boundRanOut = true;
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->reject();
            }
        });
        poll.start();
        bound.Start();
        screenSlots.showWarmup(1);
        bound.stop();
        poll.stop();
        return run;
    }

    NScriptedMessageService mBoxes;
    std::unique_ptr<TMachineJobEnvironment> mEnvironment;
    std::unique_ptr<TBusyBoxScreen> mBusyBox;
    // The program's settings and language; the screen keeps a job session of its own.
    TScreenContext mContext = screentest::ProgramContext();
    std::unique_ptr<TJobForm> mForm;
    std::unique_ptr<NShell::TFormTimer> mGuard;
    bool mSplash = true;
    bool mGuardFired = false;
};

TEST_F(JobScreenAtPlc, HomeCarriagesAnsweredOkHomesTheMachineBehindTheBusyBox) {
    ASSERT_TRUE(mEnvironment->IsMachineOnline());
    ASSERT_FALSE(mMachine->GetMotionBoard()->AreAllAxesHomed()) << "homed before it was asked";
    EXPECT_FALSE(mEnvironment->IsReadyToStartACycle());

    ActivateAtStartUp(NMessageBox::kAnswerOk);

    EXPECT_EQ(Captions(), std::vector<std::string>{"Home Carriages"});
    ASSERT_FALSE(mGuardFired) << "the busy box was still up when the bound ran out (machine state "
                              << mMachine->GetState() << ", error " << mMachine->GetErrorCode()
                              << ")";
    // The box closed on the machine's READY: the machine is ready and homed.
    EXPECT_EQ(mMachine->GetState(), NPart::PART_READY) << "error " << mMachine->GetErrorCode();
    EXPECT_TRUE(mMachine->GetMotionBoard()->AreAllAxesHomed());
    EXPECT_FALSE(mBusyBox->isVisible());
    EXPECT_FALSE(mSplash) << "the splash screen closes after the first activation";
    EXPECT_TRUE(Eventually([this] { return mEnvironment->IsReadyToStartACycle(); }))
        << "the Start panel's readiness follows the homed machine";
    EXPECT_GT(mEnvironment->ProbePoints(), 0);
    EXPECT_EQ(mEnvironment->ProbePoints(), mMachine->GetProbingSystem()->GetProbePoints());
}

TEST_F(JobScreenAtPlc, HomeCarriagesCancelledLeavesTheMachineUnhomed) {
    ActivateAtStartUp(NMessageBox::kAnswerCancel);
    EXPECT_EQ(Captions(), std::vector<std::string>{"Home Carriages"});
    EXPECT_FALSE(mBusyBox->isVisible());
    EXPECT_FALSE(mForm->Activation().GetOfferWarmup()) << "Cancel drops the warm-up offer";
    EXPECT_FALSE(mMachine->GetMotionBoard()->AreAllAxesHomed());
    EXPECT_NE(mMachine->GetState(), NPart::PART_STARTING);
}

TEST_F(JobScreenAtPlc, TheWarmupFromTheScreenSpinsTheSpindleAndCancelStopsIt) {
    ActivateAtStartUp(NMessageBox::kAnswerOk);
    ASSERT_EQ(mMachine->GetState(), NPart::PART_READY) << "error " << mMachine->GetErrorCode();
    MillInTheSecondHolder();
    ASSERT_FALSE(HasFatalFailure());
    TCompanionParts parts;
    parts.machine = mMachine.get();
    TProgramJobCompanions companions(*mForm, parts, nullptr, nullptr);
    EXPECT_EQ(companions.Simulator(), nullptr) << "a machine with a link has no simulator";
    TJobScreenSlots& screenSlots = mForm->GetSlots();
    ASSERT_TRUE(screenSlots.showWarmup);

    // Once the spindle turns, Cancel is pressed and its warning answered Yes; the dialog closes
    // when the stopped cycle has ended.
    const TWarmupRun run = RunWarmup(screenSlots, [this](TWarmupForm& warmup) {
        mBoxes.QueueAnswer(NMessageBox::kAnswerYes);
        warmup.CancelButtonClick();
    });
    EXPECT_FALSE(run.boundRanOut) << "the warm-up dialog was still up when the bound ran out";
    EXPECT_TRUE(run.spun) << "the spindle never turned";
    EXPECT_FALSE(screenSlots.warmupVisible());
    // The warm-up cycle counts an operator's stop as a finish: today is recorded.
    EXPECT_EQ(NSetup::Program().LastWarmup, mForm->Activation().Today());
    EXPECT_TRUE(Eventually([this] { return mMachine->GetState() == NPart::PART_READY; }))
        << "state " << mMachine->GetState() << ", error " << mMachine->GetErrorCode();
}

// The program's shutdown without its end: the controller is not shut down and nothing powers
// off, so the rig's plcsim stays to be looked at.
class RigShutdownActions : public TMachineShutdownActions {
public:
    explicit RigShutdownActions(NMachine* machine)
        : TMachineShutdownActions(machine, std::filesystem::current_path().string(), false, {}) {}
    void ShutDownControl() override {}
};

// The shutdown request taken while the warm-up spins the spindle (the hardware monitor watching
// the warm-up's cycle, as the program has it): the warm-up is stopped first and has ended, its
// spindle standing, when the shutdown stops the machine.
TEST_F(JobScreenAtPlc, AShutdownRequestDuringTheWarmupStopsItBeforeTheMachinesStop) {
    ActivateAtStartUp(NMessageBox::kAnswerOk);
    ASSERT_EQ(mMachine->GetState(), NPart::PART_READY) << "error " << mMachine->GetErrorCode();
    MillInTheSecondHolder();
    ASSERT_FALSE(HasFatalFailure());
    NScriptedMessageService monitorBoxes;
    NErrorHandler errors("logs/error.log", monitorBoxes);
    NHardwareMonitor monitor(*mMachine, errors);
    monitor.Resume();
    TCompanionParts parts;
    parts.machine = mMachine.get();
    parts.monitor = &monitor;
    TProgramJobCompanions companions(*mForm, parts, nullptr, nullptr);
    TJobScreenSlots& screenSlots = mForm->GetSlots();
    ASSERT_TRUE(screenSlots.showWarmup);

    RigShutdownActions actions(mMachine.get());
    TBusyBoxScreen busyBox(nullptr);
    TShutdownForm shutdownForm(actions, &busyBox, nullptr);
    bool warmupRanAtShutdown = true;
    bool spindleOffAtShutdown = false;
    TShutdownAfterCycle request(TShutdownAfterCycle::ProgramSteps(mForm.get(), &monitor, [&] {
        warmupRanAtShutdown = monitor.WatchedCycleRuns();
        spindleOffAtShutdown = mMachine->GetSpindle()->IsOff();
        shutdownForm.ShutDownClick();
        // The program's end ends the dialog's loop.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        }
    }));
    // Once the spindle turns, the request is taken in the dialog's loop.
    const TWarmupRun run = RunWarmup(screenSlots, [&request](TWarmupForm&) { request.Request(); });
    EXPECT_FALSE(run.boundRanOut) << "the warm-up dialog was still up when the bound ran out";
    ASSERT_TRUE(run.spun) << "the spindle never turned";
    ASSERT_TRUE(Eventually([&request] {
        QCoreApplication::processEvents();
        return request.IsDone();
    }));
    EXPECT_FALSE(warmupRanAtShutdown) << "the machine was stopped under the warm-up";
    EXPECT_TRUE(spindleOffAtShutdown) << "the spindle still turned when the machine was stopped";
    EXPECT_EQ(mMachine->GetState(), NPart::PART_STOPPED);
    EXPECT_TRUE(mMachine->GetSpindle()->IsOff());
    monitor.SetNotifyForm(nullptr);
}

}  // namespace

// The shutdown request taken while the machine homes after a PLC error's Reset, behind the busy
// box as the Start panel's Reset shows it: the box's loop ends with the program's, the machine
// stands stopped and its start has ended, and nothing starts the machine again.
TEST_F(JobScreenAtPlc, AShutdownRequestDuringTheResetsHomingEndsTheProgramWithTheMachineStopped) {
    ActivateAtStartUp(NMessageBox::kAnswerOk);
    ASSERT_EQ(mMachine->GetState(), NPart::PART_READY) << "error " << mMachine->GetErrorCode();
    NScriptedMessageService monitorBoxes;
    NErrorHandler errors("logs/error.log", monitorBoxes);
    NHardwareMonitor monitor(*mMachine, errors);
    monitor.Resume();
    ASSERT_EQ(Control("<Fault kind=\"plc-error\" number=\"1002\" source=\"5\" text=\"x\"/>")
                  .find("Error"),
              std::string::npos);

    RigShutdownActions actions(mMachine.get());
    TShutdownForm shutdownForm(actions, mBusyBox.get(), nullptr);
    TShutdownAfterCycle request(TShutdownAfterCycle::ProgramSteps(mForm.get(), &monitor, [&] {
        shutdownForm.ShutDownClick();
        QCoreApplication::exit(0);
    }));
    // Once the machine homes, the request is taken in the busy box's loop.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!request.IsRequested() && mMachine->GetState() == NPart::PART_STARTING) {
            request.Request();
        }
    });
    poll.start();
    mGuard->Start();
    // The Start panel's Reset.
    mMachine->RequestStart();
    mForm->GetSlots().showBusyBox();
    mGuard->stop();
    poll.stop();
    EXPECT_FALSE(mGuardFired) << "the busy box's loop outlived the program's end (machine state "
                              << mMachine->GetState() << ")";
    ASSERT_TRUE(request.IsRequested()) << "the machine never homed";
    EXPECT_TRUE(request.IsDone());
    // The machine's stop ended the start first: nothing of the homing follows the stop.
    EXPECT_FALSE(mMachine->IsStartRunning()) << "the start went on after the machine's stop";
    EXPECT_EQ(mMachine->GetState(), NPart::PART_STOPPED) << "error " << mMachine->GetErrorCode();
    EXPECT_TRUE(mMachine->GetSpindle()->IsOff());
    // The screen knows the program ends: it asks for no start behind the box again.
    ASSERT_TRUE(mForm->GetSlots().programEnding);
    EXPECT_TRUE(mForm->GetSlots().programEnding());
    EXPECT_TRUE(Eventually([this] { return !mMachine->GetFrontDoor()->IsClosed(); }))
        << "the stop's door opening did not hold";
    monitor.SetNotifyForm(nullptr);
}
