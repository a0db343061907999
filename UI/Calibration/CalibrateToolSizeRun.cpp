// The tool-size calibration dialog's run: the start's checks and the test job's request, the
// machine's readiness, the calibration job and its cycle, the cycle's events and end, and the
// measured value's correction.

#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <filesystem>
#include <utility>

#include "Misc/ProgramErrors.h"
#include "UI/Calibration/CalibrateToolSizeForm.h"
#include "UI/Calibration/CalibrationMachine.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Screens/CalibrationJobs.h"
#include "UI/Screens/JobSession.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Busyboxform.h"
#include "src/cycles/edging/NEdgingCycle.h"
#include "src/job/NBevel.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/machine/parts/NPart.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NMessageService.h"
#include "src/utils/io/NStoredNames.h"

namespace {

// The doubled backslash is a single one at run time; the name marks this dialog's reports in the
// program's error messages.
constexpr const char* kToolSizeErrorSource = "UI\\CalibrateToolSizeUnit";

// The source is built at the first call and shared afterwards. A local static is built only once
// even if the notifying thread in Update and the GUI thread reach it together.
const NLogSource& ToolSizeLog() {
    static const NLogSource log("CalibrateToolSize");
    return log;
}

}  // namespace

// Drops the operator's answer, so it suits messages that need no decision; MachineReady calls
// NProgramErrors itself because it must know whether Cancel was chosen. The line number reported
// is the one in here, whichever caller asked.
void TCalibrateToolSizeForm::Report(int32_t code, uint32_t buttons,
                                    const std::vector<NReportArg>& args) {
    NProgramErrors::Report(code, buttons, kToolSizeErrorSource, __LINE__, args);
}

// One panel starts and stops. It is disabled at once so that a second click cannot get in; a start
// that fails its checks enables it again, while a stop leaves it to CycleComplete to refresh. A
// start only asks for the test job: the cycle begins later, in StartCalibrationCycle.
void TCalibrateToolSizeForm::StartPanelClick() {
    mStartPanel->setEnabled(false);
    if (mPanelState == TPanel::Running || mRunning) {
        StopCycle();
        return;
    }
    if (mPanelState == TPanel::Off) {
        return;
    }
    // The entry still being edited is validated before StoreItems takes the values, because
    // CheckStart judges the request they make up.
    if (mCurrentItem != nullptr) {
        mCurrentItem->Validate();
    }
    CLanguage::StoreItems(mItems);
    const int32_t check = NToolSize::CheckStart(mRequest, ToolType());
    if (check != 0) {
        if (check == NToolSize::kBlankOutOfRange) {
            Report(check, NMessageBox::kOk,
                   {static_cast<double>(NToolSize::kBlankMin),
                    static_cast<double>(NToolSize::kBlankMax)});
            FocusItem(mBlankItem);
        } else {
            Report(check, NMessageBox::kOk);
            // A box above the blank sends the operator to the blank entry, any other remaining
            // code to the depth. The cast gives both branches one pointer type.
            FocusItem(check == NToolSize::kBoxAboveBlank ? static_cast<CTextItem*>(mBlankItem)
                                                         : mDepthItem);
        }
        mStartPanel->setEnabled(true);
        return;
    }
    if (mContext.calibrationJobs == nullptr) {
        NLog::Write(ToolSizeLog(), NLogCategory::Ui, 1,
                    "No job screen fetches the test job: nothing is started");
        mStartPanel->setEnabled(true);
        return;
    }
    SetEntriesEnabled(false);
    mKindEdit->setEnabled(false);
    // Set before the request goes out: StartCalibrationCycle does nothing without it, and
    // StopCycle reads it to recognise a start that still waits for its job. A refused request
    // clears it below.
    mJobRequested = true;
    QPointer<TCalibrateToolSizeForm> self(this);
    const bool asked = mContext.calibrationJobs->RequestTestJob([self] {
        if (self != nullptr) {
            // Queued, so the cycle is started from the event loop and not inside the call that
            // delivers the job. The dialog may be destroyed in between, hence the pointer is
            // looked at before posting and again on arrival.
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (self != nullptr) {
                        self->StartCalibrationCycle();
                    }
                },
                Qt::QueuedConnection);
        }
    });
    if (!asked) {
        NLog::Write(ToolSizeLog(), NLogCategory::Ui, 1, "The host link refused the test job");
        mJobRequested = false;
        SetEntriesEnabled(true);
        mStartPanel->setEnabled(true);
    }
}

