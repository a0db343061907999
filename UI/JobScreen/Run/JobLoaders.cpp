// The loaders' cycles the job screen runs: the tray loader's automation, or the automation cell's
// blockless and job-data cycles, their events and the jobs handed to them.
#include "UI/JobScreen/Run/JobLoaders.h"

#include <QLineEdit>
#include <QMetaObject>
#include <QString>
#include <deque>
#include <memory>
#include <utility>

#include "Misc/ProgramErrors.h"
#include "UI/Items/HandBack.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/ListItems.h"
#include "UI/JobRun/JobFiles.h"
#include "UI/JobScreen/JobLimits.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/JobScreen/Run/JobCycleCodes.h"
#include "UI/JobScreen/Run/JobCycles.h"
#include "UI/Screens/JobSession.h"
#include "UI/Settings/Setup.h"
#include "src/job/NJob.h"
#include "src/materials/NCycleParams.h"

using namespace NJobCycleCodes;

NJob& TJobLoaders::Job() const {
    return mForm.GetSession().Job();
}

// A reference to the session's own queue: removing entries through it empties the queue the screen
// uses.
std::deque<std::shared_ptr<NJob>>& TJobLoaders::Queue() const {
    return mForm.GetSession().Queue();
}

NSetup& TJobLoaders::Settings() const {
    return mForm.Settings();
}

// This runs inside the constructor of TJobCycles, before that object is complete, so it must keep
// the references only and call nothing through them.
TJobLoaders::TJobLoaders(TJobCycles& cycles, TJobForm& form, TJobCycleMachine& machine,
                         TCycleStatsBook& stats)
    : mCycles(cycles), mForm(form), mMachine(machine), mStats(stats) {}

// The cell goes before the two jobs it was handed, because it knows them by bare pointers. The
// automation likewise goes here, before the members, mAutomationNextJob among them, are destroyed.
TJobLoaders::~TJobLoaders() {
    mCell.reset();
    mCellNextJob.reset();
    mCellJobDataJob.reset();
    mAutomation.reset();
}

// Stops both kinds of loader cycle and cuts them off from the form, but deletes neither; the
// destructor does that. Each wait lasts at most 5000 ms and its result is not used, so a cycle may
// still be running on return.
void TJobLoaders::StopForClose() {
    if (mCell != nullptr) {
        mCell->RequestStop();
        DetachCell();
        mCell->WaitForEnd(TJobCycles::kCycleEndWaitMs);
    }
    if (mAutomation != nullptr) {
        if (mAutomation->IsRunning()) {
            mAutomation->Stop();
            mAutomation->WaitForEnd(TJobCycles::kCycleEndWaitMs);
        }
        mAutomationSubject.store(nullptr);
        mMachine.WatchAutomation(nullptr);
        mAutomation->Subject()->Detach(&mForm);
    }
}

// Returns true when the event was one of the loaders' and has been handled, false when the caller
// has to look further. The source is matched by address against the atomic subjects, because this
// runs on the notifying thread while the GUI thread may be clearing them.
bool TJobLoaders::LoaderEvent(NObservable* source, NHint hint) {
    if (source != nullptr && source == mAutomationSubject.load()) {
        AutomationEvent(hint);
        return true;
    }
    // A null source must not reach the comparison: cleared or unused entries are null as well and
    // would match it. The index of the matching entry is the value that changed.
    for (int i = 0; i < TScreenCell::kValueCount && source != nullptr; ++i) {
        if (source == mCellSubjects[static_cast<size_t>(i)].load()) {
            CellEvent(static_cast<TScreenCell::TValue>(i));
            return true;
        }
    }
    return false;
}

// The cell is asked before the automation. It outlives a stop, so its view may still be given
// between a stop and the next start. The result is null when neither exists.
std::unique_ptr<TScreenCycle> TJobLoaders::EdgingCycleView() {
    return mCell != nullptr         ? mCell->EdgingCycleView()
           : mAutomation != nullptr ? mAutomation->EdgingCycleView()
                                    : nullptr;
}

