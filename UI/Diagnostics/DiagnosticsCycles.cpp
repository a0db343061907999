// The diagnostics screen's Cycle and Error Log pages: the operation mode the job screen's start
// obeys, the chuck loop test, the lens drift and run-out measurements, the PLC's error log, and
// the screen's texts that no control carries.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "UI/Diagnostics/DiagnosticsMachine.h"
#include "UI/Diagnostics/DiagnosticsRestore.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/HandBack.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/FormTimer.h"
#include "UI/Shell/Shutdownunit.h"
#include "src/cycles/NChuckTest.h"
#include "src/cycles/NLensDriftMeasurement.h"
#include "src/cycles/NRunOutMeasurement.h"
#include "src/machine/BnrInterface.h"
#include "src/machine/BnrMotionSystem.h"
#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NAutomationSystem.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/machine/parts/NFrontDoor.h"
#include "src/machine/parts/NHandController.h"
#include "src/machine/parts/NIonizer.h"
#include "src/machine/parts/NLensClamp.h"
#include "src/machine/parts/NMachineHealth.h"
#include "src/machine/parts/NPart.h"
#include "src/machine/parts/NProbingSystem.h"
#include "src/machine/parts/NSpindle.h"
#include "src/machine/parts/NStartButton.h"
#include "src/machine/parts/NToolStore.h"
#include "src/machine/parts/NVacuum.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"

