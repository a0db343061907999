// The diagnostics screen's Cycle page: the operation mode the job screen's start obeys, the chuck
// loop test, the lens drift and run-out measurements, Restore All, the probe repeatability test,
// and the screen's texts that no control carries.

#include "UI/Diagnostics/DiagnosticsCycles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <system_error>
#include <utility>

#include "UI/Diagnostics/DiagnosticsControls.h"
#include "UI/Diagnostics/DiagnosticsDisplays.h"
#include "UI/Diagnostics/DiagnosticsMachine.h"
#include "UI/Diagnostics/DiagnosticsReport.h"
#include "UI/Diagnostics/DiagnosticsRestore.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/Diagnostics/DiagnosticsService.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/HandBack.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/Shutdownunit.h"
#include "src/cycles/machinetests/NChuckTest.h"
#include "src/cycles/machinetests/NLensDriftMeasurement.h"
#include "src/cycles/machinetests/NRunOutMeasurement.h"
#include "src/machine/BnrInterface.h"
#include "src/machine/BnrMotionSystem.h"
#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/parts/NAutomationSystem.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/utils/core/NLog.h"

namespace {

constexpr uint32_t kOkWarning = 48;
constexpr uint32_t kProbeTestButtons = 49;
constexpr uint32_t kRestoreAllButtons = 1;
constexpr int kCycleOk = 1;
// The three mode constants repeat values of the kModes table below: ApplyMode and
// TestProbeButtonClick work with the numbers, so a value changed there has to be changed here too.
constexpr int32_t kProbeRepeatabilityMode = 3;
constexpr int32_t kProbeTestLoops = 100;
constexpr int32_t kCycleLoopMode = 1;
constexpr int32_t kChuckLoopMode = 6;
// Given by ApplyMode to the repeating modes 2, 3 and 5. The probe test started by its own button
// takes kProbeTestLoops instead.
constexpr int32_t kLoopsOfATest = 10000;
// Seconds the lens drift measurement samples.
constexpr int32_t kDriftSamples = 60;

// One row of the operation mode list. The value, not the row's place, is what the run settings
// hold: Slippage Test Mode stands at index 7 but has the value 100.
struct TModeDeclaration {
    const char* key;
    const char* text;
    int32_t value;
};
// The rows are added in this order to both the group and the box, and OperationModeChosen uses the
// box's index to look into the group, so the two must keep the same order.
constexpr TModeDeclaration kModes[] = {
    {"LST_NORMAL_OPERATION_MODE", "Normal Operation", 0},
    {"LST_CYCLE_LOOP_MODE", "Cycle Loop Mode", 1},
    {"LST_PROBE_LOOP_MODE", "Probe Loop Mode", 2},
    {"LST_PROBE_REPEATABILITY_MODE", "Probe Repeatability Mode", 3},
    {"LST_LENS_SIMULATION_MODE", "Lens Simulation Mode", 4},
    {"LST_TOOL_PICKUP_REPEATABILITY_MODE", "Tool Pickup Repeatability Mode", 5},
    {"LST_CHUCK_LOOP_MODE", "Chuck Loop Mode", 6},
    {"LST_SLIPPAGE_TEST_MODE", "Slippage Test Mode", 100},
};

// Registered with the screen's texts so they are translated and exported; the screen disables
// the buttons instead of showing them.
struct TWarningDeclaration {
    const char* key;
    const char* text;
};
constexpr TWarningDeclaration kUnusedWarnings[] = {
    {"MSG_SPINDLE_MOTOR_FRONT_DOOR",
     "The spindle motor must be off\nbefore opening the front door."},
    {"MSG_LENS_CLAMP",
     "The loader arm must be in the\n'in' (retracted) position before\nopening or closing the lens "
     "clamp."},
    {"MSG_PIVOT_LENS_CLAMP",
     "The loader arm must be in the 'in' (retracted) position and\nthe lens clamp must be in the "
     "open position\nbefore moving the lens clamp arm."},
    {"MSG_OPEN_TOOL_STORE_FIRST", "The tool store must be open before\nextending the tool store."},
    {"MSG_RETRACT_TOOL_STORE_FIRST",
     "The tool store must be retracted before\nclosing the tool store."},
    {"MSG_SPINDLE_CLAMP_CHECK",
     "The spindle motor must be off and\nthe front door must be open\nbefore opening or closing "
     "the spindle clamp."},
    {"MSG_SPINDLE_MOTOR_AUTOMATION_DOOR",
     "The spindle motor must be off\nbefore opening the automation door."},
    {"MSG_PIVOT_ARM_AUTOMATION_DOOR",
     "The loader arm must be outside the machine\nbefore closing the automation door."},
    {"MSG_MOVE_SLIDE_OUT",
     "The lens clamp must be open and\nthe lens clamp must be pivoted open and\nthe loader arm "
     "must be inside the machine\nbefore moving the loader arm slide out."},
    {"MSG_MOVE_ARM_UP_DOWN",
     "The loader arm must be outside the machine or\nif the loader arm is inside the machine,\nthe "
     "lens clamp must be open and\nthe lens clamp must be pivoted open\nbefore moving the loader "
     "arm up or down."},
    {"MSG_PIVOT_ARM_IN_OUT",
     "The automation door must be open and\nthe loader slider must be in the 'in' position "
     "and\nthe lens clamp must be open and\nthe lens clamp must be pivoted open\nbefore moving "
     "the loader arm up or down."},
    {"MSG_TURN_SPINDLE_ON",
     "A tool must be installed and\nthe front door must be closed and\nThe automation door must "
     "be closed\nbefore turning the spindle motor on."},
    {"MSG_CHECK_OUTPUTS",
     "Unable to exit screen until\noutputs are in a safe state.\n\nCheck items marked in red."},
};

}  // namespace