// The order of the tests counts: the readiness check can put a question to the operator, so it
// comes last, once the form is visible, no cycle runs and the disk has room. Loader type 2 then
// gets the cell, any other type the automation.
void TJobLoaders::StartAutomationRequest() {
    if (!mForm.isVisible() || mCycles.mCycleRunning || !mCycles.DiskSpaceAllowsStart() ||
        !mCycles.EnsureReadyToStartACycle()) {
        return;
    }
    if (mMachine.GetLoaderType() == 2) {
        mCycles.DeleteCycles();
        NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Create new NBlocklessCycle");
        // A refusal means that the previous cell did not end within 5000 ms. It is kept, already
        // detached and asked to stop, and the next start tries again.
        if (!DeleteCell()) {
            NLog::Write(mLog, NLogCategory::Ui, 1, "The automation cell has not ended; no start");
            return;
        }
        // Only 'L' gives 0; any other setting, an unset one included, gives 1.
        const int32_t lensOrder = Settings().AutomationFirstEye != 'L' ? 1 : 0;
        mCell = mMachine.MakeCell(&Job(), lensOrder);
        // No running flag has been set at this point, so a machine that makes no cell leaves the
        // screen idle and ready for another start.
        if (mCell == nullptr) {
            return;
        }
        mAutomationRunning = true;
        mForm.Panel().SetAutomationRunning(true);
        for (int i = 0; i < TScreenCell::kValueCount; ++i) {
            const auto value = static_cast<TScreenCell::TValue>(i);
            NObservable* subject = mCell->Subject(value);
            // The subject is stored before the form is attached, so that LoaderEvent recognises
            // the very first event. A value the cell has no subject for keeps a null entry and is
            // skipped. Unlike the automation below, the cell gets no Start call here.
            mCellSubjects[static_cast<size_t>(i)].store(subject);
            if (subject != nullptr) {
                subject->Attach(&mForm);
            }
        }
        // The flag is shared with the single cycle, so while a loader runs a second start is
        // refused and the Pause button responds.
        mCycles.mCycleRunning = true;
        mForm.Panel().SetCycleRunning(true);
        if (QWidget* setup = mForm.FindControl("SetupButton")) {
            setup->setEnabled(false);
        }
        mForm.Panel().DisableEditing();
        NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Start automation cycle.");
        return;
    }
    mCycles.DeleteCycles();
    if (mAutomation != nullptr) {
        // The wait happens only if the automation still runs. When it does not end in time,
        // nothing has been changed yet: it stays attached and watched.
        if (mAutomation->IsRunning() && !mAutomation->WaitForEnd(TJobCycles::kCycleEndWaitMs)) {
            NLog::Write(mLog, NLogCategory::Ui, 1, "The automation has not ended; no start");
            return;
        }
        // The subject is cleared first, so an event arriving during the clean-up is no longer
        // taken for the automation's. The machine and the form let go of it before it is deleted.
        mAutomationSubject.store(nullptr);
        mMachine.WatchAutomation(nullptr);
        mAutomation->Subject()->Detach(&mForm);
        NLog::Write(mLog, NLogCategory::Ui, kDebugLevel, "Deleting mAutomationCycle");
        mAutomation.reset();
    }
    NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Create new NAutomationCycle");
    mAutomation = mMachine.MakeAutomation();
    if (mAutomation == nullptr) {
        return;
    }
    mAutomationRunning = true;
    mForm.Panel().SetAutomationRunning(true);
    // Storing the subject, attaching the form and watching all come before Start, as the
    // automation's thread may send its first event at once.
    mAutomationSubject.store(mAutomation->Subject());
    mAutomation->Subject()->Attach(&mForm);
    mMachine.WatchAutomation(mAutomation.get());
    mCycles.mCycleRunning = true;
    mForm.Panel().SetCycleRunning(true);
    if (QWidget* setup = mForm.FindControl("SetupButton")) {
        setup->setEnabled(false);
    }
    // Editing ends before Start, because from then on the automation's thread may read the job the
    // screen would be changing.
    mForm.Panel().DisableEditing();
    mAutomation->Start();
    NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Start automation cycle.");
}

