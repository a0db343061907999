// The job screen's cycle side: its binding to the form, the steps its start, end and questions
// share, and the controls (Start/Stop panel, Pause button, hand e-stop monitor).
#include "UI/JobScreen/Run/JobCycles.h"

#include <QPushButton>
#include <QString>
#include <utility>

#include "Misc/ProgramErrors.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Items/TextItems.h"
#include "UI/JobRun/JobFiles.h"
#include "UI/JobScreen/JobEnvironment.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/JobScreen/Run/JobCycleCodes.h"
#include "UI/Screens/JobSession.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/FormTimer.h"
#include "src/cycles/edging/NEdgingCycleKinds.h"
#include "src/job/NJob.h"
#include "src/utils/core/NClock.h"

using namespace NJobCycleCodes;

namespace {

// EStopMonitorTimer switches between these two periods: a poll each second while the e-stop is
// released, and one every 10 ms while it is held, so that its release is noticed quickly.
constexpr uint32_t kEStopIdleMs = 1000;
constexpr uint32_t kEStopHeldMs = 10;

}  // namespace

// Fetched from the session at each call and not kept as a member, so a caller works on whichever
// job the session holds at that moment.
NJob& TJobCycles::Job() const {
    return mForm.GetSession().Job();
}

std::deque<std::shared_ptr<NJob>>& TJobCycles::Queue() const {
    return mForm.GetSession().Queue();
}

NSetup& TJobCycles::Settings() const {
    return mForm.Settings();
}

TJobCycles::TJobCycles(TJobForm& form, TJobCycleMachine& machine, TDiagnosticsState& diagnostics,
                       TCycleStatsBook& stats, TFolders folders)
    : mForm(form),
      mMachine(machine),
      mDiagnostics(diagnostics),
      mStats(stats),
      mFolders(std::move(folders)) {
    // The milliseconds are cut to 32 bits and wrap after about 49.7 days. Differences such as
    // Now() - mStartTouchTick are unsigned and stay right over a wrap: from 4294967290 to 10 gives
    // 16.
    mTicks = [] { return static_cast<uint32_t>(NUtils::NClock::GetMicroseconds() / 1000); };
    // The cast gives null when the form has no such control or it is not a push button, so the
    // button pointers are tested before they are used.
    mStartStopPanel = qobject_cast<QPushButton*>(form.FindControl("StartStopPanel"));
    mPauseButton = qobject_cast<QPushButton*>(form.FindControl("PauseButton"));
    if (mStartStopPanel != nullptr) {
        QObject::connect(mStartStopPanel, &QPushButton::clicked, &form,
                         [this] { StartStopPanelClick(); });
    }
    if (mPauseButton != nullptr) {
        QObject::connect(mPauseButton, &QPushButton::clicked, &form,
                         [this] { PauseButtonClick(); });
    }
    // The loaders get *this while this constructor still runs; that works because their
    // constructor only keeps the references and calls nothing on them.
    mLoaders = std::make_unique<TJobLoaders>(*this, form, machine, stats);
    mDisplays = std::make_unique<TCycleDisplays>(form, machine, mTexts);

    mEStopTimer = new NShell::TFormTimer(&form, kEStopIdleMs);
    QObject::connect(mEStopTimer, &QTimer::timeout, &form, [this] { EStopMonitorTimer(); });
    // On a form that is not the full instance the timer exists but is not started here.
    if (form.IsFullInstance()) {
        mEStopTimer->Start();
    }

    // Of the messages bound here only CycleQuestion and HardwareError read their parameters: the
    // question code, and the machine error number with a flag that counts as set for any nonzero
    // value.
    form.SetMessageHandler(NJobMessage::StartCycle,
                           [this](uintptr_t, intptr_t) { StartCycleRequest(); });
    form.SetMessageHandler(NJobMessage::StopCycle,
                           [this](uintptr_t, intptr_t) { StopCycleRequest(); });
    form.SetMessageHandler(NJobMessage::CyclePaused,
                           [this](uintptr_t, intptr_t) { PauseOrResume(); });
    form.SetMessageHandler(NJobMessage::CycleComplete,
                           [this](uintptr_t, intptr_t) { CycleCompleted(); });
    form.SetMessageHandler(NJobMessage::CycleQuestion, [this](uintptr_t code, intptr_t) {
        CycleMessage(static_cast<int32_t>(code));
    });
    form.SetMessageHandler(NJobMessage::HardwareError,
                           [this](uintptr_t machineError, intptr_t cycleError) {
                               HandleError(static_cast<int32_t>(machineError), cycleError != 0);
                           });
    form.SetMessageHandler(NJobMessage::StartAutomation,
                           [this](uintptr_t, intptr_t) { mLoaders->StartAutomationRequest(); });
    form.SetMessageHandler(NJobMessage::StopAutomation,
                           [this](uintptr_t, intptr_t) { mLoaders->StopAutomationRequest(); });
    form.SetCycleObserver([this](NObservable* source, NHint hint) { CycleEvent(source, hint); });
    TJobScreenSlots& screenSlots = form.GetSlots();
    screenSlots.pressStart = [this] { StartStopPanelClick(); };
    screenSlots.nextLoopJob = [this] { RunLoopJob(); };
    screenSlots.cycleStillRuns = [this] { return mCycle != nullptr && mCycle->IsRunning(); };
    screenSlots.offerInterruptedCycle = [this] { OfferInterruptedCycle(); };
}

