// The running cycle's events on the screen: the cycle's hints turned into the screen's messages,
// its questions to the operator (tilt reductions, lens-check results) and the hardware monitor's
// errors.
#include <QMetaObject>
#include <memory>

#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/JobScreen/Run/JobCycleCodes.h"
#include "UI/JobScreen/Run/JobCycles.h"
#include "UI/Settings/Setup.h"
#include "src/job/NBevel.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"

using namespace NJobCycleCodes;

// Carries a running cycle's events to the screen and the operator's answers back to the cycle.
// CycleEvent runs on the cycle's thread, so it only posts messages or queues calls to the form.
// CycleMessage puts a question's code first to AskTilt, which claims the tilt codes, and otherwise
// to LensCheckResult; both report through `cancel`, which decides whether the cycle is stopped or
// resumed. Answers that should not be asked for again are kept on the active eye. HandleError
// sorts errors by who has to react: automation, machine or cycle.
void TJobCycles::CycleEvent(NObservable* source, NHint hint) {
    if (mLoaders->LoaderEvent(source, hint)) {
        return;
    }
    // Events without a source, or from a cycle that is no longer the observed one, are dropped
    // before mCycle is touched.
    NObservable* subject = mCycleSubject.load();
    if (source == nullptr || source != subject) {
        return;
    }
    // The cycle calls on its own thread while it is alive; mCycle is not replaced before its
    // subject is cleared.
    TScreenCycle* cycle = mCycle.get();
    NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Cycle event received (%d)",
                static_cast<int>(hint));
    switch (hint) {
        case kFinishedHint:
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "EVENT = Cycle complete");
            PostJobMessage(&mForm, NJobMessage::CycleComplete);
            break;
        case kQuestionHint:
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "EVENT = Cycle has a question");
            PostJobMessage(&mForm, NJobMessage::CycleQuestion,
                           static_cast<uintptr_t>(cycle->GetCurrentPhaseKind()));
            break;
        case kPausedHint:
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "EVENT = Cycle paused");
            PostJobMessage(&mForm, NJobMessage::CyclePaused);
            break;
        case kToolPathErrorHint:
            // The error code is read before Resume lets the cycle move on. Unlike a question, this
            // hint does not hold the cycle until the operator has answered.
            PostJobMessage(&mForm, NJobMessage::CycleQuestion,
                           static_cast<uintptr_t>(cycle->GetToolPathErrorCode()));
            cycle->Resume();
            break;
        case kProbeTestHint: {
            // Copied here, shown on the GUI thread.
            const int32_t done = cycle->GetLoopsDone();
            const int32_t count = cycle->GetLoopCount();
            const int32_t warmUp = cycle->GetWarmUpLoops();
            const NProbeStatistics::NResults results = cycle->GetProbeTestResults();
            const double scan = Settings().VelScan;
            // The figures are captured by value, so the queued call needs nothing from the cycle,
            // which may have moved on or ended by the time the form's thread runs it.
            QMetaObject::invokeMethod(
                &mForm,
                [this, done, count, warmUp, results, scan] {
                    mDisplays->ShowProbeTestProgress(done, count, warmUp, results, scan);
                },
                Qt::QueuedConnection);
            break;
        }
        default:
            break;
    }
}

// Handles one question from start to finish: the red light blinks while the operator is asked,
// then the cycle goes on or is stopped. While automation runs, the cycle asked is the loader's
// edging cycle instead of mCycle.
void TJobCycles::CycleMessage(int32_t code) {
    NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "CycleMessage()");
    bool cancel = false;
    mMachine.ShowTowerLight(kRedLight, true);
    if (mLoaders->IsAutomationRunning()) {
        // The view is owned here and `asked` merely borrows it, so it has to live until the answer
        // has been passed on. With no edging cycle the tilt question is skipped, and the
        // lens-check answer goes to no cycle.
        std::unique_ptr<TScreenCycle> edging = mLoaders->EdgingCycleView();
        TScreenCycle* asked = edging.get();
        if (asked == nullptr || !AskTilt(code, cancel, asked)) {
            LensCheckResult(code, cancel, asked);
        }
        if (asked != nullptr && cancel) {
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel,
                        "Question answered ... Stopping Current Edging Cycle.");
            // Stop comes first, so the request is already in place when Resume lets the waiting
            // cycle go on.
            asked->Stop();
            asked->Resume();
        } else if (asked != nullptr) {
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel,
                        "Question answered ... Resuming cycle.");
            asked->Resume();
        }
        mMachine.ShowTowerLight(kGreenLight, false);
        return;
    }
    if (!AskTiltReduction(code, cancel)) {
        ReportLensCheckResult(code, cancel);
    }
    if (cancel) {
        NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Question answered ... Stopping cycle.");
        // Set before the message is posted, so the flag already stands when StopCycle is handled.
        // The cycle is not resumed here and the light is not turned green.
        mCycleStopAnswered = true;
        PostJobMessage(&mForm, NJobMessage::StopCycle);
        return;
    }
    NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Question answered ... Resuming cycle.");
    if (mCycle != nullptr) {
        mCycle->Resume();
    }
    mMachine.ShowTowerLight(kGreenLight, false);
}