// The screen returns to idle at once, without waiting for the threads to end; the next start does
// that waiting. Several events can post this message for one failure, and the early return makes
// the second and later ones do nothing.
void TJobLoaders::StopAutomationRequest() {
    if (!mForm.isVisible() || !mAutomationRunning) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Stop automation request.");
    mAutomationRunning = false;
    mForm.Panel().SetAutomationRunning(false);
    mCycles.mCycleRunning = false;
    mForm.Panel().SetCycleRunning(false);
    mForm.Panel().EnableEditing();
    if (mCell != nullptr) {
        // The cell's cycles stay until the next start; the jobs they hold stay with them.
        DetachCell();
        mCell->RequestStop();
    } else if (mMachine.IsOnline() && mAutomation != nullptr) {
        // The automation is told to stop, and the panel's stop request set, only while the machine
        // is online; otherwise just the screen's state and the queue change.
        mAutomation->Stop();
        mForm.Panel().StopRequested() = true;
    }
    // False writes the post-cycle job section alone.
    mCycles.SaveJobFile(false);
    // A job the automation still holds as its next job stays alive with it.
    while (!Queue().empty()) {
        NLog::Write(mLog, NLogCategory::Ui, kDebugLevel, "Clearing gJob queue");
        Queue().pop_front();
    }
    NJobFiles::PrunePreviousJobs(mCycles.mFolders.previousJobs);
    mForm.RequestRedraw();
}

// The automation receives a bare pointer, so mAutomationNextJob is what keeps the job alive once
// the queue has dropped it. Without an automation the call changes nothing and the given reference
// is simply released.
void TJobLoaders::SetAutomationNextJob(std::shared_ptr<NJob> job) {
    if (mAutomation == nullptr) {
        return;
    }
    mAutomation->SetNextJob(job.get());
    // The previous next job is let go only once the automation no longer names it.
    mAutomationNextJob = std::move(job);
}

// Ends the events from the cell without stopping it; callers add RequestStop. After a stop the
// next start comes here again through DeleteCell, so it has to work on a cell that is already
// detached.
void TJobLoaders::DetachCell() {
    if (mCell == nullptr) {
        return;
    }
    for (int i = 0; i < TScreenCell::kValueCount; ++i) {
        // Cleared before Detach, so that an event sent in between finds no match in LoaderEvent
        // and never reaches CellEvent.
        mCellSubjects[static_cast<size_t>(i)].store(nullptr);
        if (NObservable* subject = mCell->Subject(static_cast<TScreenCell::TValue>(i))) {
            subject->Detach(&mForm);
        }
    }
}

// True means that no cell is left, also when there was none. False means that it did not end in
// time: mCell and its jobs are then kept, since its thread may still use them, but the form no
// longer hears from it.
bool TJobLoaders::DeleteCell() {
    if (mCell == nullptr) {
        return true;
    }
    DetachCell();
    mCell->RequestStop();
    if (mCell->IsRunning() && !mCell->WaitForEnd(TJobCycles::kCycleEndWaitMs)) {
        return false;
    }
    NLog::Write(mLog, NLogCategory::Ui, kDebugLevel, "Deleting mBlocklessCycle");
    mCell.reset();
    // Nothing names the jobs handed to the cell any more.
    mCellNextJob.reset();
    mCellJobDataJob.reset();
    return true;
}

void TJobLoaders::SetCellNextJob(std::shared_ptr<NJob> job) {
    if (mCell == nullptr) {
        return;
    }
    // The cell is given the new pointer before the assignment below drops the old job; the other
    // way round it could for a moment name a deleted job.
    mCell->SetNextJob(job.get());
    mCellNextJob = std::move(job);
}

