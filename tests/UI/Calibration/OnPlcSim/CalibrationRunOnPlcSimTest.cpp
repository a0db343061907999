// The calibration screen running its ticked steps on the started machine at plcsim (offscreen
// platform), the test playing the operator through the scripted message boxes: a step that runs
// to its end unticks its box; a run that fails in a later wizard, after the disk prompt was
// answered, ticks the run's boxes again; Cancel in the prompt stops the cycle; the hardware
// monitor's cycle error lets a waiting wizard go on.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Misc/RecordingErrorHandler.h"
#include "UI/App/ScreenMachines.h"
#include "UI/Calibration/CalibrationScreen.h"
#include "UI/Calibration/SpindleRefToChuckForm.h"
#include "UI/Screens/MonitorEvent.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Busyboxform.h"
#include "UiTestSupport.h"
#include "cycles/CalibrationRig.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/cycles/wizards/NCalibrationWizard.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NFrontDoor.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NMessageService.h"

// The leaks of the system libraries the offscreen platform loads are not ours (the screens' tests
// leave them out the same way, tests/support/lsan-qt.supp).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}

namespace {

void EnsureApplication() {
    uitest::EnsureApplication("ui_calibration_plc");
}

class CalibrationScreenOnPlc : public testsupport::StartedCalibrationRig {
protected:
    void SetUp() override {
        StartedCalibrationRig::SetUp();
        EnsureApplication();
        // The settings name a cutter: the screen has no warning to give at its activation.
        mSavedSettings = NSetup::Program();
        NSetup::Program().ToolTypes[0] = 9;
        mContext.settings = &NSetup::Program();
        mContext.machine = mMachine.get();
        mScreen =
            std::make_unique<TCalibrationForm>(mContext, MakeCalibrationMachine(mMachine.get()));
        mScreen->show();
    }
    void TearDown() override {
        mScreen.reset();
        NSetup::Program() = mSavedSettings;
        StartedCalibrationRig::TearDown();
    }

    QCheckBox* Box(TCalibrationForm::TStep step) const {
        return static_cast<QCheckBox*>(mScreen->GetStepBox(step));
    }
    // Ticks the steps as the operator does, starts, and serves the screen until the run's end
    // (within programMs of the machine's clock: a pattern's cut takes longer than a probing).
    void Run(std::initializer_list<TCalibrationForm::TStep> steps, uint32_t programMs = 120000) {
        for (TCalibrationForm::TStep step : steps) {
            uitest::Touch(Box(step));
            QCoreApplication::sendPostedEvents();
            ASSERT_TRUE(Box(step)->isChecked());
        }
        mScreen->GetStartButton()->click();
        ASSERT_TRUE(mScreen->IsRunning());
        ASSERT_TRUE(Eventually(
            [&] {
                QCoreApplication::processEvents();
                return !mScreen->IsRunning();
            },
            programMs));
        QCoreApplication::processEvents();
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (const auto& box : mBoxes.Shown()) {
            titles.push_back(box.caption);
        }
        return titles;
    }