// Without settings in the links the pointer aims at the object's own member, which cannot move
// because the class is not copyable. Settings that come from the links are only pointed to and
// have to outlive this object.
TDiagnosticsCycles::TDiagnosticsCycles(TDiagnosticsForm& form, TScreenContext& context,
                                       TDiagnosticsMachine* machine,
                                       std::function<void()> materialRowsReload,
                                       const TDiagnosticsLinks* links)
    : mForm(form),
      mContext(context),
      mMachine(machine),
      mMaterialRowsReload(std::move(materialRowsReload)),
      mLinks(links),
      mRunSettings(links != nullptr && links->runSettings != nullptr ? links->runSettings
                                                                     : &mOwnRunSettings) {
    // The combo item is later bound to this variable, so it starts at the mode already in force
    // and not at 0.
    mModeValue = mRunSettings->operationMode.load();
}

// The screen ends the tests first (EndAll).
TDiagnosticsCycles::~TDiagnosticsCycles() = default;

void TDiagnosticsCycles::FocusStatusBar() {
    mForm.GetStatusBar()->setFocus();
}

// The hook is optional. It is called with null before a chuck test is deleted, so the watcher
// hears of the change while the test still exists.
void TDiagnosticsCycles::WatchCycle(NCycle* cycle) {
    if (mContext.watchCycle) {
        mContext.watchCycle(cycle);
    }
}

// Reads the mode again because it can change without the combo box: TestProbeButtonClick stores
// mode 3 in the run settings and leaves mModeValue as it was. The chuck loop controls are hidden
// here even when the mode in force is 6.
void TDiagnosticsCycles::PrepareShow() {
    mModeValue = mRunSettings->operationMode.load();
    ShowChuckLoopControls(false);
}

// The check box only mirrors the run setting. setChecked does not emit clicked, so
// StopOnErrorClick does not run and nothing is written back.
void TDiagnosticsCycles::ShowStopOnError() {
    mForm.Check("StopOnErrorCheckBox")->setChecked(mRunSettings->stopOnError.load());
}

// Blocks the caller until the threads of both tests have ended. With no test held, each call
// returns at once, so it can be repeated.
void TDiagnosticsCycles::EndAll() {
    EndChuckTest();
    EndMeasurement();
}

// The way out for a measurement that is broken off; unlike MeasurementEnded it calls Stop and
// reports no result. An end notification already posted finds mMeasurement null and does nothing.
void TDiagnosticsCycles::EndMeasurement() {
    if (mMeasurement == nullptr) {
        return;
    }
    // Cleared first, so that Notified no longer takes the measurement for its own and the end
    // caused by Stop posts no MeasurementEnded.
    mMeasurementSubject.store(nullptr);
    mMeasurement->DetachAndWait(&mForm);
    mMeasurement->Stop();
    mMeasurement->WaitForEnd();
    mMeasurement.reset();
}