void TJobLoaders::SetCellJobDataJob(std::shared_ptr<NJob> job) {
    if (mCell == nullptr) {
        return;
    }
    // The same order as for the next job: first the new pointer, then the release of the old job.
    // The two jobs are held apart, so replacing one leaves the other alive.
    mCell->SetJobDataJob(job.get());
    mCellJobDataJob = std::move(job);
}

void TJobLoaders::SendCellJobDataCommand(int32_t command) {
    // Without a cell the command is dropped, and the caller is not told.
    if (mCell != nullptr) {
        mCell->SendJobDataCommand(command);
    }
}

// Runs on the form's thread while the cell's thread waits for it. The hook comes first because it
// may change the current job; the folders are then emptied and the cycle input is filled from the
// job it leaves. This happens even if there turns out to be no cell to hand it to.
void TJobLoaders::CellLoadNextJob() {
    NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Load Next Job");
    if (mLoadNextJobHook) {
        mLoadNextJobHook();
    }
    mCycles.EmptyNcAndTemp();
    mCycles.FillCycleParams();
    if (mCell == nullptr) {
        return;
    }
    if (NCycleParams* params = mForm.CycleInput().GetCycleParams()) {
        mCell->SetCycleParams(params);
    }
    // A cell that already has a current job keeps it. The pointer given here is to the session's
    // job, and no share in its ownership goes with it.
    if (mCell->GetCurrentJob() == nullptr) {
        NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Setting Current Job.");
        mCell->SetCurrentJob(&Job());
    }
}

void TJobLoaders::CellEvent(TScreenCell::TValue value) {
    // The cell calls on its own threads while the screen observes it; mCell is not replaced
    // before its subjects are cleared.
    TScreenCell* cell = mCell.get();
    // The code is copied once and used from here on, so the cases can reset the value without
    // losing it. Zero means that nothing is set, and such an event is ignored.
    const int32_t code = cell->Read(value);
    if (code == 0) {
        return;
    }
    switch (value) {
        case TScreenCell::TValue::ErrorCode:
            // The code stays set: the cell's machine goes to its error state, which only a stop
            // leaves, instead of moving on past what it refused.
            PostJobMessage(&mForm, NJobMessage::StopAutomation);
            break;
        case TScreenCell::TValue::EyeToCut:
            cell->Reset(value);
            SendJobMessage(&mForm, NJobMessage::SelectEye, static_cast<uintptr_t>(code));
            break;
        case TScreenCell::TValue::LoadNextJob:
            // The cell edges the job it is given when this returns: the screen's work is waited
            // for here, on the cell's thread.
            NHandBack::RunOnObjectThread(&mForm, [this] { CellLoadNextJob(); });
            // The reset comes after the work here, not before it as for the eye, the question and
            // the job data, so the value still reads as set while the screen loads the job.
            cell->Reset(value);
            break;
        case TScreenCell::TValue::CycleOrMachineErrorCode: {
            // Left set as ErrorCode is: the blockless cycle stops its edging cycle on it.
            PostJobMessage(&mForm, NJobMessage::StopAutomation);
            // Without the hook every code counts as known. If the hook rejects 777,
            // kUnknownCycleError is reported with 777 as its argument; if it accepts 777, that
            // number is reported without arguments.
            const int32_t reported = !mKnownError || mKnownError(code) ? code : kUnknownCycleError;
            // The box opens later on the form's thread and the cell's thread does not wait for it.
            // The numbers are captured by value because this call's locals are gone by then.
            QMetaObject::invokeMethod(
                &mForm,
                [reported, code] {
                    std::vector<NReportArg> args;
                    if (reported != code) {
                        args.emplace_back(int64_t{code});
                    }
                    NProgramErrors::Report(reported, kOkButton, kSource, __LINE__, args);
                },
                Qt::QueuedConnection);
            break;
        }
        case TScreenCell::TValue::QuestionCode: {
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Blockless cycle has a question {%d}",
                        static_cast<int>(code));
            cell->Reset(value);
            // With messages on, the question goes to the operator and the cycle is not resumed
            // here. With them off, the automatic answer is given first and the cycle resumed after
            // it, so that it goes on with the answer in place. No edging cycle means no answer.
            if (Settings().DisplayMessages != 0) {
                PostJobMessage(&mForm, NJobMessage::CycleQuestion, static_cast<uintptr_t>(code));
            } else if (std::unique_ptr<TScreenCycle> edging = cell->EdgingCycleView()) {
                AnswerCycleQuestion(static_cast<uint32_t>(code), edging.get(),
                                    mCycles.AnswerSettings());
                edging->Resume();
            }
            break;
        }
        case TScreenCell::TValue::GetJobData: {
            cell->Reset(value);
            // Read here, on the cell's thread, and copied into the queued call, so a later barcode
            // cannot replace this one before the hook sees it. The hook is looked up only when the
            // call runs.
            const std::string barcode = cell->GetBarcode();
            QMetaObject::invokeMethod(
                &mForm,
                [this, barcode] {
                    if (mBarcodeHook) {
                        mBarcodeHook(barcode);
                    }
                },
                Qt::QueuedConnection);
            break;
        }
    }
}

