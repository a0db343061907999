// The start-up on plcsim as the program runs it: the splash screen's steps build the machine
// over the server. "/restored" records the spindle empty, once; a machine the server refuses ends
// the start-up with one box and no further step; and a lens left between the probe tips makes
// the machine's start (asked for by the job screen's "Home Carriages") end in 10508, which the
// hardware monitor turns into the probe-recovery questions before the job screen is told.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "Comm/DCS/DcsHostLink.h"
#include "UI/App/HardwareMonitorUnit.h"
#include "UI/App/JobMachineEnvironment.h"
#include "UI/App/JobScreenMachine.h"
#include "UI/App/MachineCycles.h"
#include "UI/App/MonitorNotify.h"
#include "UI/App/ProgramObjects.h"
#include "UI/App/Splashscreen.h"
#include "UI/App/Switches.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/QtMessageService.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/JobScreen/Run/JobScreenRun.h"
#include "UI/Screens/ScreenRig.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/FormTimer.h"
#include "errors/NErrorHandler.h"
#include "machine/model/MachineRig.h"
#include "src/machine/BnrEventListener.h"
#include "src/machine/BnrInterface.h"
#include "src/machine/NProbe.h"
#include "src/machine/parts/NMachineHealth.h"
#include "src/machine/parts/NProbingSystem.h"
#include "src/machine/parts/NSpindle.h"
#include "src/utils/core/NMessageService.h"
#include "src/utils/core/NPlcErrorList.h"

namespace {

// A day after every calendar day of the test (the settings count whole days).
constexpr int32_t kFarFuture = 1000000;

// Hands the hardware monitor's message on to the job screen as its hardware-error message, as
// the program's main form does, and remembers what it was told.
class MonitorToJobForm : public QObject {
public:
    explicit MonitorToJobForm(QObject* form) : QObject(form), mForm(form) {}
    std::vector<std::pair<int32_t, int32_t>> Told() const {
        std::lock_guard<std::mutex> lock(mLock);
        return mTold;
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != TMonitorEvent::EventType()) {
            return QObject::event(event);
        }
        auto* message = static_cast<TMonitorEvent*>(event);
        {
            std::lock_guard<std::mutex> lock(mLock);
            mTold.emplace_back(message->GetMachineError(), message->GetCycleError());
        }
        PostJobMessage(mForm, NJobMessage::HardwareError,
                       static_cast<uintptr_t>(message->GetMachineError()),
                       message->GetCycleError());
        return true;
    }

private:
    QObject* mForm;
    mutable std::mutex mLock;  // guards mTold
    std::vector<std::pair<int32_t, int32_t>> mTold;
};

class StartupAtPlc : public testsupport::MachineRig {
protected:
    void SetUp() override {
        MachineRig::SetUp();
        NUiMessages::SetService(&mBoxes);
    }

    void TearDown() override {
        mGuard.reset();
        mRelay.reset();
        mJobRun.reset();
        mForm.reset();
        mBusyBox.reset();
        mEnvironment.reset();
        mProgram.reset();
        NUiMessages::SetService(nullptr);
        TSwitches::Program() = TSwitches();
        MachineRig::TearDown();
    }

    // plcsim with the requests of mBeforeBuild, then the start-up's steps behind the splash
    // screen over the real server; answers whether the start-up succeeded.
    bool RunStartup(bool restored) {
        StartPlc();
        KeepServerMapped();
        if (HasFatalFailure()) {
            return false;
        }
        TSwitches::Program().Restored = restored;
        TStartupOptions options;
        options.DataFolder = std::filesystem::current_path().string();
        options.Settings.ServerLibrary = TARVO_CORVANSERVER_PATH;
        options.Settings.RacLibrary = TARVO_LIBRAC_PATH;
        options.Restored = restored;
        options.Messages = &mBoxes;
        mProgram = std::make_unique<TProgramObjects>(options);
        TSplashForm splash(mProgram.get());
        splash.SetStageObserver([this](int stage, const QString&) { mStages.push_back(stage); });
        splash.show();
        splash.RunStartup();
        return splash.Succeeded();
    }