// ---------------------------------------------------------------- construction

void TDiagnosticsCycles::CreateCyclePage(QWidget* page) {
    auto* modeLabel = new QLabel(page);
    modeLabel->setObjectName("OperationModeLabel");
    modeLabel->setGeometry(16, 16, 320, 24);
    modeLabel->setText("Operation Mode");
    mForm.Controls().Add<CLabelItem>("LBL_OPERATION_MODE", modeLabel,
                                     QStringLiteral("Operation mode"));
    mOperationModeBox = new QComboBox(page);
    mOperationModeBox->setObjectName("OperationModeComboBox");
    mOperationModeBox->setGeometry(16, 44, 320, 32);
    mOperationModeBox->setFocusPolicy(Qt::NoFocus);
    mInstallCones = mForm.Controls().Add<CMsgBox>("MSG_INSTALL_CONES");
    mInstallCones->SetTexts("Warning",
                            "To safely run the cycle loop test,\nremove ALL tools from the tool "
                            "store,\nand replace with empty cones.\n\nFailure to do so may damage "
                            "machine.\n");
    auto* hint = mForm.Controls().Add<CHintLine>("HNT_OPERATION_MODE", mForm.GetStatusBar());
    hint->SetText(QStringLiteral("Select the operation mode."));
    auto* help = mForm.Controls().Add<CHelpBox>("HLP_OPERATION_MODE");
    help->SetTexts(QStringLiteral("Operation Mode"),
                   QStringLiteral("Used to select the current operation mode for the machine."));
    // Each entry goes into mModeGroup, from which OperationModeChosen later reads the value of the
    // picked row.
    for (const TModeDeclaration& mode : kModes) {
        mForm.Controls().Add<CListEntry>(mode.key, QString::fromUtf8(mode.text), mode.value,
                                         &mModeGroup, mOperationModeBox);
    }
    // The item gets the address of mModeValue, not a copy. Its callback can also come from values
    // the program loads, which is why OnOperationModeChanged filters by key.
    mModeItem = mForm.Controls().Add<CComboBoxItem>(
        "CBX_OPERATION_MODE", mOperationModeBox, &mModeValue, &mModeGroup, hint, help,
        [this](QWidget* control, uint16_t key) { OnOperationModeChanged(control, key); });
    mModeItem->SetListGroup(&mModeGroup);
    // activated is emitted for a user's pick only, not for setCurrentIndex, and also when the same
    // row is picked again. So picking Chuck Loop Mode once more brings back the controls that
    // PrepareShow hid.
    QObject::connect(mOperationModeBox, &QComboBox::activated, &mForm,
                     [this](int index) { OperationModeChosen(index); });

    // The page's other controls keep their captions in every language.
    auto* stopOnError = new QCheckBox(page);
    stopOnError->setObjectName("StopOnErrorCheckBox");
    stopOnError->setGeometry(16, 92, 240, 28);
    stopOnError->setText("Stop On Error");
    stopOnError->setFocusPolicy(Qt::NoFocus);
    QObject::connect(stopOnError, &QCheckBox::clicked, &mForm, [this] { StopOnErrorClick(); });
    QPushButton* start =
        mForm.Controls().NewButton(page, "StartButton", QRect(16, 140, 110, 44), "Start");
    QPushButton* stop =
        mForm.Controls().NewButton(page, "StopButton", QRect(136, 140, 110, 44), "Stop");
    // Start and Stop are enabled in turn: StartButtonClick enables Stop and disables Start, and
    // ChuckTestEnded swaps them back.
    stop->setEnabled(false);
    auto* countLabel = new QLabel(page);
    countLabel->setObjectName("CycleCountLabel");
    countLabel->setGeometry(262, 150, 60, 24);
    countLabel->setText("Count");
    QLineEdit* count = mForm.Controls().NewEdit(page, "CycleCountEdit", QRect(326, 146, 110, 32));
    count->setText("0");
    // The form is the context of these connections, so they end with it; the lambdas hold only a
    // bare pointer to this object.
    QObject::connect(start, &QPushButton::clicked, &mForm, [this] { StartButtonClick(); });
    QObject::connect(stop, &QPushButton::clicked, &mForm, [this] { StopButtonClick(); });
    QPushButton* drift = mForm.Controls().NewButton(page, "LensDriftTestButton",
                                                    QRect(520, 16, 220, 48), "Lens Drift Test");
    QPushButton* runOut = mForm.Controls().NewButton(page, "RunOutTestButton",
                                                     QRect(520, 76, 220, 48), "Run Out Test");
    QObject::connect(drift, &QPushButton::clicked, &mForm, [this] { LensDriftTestButtonClick(); });
    QObject::connect(runOut, &QPushButton::clicked, &mForm, [this] { RunOutTestButtonClick(); });
    QPushButton* restoreAll = mForm.Controls().NewButton(
        page, "RestoreAll", QRect(520, 136, 220, 48), QStringLiteral("Restore All"));
    QObject::connect(restoreAll, &QPushButton::clicked, &mForm, [this] { RestoreAllClick(); });
    mDisplays = std::make_unique<TDiagnosticsDisplays>(mForm, page, mMachine);
    // Looks up Start, Stop, the count label and the count edit by object name, so it has to come
    // after all four are created.
    ShowChuckLoopControls(false);
}