// Runs on the form's thread while the automation's thread waits. The hook comes first, so the
// limits are checked and the cycle input is filled for the job it leaves behind.
void TJobLoaders::AutomationLoadNextJob() {
    if (mLoadNextJobHook) {
        mLoadNextJobHook();
    }
    mCycles.EmptyNcAndTemp();
    if (mAutomation == nullptr) {
        return;
    }
    // A job outside the limits is not handed over: neither its cycle input nor the job itself is
    // set, and the automation learns of it only through the job data error.
    if (mForm.Limits().CheckLimitations()) {
        mCycles.FillCycleParams();
        if (NCycleParams* params = mForm.CycleInput().GetCycleParams()) {
            mAutomation->SetCycleParams(params);
        }
        NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Setting First Eye: %d",
                    static_cast<int>(Settings().AutomationFirstEye));
        // Read from the settings at each load, so a changed first eye takes effect with the next
        // job and needs no restart.
        mAutomation->SetFirstEye(Settings().AutomationFirstEye);
        // Only an automation without a current job is given the screen's; one that has a job keeps
        // it.
        if (mAutomation->GetCurrentJob() == nullptr) {
            NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Setting Current Job.");
            mAutomation->SetCurrentJob(&Job());
        }
    } else {
        mAutomation->SetJobDataError(true);
    }
}