    // The job screen over the program's objects as the program builds it: its environment, its
    // run side, the monitor's messages relayed to it, the busy box and "Home Carriages".
    void MakeJobScreen() {
        NMachine* machine = mProgram->GetMachine();
        // A cutter is installed and the warm-up and backup were done: the first activation
        // asks only to home the carriages.
        NSetup& setup = NSetup::Program();
        setup.ToolTypes[0] = 9;
        setup.ToolProfiles[0] = 1;
        setup.LastWarmup = kFarFuture;
        setup.LastBackup = kFarFuture;
        mEnvironment = std::make_unique<TMachineJobEnvironment>(setup, machine, false);
        mForm = std::make_unique<TJobForm>(mContext, *mEnvironment);
        TJobScreenRun::TOptions options;
        NHardwareMonitor* monitor = mProgram->GetMonitor();
        options.watchCycle = [monitor](NCycle* cycle) {
            if (cycle != nullptr) {
                monitor->AttachCycle(cycle);
            } else {
                monitor->DetachCycle();
            }
        };
        mJobRun = MakeMachineJobScreenRun(*mForm, *mProgram->GetHostContext(), *machine,
                                          std::move(options));
        mRelay = std::make_unique<TMonitorRelay>(*monitor);
        mTold = new MonitorToJobForm(mForm.get());
        mRelay->SetNotifyForm(mTold);
        mBusyBox = std::make_unique<TBusyBoxScreen>(CLanguage::Current());
        BindJobScreenToMachine(*mForm, machine, mBusyBox.get(),
                               {[this] { return mSplash; }, [this] { mSplash = false; }, {}, {}});
        mForm->GetSlots().showWarmup = [](int32_t) {};
        // The busy box's loop runs until the machine's start has ended; should it never end, a
        // generous bound in program time ends the loop so that the test fails instead of
        // hanging.
        mGuard = std::make_unique<NShell::TFormTimer>(nullptr, 900000);
        mGuard->setSingleShot(true);
        QObject::connect(mGuard.get(), &QTimer::timeout, [this] {
            mGuardFired = true;
            mBusyBox->done(0);
        });
    }

    // The first activation at start-up, as the window system gives it to the shown screen.
    void ActivateAtStartUp() {
        mForm->show();
        mGuard->Start();
        mForm->Activation().FormActivate();
        mGuard->stop();
    }

    size_t BoxesWith(const std::string& text) const {
        size_t n = 0;
        for (const auto& box : mBoxes.GetShown()) {
            n += box.text.find(text) != std::string::npos ? 1 : 0;
        }
        return n;
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (const auto& box : mBoxes.GetShown()) {
            captions.push_back(box.caption);
        }
        return captions;
    }

    NScriptedMessageService mBoxes;
    std::unique_ptr<TProgramObjects> mProgram;
    std::vector<int> mStages;
    std::unique_ptr<TMachineJobEnvironment> mEnvironment;
    // The program's settings and language; the screen keeps a job session of its own.
    TScreenContext mContext = screentest::ProgramContext();
    std::unique_ptr<TJobForm> mForm;
    std::unique_ptr<TJobScreenRun> mJobRun;
    std::unique_ptr<TMonitorRelay> mRelay;
    MonitorToJobForm* mTold = nullptr;  // owned by the form
    std::unique_ptr<TBusyBoxScreen> mBusyBox;
    std::unique_ptr<NShell::TFormTimer> mGuard;
    bool mSplash = true;
    bool mGuardFired = false;
};

// "/restored" takes the spindle to hold no tool and is cleared, so that a later look finds it
// false; without it the spindle keeps the tool plcsim reports at its recorded place.
class RestoredSwitch : public StartupAtPlc, public testing::WithParamInterface<bool> {};