// Sets mProbeTest and mRestoreAll, which are null until then, so it must run before
// TestProbeButtonClick or RestoreAllClick can be reached.
void TDiagnosticsCycles::CreateTextsWithoutControls() {
    mProbeTest = mForm.Controls().Add<CMsgBox>("MSG_PROBE_TEST");
    mProbeTest->SetTexts("Probe Repeatability Test",
                         "Please insert a plano 8 base 75 or 80mm uncut lens into\nthe machine. "
                         "\n\nPress OK to continue or Cancel to abort.");
    mRestoreAll = mForm.Controls().Add<CMsgBox>("MSG_RESTORE_ALL");
    mRestoreAll->SetTexts("Restore All",
                          "This will restore defaults for every tool and material combination\n"
                          "Warning this will take approximately 4 minutes.\nWould you like to "
                          "continue?");
    for (const TWarningDeclaration& warning : kUnusedWarnings) {
        mForm.Controls()
            .Add<CMsgBox>(warning.key)
            ->SetTexts("Warning", QString::fromUtf8(warning.text));
    }
}

// ---------------------------------------------------------------- operation mode

void TDiagnosticsCycles::ShowChuckLoopControls(bool shown) {
    for (const char* name : {"StartButton", "StopButton"}) {
        mForm.Button(name)->setVisible(shown);
    }
    // The name must match the one set in CreateCyclePage, since findChild gives null for a name it
    // does not find.
    mForm.findChild<QLabel*>("CycleCountLabel")->setVisible(shown);
    mForm.Edit("CycleCountEdit")->setVisible(shown);
}

// Turns a row into its mode value and applies it as the operator's choice. Index 7, for example,
// gives the value 100, which ApplyMode then stores. An index outside the group, such as Qt's -1
// for no selection, changes nothing.
void TDiagnosticsCycles::OperationModeChosen(int index) {
    if (index < 0 || index >= mModeGroup.GetCount()) {
        return;
    }
    // Needed for a call that does not come from the box itself; after activated the box already
    // shows this row.
    mOperationModeBox->setCurrentIndex(index);
    mModeValue = mModeGroup.GetEntry(index)->GetValue();
    // The answer is not read: the message only warns, and the mode is applied afterwards in either
    // case.
    if (mModeValue == kCycleLoopMode) {
        mInstallCones->Show(kOkWarning);
    }
    // The call below passes key 0, which OnOperationModeChanged otherwise ignores as a value set
    // by the program. The flag marks this one call as a choice and must be dropped right after it.
    mModeChosen = true;
    OnOperationModeChanged(mOperationModeBox, 0);
    mModeChosen = false;
    FocusStatusBar();
}

// Reached from the combo item's callback with its key, or from OperationModeChosen with key 0 and
// the flag raised. Either way it applies what mModeValue holds at that moment.
void TDiagnosticsCycles::OnOperationModeChanged(QWidget* control, uint16_t key) {
    (void)control;
    // A value the program set (the items loading at a show) is only shown: it neither applies
    // a mode nor resets the one the technician chose.
    if (key == 0 && !mModeChosen) {
        return;
    }
    ApplyMode(mModeValue);
}

