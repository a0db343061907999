/*
 * Runs the loader test from the diagnostics page, endurance or stepwise, and keeps the buttons and
 * the loop count in line with it. A start ends the test before it, builds a new one, attaches the
 * form and sets it going. What the test notifies comes back through Notified, which posts the work
 * to the form's thread; the stored subject and generation sort out other sources and earlier
 * tests. A stop only asks the test to end, while EndLoaderTest waits for it and has to run before
 * this object goes.
 */
#include "UI/Diagnostics/DiagnosticsLoaderTest.h"

#include <QLineEdit>
#include <QPushButton>

#include "UI/Diagnostics/DiagnosticsControls.h"
#include "UI/Diagnostics/DiagnosticsMachine.h"
#include "UI/Diagnostics/DiagnosticsReport.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/HandBack.h"
#include "UI/Items/StatusBar.h"
#include "src/cycles/loaders/NAutomationTest.h"
#include "src/machine/BnrInterface.h"
#include "src/machine/BnrMotionSystem.h"
#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NAutomationSystem.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/utils/core/NLog.h"

namespace {

constexpr int kLoaderOk = 1;

}  // namespace

TLoaderTests::TLoaderTests(TDiagnosticsForm& form, TDiagnosticsMachine* machine)
    : mForm(form), mMachine(machine) {}

// The screen ends the test first (EndLoaderTest).
TLoaderTests::~TLoaderTests() = default;

// True means the notification came from the current loader test; false leaves it to the caller. No
// widget is touched here, since the call can come on another thread than the form's.
bool TLoaderTests::Notified(NObservable* source, NHint hint) {
    if (source == nullptr || source != mLoaderSubject.load()) {
        return false;
    }
    // Taken now and compared when the posted work runs. Work posted at generation 3 is dropped if
    // a new start has made it 4 meanwhile.
    const uint64_t generation = mLoaderGeneration.load();
    NHandBack::PostToObjectThread(&mForm, [this, generation, hint] {
        if (generation != mLoaderGeneration.load()) {
            return;  // an earlier test's late notification
        }
        // Comes before the failure report, so the buttons and the count are up to date while the
        // message waits for an answer.
        RefreshLoaderTest();
        if (hint == NCycle::kErrorHint) {
            LoaderTestFailed(generation);
        }
    });
    return true;
}

void TLoaderTests::CreateControls(QWidget* page, int top) {
    // Both caption items belong to the same button. The stop item is switched off at once, so the
    // button begins with its start caption; SetCaption swaps the two later.
    auto twoCaptions = [this, page](const char* name, QRect at, const char* startKey,
                                    const char* start, const char* stopKey, const char* stop) {
        QPushButton* button = mForm.Controls().NewButton(page, name, at, QString::fromUtf8(start));
        mForm.Controls().Add<CBitBtnItem>(startKey, button, QString::fromUtf8(start));
        mForm.Controls()
            .Add<CBitBtnItem>(stopKey, button, QString::fromUtf8(stop))
            ->SetAlternate(false);
        return button;
    };
    QPushButton* endurance =
        twoCaptions("LoaderEnduranceButton", QRect(460, top, 214, 40), "BTN_START_LOADER_ENDURANCE",
                    "Start Loader Endurance", "BTN_STOP_LOADER_ENDURANCE", "Stop Loader Endurance");
    QPushButton* steps =
        twoCaptions("LoaderStepsButton", QRect(678, top, 214, 40), "BTN_START_LOADER_STEPS",
                    "Start Loader Stepwise", "BTN_STOP_LOADER_STEPS", "Stop Loader Stepwise");
    // Keeps its caption in every language.
    QPushButton* next =
        mForm.Controls().NewButton(page, "NextLoaderStepButton", QRect(460, top + 44, 214, 40),
                                   QStringLiteral("Next Loader Step"));
    next->setEnabled(false);
    mForm.Controls().NewEdit(page, "EnduranceCountEdit", QRect(678, top + 50, 100, 28));
    QObject::connect(endurance, &QPushButton::clicked, &mForm,
                     [this] { LoaderEnduranceButtonClick(); });
    QObject::connect(steps, &QPushButton::clicked, &mForm, [this] { LoaderStepsButtonClick(); });
    QObject::connect(next, &QPushButton::clicked, &mForm, [this] { NextLoaderStepButtonClick(); });
}

namespace {

// Swaps the captions of one button. The outgoing item is switched off before the incoming one is
// switched on, so the caption that is to stay is set last: with running true, start gets false and
// then stop gets true. If either item is missing, both are left alone.
void SetCaption(CTextItem* startItem, CTextItem* stopItem, bool running) {
    // The casts are unchecked, so callers must pass the items that CreateControls made for these
    // keys.
    auto* start = static_cast<CAlternateCaptionItem*>(startItem);
    auto* stop = static_cast<CAlternateCaptionItem*>(stopItem);
    if (start == nullptr || stop == nullptr) {
        return;
    }
    (running ? start : stop)->SetAlternate(false);
    (running ? stop : start)->SetAlternate(true);
}

}  // namespace

void TLoaderTests::LoaderEnduranceButtonClick() {
    // The flag decides and not the test's existence, because a stopped test object stays until the
    // next start.
    if (mLoaderTestRunning) {
        if (mLoaderTest != nullptr) {
            mLoaderTest->SetEnduranceMode(false);
        }
        StopLoaderTest();
    } else {
        StartLoaderTest(true);
    }
    mForm.GetStatusBar()->setFocus();
}

void TLoaderTests::LoaderStepsButtonClick() {
    if (mLoaderTestRunning) {
        if (mLoaderTest != nullptr) {
            mLoaderTest->SetStepMode(false);
        }
        StopLoaderTest();
    } else {
        StartLoaderTest(false);
    }
    mForm.GetStatusBar()->setFocus();
}

