// The diagnostics screen's loader tests on the Automation page: the loader's whole tray-and-lens
// sequence without edging, run on and on (endurance) or one step at a time (stepwise), with the
// count of completed loader cycles. One test at a time; a new start stops and joins the test the
// screen still holds before it makes the next.

#include <QLineEdit>
#include <QPushButton>

#include "Misc/ProgramErrors.h"
#include "UI/Diagnostics/DiagnosticsMachine.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/StatusBar.h"
#include "src/cycles/loaders/NAutomationTest.h"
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
#include "src/utils/core/NLog.h"

namespace {

const NLogSource& LoaderTestLog() {
    static const NLogSource source("DiagnosticsScreen");
    return source;
}

constexpr int kLoaderOk = 1;

}  // namespace

void TDiagnosticsForm::CreateLoaderTestControls(QWidget* page, int top) {
    auto twoCaptions = [this, page](const char* name, QRect at, const char* startKey,
                                    const char* start, const char* stopKey, const char* stop) {
        QPushButton* button = NewButton(page, name, at, QString::fromUtf8(start));
        Add<CBitBtnItem>(startKey, button, QString::fromUtf8(start));
        Add<CBitBtnItem>(stopKey, button, QString::fromUtf8(stop))->SetAlternate(false);
        return button;
    };
    QPushButton* endurance =
        twoCaptions("LoaderEnduranceButton", QRect(460, top, 214, 40), "BTN_START_LOADER_ENDURANCE",
                    "Start Loader Endurance", "BTN_STOP_LOADER_ENDURANCE", "Stop Loader Endurance");
    QPushButton* steps =
        twoCaptions("LoaderStepsButton", QRect(678, top, 214, 40), "BTN_START_LOADER_STEPS",
                    "Start Loader Stepwise", "BTN_STOP_LOADER_STEPS", "Stop Loader Stepwise");
    // Keeps its caption in every language.
    QPushButton* next = NewButton(page, "NextLoaderStepButton", QRect(460, top + 44, 214, 40),
                                  QStringLiteral("Next Loader Step"));
    next->setEnabled(false);
    NewEdit(page, "EnduranceCountEdit", QRect(678, top + 50, 100, 28));
    QObject::connect(endurance, &QPushButton::clicked, this,
                     [this] { LoaderEnduranceButtonClick(); });
    QObject::connect(steps, &QPushButton::clicked, this, [this] { LoaderStepsButtonClick(); });
    QObject::connect(next, &QPushButton::clicked, this, [this] { NextLoaderStepButtonClick(); });
}

namespace {

void SetCaption(CTextItem* startItem, CTextItem* stopItem, bool running) {
    auto* start = static_cast<CAlternateCaptionItem*>(startItem);
    auto* stop = static_cast<CAlternateCaptionItem*>(stopItem);
    if (start == nullptr || stop == nullptr) {
        return;
    }
    (running ? start : stop)->SetAlternate(false);
    (running ? stop : start)->SetAlternate(true);
}

}  // namespace

void TDiagnosticsForm::LoaderEnduranceButtonClick() {
    if (mLoaderTestRunning) {
        if (mLoaderTest != nullptr) {
            mLoaderTest->SetEnduranceMode(false);
        }
        StopLoaderTest();
    } else {
        StartLoaderTest(true);
    }
    GetStatusBar()->setFocus();
}

void TDiagnosticsForm::LoaderStepsButtonClick() {
    if (mLoaderTestRunning) {
        if (mLoaderTest != nullptr) {
            mLoaderTest->SetStepMode(false);
        }
        StopLoaderTest();
    } else {
        StartLoaderTest(false);
    }
    GetStatusBar()->setFocus();
}

void TDiagnosticsForm::NextLoaderStepButtonClick() {
    if (mLoaderTest != nullptr && mLoaderTest->IsWaitingForStep()) {
        mLoaderTest->NextStep();
    }
    GetStatusBar()->setFocus();
}