// Writes everything that follows from a mode into the run settings. Mode 1 gives loop count 0 and
// cycleLoopMode true; mode 3 gives 10000 and false; mode 6 shows the chuck loop controls and
// leaves the loop count as the mode before it set it.
void TDiagnosticsCycles::ApplyMode(int32_t mode) {
    mRunSettings->operationMode.store(mode);
    ShowChuckLoopControls(mode == kChuckLoopMode);
    // The literals are rows of kModes: probe loop, probe repeatability and tool pickup
    // repeatability.
    if (mode == 2 || mode == 3 || mode == 5) {
        mRunSettings->loopCount.store(kLoopsOfATest);
    } else if (mode != kChuckLoopMode) {
        mRunSettings->loopCount.store(0);
    }
    mRunSettings->cycleLoopMode.store(mode == kCycleLoopMode);
    NLog::Write(NDiagnostics::Log(), NLogCategory::Ui, 3, "Operation mode %d, loop count %d", mode,
                mRunSettings->loopCount.load());
}

void TDiagnosticsCycles::StopOnErrorClick() {
    // The box has already toggled when clicked is emitted, so isChecked gives the new state.
    mRunSettings->stopOnError.store(mForm.Check("StopOnErrorCheckBox")->isChecked());
    FocusStatusBar();
}

// ---------------------------------------------------------------- chuck loop test

void TDiagnosticsCycles::StartButtonClick() {
    if (mMachine == nullptr) {
        return;
    }
    // EndChuckTest returns early when there is no earlier test and then does not reach its own
    // call, so the watcher is reset here for that case too.
    WatchCycle(nullptr);
    EndChuckTest();
    // The chuck force is read once, at the press of Start, and handed to the test as a plain
    // value.
    mChuckTest = std::make_unique<NChuckTest>(&mMachine->Cycles(),
                                              static_cast<double>(mForm.Service().GetChuckForce()));
    // Generation and subject are set before Attach and Start, so the first notification from the
    // test's thread is already recognised. The generation goes first: whoever sees the new subject
    // also reads the new number.
    mChuckGeneration.fetch_add(1);
    mChuckSubject.store(mChuckTest.get());
    // The hardware monitor reports the test's errors.
    WatchCycle(mChuckTest.get());
    mChuckTest->Attach(&mForm);
    mForm.Edit("CycleCountEdit")->setText("0");
    mForm.Button("StartButton")->setEnabled(false);
    mForm.Button("StopButton")->setEnabled(true);
    mChuckTest->Start();
    FocusStatusBar();
}

// Only asks the test to stop and does not wait for it. The rest follows from the test's kFinished
// notification, which leads to ChuckTestEnded and enables Start again.
void TDiagnosticsCycles::StopButtonClick() {
    mForm.Button("StopButton")->setEnabled(false);
    FocusStatusBar();
    if (mChuckTest != nullptr) {
        mChuckTest->Stop();
    }
}

// Stops the screen's chuck test, waits for its thread and deletes it: no test is deleted while
// its thread runs.
void TDiagnosticsCycles::EndChuckTest() {
    if (mChuckTest == nullptr) {
        return;
    }
    // From here on Notified does not recognise the test, so the end that Stop causes below posts
    // no second ChuckTestEnded.
    mChuckSubject.store(nullptr);
    mChuckTest->DetachAndWait(&mForm);
    mChuckTest->Stop();
    // The thread must be over before the count is read and the object deleted; only then is the
    // count final.
    mChuckTest->WaitForEnd();
    WatchCycle(nullptr);
    mForm.Edit("CycleCountEdit")->setText(QString::number(mChuckTest->GetCycleCount()));
    mChuckTest.reset();
}