    uitest::ScriptedBoxes mBoxes;
    NSetup mSavedSettings;
    TScreenContext mContext;
    std::unique_ptr<TCalibrationForm> mScreen;
};

TEST_F(CalibrationScreenOnPlc, AStepRunToItsEndIsUntickedAndAFailedRunTicksItsStepsAgain) {
    NTool* cutter = Tools()->GetInstalledCutter();
    ASSERT_NE(cutter, nullptr);
    ASSERT_EQ(
        Control("<Tool holder=\"" + std::to_string(cutter->GetPosition()) + "\" length=\"93.0\"/>"),
        "<Ok/>");
    Run({TCalibrationForm::kToolSensor});
    EXPECT_TRUE(Titles().empty());
    EXPECT_FALSE(Box(TCalibrationForm::kToolSensor)->isChecked());
    EXPECT_TRUE(Box(TCalibrationForm::kToolSensor)->isEnabled());
    EXPECT_FALSE(mScreen->GetStartButton()->isEnabled());

    // No disk in the chuck: the prompt is answered OK, and the C axis fails.
    ASSERT_EQ(Control("<Workpiece kind=\"none\"/>"), "<Ok/>");
    Run({TCalibrationForm::kToolSensor, TCalibrationForm::kCAxis});
    EXPECT_EQ(Titles(), std::vector<std::string>{"Insert Calibration Disk"});
    ASSERT_NE(mScreen->GetCycle(), nullptr);
    EXPECT_EQ(mScreen->GetCycle()->GetCycleErrorCode(), 6400);
    for (auto step : {TCalibrationForm::kToolSensor, TCalibrationForm::kCAxis}) {
        EXPECT_TRUE(Box(step)->isChecked()) << step;
        EXPECT_TRUE(Box(step)->isEnabled()) << step;
    }
    EXPECT_TRUE(mScreen->GetStartButton()->isEnabled());
}

// A run asked for while the machine is not ready starts the machine behind the busy box. A start
// that ends in the machine's error (its homing program cannot be written: the NC folder's disk
// full, the file on /dev/full) closes the box and runs nothing; with the space back the next
// Start starts the machine and runs.
TEST_F(CalibrationScreenOnPlc, AStartThatEndsInTheMachinesErrorClosesTheBusyBox) {
    const std::filesystem::path program =
        std::filesystem::path(NMachineFolders::GetNcFolder()) / "Reset.cnc";
    std::filesystem::remove(program);
    std::filesystem::create_symlink("/dev/full", program);
    // A closed front door is one of the things a start puts right.
    mMachine->GetFrontDoor()->Close(true, true);
    ASSERT_FALSE(mMachine->IsReadyToStartACycle(false, false));
    uitest::Touch(Box(TCalibrationForm::kToolSensor));
    QCoreApplication::sendPostedEvents();
    mScreen->GetStartButton()->click();
    ASSERT_NE(mScreen->GetBusyBox(), nullptr);
    EXPECT_TRUE(Eventually([&] {
        QCoreApplication::processEvents();
        return mMachine->GetState() == NPart::PART_ERROR && !mScreen->GetBusyBox()->isVisible();
    })) << "machine state "
        << mMachine->GetState();
    EXPECT_EQ(mMachine->GetErrorCode(), NMachine::kNcFolderFull);
    EXPECT_FALSE(mScreen->IsRunning());

    std::filesystem::remove(program);
    mScreen->GetStartButton()->click();
    ASSERT_TRUE(Eventually([&] {
        QCoreApplication::processEvents();
        return mScreen->IsRunning() || mScreen->GetCycle() != nullptr;
    }));
    ASSERT_TRUE(Eventually(
        [&] {
            QCoreApplication::processEvents();
            return !mScreen->IsRunning();
        },
        120000));
}

TEST_F(CalibrationScreenOnPlc, CancelInAPromptStopsTheCycleAndKeepsTheSelection) {
    mBoxes->QueueAnswer(NMessageBox::kAnswerCancel);
    Run({TCalibrationForm::kCAxis});
    EXPECT_EQ(Titles(), std::vector<std::string>{"Insert Calibration Disk"});
    ASSERT_NE(mScreen->GetCycle(), nullptr);
    EXPECT_TRUE(mScreen->GetCycle()->IsStopping());
    EXPECT_EQ(mScreen->GetCycle()->GetCycleErrorCode(), 0);
    EXPECT_TRUE(Box(TCalibrationForm::kCAxis)->isChecked());
    EXPECT_TRUE(Box(TCalibrationForm::kCAxis)->isEnabled());
}

// Cancel in the prompt that asks the operator to jog the probes into place.
TEST_F(CalibrationScreenOnPlc, CancelInAdjustPositionStopsTheCycleAndKeepsTheSelection) {
    mBoxes->QueueAnswer(NMessageBox::kAnswerCancel);
    Run({TCalibrationForm::kProbeToChuck});
    EXPECT_EQ(Titles(), std::vector<std::string>{"Adjust Position"});
    ASSERT_NE(mScreen->GetCycle(), nullptr);
    EXPECT_TRUE(mScreen->GetCycle()->IsStopping());
    EXPECT_EQ(mScreen->GetCycle()->GetCycleErrorCode(), 0);
    EXPECT_TRUE(Box(TCalibrationForm::kProbeToChuck)->isChecked());
    EXPECT_TRUE(Box(TCalibrationForm::kProbeToChuck)->isEnabled());
}

// Probe To Chuck runs to its end and Tool Lengths fails (the PLC refuses the length
// measurement): Probe To Chuck's box is cleared as its wizard ends, and the failure ticks the
// run's boxes again.
TEST_F(CalibrationScreenOnPlc, AFailureInToolLengthsTicksTheRunAgainAfterProbeToChuckEnded) {
    ASSERT_EQ(Control("<Fault kind=\"refuse\" code=\"50\" count=\"1\"/>"), "<Ok/>");
    for (auto step : {TCalibrationForm::kProbeToChuck, TCalibrationForm::kToolLengths}) {
        uitest::Touch(Box(step));
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(Box(step)->isChecked()) << step;
    }
    mScreen->GetStartButton()->click();
    ASSERT_TRUE(mScreen->IsRunning());
    bool probeUntickedInToolLengths = false;
    ASSERT_TRUE(Eventually([&] {
        QCoreApplication::processEvents();
        const NCalibrationCycle* cycle = mScreen->GetCycle();
        const NCalibrationWizard* wizard = cycle != nullptr ? cycle->GetCurrentWizard() : nullptr;
        if (mScreen->IsRunning() && wizard != nullptr && wizard->GetWizardId() != 4 &&
            !Box(TCalibrationForm::kProbeToChuck)->isChecked() &&
            Box(TCalibrationForm::kToolLengths)->isChecked()) {
            probeUntickedInToolLengths = true;
        }
        return !mScreen->IsRunning();
    }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(probeUntickedInToolLengths);
    ASSERT_NE(mScreen->GetCycle(), nullptr);
    EXPECT_EQ(mScreen->GetCycle()->GetMachineErrorCode(), NCalibrationWizard::kToolNotPicked);
    EXPECT_EQ(Titles(), std::vector<std::string>{"Adjust Position"});
    for (auto step : {TCalibrationForm::kProbeToChuck, TCalibrationForm::kToolLengths}) {
        EXPECT_TRUE(Box(step)->isChecked()) << step;
        EXPECT_TRUE(Box(step)->isEnabled()) << step;
    }
    EXPECT_TRUE(mScreen->GetStartButton()->isEnabled());
}

// The hardware monitor's report of a cycle error reaches the screen while a wizard waits for
// the operator and before the screen has asked: the wizard is let go on (and meets the error),
// the boxes are given back at once, and the run still ends by the cycle's end.
TEST_F(CalibrationScreenOnPlc, AMonitorErrorLetsAWaitingWizardGoOn) {
    ASSERT_EQ(Control("<Workpiece kind=\"none\"/>"), "<Ok/>");
    uitest::Touch(Box(TCalibrationForm::kCAxis));
    QCoreApplication::sendPostedEvents();
    mScreen->GetStartButton()->click();
    ASSERT_TRUE(mScreen->IsRunning());
    NCalibrationCycle* cycle = mScreen->GetCycle();
    ASSERT_NE(cycle, nullptr);
    // The screen's events wait: the cycle's notification of its waiting is not served yet.
    ASSERT_TRUE(Eventually([cycle] { return cycle->IsWaitingForOperator(); }));
    TMonitorEvent error(0, 6400);
    QCoreApplication::sendEvent(mScreen.get(), &error);
    EXPECT_TRUE(Box(TCalibrationForm::kCAxis)->isEnabled());
    EXPECT_TRUE(Eventually([cycle] { return !cycle->IsWaitingForOperator(); }));
    ASSERT_TRUE(Eventually([&] {
        QCoreApplication::processEvents();
        return !mScreen->IsRunning();
    }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(Box(TCalibrationForm::kCAxis)->isChecked());
    EXPECT_TRUE(Box(TCalibrationForm::kCAxis)->isEnabled());
}

// The shipped machine, whose store holds the mill that Spindle Z needs.
class CalibrationScreenOnShippedMachine : public CalibrationScreenOnPlc {
protected:
    bool Shipped() const override { return true; }
};

// Install New Probe over a probe that is not brought into place: the probe's calibrations fail,
// and the install's failure is reported once.
TEST_F(CalibrationScreenOnShippedMachine,
       InstallNewProbeEndingInAnErrorReportsTheInstallsFailureOnce) {
    misctest::RecordingErrorHandler errors("error-history.log");
    mScreen->findChild<QPushButton*>("InstallNewProbeButton")->click();
    ASSERT_TRUE(Eventually([&] {
        QCoreApplication::processEvents();
        return mScreen->IsRunning();
    })) << "reported: "
        << ::testing::PrintToString(errors.Codes());
    ASSERT_TRUE(Eventually([&] {
        QCoreApplication::processEvents();
        return !mScreen->IsRunning();
    }));
    QCoreApplication::processEvents();
    ASSERT_NE(mScreen->GetCycle(), nullptr);
    EXPECT_NE(mScreen->GetCycle()->GetCycleErrorCode(), 0);
    const std::vector<int32_t> codes = errors.Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), TCalibrationForm::kInstallProbeFailed), 1)
        << ::testing::PrintToString(codes);
}

// Types keys into the measurement dialog as soon as it is shown (digits fill from the right,
// 'E' Enter, '<' Esc), and notes the wizard step it was opened at.
class MeasurementTyper : public QObject {
public:
    MeasurementTyper(std::string keys, const TCalibrationForm& screen)
        : mKeys(std::move(keys)), mScreen(screen) {
        qApp->installEventFilter(this);
    }
    ~MeasurementTyper() override { qApp->removeEventFilter(this); }

    int shown = 0;
    std::pair<int32_t, int32_t> openedAt{0, 0};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = dynamic_cast<TSpindleRefToChuckForm*>(watched);
        if (dialog == nullptr || event->type() != QEvent::Show) {
            return false;
        }
        ++shown;
        const NCalibrationCycle* cycle = mScreen.GetCycle();
        const NCalibrationWizard* wizard = cycle != nullptr ? cycle->GetCurrentWizard() : nullptr;
        if (wizard != nullptr) {
            openedAt = {wizard->GetWizardId(), wizard->GetStep()};
        }
        QMetaObject::invokeMethod(
            dialog,
            [dialog, keys = mKeys] {
                for (const char key : keys) {
                    dialog->HandleKey(key == 'E'   ? 13
                                      : key == '<' ? 27
                                                   : static_cast<uint16_t>(key));
                }
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    std::string mKeys;
    const TCalibrationForm& mScreen;
};

// Spindle To Chuck X & Y: after the pattern's cut the measurement dialog opens at its step, and
// what is entered moves the chuck's offsets. The shipped machine holds the drill that cuts the
// pattern, and its chuck lets the cut through.
TEST_F(CalibrationScreenOnShippedMachine, SpindleToChuckXYTakesTheMeasurementsOfItsDialog) {
    NCoordinateSystem* coordinates = Coordinates();
    const double x = coordinates->GetChuckXOffset();
    const double y = coordinates->GetChuckYOffset();
    {
        // 6.02 and 5.98, within the tolerance of the nominal 6: the wizard ends.
        MeasurementTyper typer("602E598E", *mScreen);
        Run({TCalibrationForm::kSpindleToChuckXY}, 600000);
        EXPECT_EQ(typer.shown, 1);
        EXPECT_EQ(typer.openedAt, (std::pair<int32_t, int32_t>{16, 3}));
    }
    EXPECT_EQ(Titles(), std::vector<std::string>{"Insert Pattern"});
    EXPECT_NEAR(coordinates->GetChuckXOffset(), x - 0.01, 1e-6);
    EXPECT_NEAR(coordinates->GetChuckYOffset(), y + 0.01, 1e-6);
    EXPECT_FALSE(Box(TCalibrationForm::kSpindleToChuckXY)->isChecked());
}

// Install New Probe cancelled at its first prompt (Probe To Chuck's "Adjust Position"): the
// reset of the probe's settings is put back, and the machine's file is as it was, byte for byte.
TEST_F(CalibrationScreenOnShippedMachine, InstallNewProbeCancelledAtItsFirstPromptChangesNothing) {
    const auto read = [] {
        std::ifstream in("setup/machine.xml", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string before = read();
    ASSERT_FALSE(before.empty());
    mBoxes->QueueAnswer(NMessageBox::kAnswerCancel);
    mScreen->findChild<QPushButton*>("InstallNewProbeButton")->click();
    ASSERT_TRUE(Eventually([&] {
        QCoreApplication::processEvents();
        return mScreen->IsRunning();
    }));
    ASSERT_TRUE(Eventually([&] {
        QCoreApplication::processEvents();
        return !mScreen->IsRunning();
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Titles(), std::vector<std::string>{"Adjust Position"});
    ASSERT_NE(mScreen->GetCycle(), nullptr);
    EXPECT_TRUE(mScreen->GetCycle()->IsStopping());
    const std::string after = read();
    size_t at = 0;
    while (at < after.size() && at < before.size() && after[at] == before[at]) {
        ++at;
    }
    EXPECT_TRUE(after == before) << "machine.xml changed by a cancelled install, from:\n"
                                 << before.substr(at > 200 ? at - 200 : 0, 400) << "\nto:\n"
                                 << after.substr(at > 200 ? at - 200 : 0, 400);
}

// Esc in the measurement dialog after the pattern's cut stops the cycle and stores nothing; the
// calibration stays chosen.
TEST_F(CalibrationScreenOnShippedMachine, SpindleToChuckXYStopsAtEscInItsDialog) {
    NCoordinateSystem* coordinates = Coordinates();
    const double x = coordinates->GetChuckXOffset();
    const double y = coordinates->GetChuckYOffset();
    {
        MeasurementTyper typer("700E<", *mScreen);
        Run({TCalibrationForm::kSpindleToChuckXY}, 600000);
        EXPECT_EQ(typer.shown, 1);
    }
    ASSERT_NE(mScreen->GetCycle(), nullptr);
    EXPECT_TRUE(mScreen->GetCycle()->IsStopping());
    EXPECT_EQ(mScreen->GetCycle()->GetCycleErrorCode(), 0);
    EXPECT_EQ(coordinates->GetChuckXOffset(), x);
    EXPECT_EQ(coordinates->GetChuckYOffset(), y);
    EXPECT_TRUE(Box(TCalibrationForm::kSpindleToChuckXY)->isChecked());
    EXPECT_TRUE(Box(TCalibrationForm::kSpindleToChuckXY)->isEnabled());
}

}  // namespace