// The order matters: cycles are asked to stop while the form still observes them, then the
// observer goes, then the cycles, and last the handlers and slots that captured this.
TJobCycles::~TJobCycles() {
    EndSimulatorRun();
    mLoaders->StopForClose();
    if (mCycle != nullptr && mCycle->IsRunning()) {
        // Resume follows Stop so that a cycle held at a pause or question can go on and reach its
        // end; otherwise the wait below could use up its whole 5000 ms.
        mCycle->Stop();
        mCycle->Resume();
        mCycle->WaitForEnd(kCycleEndWaitMs);
    }
    mForm.SetCycleObserver(nullptr);
    // Its cycles' destructors wait for ends that did not come in time.
    mLoaders.reset();
    if (mCycle != nullptr) {
        mCycleSubject.store(nullptr);
        // The machine lets go of the cycle and the form is detached from its subject before the
        // cycle is deleted, so neither is left with a pointer to it.
        mMachine.WatchCycle(nullptr);
        mCycle->Subject()->Detach(&mForm);
        // Its destructor waits for the end of a cycle that did not end in time.
        mCycle.reset();
    }
    // These are the numbers the constructor bound. A handler added there needs its number here
    // too, or a message arriving later would call into a deleted object.
    for (uint32_t number :
         {NJobMessage::StartCycle, NJobMessage::StopCycle, NJobMessage::CyclePaused,
          NJobMessage::CycleComplete, NJobMessage::CycleQuestion, NJobMessage::HardwareError,
          NJobMessage::StartAutomation, NJobMessage::StopAutomation}) {
        mForm.SetMessageHandler(number, nullptr);
    }
    TJobScreenSlots& screenSlots = mForm.GetSlots();
    screenSlots.pressStart = nullptr;
    screenSlots.nextLoopJob = nullptr;
    screenSlots.cycleStillRuns = nullptr;
    screenSlots.offerInterruptedCycle = nullptr;
}

bool TJobCycles::IsStopRequested() const {
    return mForm.Panel().StopRequested();
}

TAnswerSettings TJobCycles::AnswerSettings() const {
    const NSetup& setup = Settings();
    TAnswerSettings settings;
    settings.AlwaysReprobeSmaller = setup.AlwaysReprobeSmaller != 0;
    settings.DontGrooveThinEdge = setup.DontGrooveThinEdge != 0;
    settings.DontSafetyBevelThinEdge = setup.DontSafetyBevelThinEdge != 0;
    return settings;
}