// Runs on the automation's thread. Work on the screen is therefore posted or queued, and only hint
// 3002 waits for the screen to finish. Hints without a case are ignored.
void TJobLoaders::AutomationEvent(NHint hint) {
    TScreenAutomation* automation = mAutomation.get();
    NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Automation event received (%d)",
                static_cast<int>(hint));
    const bool display = Settings().DisplayMessages != 0;
    // The work runs after this method may have returned, so it must capture values and not
    // references to locals. Figures of the automation are read before the call for the same
    // reason.
    auto onScreen = [this](std::function<void()> work) {
        QMetaObject::invokeMethod(&mForm, std::move(work), Qt::QueuedConnection);
    };
    switch (hint) {
        case kQuestionHint:
        case kToolPathErrorHint: {
            NLog::Write(
                mLog, NLogCategory::Ui, kEventLevel,
                hint == kQuestionHint ? "Cycle has a question" : "Cycle has Toolpath error");
            std::unique_ptr<TScreenCycle> edging = automation->EdgingCycleView();
            // Without an edging cycle there is nobody to answer, and the event is dropped.
            if (edging == nullptr) {
                break;
            }
            // A question is known by the kind of the current phase, a tool path error by its own
            // code. From here on both take the same way, as a CycleQuestion or as an automatic
            // answer.
            const int32_t code = hint == kQuestionHint ? edging->GetCurrentPhaseKind()
                                                       : edging->GetToolPathErrorCode();
            if (display) {
                PostJobMessage(&mForm, NJobMessage::CycleQuestion, static_cast<uintptr_t>(code));
            } else {
                // Nobody stands at the machine: the screen's own answer, then on.
                AnswerCycleQuestion(static_cast<uint32_t>(code), edging.get(),
                                    mCycles.AnswerSettings());
                edging->Resume();
            }
            break;
        }
        case kPausedHint:
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Cycle paused");
            PostJobMessage(&mForm, NJobMessage::CyclePaused);
            break;
        case 3001: {
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Barcode read");
            const std::string barcode = automation->GetLastBarcode();
            onScreen([this, barcode] {
                if (mBarcodeHook) {
                    mBarcodeHook(barcode);
                }
            });
            break;
        }
        case 3002:
            // The automation reads the job (or the refusal) when this returns: the screen's
            // work is waited for here, on the automation's thread.
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Load Next Job");
            NHandBack::RunOnObjectThread(&mForm, [this] { AutomationLoadNextJob(); });
            break;
        case 3003:
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Redraw eye data");
            onScreen([this] {
                // The key press comes first, so that the cycle input and the redraw work from the
                // value it leaves in the item. Without the item both are still done.
                if (mForm.Fields().mEyeItem != nullptr) {
                    mForm.Fields().mEyeItem->KeyPress(NKeyCode::Increment);
                }
                mCycles.FillCycleParams();
                mForm.RequestRedraw();
            });
            break;
        case 3004: {
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Automation Msg");
            // Taken now, so that an error raised before the box opens does not change the number
            // shown.
            const int32_t code = automation->GetErrorNumber();
            onScreen([this, code] { mCycles.Ask(code, kOkButton); });
            break;
        }
        case 3005: {
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Automation ERROR");
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Stopping Automation...");
            PostJobMessage(&mForm, NJobMessage::StopAutomation);
            const int32_t code = automation->GetErrorNumber();
            onScreen([this, code] {
                // Ask returns with the operator's answer, so the red light stays on for as long as
                // the box is open and the second call follows only then.
                mMachine.ShowTowerLight(kRedLight, true);
                mCycles.Ask(code, kOkButton);
                mMachine.ShowTowerLight(1, false);
            });
            break;
        }
        case 3006:
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Clear Job Queue");
            // The queue belongs to the screen, so it is emptied on the form's thread. The entries
            // are shared pointers: a job that mAutomationNextJob also holds lives on.
            onScreen([this] {
                while (!Queue().empty()) {
                    NLog::Write(mLog, NLogCategory::Ui, kDebugLevel, "Clearing gJob queue");
                    Queue().pop_front();
                }
            });
            break;
        case 3007: {
            const int32_t trays = automation->GetTrayCount();
            onScreen([this, trays] {
                auto* edit = qobject_cast<QLineEdit*>(mForm.FindControl("TrayCountEdit"));
                const QString text = QString::number(trays);
                // A count that is already shown is left alone, because setting the text again
                // would move the cursor and drop a selection. With "4" in the field and 4
                // reported, nothing happens.
                if (edit != nullptr && edit->text() != text) {
                    edit->setText(text);
                }
            });
            break;
        }
        case 3008:
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Updating Cycle Stats");
            onScreen([this] {
                const NCycleParams* params = mForm.CycleInput().GetCycleParams();
                // The job and the cycle input are those the screen holds when this runs, not when
                // the event came. Missing cycle input counts as not a full rim frame.
                UpdateCycleStats(Job(), params != nullptr && params->IsFullRimFrame(), mStats);
            });
            break;
        case 3009:
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Initialize DCS");
            onScreen([this] {
                if (mRestartHostHook) {
                    mRestartHostHook();
                }
            });
            break;
        default:
            break;
    }
}