// A start that still waits for its job is given up if the simulator shows, a simulated run is
// ended here at once, and a real cycle is only asked to stop. For the real one mRunning stays true
// until its kFinished event reaches CycleComplete.
void TCalibrateToolSizeForm::StopCycle() {
    mStopRequested = true;
    if (!mRunning && mJobRequested && SimulatorShowing()) {
        // The test job has not come yet: nothing runs, the start is given up.
        mJobRequested = false;
        CycleComplete(true);
        return;
    }
    if (mSimulating) {
        // The simulator tells no end of a run it was told to stop: the dialog returns to set-up
        // at once.
        StopSimulatedRun();
        if (mRunning) {
            CycleComplete(true);
        }
        return;
    }
    if (mCycle != nullptr) {
        mCycle->Stop();
    }
}

bool TCalibrateToolSizeForm::SimulatorShowing() const {
    return mContext.calibrationJobs != nullptr && mContext.calibrationJobs->IsSimulatorShowing();
}

void TCalibrateToolSizeForm::StopSimulatedRun() {
    if (mSimulating && mContext.calibrationJobs != nullptr) {
        mContext.calibrationJobs->StopSimulatorRun();
    }
    // Cleared even without a job screen, so that a Completed event still in the queue finds it
    // false and is dropped.
    mSimulating = false;
}

// The job screen must exist: StartCalibrationCycle has tested the pointer that is used here
// untested. What HandToCycle gives away has to come back through TakeBack, here if the planning
// fails and otherwise in CycleComplete.
void TCalibrateToolSizeForm::StartSimulatedRun(std::unique_ptr<NCycleParams> input,
                                               const std::string& dataFile) {
    TCalibrationJobs* jobs = mContext.calibrationJobs;
    // The earlier run is stopped first, because the assignment below frees the parameters it was
    // started with. The new ones are held in the member so that they outlive this call.
    StopSimulatedRun();
    mCycleInput = std::move(input);
    if (mContext.session == nullptr || !mContext.session->HandToCycle()) {
        SetEntriesEnabled(true);
        return;
    }
    QPointer<TCalibrateToolSizeForm> self(this);
    const bool started =
        jobs->StartSimulatorRun(*mCycleInput, dataFile,
                                [self](TCalibrationJobs::TSimulatorEvent event,
                                       const TCalibrationJobs::TQuestion& question) {
                                    if (self != nullptr) {
                                        self->SimulatorEvent(event, question);
                                    }
                                });
    if (!started) {
        NLog::Write(ToolSizeLog(), NLogCategory::Ui, 1, "No planning for the cycle simulator");
        mContext.session->TakeBack();
        SetEntriesEnabled(true);
        return;
    }
    // Set only after the simulator's start has returned. A Completed event sent during that call
    // is queued, so its handler finds both flags set; handled directly, it would find them false
    // and the end would be lost.
    mSimulating = true;
    mRunning = true;
    mCycleFailed = false;
}