TEST_P(RestoredSwitch, DecidesWhatTheSpindleHoldsAfterTheStartup) {
    const bool restored = GetParam();
    ASSERT_TRUE(RunStartup(restored));
    NMachine* machine = mProgram->GetMachine();
    ASSERT_NE(machine, nullptr);
    ASSERT_FALSE(machine->IsOffline());
    ASSERT_TRUE(machine->GetLink()->IsConnected()) << "the start-up's machine is connected";
    ASSERT_TRUE(machine->GetSpindle()->IsToolInstalled()) << "plcsim reports a tool";
    EXPECT_FALSE(TSwitches::Program().Restored);
    EXPECT_FALSE(mProgram->GetOptions().Restored);
    const NTool* tool = machine->GetSpindle()->GetInstalledTool();
    if (restored) {
        EXPECT_EQ(tool, nullptr) << "the spindle is recorded empty";
    } else {
        ASSERT_NE(tool, nullptr) << "the tool of the recorded place";
        EXPECT_EQ(machine->GetSpindle()->GetInstalledToolIndex(), 1);
    }
    EXPECT_EQ(mBoxes.GetShown().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(StartupAtPlc, RestoredSwitch, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& row) {
                             return row.param ? "Restored" : "NotRestored";
                         });

// A PLC program older than the machine accepts: the machine's construction throws 11203, which
// is reported in one box; the start-up ends after that step without a machine.
TEST_F(StartupAtPlc, AMachineRefusedByThePlcEndsTheStartupWithOneBoxAndNoMachine) {
    mBeforeBuild = {"<Fault kind=\"version\" value=\"0.27.44.31\"/>"};
    EXPECT_FALSE(RunStartup(false));
    EXPECT_EQ(mProgram->GetMachine(), nullptr);
    EXPECT_EQ(mProgram->GetMonitor(), nullptr);
    EXPECT_EQ(mProgram->GetFrameLibrary(), nullptr) << "no step ran after the machine's";
    ASSERT_FALSE(mStages.empty());
    EXPECT_EQ(mStages.back(), 7);
    ASSERT_EQ(mBoxes.GetShown().size(), 1u);
    EXPECT_EQ(BoxesWith("The PLC software is out of date on the machine."), 1u)
        << mBoxes.GetShown()[0].caption << ": " << mBoxes.GetShown()[0].text;
}

// An error the PLC raises reaches the error boxes of the program the start-up built: the next
// box lists it under its own text, and the list is empty afterwards. Until it is first emptied the
// list holds the listener's own "Action failed." (40133), which the first box of a run lists too:
// the wait is for the PLC's error itself, not for a list that holds anything.
TEST_F(StartupAtPlc, AnErrorOfThePlcIsListedInTheNextErrorBox) {
    ASSERT_TRUE(RunStartup(false));
    NMachine* machine = mProgram->GetMachine();
    ASSERT_NE(machine, nullptr);
    ASSERT_TRUE(machine->GetLink()->IsConnected());
    NPlcErrorList* pending = machine->GetMachineHealth()->GetEventListener()->GetErrors();
    const int32_t code = NPlcErrorList::PlcErrorToCode(1002);
    ASSERT_NE(code, NPlcErrorList::kUnknownPlcErrorCode);
    const auto holdsTheError = [&] {
        const std::vector<int32_t> codes = pending->GetPlcErrors();
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    };
    // The PLC's line of a box: "[severity]code - text".
    const std::regex listed("\\n\\[[^\\]]*\\]" + std::to_string(code) + " - ");
    const auto boxesListing = [&] {
        size_t n = 0;
        for (const auto& box : mBoxes.GetShown()) {
            n += std::regex_search(box.text, listed) ? 1 : 0;
        }
        return n;
    };
    const auto shown = [&] {
        std::string all;
        for (const auto& box : mBoxes.GetShown()) {
            all += box.caption + ": " + box.text + "\n";
        }
        return all;
    };
    ASSERT_EQ(boxesListing(), 0u);
    ASSERT_FALSE(holdsTheError());
    ASSERT_EQ(Control("<Fault kind=\"plc-error\" number=\"1002\" source=\"5\" text=\"loader\"/>")
                  .find("Error"),
              std::string::npos);
    ASSERT_TRUE(Eventually([&] { return holdsTheError() || boxesListing() > 0; }, 60000))
        << "the PLC's error never reached the list; the machine's log:\n"
        << SysLog();
    if (boxesListing() == 0) {
        mProgram->GetErrorHandler()->ErrorCode(NMachineHealth::kEStopPressed, 0, "test", 0);
    }
    EXPECT_EQ(boxesListing(), 1u) << shown();
    EXPECT_TRUE(Eventually([&] { return pending->Size() == 0; }, 60000)) << shown();
}

// The operator's answers to the two probe questions and what they lead to.
struct ProbeAnswers {
    const char* name;
    std::vector<int> answers;  // after "Home Carriages"
    bool secondAsked;
    bool reset;
};

void PrintTo(const ProbeAnswers& row, std::ostream* out) {
    *out << row.name;
}

class ProbeQuestions : public StartupAtPlc, public testing::WithParamInterface<ProbeAnswers> {};

TEST_P(ProbeQuestions, ALensBetweenTheTipsAtStartupLeadsToTheQuestionsAndTheJobScreenIsTold) {
    const ProbeAnswers& row = GetParam();
    mBeforeBuild = {"<Fault kind=\"lens-between-tips\" thickness=\"4.0\"/>"};
    ASSERT_TRUE(RunStartup(false));
    NMachine* machine = mProgram->GetMachine();
    ASSERT_NE(machine, nullptr);
    ASSERT_TRUE(machine->GetLink()->IsConnected());
    std::atomic<int> calibrationsDue{0};
    mProgram->GetMonitor()->SetProbeCalibrationDue([&calibrationsDue] { ++calibrationsDue; });
    NProbe& lower = machine->GetProbingSystem()->GetLowerProbe();
    const double lowerZero = lower.GetAnalogZero().GetValue();
    ASSERT_NE(lowerZero, 0.0);
    MakeJobScreen();
    mBoxes.QueueAnswer(NMessageBox::kAnswerOk);
    for (const int answer : row.answers) {
        mBoxes.QueueAnswer(answer);
    }

    ActivateAtStartUp();

    ASSERT_FALSE(mGuardFired) << "the busy box was still up when the bound ran out (machine state "
                              << machine->GetState() << ", error " << machine->GetErrorCode()
                              << ")";
    EXPECT_EQ(machine->GetState(), NPart::PART_ERROR);
    EXPECT_EQ(machine->GetErrorCode(), NProbingSystem::kSomethingBetweenTips);
    EXPECT_TRUE(Logged("A lens is between probe tips. Please removed it and try again."));
    // The tips read the lens plcsim holds between them.
    const std::string log = SysLog();
    const size_t thickness = log.find("Thickness = ");
    ASSERT_NE(thickness, std::string::npos);
    EXPECT_NEAR(std::stod(log.substr(thickness + 12)), 4.0, 0.01);
    std::vector<std::string> expected = {"Home Carriages", "Probing system."};
    if (row.secondAsked) {
        expected.push_back("Probing system.");
    }
    if (row.reset) {
        expected.push_back("Probing system.");
    }
    EXPECT_EQ(Captions(), expected);
    EXPECT_EQ(
        BoxesWith("a lens is between the probe tips.\nIs this a new probe? No: take the lens out"),
        1u);
    EXPECT_EQ(BoxesWith("Do you want to reset the settings for this new probe?"),
              row.secondAsked ? 1u : 0u);
    EXPECT_EQ(BoxesWith("The probe settings have been reset."), row.reset ? 1u : 0u);
    EXPECT_EQ(BoxesWith("The probe can't raise"), 0u) << "10508 itself is not shown";
    EXPECT_EQ(Logged("NProbingSystem: Resetting PLC probe settings."), row.reset);
    EXPECT_EQ(lower.GetAnalogZero().GetValue(), row.reset ? 0.0 : lowerZero);
    EXPECT_EQ(calibrationsDue.load(), row.reset ? 1 : 0);
    // In every case the screen on display is told of the machine's error, which closed the busy
    // box.
    const auto told = mTold->Told();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told[0], std::make_pair(NProbingSystem::kSomethingBetweenTips, 0));
    EXPECT_FALSE(mBusyBox->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    StartupAtPlc, ProbeQuestions,
    testing::Values(ProbeAnswers{"YesAndYesResetTheProbe",
                                 {NMessageBox::kAnswerYes, NMessageBox::kAnswerYes,
                                  NMessageBox::kAnswerOk},
                                 true,
                                 true},
                    ProbeAnswers{"NoFirstResetsNothing", {NMessageBox::kAnswerNo}, false, false},
                    ProbeAnswers{"YesThenNoResetsNothing",
                                 {NMessageBox::kAnswerYes, NMessageBox::kAnswerNo},
                                 true,
                                 false}),
    [](const testing::TestParamInfo<ProbeAnswers>& row) { return row.param.name; });

}  // namespace