bool TJobCycles::AskTiltReduction(int32_t code, bool& cancel) {
    return AskTilt(code, cancel, mCycle.get());
}

void TJobCycles::ReportLensCheckResult(int32_t code, bool& cancel) {
    LensCheckResult(code, cancel, mCycle.get());
}

// Asks on behalf of a cycle this class does not hold: the question brings its own tilt figures and
// reset callback. Nothing is stopped or resumed here; the caller acts on the result, where true
// means stop.
bool TJobCycles::AskQuestionOf(const TCalibrationJobs::TQuestion& question) {
    NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Question of another cycle (%d)",
                static_cast<int>(question.code));
    bool cancel = false;
    const TTiltFigures figures{question.collisionTiltReduction, question.limitTiltReduction,
                               question.maxEdgeThinning};
    if (!AskTilt(question.code, cancel, figures)) {
        LensCheckResult(question.code, cancel, question.resetFollowingPhases);
    }
    return cancel;
}

bool TJobCycles::AskTilt(int32_t code, bool& cancel, TScreenCycle* cycle) {
    TTiltFigures figures;
    if (cycle != nullptr) {
        figures = {cycle->GetCollisionTiltReduction(), cycle->GetLimitTiltReduction(),
                   cycle->GetMaxEdgeThinning()};
    }
    return AskTilt(code, cancel, figures);
}

void TJobCycles::LensCheckResult(int32_t code, bool& cancel, TScreenCycle* cycle) {
    // Without a cycle the function stays empty, and the code 16 branch tests for that before
    // calling it. The lambda borrows the cycle only for the length of this call.
    std::function<void()> reset;
    if (cycle != nullptr) {
        reset = [cycle] { cycle->ResetFollowingPhases(); };
    }
    LensCheckResult(code, cancel, reset);
}

// Returns whether the code is a tilt code, not whether a box was shown; false sends the caller on
// to LensCheckResult. `cancel` is set on No and otherwise left as it was.
bool TJobCycles::AskTilt(int32_t code, bool& cancel, const TTiltFigures& figures) {
    constexpr int32_t kFirstTiltCode = 17;
    constexpr int32_t kLastTiltCode = 26;
    if (code < kFirstTiltCode || code > kLastTiltCode) {
        return false;
    }
    // Tilt messages are numbered in step with the codes: code 17 gives the first message, code 19
    // the first plus 2.
    const int32_t message = kTiltFirstMessage + (code - kFirstTiltCode);
    const double collision = figures.collision;
    const double limit = figures.limit;
    const double thinning = figures.thinning;
    NEye* eye = Job().GetActiveEye();
    // A reduction up to and including the setting is accepted without asking, and so is any
    // further one once this eye has had its warning. With a setting of 2.0, a reduction of 2.0
    // passes silently and 2.1 asks.
    if (collision <= Settings().TiltReduction || eye->HasDisplayedTiltReductionWarning()) {
        return true;
    }
    int answer = 0;
    if (code == 19 || code == 20) {
        NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Show Tilt Reduction Message - %d",
                    message);
        answer = Ask(message, kYesNoButtons, {collision, limit, thinning});
    } else {
        // These messages take a single figure, shown as at least 1.0: a reduction of 0.4 is
        // displayed as 1.0.
        answer = Ask(message, kYesNoButtons, {collision < 1.0 ? 1.0 : collision});
    }
    // Marked whatever the answer was, so the eye is asked about tilt once.
    eye->SetDisplayedTiltReductionWarning();
    LogAnswer(answer);
    if (answer == kNo) {
        cancel = true;
    }
    return true;
}