// Runs on the form's thread some time after the notification. If test 1 finishes but Start is
// pressed before its call is handled, the generation is already 2, the late call still carries 1,
// and test 2 keeps running. The null check covers a test that EndAll ended without a successor,
// where the numbers still match.
void TDiagnosticsCycles::ChuckTestEnded(uint64_t generation) {
    if (generation != mChuckGeneration.load() || mChuckTest == nullptr) {
        return;  // a test already replaced or ended
    }
    // kFinished is sent while the test's thread may still be running its last steps, so this goes
    // through the same detach and wait as a test that is broken off.
    EndChuckTest();
    mForm.Button("StartButton")->setEnabled(true);
    mForm.Button("StopButton")->setEnabled(false);
}

// ---------------------------------------------------------------- measurements

void TDiagnosticsCycles::LensDriftTestButtonClick() {
    // Without a machine there are no cycles to measure with, so the click does nothing. The file
    // name handed over is the measurement's own constant, used later to tell the operator where
    // the readings are.
    if (mMachine != nullptr) {
        StartMeasurement(
            std::make_unique<NLensDriftMeasurement>(&mMachine->Cycles(), kDriftSamples),
            "Lens drift test", NLensDriftMeasurement::kFileName);
    }
}

void TDiagnosticsCycles::RunOutTestButtonClick() {
    if (mMachine != nullptr) {
        StartMeasurement(std::make_unique<NRunOutMeasurement>(&mMachine->Cycles()), "Run out test",
                         NRunOutMeasurement::kFileName);
    }
}

// Takes over the measurement, starts it and keeps the operator behind the busy box until it ends.
// When another one is still held, the new one is destroyed unstarted on return.
void TDiagnosticsCycles::StartMeasurement(std::unique_ptr<NCycle> measurement, const char* what,
                                          const char* file) {
    FocusStatusBar();
    if (mMeasurement != nullptr) {
        return;  // one runs under the busy box already
    }
    mMeasurement = std::move(measurement);
    mMeasurementName = what;
    // The name is appended directly, so the folder's path has to bring its own trailing separator.
    mMeasurementFile = NMachineFolders::GetTempFolder() + file;
    // The same order as for the chuck test: number, subject, attach, start, so that even a very
    // early end is matched to this measurement.
    mMeasurementGeneration.fetch_add(1);
    mMeasurementSubject.store(mMeasurement.get());
    mMeasurement->Attach(&mForm);
    mMeasurement->Start();
    TBusyBoxScreen& busy = mForm.BusyBox();
    busy.HideAbort();
    // Modal until the measurement's end closes it (or a machine error does); an end already
    // handled has nothing left to wait for.
    if (mMeasurement != nullptr) {
        // exec runs an event loop of its own, through which the posted MeasurementEnded arrives
        // and closes the box. The measurement may be gone when exec returns, so it must not be
        // used after this call.
        busy.exec();
    }
}

// Handles a measurement that ended by itself: joins its thread, collects the result, deletes it,
// closes the busy box and then reports. The generation and null checks work as in ChuckTestEnded.
void TDiagnosticsCycles::MeasurementEnded(uint64_t generation) {
    if (generation != mMeasurementGeneration.load() || mMeasurement == nullptr) {
        return;
    }
    mMeasurementSubject.store(nullptr);
    mMeasurement->DetachAndWait(&mForm);
    mMeasurement->WaitForEnd();
    // Read after the thread has ended and before the reset, since the codes go away with the
    // object.
    const int32_t machineError = mMeasurement->GetMachineErrorCode();
    const int32_t cycleError = mMeasurement->GetCycleErrorCode();
    const bool failed = mMeasurement->IsInError();
    mMeasurement.reset();
    // Closed before anything is reported, so an error does not come up while the modal box is
    // still open.
    mForm.CloseBusyBox();
    if (failed) {
        // A machine error takes precedence over the cycle's own: codes 12 and 5 give 12, codes 0
        // and 5 give 5. When both are 0 the log shows 0 and kUnknownError is reported.
        const int32_t number = machineError != 0 ? machineError : cycleError;
        NLog::Write(NDiagnostics::Log(), NLogCategory::Ui, 2, "%s failed: error %d",
                    mMeasurementName.c_str(), number);
        NDiagnostics::ReportError(number != 0 ? number : NCycle::kUnknownError);
        return;
    }
    // The screen shows no figures of its own: the operator is told where the readings are.
    const std::string done = mMeasurementName + " done: the readings are in " + mMeasurementFile;
    NLog::Write(NDiagnostics::Log(), NLogCategory::Ui, 5, "%s", done.c_str());
    if (TStatusBar* bar = mForm.GetStatusBar()) {
        bar->SetPanelText(TStatusBar::kHintPanel, QString::fromStdString(done));
    }
}