void TCalibrateToolSizeForm::SimulatorEvent(TCalibrationJobs::TSimulatorEvent event,
                                            const TCalibrationJobs::TQuestion& question) {
    using TEvent = TCalibrationJobs::TSimulatorEvent;
    switch (event) {
        case TEvent::Started:
            break;
        case TEvent::Paused:
            NLog::Write(ToolSizeLog(), NLogCategory::Ui, 5, "Calibration EVENT = Cycle paused");
            if (mContext.calibrationJobs != nullptr) {
                mContext.calibrationJobs->ResumeSimulatorRun();
            }
            break;
        case TEvent::Completed:
            // Handled after the simulator's own call has returned: the end lets the run go.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // A stop made while this was queued has already ended the run, and
                    // CycleComplete must not run a second time for it.
                    if (mSimulating && mRunning) {
                        StopSimulatedRun();
                        CycleComplete(false);
                    }
                },
                Qt::QueuedConnection);
            break;
        case TEvent::Question:
            // The simulator waits for the answer.
            CycleQuestion(question);
            break;
    }
}

// A true answer from AskCycleQuestion cancels the run; without a job screen the run goes on. A
// real cycle waits until Resume releases it, while the simulator goes on when this call returns.
void TCalibrateToolSizeForm::CycleQuestion(const TCalibrationJobs::TQuestion& question) {
    TCalibrationJobs* jobs = mContext.calibrationJobs;
    const bool cancel = jobs != nullptr && jobs->AskCycleQuestion(question);
    if (!cancel) {
        NLog::Write(ToolSizeLog(), NLogCategory::Ui, 5, "Question answered ... Resuming cycle.");
        if (mCycle != nullptr && !mSimulating) {
            mCycle->Resume();
        }
        return;
    }
    NLog::Write(ToolSizeLog(), NLogCategory::Ui, 5, "Question answered ... Stopping cycle.");
    mStartPanel->setEnabled(false);
    if (mSimulating) {
        // Not inside the simulator's own call, which goes on with the run it reported from.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The run may have ended while this was queued; StopCycle would then note a stop
                // for a run that is already over.
                if (mSimulating) {
                    StopCycle();
                }
            },
            Qt::QueuedConnection);
        return;
    }
    // Asked to stop before it is released, so that the phase it waited at does not run.
    StopCycle();
    if (mCycle != nullptr) {
        mCycle->Resume();
    }
}

// True lets the start go on now. False means that the operator cancelled, or that a reset was
// asked for and PART_READY will call StartCalibrationCycle again; in that case mJobRequested stays
// set, as the second call needs it. A missing or offline machine counts as ready, so that the job
// is still prepared and can go to the simulator.
bool TCalibrateToolSizeForm::MachineReady() {
    NCycleMachine* machine = mContext.machine;
    if (machine == nullptr || mMachine == nullptr || mMachine->IsOffline()) {
        return true;
    }
    if (machine->IsReadyToStartACycle(false, false)) {
        return true;
    }
    try {
        // An exception's number is the code of the message shown. Any answer but Cancel goes on to
        // the reset below, just as a plain false does.
        if (machine->IsReadyToStartACycle(true, false)) {
            return true;
        }
    } catch (const NException& reason) {
        if (NProgramErrors::Report(reason.GetNumber(), NMessageBox::kOkCancel, kToolSizeErrorSource,
                                   __LINE__) == NMessageBox::kAnswerCancel) {
            // Back to set-up: the operator may start again.
            mJobRequested = false;
            SetEntriesEnabled(true);
            FocusItem(mKindItem);
            return false;
        }
    }
    mStartWhenReady = true;
    mMachine->RequestStart();
    ShowBusy();
    return false;
}

void TCalibrateToolSizeForm::ShowBusy() {
    // Made at the first wait and kept as the dialog's child, so the handler is connected once and
    // not again at each wait.
    if (mBusyBox == nullptr) {
        mBusyBox = new TBusyBoxScreen(mContext.Language(), this);
        QObject::connect(mBusyBox, &QDialog::finished, this, [this](int result) {
            if (result == TBusyBoxScreen::kAbort && mStartWhenReady) {
                mStartWhenReady = false;
                SetEntriesEnabled(true);
            }
        });
    }
    mBusyBox->HideAbort();
    mBusyBox->open();
}