// Each figure becomes one report argument, in order. The reported line is the one in this method
// for every question asked through it, so only the code tells the questions apart.
int TJobCycles::Ask(int32_t code, uint32_t buttons, const std::vector<double>& args) {
    std::vector<NReportArg> values;
    for (double value : args) {
        values.emplace_back(value);
    }
    return NProgramErrors::Report(code, buttons, kSource, __LINE__, values);
}

// An answer other than the four known ones is not logged.
void TJobCycles::LogAnswer(int answer) {
    const char* text = answer == kOk       ? "OK Selected"
                       : answer == kCancel ? "CANCEL Selected"
                       : answer == kYes    ? "YES Selected"
                       : answer == kNo     ? "NO Selected"
                                           : nullptr;
    if (text != nullptr) {
        NLog::Write(mLog, NLogCategory::Cycle, 3, "%s", text);
    }
}

// State 0 is running, 1 a pause asked for but not yet reached, 2 paused. The caption is only the
// fallback for a form without the matching string item, and the state is kept even when there is
// no button.
void TJobCycles::SetPause(int32_t state, const std::string& caption, bool enabled) {
    mPauseState = state;
    if (mPauseButton != nullptr) {
        QString text = QString::fromStdString(caption);
        const char* key = state == 2 ? "STR_RESUME" : state == 1 ? "STR_PAUSING" : "STR_PAUSE";
        if (auto* item = dynamic_cast<CStringItem*>(mForm.FindItem(key))) {
            text = item->GetText();
        }
        mPauseButton->setText(text);
        mPauseButton->setEnabled(enabled);
    }
}

// With both set the cycle sections are written, otherwise the job section alone. A failed write is
// logged and not returned, so the caller goes on as if it had worked.
void TJobCycles::SaveJobFile(bool both) {
    std::string error;
    const bool saved = both ? NJobFiles::SaveCycleSections(Job(), mFolders.previousJobs, &error)
                            : NJobFiles::SaveJobSection(Job(), mFolders.previousJobs,
                                                        NJobFiles::kPostCycle, &error);
    if (!saved) {
        NLog::Write(mLog, NLogCategory::Ui, 2, "Job file not written: %s", error.c_str());
    }
}

void TJobCycles::SetSimulator(TJobCycleSimulator* simulator) {
    if (simulator != mSimulator) {
        // The run is ended while mSimulator still points to the previous simulator, since
        // EndSimulatorRun stops it through that pointer. The previous one must therefore still
        // exist when it is replaced.
        EndSimulatorRun();
        mSimulator = simulator;
    }
}

void TJobCycles::EndSimulatorRun() {
    // A plan exists only during a run, so a repeated call returns here. The plan is freed after
    // the simulator has been stopped, not before.
    if (mSimulatorPlan == nullptr) {
        return;
    }
    mSimulatorPlan->Stop();
    if (mSimulator != nullptr) {
        mSimulator->Stop();
    }
    mSimulatorPlan.reset();
}

// ---- Controls ------------------------------------------------------------------------------