void TLoaderTests::NextLoaderStepButtonClick() {
    // A click while the test is not waiting for a step is dropped, not saved up for the next wait.
    if (mLoaderTest != nullptr && mLoaderTest->IsWaitingForStep()) {
        mLoaderTest->NextStep();
    }
    mForm.GetStatusBar()->setFocus();
}

void TLoaderTests::StartLoaderTest(bool endurance) {
    if (mMachine == nullptr) {
        return;
    }
    // A test that was stopped may still be finishing its move, so it is waited for before its
    // pointer is replaced.
    EndLoaderTest();
    mLoaderTest = std::make_unique<NAutomationTest>(&mMachine->Cycles());
    mLoaderTestRunning = true;
    // Generation and subject are set before the form is attached, so the new test's first
    // notification is already recognised. The mode follows before Start, so the test does not
    // begin without one.
    mLoaderGeneration.fetch_add(1);
    mLoaderSubject.store(mLoaderTest.get());
    mLoaderTest->Attach(&mForm);
    if (endurance) {
        mLoaderTest->SetEnduranceMode(true);
    } else {
        mLoaderTest->SetStepMode(true);
    }
    mForm.Edit("EnduranceCountEdit")->setText("0");
    NLog::Write(NDiagnostics::Log(), NLogCategory::Ui, 3, "Loader test started (%s)",
                endurance ? "endurance" : "stepwise");
    mLoaderTest->Start();
    if (endurance) {
        SetCaption(mForm.FindItem("BTN_START_LOADER_ENDURANCE"),
                   mForm.FindItem("BTN_STOP_LOADER_ENDURANCE"), true);
    } else {
        SetCaption(mForm.FindItem("BTN_START_LOADER_STEPS"),
                   mForm.FindItem("BTN_STOP_LOADER_STEPS"), true);
    }
    RefreshLoaderTest();
}

// Asks the running test to stop: it leaves a step wait at once and ends after its current move.
// The test stays with the screen until the next start replaces it.
void TLoaderTests::StopLoaderTest() {
    mLoaderTestRunning = false;
    if (mLoaderTest != nullptr) {
        mLoaderTest->Stop();
    }
    // Both buttons go back to their start captions, so the stop need not know which mode was
    // running.
    SetCaption(mForm.FindItem("BTN_START_LOADER_ENDURANCE"),
               mForm.FindItem("BTN_STOP_LOADER_ENDURANCE"), false);
    SetCaption(mForm.FindItem("BTN_START_LOADER_STEPS"), mForm.FindItem("BTN_STOP_LOADER_STEPS"),
               false);
    RefreshLoaderTest();
}

void TLoaderTests::EndLoaderTest() {
    if (mLoaderTest == nullptr) {
        return;
    }
    // The order matters. Clearing the subject makes Notified refuse the test, detaching ends its
    // link to the form, and only after the stop and the wait for its end may the object be freed,
    // as it would otherwise still be running.
    mLoaderSubject.store(nullptr);
    mLoaderTest->DetachAndWait(&mForm);
    mLoaderTest->Stop();
    mLoaderTest->WaitForEnd();
    mLoaderTest.reset();
}

void TLoaderTests::RefreshLoaderTest() {
    if (mLoaderTest == nullptr) {
        return;
    }
    const bool endurance = mLoaderTest->IsEnduranceMode();
    const bool steps = mLoaderTest->IsStepMode();
    // Each mode locks the other mode's button. With both modes off, both buttons are enabled.
    mForm.Button("LoaderEnduranceButton")->setEnabled(!steps);
    mForm.Button("LoaderStepsButton")->setEnabled(!endurance);
    mForm.Button("NextLoaderStepButton")->setEnabled(!endurance && mLoaderTest->IsWaitingForStep());
    const QString count = QString::number(mLoaderTest->GetLoopCount());
    if (mForm.Edit("EnduranceCountEdit")->text() != count) {
        mForm.Edit("EnduranceCountEdit")->setText(count);
    }
}

// The test's unrecoverable error: its machine error is reported, and the operator's OK ends the
// run and restarts the machine.
void TLoaderTests::LoaderTestFailed(uint64_t generation) {
    // EndLoaderTest leaves the generation as it is, so work posted shortly before it can pass the
    // first test; the null check then catches it.
    if (generation != mLoaderGeneration.load() || mLoaderTest == nullptr) {
        return;
    }
    // The machine's code goes first and the cycle's fills in: machine 0 and cycle 12 report 12.
    const int32_t code = mLoaderTest->GetMachineErrorCode() != 0
                             ? mLoaderTest->GetMachineErrorCode()
                             : mLoaderTest->GetCycleErrorCode();
    NLog::Write(NDiagnostics::Log(), NLogCategory::Ui, 2, "Loader test failed: error %d", code);
    if (NDiagnostics::ReportError(code) == kLoaderOk) {
        mLoaderTestRunning = false;
        SetCaption(mForm.FindItem("BTN_START_LOADER_ENDURANCE"),
                   mForm.FindItem("BTN_STOP_LOADER_ENDURANCE"), false);
        SetCaption(mForm.FindItem("BTN_START_LOADER_STEPS"),
                   mForm.FindItem("BTN_STOP_LOADER_STEPS"), false);
        // Both modes are cleared before the refresh, which enables the two start buttons from
        // them.
        mLoaderTest->SetEnduranceMode(false);
        mLoaderTest->SetStepMode(false);
        RefreshLoaderTest();
        if (mMachine != nullptr) {
            mMachine->RequestStart();
        }
    }
}