void TCalibrateToolSizeForm::CloseBusy() {
    if (mBusyBox != nullptr && mBusyBox->isVisible()) {
        // This emits finished, so the handler made in ShowBusy runs here too. Update closes the
        // box while mStartWhenReady is still set, so 0 must stay different from kAbort, or closing
        // would give up the start.
        mBusyBox->done(0);
    }
}

void TCalibrateToolSizeForm::StartCalibrationCycle() {
    // MachineReady stands last because it acts: it may show a message, ask for a reset and open
    // the busy box. It is reached only for a start that is still wanted.
    if (mRunning || !mJobRequested || !MachineReady()) {
        return;
    }
    mJobRequested = false;
    NLog::Write(ToolSizeLog(), NLogCategory::Ui, 4, "Start calibration cycle request.");
    CLanguage::StoreItems(mItems);
    TJobSession* session = mContext.session;
    NJob* job = session != nullptr ? session->Edit() : nullptr;
    NListOfTools* tools =
        mContext.settings != nullptr ? mContext.settings->GetToolCatalogue() : nullptr;
    TCalibrationJobs* jobs = mContext.calibrationJobs;
    if (job == nullptr || tools == nullptr || jobs == nullptr) {
        NLog::Write(ToolSizeLog(), NLogCategory::Ui, 1, "No calibration job: nothing is started");
        SetEntriesEnabled(true);
        return;
    }
    // The job is changed first and saved further down, so the file holds it with the calibration's
    // values and not as it was fetched.
    NToolSize::PrepareCalibrationJob(*job, mRequest, *mContext.settings, *tools,
                                     [jobs] { jobs->PositionBlankEdges(); });
    auto input = std::make_unique<NCycleParams>();
    jobs->FillCycleInput(*input);
    // The job as it is cut, in its previous-job file.
    std::string folder = jobs->PreviousJobsFolder();
    if (folder.empty()) {
        folder = "PreviousJobs";
    }
    std::error_code error;
    // The error_code form does not throw, and a folder that already exists is no error. Only the
    // last level of the path is made.
    std::filesystem::create_directory(folder, error);
    if (const auto name = NUtils::PreviousJobFileName(job->GetNumber())) {
        job->Save(folder + "/" + *name, "PreCycle");
    }
    if (mContext.machine == nullptr || mMachine == nullptr || mMachine->IsOffline()) {
        if (SimulatorShowing()) {
            // The planning writes its data beside the job as it is cut.
            const auto name = NUtils::PreviousJobFileName(job->GetNumber());
            StartSimulatedRun(std::move(input), name ? folder + "/" + *name : "");
            return;
        }
        NLog::Write(ToolSizeLog(), NLogCategory::Ui, 2,
                    "No machine link: the calibration job is prepared, no cycle runs");
        SetEntriesEnabled(true);
        return;
    }
    // The watcher lets go of the old cycle before it is destroyed. The cycle was built on
    // mCycleInput, so it must have ended and been released before the new parameters replace the
    // old ones.
    if (mContext.watchCycle) {
        mContext.watchCycle(nullptr);
    }
    if (mCycle != nullptr) {
        mCycle->DetachAndWait(this);
        mCycle->WaitForEnd();
        mCycle.reset();
    }
    mCycleInput = std::move(input);
    if (!session->HandToCycle()) {
        SetEntriesEnabled(true);
        return;
    }
    mCycle = std::make_unique<NEdgingCycle>(mContext.machine, job->GetActiveEye(), *mCycleInput,
                                            NEdgingCycle::kFromScreen);
    // Attached before Start, so that an event sent right away is not missed.
    mCycle->Attach(this);
    if (mContext.watchCycle) {
        mContext.watchCycle(mCycle.get());
    }
    mRunning = true;
    mCycleFailed = false;
    mCycle->Start();
}