void TJobCycles::LensCheckResult(int32_t code, bool& cancel,
                                 const std::function<void()>& resetFollowingPhases) {
    NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "BaseBevel created");
    NEye* eye = Job().GetActiveEye();
    int answer = 0;
    // For results that leave no choice: the box has only OK, and the cycle is cancelled whatever
    // comes back.
    auto always = [&](int32_t message) {
        answer = Ask(message, kOkButton);
        cancel = true;
    };
    // For results the operator may accept: No cancels, and a `cancel` that was already true stays
    // true.
    auto unlessYes = [&](int32_t message, const std::vector<double>& args = {}) {
        answer = Ask(message, kYesNoButtons, args);
        cancel = cancel || answer == kNo;
    };
    // The message numbers do not follow the order of the codes (4 gives 6003, 5 gives 6002), so
    // each pair is spelled out.
    switch (code) {
        case 3:
            always(6001);
            break;
        case 4:
            always(6003);
            break;
        case 5:
            always(6002);
            break;
        case 6:
            always(6004);
            break;
        case 7:
            always(6007);
            break;
        case 8:
            always(6021);
            break;
        case 9:
            always(6008);
            break;
        case 10:
            always(6009);
            break;
        case 12:
            unlessYes(6005);
            break;
        case 13:
            always(6006);
            break;
        case 14: {
            const NLens* lens = eye->GetFinishedLens();
            const auto* rule = dynamic_cast<const NBaseBevel*>(lens->GetBevel());
            const int32_t position = lens->GetBevelPosition();
            // The message with the three curves needs a complete base bevel at position 4 or 8.
            // The cast gives null for another kind of bevel, so `rule` is tested before it is
            // used; otherwise the message without figures is asked.
            if ((position == 4 || position == 8) && rule != nullptr && rule->IsComplete()) {
                unlessYes(6100, {rule->GetLowestFittingCurve(), rule->GetHighestFittingCurve(),
                                 rule->GetSuggestedCurve()});
            } else {
                unlessYes(6103);
            }
            break;
        }
        case 15:
            unlessYes(6101);
            break;
        case 16: {
            int32_t stored = 0;
            // A stored Yes is not asked again, but a stored No is, so a later run can still be
            // accepted. Another No cancels and skips the second question.
            if (!eye->GetThinSafetyBevelEdgeChoice(stored) || stored == kNo) {
                answer = Ask(6102, kYesNoButtons);
                eye->SetThinSafetyBevelEdgeChoice(answer);
                if (answer == kNo) {
                    cancel = true;
                    break;
                }
                // Logged here because the second question may overwrite `answer` before the
                // LogAnswer at the end.
                LogAnswer(answer);
            }
            // Asked only while no choice is stored; here a stored No also counts as settled. A
            // fresh Yes resets the stored values of the phases after the current one, while a
            // stored Yes does not reset them again.
            if (!eye->GetSafetyBevelThinEdgesChoice(stored)) {
                answer = Ask(6104, kYesNoButtons);
                eye->SetSafetyBevelThinEdgesChoice(answer);
                if (answer == kYes && resetFollowingPhases) {
                    resetFollowingPhases();
                }
            }
            break;
        }
        case 27:
            answer = Ask(6308, kOkCancelButtons);
            cancel = cancel || answer == kCancel;
            break;
        case 30:
            always(6105);
            break;
        default:
            // A code without its own case serves as the message number itself, so
            // kUnknownCycleError shows message 6000, and the cycle is cancelled.
            always(code);
            break;
    }
    LogAnswer(answer);
}

// The first matching case wins: running automation is stopped whatever the error, then a machine
// error is handled, and a cycle error posts StopCycle only when machineError is 0.
void TJobCycles::HandleError(int32_t machineError, bool cycleError) {
    NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "HandleError");
    if (mLoaders->IsAutomationRunning()) {
        NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "HandleError-AutomationError case");
        PostJobMessage(&mForm, NJobMessage::StopAutomation);
        return;
    }
    if (machineError != 0) {
        NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "HandleError-MachineError case");
        if (machineError == kUnknownToolInSpindle) {
            mForm.Activation().SetToolConfigError(true);
        }
        const TJobScreenSlots& screenSlots = mForm.GetSlots();
        // The slot may be unset, so it is tested before the call.
        if (screenSlots.closeBusyBox) {
            screenSlots.closeBusyBox();
        }
        return;
    }
    if (cycleError) {
        NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "HandleError-CycleError case");
        PostJobMessage(&mForm, NJobMessage::StopCycle);
    }
}