void TDiagnosticsForm::StartLoaderTest(bool endurance) {
    if (mMachine == nullptr) {
        return;
    }
    EndLoaderTest();
    mLoaderTest = std::make_unique<NAutomationTest>(&mMachine->Cycles());
    mLoaderTestRunning = true;
    mLoaderGeneration.fetch_add(1);
    mLoaderSubject.store(mLoaderTest.get());
    mLoaderTest->Attach(this);
    if (endurance) {
        mLoaderTest->SetEnduranceMode(true);
    } else {
        mLoaderTest->SetStepMode(true);
    }
    Edit("EnduranceCountEdit")->setText("0");
    NLog::Write(LoaderTestLog(), NLogCategory::Ui, 3, "Loader test started (%s)",
                endurance ? "endurance" : "stepwise");
    mLoaderTest->Start();
    if (endurance) {
        SetCaption(FindItem("BTN_START_LOADER_ENDURANCE"), FindItem("BTN_STOP_LOADER_ENDURANCE"),
                   true);
    } else {
        SetCaption(FindItem("BTN_START_LOADER_STEPS"), FindItem("BTN_STOP_LOADER_STEPS"), true);
    }
    RefreshLoaderTest();
}

// Asks the running test to stop: it leaves a step wait at once and ends after its current move.
// The test stays with the screen until the next start replaces it.
void TDiagnosticsForm::StopLoaderTest() {
    mLoaderTestRunning = false;
    if (mLoaderTest != nullptr) {
        mLoaderTest->Stop();
    }
    SetCaption(FindItem("BTN_START_LOADER_ENDURANCE"), FindItem("BTN_STOP_LOADER_ENDURANCE"),
               false);
    SetCaption(FindItem("BTN_START_LOADER_STEPS"), FindItem("BTN_STOP_LOADER_STEPS"), false);
    RefreshLoaderTest();
}

void TDiagnosticsForm::EndLoaderTest() {
    if (mLoaderTest == nullptr) {
        return;
    }
    mLoaderSubject.store(nullptr);
    mLoaderTest->DetachAndWait(this);
    mLoaderTest->Stop();
    mLoaderTest->WaitForEnd();
    mLoaderTest.reset();
}

void TDiagnosticsForm::RefreshLoaderTest() {
    if (mLoaderTest == nullptr) {
        return;
    }
    const bool endurance = mLoaderTest->IsEnduranceMode();
    const bool steps = mLoaderTest->IsStepMode();
    Button("LoaderEnduranceButton")->setEnabled(!steps);
    Button("LoaderStepsButton")->setEnabled(!endurance);
    Button("NextLoaderStepButton")->setEnabled(!endurance && mLoaderTest->IsWaitingForStep());
    const QString count = QString::number(mLoaderTest->GetLoopCount());
    if (Edit("EnduranceCountEdit")->text() != count) {
        Edit("EnduranceCountEdit")->setText(count);
    }
}

// The test's unrecoverable error: its machine error is reported, and the operator's OK ends the
// run and restarts the machine.
void TDiagnosticsForm::LoaderTestFailed(uint64_t generation) {
    if (generation != mLoaderGeneration.load() || mLoaderTest == nullptr) {
        return;
    }
    const int32_t code = mLoaderTest->GetMachineErrorCode() != 0
                             ? mLoaderTest->GetMachineErrorCode()
                             : mLoaderTest->GetCycleErrorCode();
    NLog::Write(LoaderTestLog(), NLogCategory::Ui, 2, "Loader test failed: error %d", code);
    if (NProgramErrors::Report(code, 0, kErrorSource, __LINE__) == kLoaderOk) {
        mLoaderTestRunning = false;
        SetCaption(FindItem("BTN_START_LOADER_ENDURANCE"), FindItem("BTN_STOP_LOADER_ENDURANCE"),
                   false);
        SetCaption(FindItem("BTN_START_LOADER_STEPS"), FindItem("BTN_STOP_LOADER_STEPS"), false);
        mLoaderTest->SetEnduranceMode(false);
        mLoaderTest->SetStepMode(false);
        RefreshLoaderTest();
        if (mMachine != nullptr) {
            mMachine->RequestStart();
        }
    }
}