// Calls queued from one thread to the dialog arrive in the order they were posted, so a failure
// noted by an error event is set before a later kFinished gets to CycleComplete.
void TCalibrateToolSizeForm::Update(NObservable* source, NHint hint) {
    // The notifying thread touches no control: what it learnt goes to the GUI thread.
    if (mMachine != nullptr && source == mMachine->Subject()) {
        if (hint == NPart::PART_READY) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    CloseBusy();
                    // Read and cleared in one step, so a further READY does not start again.
                    if (std::exchange(mStartWhenReady, false)) {
                        StartCalibrationCycle();
                    }
                },
                Qt::QueuedConnection);
        }
        return;
    }
    auto* cycle = dynamic_cast<NEdgingCycle*>(source);
    if (cycle == nullptr) {
        return;
    }
    NLog::Write(ToolSizeLog(), NLogCategory::Ui, 5, "Cycle event received");
    switch (hint) {
        case NCycle::kFinished:
            NLog::Write(ToolSizeLog(), NLogCategory::Ui, 5, "Calibration EVENT = Cycle complete");
            QMetaObject::invokeMethod(
                this,
                [this, cycle] {
                    // The pointer is compared, not followed: a call queued by a cycle that has
                    // since been replaced is dropped.
                    if (cycle == mCycle.get()) {
                        CycleComplete(mStopRequested);
                    }
                },
                Qt::QueuedConnection);
            break;
        case NCycle::kErrorHint:
            NLog::Write(ToolSizeLog(), NLogCategory::Ui, 5, "Calibration EVENT = Cycle error");
            QMetaObject::invokeMethod(
                this, [this] { mCycleFailed = true; }, Qt::QueuedConnection);
            break;
        case NEdgingCycle::kQuestionEvent: {
            NLog::Write(ToolSizeLog(), NLogCategory::Ui, 5,
                        "Calibration EVENT = Cycle has a question");
            const int32_t code = cycle->GetCurrentPhaseKind();
            QMetaObject::invokeMethod(
                this,
                [this, cycle, code] {
                    if (cycle != mCycle.get()) {
                        return;
                    }
                    TCalibrationJobs::TQuestion question;
                    question.code = code;
                    question.collisionTiltReduction = cycle->GetCollisionTiltReduction();
                    question.limitTiltReduction = cycle->GetLimitTiltReduction();
                    question.maxEdgeThinning = cycle->GetMaxEdgeThinning();
                    question.resetFollowingPhases = [cycle] { cycle->ResetFollowingPhases(); };
                    CycleQuestion(question);
                },
                Qt::QueuedConnection);
            break;
        }
        case NEdgingCycle::kPauseEvent:
            NLog::Write(ToolSizeLog(), NLogCategory::Ui, 5, "Calibration EVENT = Cycle paused");
            cycle->Resume();
            break;
        case NEdgingCycle::kToolPathErrorEvent: {
            // Read before Resume lets the cycle go on. The message itself is posted and does not
            // hold the cycle up.
            const int32_t code = cycle->GetToolPathErrorCode();
            NLog::Write(ToolSizeLog(), NLogCategory::Ui, 1, "Calibration tool path error %d", code);
            QMetaObject::invokeMethod(
                this,
                [this, code] {
                    mCycleFailed = true;
                    // The job screen shows it as it shows its own cycle's; without one the
                    // dialog does.
                    TCalibrationJobs* jobs = mContext.calibrationJobs;
                    if (jobs == nullptr || !jobs->PostToolPathError(code)) {
                        Report(code, NMessageBox::kOk);
                    }
                },
                Qt::QueuedConnection);
            cycle->Resume();
            break;
        }
        default:
            break;
    }
}