void TJobCycles::StartStopPanelClick() {
    // The press selects the "Gen." panel first, as a press on it would.
    mForm.ShowSideFrame(TJobForm::TSideFrame::Generator);
    // On a yellow panel the press goes to the machine as a start request. It returns before the
    // choice below, so no message is posted and no touch time is noted.
    if (mForm.Panel().GetPanelState() == TStartStopPanel::TPanelState::Yellow) {
        mMachine.RequestStart();
        const TJobScreenSlots& screenSlots = mForm.GetSlots();
        if (screenSlots.showBusyBox) {
            screenSlots.showBusyBox();
        }
        return;
    }
    // Zero stands for no message: the branches below choose at most one, and it is posted at the
    // end.
    uint32_t message = 0;
    // The loaders take the press only in the edging mode; in another diagnostics mode it falls
    // through to the single cycle's branches even with Automation set.
    if (Settings().Automation != 0 && mDiagnostics.mode == NEdgingCycleKinds::kEdging) {
        if (!mLoaders->IsAutomationRunning()) {
            NLog::Write(mLog, NLogCategory::Ui, kDebugLevel, "UM_START_AUTOMATION.");
            message = NJobMessage::StartAutomation;
        } else {
            message = NJobMessage::StopAutomation;
        }
    } else if (!Job().IsValid()) {
        message = 0;
    } else if (!mCycleRunning) {
        message = NJobMessage::StartCycle;
        // The time is taken at the touch and not when the start is handled, because the bounce
        // test below measures from touch to touch.
        mStartTouchTick = Now();
        mStartTouched = true;
    } else if (mEStop) {
        message = 0;
    } else if (mStartTouched && Now() - mStartTouchTick < kStopAfterStartMs) {
        // With a start touch at tick 10000, a touch at 10300 is 300 ms later and is ignored; one
        // at 10500 is no longer below 500 and stops the cycle.
        NLog::Write(mLog, NLogCategory::Ui, kUserLevel,
                    "Start/Stop touched again %u ms after Start: not a stop.",
                    static_cast<unsigned>(Now() - mStartTouchTick));
        message = 0;
    } else {
        message = NJobMessage::StopCycle;
    }
    // Disabling the panel keeps further touches from posting a second stop.
    if (message == NJobMessage::StopCycle && mStartStopPanel != nullptr) {
        mStartStopPanel->setStyleSheet("");
        mStartStopPanel->setFont(mForm.font());
        mStartStopPanel->setEnabled(false);
    }
    if (message != 0) {
        PostJobMessage(&mForm, message);
    }
}

void TJobCycles::PauseButtonClick() {
    if (mCycleRunning) {
        // A press in state 0 only marks the pause as asked for, one in state 1 changes nothing,
        // and one in state 2 resumes.
        if (mPauseState == 0) {
            SetPause(1, mTexts.Pausing, mPauseButton == nullptr || mPauseButton->isEnabled());
        } else if (mPauseState == 2) {
            mForm.Panel().DisableEditing();
            // The caption goes back to Pause but the button is left disabled, so no new pause can
            // be asked for until it is enabled again.
            SetPause(0, mTexts.Pause, false);
            if (mCycle != nullptr) {
                mCycle->Resume();
            }
            NLog::Write(mLog, NLogCategory::Cycle, kDebugLevel, "Resuming From Pause State");
            if (IsSimulatorShowing() && mSimulatorPlan != nullptr) {
                mSimulator->Resume();
            }
        }
    }
    // The focus moves even when no cycle runs; left on the button, the space key would press it
    // again.
    if (TStatusBar* bar = mForm.GetStatusBar()) {
        bar->setFocus();
    }
}

// The monitor acts on the release, not on the press: the press only sets mEStop and shortens the
// poll. While the form is hidden nothing is polled and mEStop keeps its value.
void TJobCycles::EStopMonitorTimer() {
    if (!mForm.isVisible()) {
        return;
    }
    if (mMachine.IsHandEStopPressed()) {
        if (!mEStop) {
            mEStopTimer->SetClockInterval(kEStopHeldMs);
            mEStopTimer->Start();
        }
        mEStop = true;
        return;
    }
    if (!mEStop) {
        return;
    }
    // The test picks the running flag that belongs to the current mode. Without it, a release with
    // nothing running would press the panel and could ask for a start.
    const bool automation = Settings().Automation != 0;
    if ((automation && mLoaders->IsAutomationRunning()) || (!automation && mCycleRunning)) {
        StartStopPanelClick();
    }
    mEStop = false;
    mEStopTimer->SetClockInterval(kEStopIdleMs);
    mEStopTimer->Start();
}

void TJobCycles::AutoStart() {
    if (ShouldAutoStart(mForm.isVisible(), Settings().Automation, mLoaders->IsAutomationRunning(),
                        mCycleRunning)) {
        // Going through the panel's click gives the machine's button the same choice of mode, job
        // check and touch time as a touch.
        StartStopPanelClick();
    }
}