// ---------------------------------------------------------------- test cycles' notifications

bool TDiagnosticsCycles::Notified(NObservable* source, NHint hint) {
    // The page's own tests end whether or not the screen is shown.
    if (source != nullptr && source == mChuckSubject.load()) {
        if (hint == NCycle::kFinished) {
            // The number is taken now and compared when the posted call runs, which shows whether
            // the test was replaced in between.
            const uint64_t generation = mChuckGeneration.load();
            // Notifications can come from the test's thread, so no widget is touched here and the
            // test is not ended here: it would wait for its own thread. The work is handed to the
            // form's thread.
            NHandBack::PostToObjectThread(&mForm,
                                          [this, generation] { ChuckTestEnded(generation); });
        }
        // The other hints are claimed as well, so the caller learns that the source is one of the
        // page's tests even when there is nothing to do.
        return true;
    }
    // The source is only compared by address and never dereferenced; a cleared subject is null and
    // cannot match because of the null check.
    if (source != nullptr && source == mMeasurementSubject.load()) {
        if (hint == NCycle::kFinished) {
            const uint64_t generation = mMeasurementGeneration.load();
            NHandBack::PostToObjectThread(&mForm,
                                          [this, generation] { MeasurementEnded(generation); });
        }
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- probe test, Restore All

void TDiagnosticsCycles::TestProbeButtonClick() {
    FocusStatusBar();
    // Any answer but OK leaves the temp folder, the run settings and the screen as they are.
    if (mProbeTest->Show(kProbeTestButtons) != kCycleOk) {
        return;
    }
    ClearTempFolder();
    // Changes only the display, because setChecked does not emit clicked; the run setting has to
    // be stored separately below.
    mForm.Check("StopOnErrorCheckBox")->setChecked(true);
    // The combo box keeps what it shows: the job screen reads the mode, not the box.
    mRunSettings->stopOnError.store(true);
    // Stored directly and not through ApplyMode, which would set 10000 loops for mode 3 where this
    // test wants 100.
    mRunSettings->operationMode.store(kProbeRepeatabilityMode);
    mRunSettings->loopCount.store(kProbeTestLoops);
    mRunSettings->cycleLoopMode.store(false);
    NLog::Write(NDiagnostics::Log(), NLogCategory::Ui, 3,
                "Probe repeatability test: mode %d, loop count %d, stop on error",
                kProbeRepeatabilityMode, kProbeTestLoops);
    // The job screen takes this screen's place and runs the test job itself.
    if (mContext.navigator != nullptr) {
        // When the screen is not left, neither the job screen nor probeTestJob follows, while the
        // run settings stored above stay in force.
        if (!mForm.LeaveScreen()) {
            return;
        }
        mContext.navigator->Show(TScreenId::Job, &mForm);
    }
    // Comes after the job screen has been shown, and is also called when there is no navigator.
    if (mLinks != nullptr && mLinks->probeTestJob) {
        mLinks->probeTestJob();
    }
}

void TDiagnosticsCycles::ClearTempFolder() {
    std::error_code ec;
    // The folder is derived from the process's working directory. The error_code overload reports
    // a failure through ec instead of throwing and then gives an empty path.
    TShutdownForm::EmptyTempFolder(std::filesystem::current_path(ec).string());
}

void TDiagnosticsCycles::RestoreAllClick() {
    FocusStatusBar();
    // The screen itself is not guarded, but Restore All rewrites every material's values: it
    // needs the code while the material screen is protected.
    if (mContext.accessLock != nullptr &&
        !mContext.accessLock->CheckAccess(&NSetup::ProtectMaterial)) {
        // A refused code leaves before the question is asked and before the material rows are
        // reloaded. Without an access lock in the context there is no check at all.
        return;
    }
    if (mRestoreAll->Show(kRestoreAllButtons) == kCycleOk) {
        RestoreAllProcessDefaults(*mContext.settings, TDiagnosticsForm::kMaterialPages);
    }
    if (mMaterialRowsReload) {
        mMaterialRowsReload();
    }
}