// Ends real and simulated runs alike, and a start given up before its job came. A good run opens
// the entries for the measured value; a stopped or failed one leads back to set-up.
void TCalibrateToolSizeForm::CycleComplete(bool stopped) {
    mRunning = false;
    mSimulating = false;
    if (mCycle != nullptr && mCycle->IsInError()) {
        mCycleFailed = true;
    }
    if (mContext.session != nullptr) {
        mContext.session->TakeBack();
    }
    if (!stopped && !mCycleFailed) {
        SetEntriesEnabled(false);
        mMeasuredEdit->setEnabled(true);
        const bool safety = mRequest.kind == NToolSize::kSafetyBevel;
        mDepthEdit->setEnabled(safety);
        // The measured value starts at the size asked for: a groove of depth 0.6 gives 0.6,
        // another tool with a box of 50 gives 50. A safety bevel then replaces both this and the
        // depth with its nominal size.
        mMeasured = ToolType() == NToolType::Groove ? mRequest.depth : mRequest.boxSize;
        if (safety) {
            mRequest.depth = static_cast<float>(NToolSize::kNominalSafetyBevel);
            mMeasured = static_cast<float>(NToolSize::kNominalSafetyBevel);
        }
        CLanguage::LoadItems(mItems);
        FocusItem(safety ? mDepthItem : mMeasuredItem);
    } else {
        SetEntriesEnabled(true);
        FocusItem(mKindItem);
    }
    // Cleared only now, after the branch above has used it.
    mCycleFailed = false;
    if (mContext.session != nullptr) {
        if (NLens* lens = mContext.session->Job().GetActiveEye()->GetFinishedLens()) {
            lens->ClearProbeResults();
        }
    }
    RefreshStartPanel();
}

void TCalibrateToolSizeForm::ApplyMeasurement() {
    CLanguage::StoreItems(mItems);
    const bool safety = mRequest.kind == NToolSize::kSafetyBevel;
    // Confirming counts only from the measured value or, for a safety bevel, from the depth as
    // well.
    if (mCurrentItem != mMeasuredItem && !(safety && mCurrentItem == mDepthItem)) {
        return;
    }
    // CycleComplete enables this entry after a good run; while it is disabled there is no
    // measurement to apply.
    if (!mMeasuredEdit->isEnabled()) {
        return;
    }
    NTool* tool = ToolAt(mRequest.position);
    if (tool == nullptr) {
        return;
    }
    NToolSize::TSlopes slopes;
    if (safety && mContext.session != nullptr) {
        const NLens* lens = mContext.session->Job().GetActiveEye()->GetFinishedLens();
        if (const NBevel* bevel = lens != nullptr ? lens->GetBevel() : nullptr) {
            // The slopes are taken at the cut edge: a box of 50 gives a radius of 25. Without a
            // bevel they keep their initial values.
            const double r = mRequest.boxSize / 2.0;
            slopes.front = bevel->GetBaseCurveAngle(r, 0.0);
            slopes.back = bevel->GetBackCurveAngle(r, 0.0);
        }
    }
    NCoordinateSystem* coordinates =
        mContext.machine != nullptr ? mContext.machine->GetCoordinateSystem() : nullptr;
    const auto result = NToolSize::ApplyCorrection(mRequest, mMeasured, *tool, coordinates, slopes);
    if (result == NToolSize::TCorrectionResult::LargeAdjustment) {
        // The measuring entries stay as they are and the settings are not saved, so another value
        // can be typed.
        mLargeAdjustment->Show(NMessageBox::kOk);
        return;
    }
    SetEntriesEnabled(true);
    FocusItem(mKindItem);
    if (safety) {
        mDepthItem->ClearText();
    }
    mMeasuredItem->ClearText();
    if (mContext.settings != nullptr) {
        mContext.settings->Save();
    }
    const int32_t type = ToolType();
    // The lens now has the size it was cut to: a box of 50 cut from a blank of 70 leaves a blank
    // of 50 for the next run. The two drill types leave the blank's diameter alone.
    if (type != NToolType::DrillMill && type != NToolType::Drill) {
        mRequest.blankDiameter = mRequest.boxSize;
        mBlankItem->LoadValue();
    }
    RefreshStartPanel();
}