namespace {

constexpr uint32_t kOkWarning = 48;
constexpr uint32_t kProbeTestButtons = 49;
constexpr uint32_t kRestoreAllButtons = 1;
constexpr int kCycleOk = 1;
constexpr int32_t kProbeRepeatabilityMode = 3;
constexpr int32_t kProbeTestLoops = 100;
constexpr int32_t kCycleLoopMode = 1;
constexpr int32_t kChuckLoopMode = 6;
constexpr int32_t kLoopsOfATest = 10000;
// Seconds the lens drift measurement samples.
constexpr int32_t kDriftSamples = 60;

const NLogSource& CycleLog() {
    static const NLogSource source("DiagnosticsScreen");
    return source;
}

struct TModeDeclaration {
    const char* key;
    const char* text;
    int32_t value;
};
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

// ---------------------------------------------------------------- construction

void TDiagnosticsForm::CreateErrorLogPage() {
    QWidget* page = GetPage(kErrorLogPage);
    auto* label = new QLabel(page);
    label->setObjectName("ErrorLogLabel");
    label->setGeometry(8, 8, 300, 24);
    label->setText("BnR Error Log");
    Add<CLabelItem>("LBL_ERROR_LOG", label);
    mErrorLog = new QListWidget(page);
    mErrorLog->setObjectName("ErrorLog");
    mErrorLog->setGeometry(8, 36, 888, 430);
    mErrorLog->setFocusPolicy(Qt::NoFocus);
    mErrorLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont font = mErrorLog->font();
    font.setPointSize(10);
    mErrorLog->setFont(font);
    mErrorLogReader = std::make_unique<TErrorLogReader>(NLog::GetCategoryPath(NLogCategory::Sys));
}

void TDiagnosticsForm::CreateCyclePage() {
    QWidget* page = GetPage(kCyclePage);
    auto* modeLabel = new QLabel(page);
    modeLabel->setObjectName("OperationModeLabel");
    modeLabel->setGeometry(16, 16, 320, 24);
    modeLabel->setText("Operation Mode");
    Add<CLabelItem>("LBL_OPERATION_MODE", modeLabel, QStringLiteral("Operation mode"));
    mOperationModeBox = new QComboBox(page);
    mOperationModeBox->setObjectName("OperationModeComboBox");
    mOperationModeBox->setGeometry(16, 44, 320, 32);
    mOperationModeBox->setFocusPolicy(Qt::NoFocus);
    mInstallCones = Add<CMsgBox>("MSG_INSTALL_CONES");
    mInstallCones->SetTexts("Warning",
                            "To safely run the cycle loop test,\nremove ALL tools from the tool "
                            "store,\nand replace with empty cones.\n\nFailure to do so may damage "
                            "machine.\n");
    auto* hint = Add<CHintLine>("HNT_OPERATION_MODE", GetStatusBar());
    hint->SetText(QStringLiteral("Select the operation mode."));
    auto* help = Add<CHelpBox>("HLP_OPERATION_MODE");
    help->SetTexts(QStringLiteral("Operation Mode"),
                   QStringLiteral("Used to select the current operation mode for the machine."));
    for (const TModeDeclaration& mode : kModes) {
        Add<CListEntry>(mode.key, QString::fromUtf8(mode.text), mode.value, &mModeGroup,
                        mOperationModeBox);
    }
    mModeItem = Add<CComboBoxItem>(
        "CBX_OPERATION_MODE", mOperationModeBox, &mModeValue, &mModeGroup, hint, help,
        [this](QWidget* control, uint16_t key) { OnOperationModeChanged(control, key); });
    mModeItem->SetListGroup(&mModeGroup);
    QObject::connect(mOperationModeBox, &QComboBox::activated, this,
                     [this](int index) { OperationModeChosen(index); });

    // The page's other controls keep their captions in every language.
    auto* stopOnError = new QCheckBox(page);
    stopOnError->setObjectName("StopOnErrorCheckBox");
    stopOnError->setGeometry(16, 92, 240, 28);
    stopOnError->setText("Stop On Error");
    stopOnError->setFocusPolicy(Qt::NoFocus);
    QObject::connect(stopOnError, &QCheckBox::clicked, this, [this] { StopOnErrorClick(); });
    QPushButton* start = NewButton(page, "StartButton", QRect(16, 140, 110, 44), "Start");
    QPushButton* stop = NewButton(page, "StopButton", QRect(136, 140, 110, 44), "Stop");
    stop->setEnabled(false);
    auto* countLabel = new QLabel(page);
    countLabel->setObjectName("CycleCountLabel");
    countLabel->setGeometry(262, 150, 60, 24);
    countLabel->setText("Count");
    QLineEdit* count = NewEdit(page, "CycleCountEdit", QRect(326, 146, 110, 32));
    count->setText("0");
    QObject::connect(start, &QPushButton::clicked, this, [this] { StartButtonClick(); });
    QObject::connect(stop, &QPushButton::clicked, this, [this] { StopButtonClick(); });
    QPushButton* drift =
        NewButton(page, "LensDriftTestButton", QRect(520, 16, 220, 48), "Lens Drift Test");
    QPushButton* runOut =
        NewButton(page, "RunOutTestButton", QRect(520, 76, 220, 48), "Run Out Test");
    QObject::connect(drift, &QPushButton::clicked, this, [this] { LensDriftTestButtonClick(); });
    QObject::connect(runOut, &QPushButton::clicked, this, [this] { RunOutTestButtonClick(); });
    QPushButton* restoreAll =
        NewButton(page, "RestoreAll", QRect(520, 136, 220, 48), QStringLiteral("Restore All"));
    QObject::connect(restoreAll, &QPushButton::clicked, this, [this] { RestoreAllClick(); });
    mDisplays = std::make_unique<TDiagnosticsDisplays>(*this, page, mMachine.get());
    ShowChuckLoopControls(false);
}

void TDiagnosticsForm::CreateTextsWithoutControls() {
    mProbeTest = Add<CMsgBox>("MSG_PROBE_TEST");
    mProbeTest->SetTexts("Probe Repeatability Test",
                         "Please insert a plano 8 base 75 or 80mm uncut lens into\nthe machine. "
                         "\n\nPress OK to continue or Cancel to abort.");
    mRestoreAll = Add<CMsgBox>("MSG_RESTORE_ALL");
    mRestoreAll->SetTexts("Restore All",
                          "This will restore defaults for every tool and material combination\n"
                          "Warning this will take approximately 4 minutes.\nWould you like to "
                          "continue?");
    for (const TWarningDeclaration& warning : kUnusedWarnings) {
        Add<CMsgBox>(warning.key)->SetTexts("Warning", QString::fromUtf8(warning.text));
    }
}

// ---------------------------------------------------------------- operation mode

void TDiagnosticsForm::ShowChuckLoopControls(bool shown) {
    for (const char* name : {"StartButton", "StopButton"}) {
        Button(name)->setVisible(shown);
    }
    findChild<QLabel*>("CycleCountLabel")->setVisible(shown);
    Edit("CycleCountEdit")->setVisible(shown);
}

void TDiagnosticsForm::OperationModeChosen(int index) {
    if (index < 0 || index >= mModeGroup.GetCount()) {
        return;
    }
    mOperationModeBox->setCurrentIndex(index);
    mModeValue = mModeGroup.GetEntry(index)->GetValue();
    if (mModeValue == kCycleLoopMode) {
        mInstallCones->Show(kOkWarning);
    }
    mModeChosen = true;
    OnOperationModeChanged(mOperationModeBox, 0);
    mModeChosen = false;
    GetStatusBar()->setFocus();
}

void TDiagnosticsForm::OnOperationModeChanged(QWidget* control, uint16_t key) {
    (void)control;
    // A value the program set (the items loading at a show) is only shown: it neither applies
    // a mode nor resets the one the technician chose.
    if (key == 0 && !mModeChosen) {
        return;
    }
    ApplyMode(mModeValue);
}

void TDiagnosticsForm::ApplyMode(int32_t mode) {
    mRunSettings->operationMode.store(mode);
    ShowChuckLoopControls(mode == kChuckLoopMode);
    if (mode == 2 || mode == 3 || mode == 5) {
        mRunSettings->loopCount.store(kLoopsOfATest);
    } else if (mode != kChuckLoopMode) {
        mRunSettings->loopCount.store(0);
    }
    mRunSettings->cycleLoopMode.store(mode == kCycleLoopMode);
    NLog::Write(CycleLog(), NLogCategory::Ui, 3, "Operation mode %d, loop count %d", mode,
                mRunSettings->loopCount.load());
}

void TDiagnosticsForm::StopOnErrorClick() {
    mRunSettings->stopOnError.store(Check("StopOnErrorCheckBox")->isChecked());
    GetStatusBar()->setFocus();
}

// ---------------------------------------------------------------- chuck loop test

void TDiagnosticsForm::StartButtonClick() {
    if (mMachine == nullptr) {
        return;
    }
    WatchCycle(nullptr);
    EndChuckTest();
    mChuckTest =
        std::make_unique<NChuckTest>(&mMachine->Cycles(), static_cast<double>(mChuckForce));
    mChuckGeneration.fetch_add(1);
    mChuckSubject.store(mChuckTest.get());
    // The hardware monitor reports the test's errors.
    WatchCycle(mChuckTest.get());
    mChuckTest->Attach(this);
    Edit("CycleCountEdit")->setText("0");
    Button("StartButton")->setEnabled(false);
    Button("StopButton")->setEnabled(true);
    mChuckTest->Start();
    GetStatusBar()->setFocus();
}

void TDiagnosticsForm::StopButtonClick() {
    Button("StopButton")->setEnabled(false);
    GetStatusBar()->setFocus();
    if (mChuckTest != nullptr) {
        mChuckTest->Stop();
    }
}

// Stops the screen's chuck test, waits for its thread and deletes it: no test is deleted while
// its thread runs.
void TDiagnosticsForm::EndChuckTest() {
    if (mChuckTest == nullptr) {
        return;
    }
    mChuckSubject.store(nullptr);
    mChuckTest->DetachAndWait(this);
    mChuckTest->Stop();
    mChuckTest->WaitForEnd();
    WatchCycle(nullptr);
    Edit("CycleCountEdit")->setText(QString::number(mChuckTest->GetCycleCount()));
    mChuckTest.reset();
}

void TDiagnosticsForm::ChuckTestEnded(uint64_t generation) {
    if (generation != mChuckGeneration.load() || mChuckTest == nullptr) {
        return;  // a test already replaced or ended
    }
    EndChuckTest();
    Button("StartButton")->setEnabled(true);
    Button("StopButton")->setEnabled(false);
}

// ---------------------------------------------------------------- measurements

void TDiagnosticsForm::LensDriftTestButtonClick() {
    if (mMachine != nullptr) {
        StartMeasurement(
            std::make_unique<NLensDriftMeasurement>(&mMachine->Cycles(), kDriftSamples),
            "Lens drift test");
    }
}

void TDiagnosticsForm::RunOutTestButtonClick() {
    if (mMachine != nullptr) {
        StartMeasurement(std::make_unique<NRunOutMeasurement>(&mMachine->Cycles()), "Run out test");
    }
}

void TDiagnosticsForm::StartMeasurement(std::unique_ptr<NCycle> measurement, const char* what) {
    GetStatusBar()->setFocus();
    if (mMeasurement != nullptr) {
        return;  // one runs under the busy box already
    }
    mMeasurement = std::move(measurement);
    mMeasurementName = what;
    mMeasurementGeneration.fetch_add(1);
    mMeasurementSubject.store(mMeasurement.get());
    mMeasurement->Attach(this);
    mMeasurement->Start();
    if (mBusyBox == nullptr) {
        mBusyBox = new TBusyBoxScreen(mContext.Language(), this);
    }
    mBusyBox->HideAbort();
    // Modal until the measurement's end closes it (or a machine error does); an end already
    // handled has nothing left to wait for.
    if (mMeasurement != nullptr) {
        mBusyBox->exec();
    }
}

void TDiagnosticsForm::MeasurementEnded(uint64_t generation) {
    if (generation != mMeasurementGeneration.load() || mMeasurement == nullptr) {
        return;
    }
    mMeasurementSubject.store(nullptr);
    mMeasurement->DetachAndWait(this);
    mMeasurement->WaitForEnd();
    const int32_t machineError = mMeasurement->GetMachineErrorCode();
    const int32_t cycleError = mMeasurement->GetCycleErrorCode();
    const bool failed = mMeasurement->IsInError();
    mMeasurement.reset();
    if (mBusyBox != nullptr) {
        mBusyBox->done(0);
    }
    if (failed) {
        const int32_t number = machineError != 0 ? machineError : cycleError;
        NLog::Write(CycleLog(), NLogCategory::Ui, 2, "%s failed: error %d",
                    mMeasurementName.c_str(), number);
        ReportError(number != 0 ? number : NCycle::kUnknownError);
    }
}

// ---------------------------------------------------------------- test cycles' notifications

bool TDiagnosticsForm::TestCycleUpdate(NObservable* source, NHint hint) {
    // The screen's own tests end whether or not it is shown.
    if (source != nullptr && source == mChuckSubject.load()) {
        if (hint == NCycle::kFinished) {
            const uint64_t generation = mChuckGeneration.load();
            NHandBack::PostToObjectThread(this, [this, generation] { ChuckTestEnded(generation); });
        }
        return true;
    }
    if (source != nullptr && source == mTimingSubject.load()) {
        if (hint == NCycle::kFinished) {
            const uint64_t generation = mTimingGeneration.load();
            NHandBack::PostToObjectThread(this,
                                          [this, generation] { TimingTestEnded(generation); });
        }
        return true;
    }
    if (source != nullptr && source == mLoaderSubject.load()) {
        const uint64_t generation = mLoaderGeneration.load();
        NHandBack::PostToObjectThread(this, [this, generation, hint] {
            if (generation != mLoaderGeneration.load()) {
                return;  // an earlier test's late notification
            }
            RefreshLoaderTest();
            if (hint == NCycle::kErrorHint) {
                LoaderTestFailed(generation);
            }
        });
        return true;
    }
    if (source != nullptr && source == mMeasurementSubject.load()) {
        if (hint == NCycle::kFinished) {
            const uint64_t generation = mMeasurementGeneration.load();
            NHandBack::PostToObjectThread(this,
                                          [this, generation] { MeasurementEnded(generation); });
        }
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- probe test, Restore All

void TDiagnosticsForm::TestProbeButtonClick() {
    GetStatusBar()->setFocus();
    if (mProbeTest->Show(kProbeTestButtons) != kCycleOk) {
        return;
    }
    ClearTempFolder();
    Check("StopOnErrorCheckBox")->setChecked(true);
    // The combo box keeps what it shows: the job screen reads the mode, not the box.
    mRunSettings->stopOnError.store(true);
    mRunSettings->operationMode.store(kProbeRepeatabilityMode);
    mRunSettings->loopCount.store(kProbeTestLoops);
    mRunSettings->cycleLoopMode.store(false);
    NLog::Write(CycleLog(), NLogCategory::Ui, 3,
                "Probe repeatability test: mode %d, loop count %d, stop on error",
                kProbeRepeatabilityMode, kProbeTestLoops);
    // The job screen takes this screen's place and runs the test job itself.
    if (mContext.navigator != nullptr) {
        if (!LeaveScreen()) {
            return;
        }
        mContext.navigator->Show(TScreenId::Job, this);
    }
    if (mLinks != nullptr && mLinks->probeTestJob) {
        mLinks->probeTestJob();
    }
}

void TDiagnosticsForm::ClearTempFolder() {
    std::error_code ec;
    TShutdownForm::EmptyTempFolder(std::filesystem::current_path(ec).string());
}

void TDiagnosticsForm::RestoreAllClick() {
    GetStatusBar()->setFocus();
    if (mRestoreAll->Show(kRestoreAllButtons) == kCycleOk) {
        RestoreAllProcessDefaults(*mContext.settings, kMaterialPages);
    }
    if (mMaterialRowsReload) {
        mMaterialRowsReload();
    }
}

// ---------------------------------------------------------------- error log

void TDiagnosticsForm::SetErrorLogPath(const std::string& path) {
    mErrorLogReader = std::make_unique<TErrorLogReader>(path);
    mErrorLog->clear();
}

void TDiagnosticsForm::UpdateErrorLog() {
    const TErrorLogReader::TRead read = mErrorLogReader->Read();
    if (read.restarted) {
        mErrorLog->clear();
    }
    // The list widens its horizontal range to its longest line by itself.
    for (const std::string& line : read.lines) {
        mErrorLog->addItem(QString::fromStdString(line));
    }
}
