/*
 * Drives the automatic loader as a state machine on the cycle's thread: wait for a tray, read its
 * barcode, get the job, have the lenses edged one by one, flush the tray. RunCycle calls the
 * handler of mAutomationState; a handler sets the next state or throws an NAutomationException
 * whose number picks the recovery. Edging cycles run beside it: mEdgingCycle owns the present one,
 * mEdgingSource is the pointer for lock-free reads, and mCreateEC guards their exchange. Answers
 * from outside arrive through Update and ResumeCycle and release a pause armed beforehand. Waits
 * also return on a stop, so handlers test Stopped between their steps.
 */
#include "src/cycles/loaders/NAutomationCycle.h"

#include "src/cycles/edging/NEdgingCycle.h"
#include "src/cycles/loaders/NLoaderConstants.h"
#include "src/job/NJob.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NAutomationException.h"
#include "src/machine/parts/NConveyor.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"

namespace {
constexpr double kLoaderSpeed = 250.0;
constexpr double kRecoverySpeed = 100.0;
constexpr int32_t kYAxis = 2;
constexpr uint32_t kEdgingPollMs = 500;
constexpr uint32_t kHostRetryMs = 20000;
// Half an hour for a cycle to end after a lost lens, against the two minutes of kEndWaitSeconds
// used elsewhere.
constexpr int32_t kFellOffWaitSeconds = 1800;
constexpr int32_t kEndWaitSeconds = 120;
// How long the loader waits for a just-started edging cycle to reach its wait for the lens.
constexpr uint32_t kEdgingReadyMs = 120000;

const char* StateName(int32_t state) {
    switch (state) {
        case NAutomationCycle::kInitialized:
            return "STATE_INITIALIZED";
        case NAutomationCycle::kReadyState:
            return "STATE_READY";
        case NAutomationCycle::kWaitingForTray:
            return "STATE_WAITING_FOR_TRAY";
        case NAutomationCycle::kProcessFirstLens:
            return "PROCESS_FIRST_LENS";
        case NAutomationCycle::kProcessOneTray:
            return "STATE_PROCESS_ONE_TRAY";
        case NAutomationCycle::kProcessMultTray:
            return "STATE_PROCESS_MULT_TRAY";
        case NAutomationCycle::kFlushTray:
            return "STATE_FLUSH_TRAY";
        default:
            // A text for unknown values too, because SetAutomationState passes the result straight
            // to a %s.
            return "STATE_UNKNOWN";
    }
}
}  // namespace

NAutomationCycle::NAutomationCycle(NCycleMachine* machine) : NCycle(machine, this) {
    AttachToConveyor();
}

void NAutomationCycle::AttachToConveyor() {
    // From here on Update can be called from other threads, so the destructor has to detach from
    // the same two sources.
    Conveyor().GetBarCodeReader().GetNotices().Attach(this);
    Conveyor().GetNotices().Attach(this);
    NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "SetState: STATE_INITIALIZED");
}

NAutomationCycle::~NAutomationCycle() {
    // The frame uses everything below; it ends first.
    WaitForEnd();
    Conveyor().GetBarCodeReader().GetNotices().Detach(this);
    Conveyor().GetNotices().Detach(this);
    // Taking the cycle clears mEdgingSource as well, so nothing reaches it through that pointer
    // while it is being ended here.
    std::unique_ptr<NEdgingCycle> edging = TakeEdgingCycle();
    if (edging != nullptr) {
        // Detached first, so that the state changes caused by the stop below do not call Update on
        // an object being destroyed.
        edging->Detach(this);
        const int32_t state = edging->GetState();
        if (state != kReady && state != kFinished) {
            // Never delete a cycle whose frame still runs: stop it and wait for its end.
            edging->Stop();
            // The cycle may be sitting in its wait for the loader; the resume lets it go on and
            // see the stop.
            edging->Resume();
            edging->WaitUntilFinished(kEndWaitSeconds);
        }
        // Looked at again because the wait above is limited. Releasing the pointer gives the
        // object up for good on purpose: its frame still uses it, and deleting it would pull the
        // memory from under a running thread.
        if (edging->GetState() != kReady && edging->GetState() != kFinished) {
            NLog::Write(mAutomationLog, NLogCategory::Automation, 1,
                        "Edging cycle did not end: left running");
            (void)edging.release();
        }
    }
    mCurrentJob.store(nullptr);
    mNextJob.store(nullptr);
}

NLoaderArmPart& NAutomationCycle::Arm() const {
    return *GetParts()->GetLoaderArm();
}

NLoaderDoorPart& NAutomationCycle::Door() const {
    return *GetParts()->GetLoaderDoor();
}

NConveyorPart& NAutomationCycle::Conveyor() const {
    return *GetParts()->GetConveyor();
}

int32_t NAutomationCycle::LoaderType() const {
    return GetParts()->GetLoaderType();
}

void NAutomationCycle::SetAutomationState(AutomationState state) {
    NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "SetState: %s", StateName(state));
    mAutomationState.store(state);
}

void NAutomationCycle::Post(NHint hint) {
    SetChanged(true, hint);
    NotifyObservers(this, hint);
}

// ---------------------------------------------------------------------------- pause

bool NAutomationCycle::IsPaused() const {
    const std::lock_guard<std::mutex> lock(mPauseLock);
    return mPaused;
}

bool NAutomationCycle::ArmPause() {
    // The stop is looked at under the lock Stop lets a pause go under, and Stop sets it before it
    // looks for a pause: a pause is either let go by the stop or never begun.
    const std::lock_guard<std::mutex> lock(mPauseLock);
    // On false no pause is open and the caller must not call WaitPause, since nothing would
    // release it. The order for callers is: arm, trigger whatever will answer, wait.
    if (Stopped()) {
        return false;
    }
    mPaused = true;
    return true;
}

void NAutomationCycle::WaitPause() {
    // An answer that came between arming and this call has already released the semaphore, and the
    // wait then returns at once. A stop releases it too, so callers test Stopped before they trust
    // an answer.
    mPauseSemaphore.Wait();
}

void NAutomationCycle::ResumeCycle() {
    NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "ResumeCycle()");
    const std::lock_guard<std::mutex> lock(mPauseLock);
    // One armed pause gets one release. A second answer, or one that comes after a stop, is
    // dropped here; otherwise its release would stay in the semaphore and let the next WaitPause
    // through without an answer.
    if (!mPaused) {
        NLog::Write(mAutomationLog, NLogCategory::Automation, 7,
                    "Not paused when trying to resume cycle");
        return;
    }
    mPaused = false;
    mPauseSemaphore.Release();
}

// ---------------------------------------------------------------------------- frame steps

void NAutomationCycle::GetCycleReadyToStart() {
    NCycleMachine* machine = GetParts();
    NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "GetCycleReadyToStart()");
    machine->GetTowerLights()->SetAll(true, true);
    Conveyor().ClearAbort();
    machine->GetFrontDoor()->Close(true, false);
    machine->ResetLoader();
    NCoordinateSystem* cs = machine->GetCoordinateSystem();
    // X goes to the loading preset alone, and the remaining axes follow in a second move. The
    // loader door is opened after both calls.
    cs->MoveToPresetPosition(kLoadingPreset, kLoaderSpeed, machine->GetCollisionConfig(), kXAxis);
    cs->MoveToPresetPosition(kLoadingPreset, kLoaderSpeed, machine->GetCollisionConfig(), kAllAxes);
    Door().Open(false);
    Conveyor().WriteIOConveyor(NConveyor::kForward, false);
    // Two trays are let in at the inlet, which is the number ProcessMultTray works with: one being
    // finished and the next one behind it.
    Conveyor().GetStopper(kInletStopper).SetMaxTrays(2);
    Conveyor().SetPosition(NConveyor::kPositionA);
    SetAutomationState(kReadyState);
}

void NAutomationCycle::RunCycle() {
    if (mAutomationState.load() == kReadyState) {
        NLog::Write(mAutomationLog, NLogCategory::Automation, 7,
                    "Automation Ready: Starting ExecutePhases");
        SetAutomationState(kWaitingForTray);
    }
    // The inner loop runs the handlers; the outer one enters the try block again after a recovery
    // that let the cycle go on. Recoveries that end in a throw leave RunCycle altogether, and so
    // does an exception thrown inside a recovery, because the handlers below do not catch each
    // other's.
    while (!Stopped() && GetState() == kRunning) {
        try {
            while (!Stopped() && GetState() == kRunning) {
                switch (mAutomationState.load()) {
                    case kWaitingForTray:
                        WaitForTray();
                        break;
                    case kProcessFirstLens:
                        ProcessFirstLens();
                        break;
                    case kProcessOneTray:
                        ProcessOneTray();
                        break;
                    case kProcessMultTray:
                        ProcessMultTray();
                        break;
                    case kFlushTray:
                        FlushTray();
                        // After a stop the flush state is kept, and the loop condition ends the
                        // run.
                        if (!Stopped()) {
                            SetAutomationState(kWaitingForTray);
                        }
                        break;
                    default:
                        NLog::Write(mAutomationLog, NLogCategory::Automation, 7,
                                    "Execute State: Default");
                        break;
                }
            }
        } catch (const NAutomationException& e) {
            const int32_t number = e.GetNumber();
            switch (number) {
                case kNoLensInTray:
                    NLog::Write(mAutomationLog, NLogCategory::Automation, 1,
                                "***No lens in tray***");
                    // Besides clearing the arm this may still process the tray's other lens. It
                    // normally ends by setting the flush state, so the run continues with the next
                    // tray.
                    ProcessNoLensInTray();
                    break;
                case kFinishedLensNotHeld:
                case kLensLost:
                    NLog::Write(mAutomationLog, NLogCategory::Automation, 7,
                                "***Lens fell off loader or chuck***");
                    // Puts the machine into a condition for the operator first, then passes the
                    // error on, which ends the run.
                    ProcessLensFellOff();
                    throw;
                case kNoBarcode:
                    NLog::Write(mAutomationLog, NLogCategory::Automation, 1, "%s",
                                mNoJobForBarcode.exchange(false)
                                    ? "FLUSHING TRAY! ***No job data for the barcode read***"
                                    : "FLUSHING TRAY! ***No barcode was read***");
                    SetAutomationState(kFlushTray);
                    break;
                case kJobDataError:
                    NLog::Write(mAutomationLog, NLogCategory::Automation, 1,
                                "***Error in Job Data***");
                    ProcessJobDataError();
                    break;
                case kTrayNotCounted:
                    NLog::Write(mAutomationLog, NLogCategory::Automation, 7,
                                "***Tray not sensed at inlet***");
                    ReleaseAndFlushTray();
                    throw;
                case kClampInTheWay:
                    NLog::Write(mAutomationLog, NLogCategory::Automation, 7,
                                "***Tried to load lens with clamp closed/spindle on***");
                    throw;
                default:
                    NLog::Write(mAutomationLog, NLogCategory::Automation, 1,
                                "NAutomationException Error: %d", number);
                    // The state is left as it was, so after the report the same handler runs
                    // again.
                    mErrorNumber.store(number);
                    Post(kAutomationErrorHint);
                    break;
            }
        }
    }
}

void NAutomationCycle::EndCycle() {
    NCycleMachine* machine = GetParts();
    int32_t position = mMachineLensPosition.load();
    NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "EndCycle()");
    NEdgingCycle* edging = mEdgingSource.load();
    // The wait is limited, and the steps below run whether or not the edging cycle has ended by
    // then.
    if (edging != nullptr && edging->GetState() != kFinished) {
        edging->WaitUntilFinished(kEndWaitSeconds);
    }
    ParkArm();
    // If vacuum 2 senses a lens while another is in the machine, the machine's lens goes to
    // mRawLensPosition instead of mMachineLensPosition. This is decided before ReturnHeldLenses
    // deals with the held lenses.
    if (Arm().IsVacuum2Sensed() && mLensInMachine.load()) {
        position = mRawLensPosition.load();
    }
    Conveyor().ClearAbort();
    ReturnHeldLenses();
    if (mLensInMachine.load()) {
        try {
            // Any failure here is swallowed after parking the arm, because the belt, tray lock,
            // clamp, probe and doors below still have to be brought to their end positions.
            GetLensFromMachine(position);
        } catch (...) {
            NLog::Write(mAutomationLog, NLogCategory::Automation, 1,
                        "Taking the last lens out failed: parking the arm");
            ParkArm();
        }
    }
    Conveyor().StopBelt();
    ReleaseTrayIfLocked();
    Arm().MoveAutomationArmUp(false);
    // With trays left, the first three stoppers are kept lowered while the error is posted. After
    // that all four get back their normal raising, with a limit of 0 trays.
    if (Conveyor().GetTrayCount() > 0) {
        LetOneTrayPassFirstThree();
        mErrorNumber.store(kTraysLeft);
        Post(kTraysLeftHint);
        for (int i = 0; i < 4; ++i) {
            Conveyor().GetStopper(i).SetKeepLowered(false);
            Conveyor().GetStopper(i).SetMaxTrays(0);
        }
    }
    if (machine->GetLensClamp()->IsClosed()) {
        machine->GetLensClamp()->Open(false);
    }
    // The probe is raised before the axes travel home.
    machine->GetProbingSystem()->RaiseProbe(true, false);
    machine->GetCoordinateSystem()->MoveToPresetPosition(kHomePreset, kLoaderSpeed,
                                                         machine->GetCollisionConfig(), kAllAxes);
    Door().Close(false);
    machine->GetFrontDoor()->Open(true, false);
    machine->GetMotionBoard()->SetAbortRequest(false);
}

void NAutomationCycle::Stop() {
    NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "SmoothStop()");
    // Before the pause is looked at: a pause armed after this sees the stop (ArmPause).
    SetStopFlag(true);
    {
        const std::lock_guard<std::mutex> lock(mPauseLock);
        // Clearing the flag together with the release makes a late ResumeCycle find no pause, so
        // the semaphore is not released twice for one wait.
        if (mPaused) {
            mPaused = false;
            mPauseSemaphore.Release();
        }
    }
    // Holding mCreateEC keeps the cycle's thread from replacing or deleting the edging cycle while
    // Stop is called on it.
    mCreateEC.Wait();
    if (mEdgingCycle != nullptr) {
        mEdgingCycle->Stop();
    }
    // Given back before ResumeEdgingCycle, which may poll for up to kEdgingReadyMs; the cycle's
    // thread needs mCreateEC to take or replace the edging cycle in that time.
    mCreateEC.Release();
    ResumeEdgingCycle();
    // A conveyor move that does not complete turns the stop into an unrecoverable error with the
    // red light on.
    if (Conveyor().WaitForMoveDone()) {
        return;
    }
    Lights(NLightsPart::RED, true);
    UnrecoverableError(kConveyorAborted);
}

// ---------------------------------------------------------------------------- states

void NAutomationCycle::WaitForTray() {
    NCycleMachine* machine = GetParts();
    Lights(NLightsPart::YELLOW, false);
    if (!Conveyor().IsBeltRunning()) {
        Conveyor().WriteIOConveyor(NConveyor::kForward, false);
    }
    // Ends on the inlet sensor or on a stop. The half second after it gives the tray count time to
    // follow the sensor.
    while (!Conveyor().GetStopper(0).IsSensed() && !Stopped()) {
        NUtils::NClock::Sleep(kTrayPollMs);
    }
    NUtils::NClock::Sleep(500);
    if (Stopped()) {
        return;
    }
    // A tray is sensed but none is counted, so the two disagree; RunCycle then lowers the stoppers
    // and ends the run.
    if (Conveyor().GetTrayCount() == 0) {
        throw NAutomationException(kTrayNotCounted);
    }
    SetAutomationState(kProcessFirstLens);
    machine->GetTowerLights()->SetLight(NLightsPart::YELLOW, false, false);
    machine->GetTowerLights()->SetLight(NLightsPart::GREEN, true, false);
}

void NAutomationCycle::RequireEyes() const {
    if (mNumOfEyes.load() == 0) {
        // A job without an eye to process gives the loader nothing to load.
        throw NAutomationException(kJobDataError);
    }
}

void NAutomationCycle::RequireJobData() {
    // Observers are asked for the job first and mCurrentJob is read right after, so the job or the
    // error flag must be in place when Post returns. A null job, an invalid one and a reported
    // data error all end in the same exception.
    Post(kJobDataWantedHint);
    NJob* job = mCurrentJob.load();
    if (mJobDataError.load() || job == nullptr || !job->IsValid()) {
        throw NAutomationException(kJobDataError);
    }
}

void NAutomationCycle::ProcessFirstLens() {
    NTrayLockerPart& locker = Conveyor().GetTrayLocker();
    if (locker.IsReleased()) {
        locker.Lock(false);
        NLog::Write(mAutomationLog, NLogCategory::Automation, 6, "Lock Tray");
        NUtils::NClock::Sleep(500);
    }
    WaitForJobData();
    // WaitForJobData returns normally whether or not it got anything. It also clears mBarcodeRead
    // when there is no job for a barcode, so this one test covers both cases.
    if (!mBarcodeRead.load()) {
        throw NAutomationException(kNoBarcode);
    }
    RequireJobData();
    // Works from the job just checked and sets the number of eyes and the lens positions that
    // RequireEyes, CreateEdgingCycle and the choice of position below rely on.
    FillEyeData();
    RequireEyes();
    if (Stopped()) {
        return;
    }
    NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "Starting 1st EdgingCycle");
    // The edging cycle is started before its lens is loaded, so it can prepare while the arm
    // works; it then waits for the loader to resume it.
    CreateEdgingCycle(false);
    PutLensInMachine(mLensInPosA.load() ? NConveyor::kPositionA : NConveyor::kPositionB);
    if (Stopped()) {
        return;
    }
    const int trays = Conveyor().GetTrayCount();
    NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "Number of trays on belt: %d", trays);
    // One tray is finished on its own, while with two trays the work on the first overlaps with
    // loading from the second.
    if (trays == 1) {
        SetAutomationState(kProcessOneTray);
    } else if (trays == 2) {
        SetAutomationState(kProcessMultTray);
    }
}

void NAutomationCycle::ProcessOneTray() {
    // With two eyes the second lens is already taken from position B while the first is being
    // edged, so the machine can be reloaded as soon as it is done.
    if (mNumOfEyes.load() == 2) {
        GetAndHoldLens(NConveyor::kPositionB);
    }
    if (Stopped()) {
        return;
    }
    // False means the edging cycle ended in error. It stays in mEdgingCycle then, and the state is
    // not moved on.
    if (!WaitForEdgingCycle(false)) {
        return;
    }
    if (Stopped()) {
        return;
    }
    if (mNumOfEyes.load() == 1) {
        GetLensFromMachine(mMachineLensPosition.load());
        if (Stopped()) {
            return;
        }
    } else {
        Post(kSecondLensHint);
        NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "Starting 2nd EdgingCycle");
        // Two-eye tray: the second cycle is created, the arm swaps the held lens for the finished
        // one, the first lens goes back to A, the tray moves to B, and the second lens is put
        // there when its edging is done.
        CreateEdgingCycle(true);
        PutAndGetLensFromMachine();
        if (Stopped()) {
            return;
        }
        PutFinishedLens(NConveyor::kPositionA);
        if (Stopped()) {
            return;
        }
        MoveTray(NConveyor::kPositionB);
        if (WaitForEdgingCycle(false) && !Stopped()) {
            GetLensFromMachine(NConveyor::kPositionB);
        } else {
            return;
        }
    }
    if (!Stopped()) {
        SetAutomationState(kFlushTray);
    }
}

void NAutomationCycle::ProcessMultTray() {
    // One pass finishes the tray in front and loads the first lens of the tray behind it, which is
    // the tray in front for the next pass. The loop ends when no usable next tray follows, on a
    // stop or on an edging error.
    for (;;) {
        if (mNumOfEyes.load() == 2) {
            NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "Entering 2 eye tray case");
            GetAndHoldLens(NConveyor::kPositionB);
            if (Stopped()) {
                return;
            }
            if (!WaitForEdgingCycle(false)) {
                return;
            }
            if (Stopped()) {
                return;
            }
            Post(kSecondLensHint);
            CreateEdgingCycle(true);
            PutAndGetLensFromMachine();
            if (Stopped()) {
                return;
            }
            PutFinishedLens(NConveyor::kPositionA);
        }
        if (Stopped()) {
            return;
        }
        MoveTray(NConveyor::kPositionC);
        if (Stopped()) {
            return;
        }
        NUtils::NClock::Sleep(2000);
        // With no tray at the inlet the flag must be cleared by hand: it is still true from the
        // present tray and would make the code below look for a next job.
        if (Conveyor().GetStopper(0).IsSensed()) {
            WaitForJobData();
        } else {
            mBarcodeRead.store(false);
        }
        if (Stopped()) {
            return;
        }
        if (mBarcodeRead.load()) {
            // The next tray is judged by mNextJob, because the lens in the machine still belongs
            // to the present tray. FillEyeData is called only after the edging wait, since it
            // overwrites the eye count and lens positions.
            NJob* next = mNextJob.load();
            const bool left = next != nullptr && next->ProcessLeftEye();
            const bool right = next != nullptr && next->ProcessRightEye();
            const int32_t firstEye = mFirstEye.load();
            NLog::Write(mAutomationLog, NLogCategory::Automation, 7,
                        "DoLeftEye: %d DoRightEye: %d GetFirstEye: %d", left ? 1 : 0, right ? 1 : 0,
                        static_cast<int>(firstEye));
            // True if the next tray has a lens at its first place. Example: with kLeftEye as first
            // eye, a job for the left eye or for both eyes passes, while one for the right eye
            // alone has its lens at the second place and takes the other branch.
            if ((left && firstEye == kLeftEye) || (right && firstEye == kRightEye)) {
                NLog::Write(mAutomationLog, NLogCategory::Automation, 7,
                            "Entering lens at C position case");
                // The next tray's lens is picked up before the belt goes back to the place for the
                // finished lens, so the machine can be swapped in one visit.
                GetAndHoldLens(NConveyor::kPositionC);
                if (Stopped()) {
                    return;
                }
                MoveTray(mMachineLensPosition.load());
                if (!WaitForEdgingCycle(false) || Stopped()) {
                    return;
                }
                RequireJobData();
                FillEyeData();
                RequireEyes();
                NUtils::NClock::Sleep(500);
                CreateEdgingCycle(false);
                PutAndGetLensFromMachine();
                if (Stopped()) {
                    return;
                }
                PutFinishedLens(mMachineLensPosition.load());
                if (Stopped()) {
                    return;
                }
                FlushTray();
                // The lens now in the machine came from the first place of its tray. This is set
                // after PutFinishedLens has used the old value for the previous lens.
                mMachineLensPosition.store(NConveyor::kPositionA);
            } else {
                NLog::Write(mAutomationLog, NLogCategory::Automation, 7,
                            "Entering NO lens at C Position case");
                MoveTray(mMachineLensPosition.load());
                if (!WaitForEdgingCycle(false)) {
                    return;
                }
                // Nothing is held for a swap in this case: the machine is emptied and the old tray
                // flushed before the new tray's lens is loaded from B.
                GetLensFromMachine(mMachineLensPosition.load());
                if (Stopped()) {
                    return;
                }
                FlushTray();
                if (Stopped()) {
                    return;
                }
                RequireJobData();
                FillEyeData();
                RequireEyes();
                NUtils::NClock::Sleep(500);
                CreateEdgingCycle(false);
                PutLensInMachine(NConveyor::kPositionB);
            }
        }
        // No next tray, or one without a usable barcode or job: the present lens is finished
        // without loading another.
        if (!mBarcodeRead.load()) {
            NLog::Write(mAutomationLog, NLogCategory::Automation, 7,
                        "Entering barcode not read case");
            MoveTray(mMachineLensPosition.load());
            if (!WaitForEdgingCycle(false)) {
                return;
            }
            GetLensFromMachine(mMachineLensPosition.load());
            if (Stopped()) {
                return;
            }
            // The second tray on the belt is the one that could not be identified, so it is sent
            // out together with the finished one.
            if (Conveyor().GetTrayCount() == 2) {
                mFlushTwoTrays.store(true);
            }
            FlushTray();
        }
        if (Stopped()) {
            return;
        }
        if (!mBarcodeRead.load() || GetState() != kRunning) {
            SetAutomationState(kWaitingForTray);
            return;
        }
    }
}

void NAutomationCycle::FlushTray() {
    if (mFlushTwoTrays.load()) {
        Conveyor().FlushTwoTrays();
        Post(kTwoTraysFlushedHint);
    } else {
        Conveyor().FlushOneTray();
    }
    Conveyor().SetPosition(NConveyor::kPositionA);
    // The request for two trays holds for one flush; left set, it would send out a tray still to
    // be processed next time.
    mFlushTwoTrays.store(false);
}

void NAutomationCycle::WaitForJobData() {
    // The pause is set before the reader is triggered: its answer may come at once, from its own
    // thread, and must find the cycle paused. A stopped cycle neither reads nor asks for the job.
    if (!ArmPause()) {
        return;
    }
    mNoJobForBarcode.store(false);
    Conveyor().GetBarCodeReader().Trigger();
    WaitPause();
    // This first pause was for the barcode. Without one there is nothing to ask the host for, and
    // callers find mBarcodeRead false.
    if (Stopped() || !mBarcodeRead.load()) {
        return;
    }
    do {
        // Cleared before the request is posted, because the answer may set it again before
        // WaitPause is reached.
        mRetryJobData.store(false);
        if (!ArmPause()) {
            return;
        }
        Post(kBarcodeReadHint);
        WaitPause();
        if (mRetryJobData.load()) {
            mNoJobData.store(false);
            if (mEdgingSource.load() != nullptr) {
                // Uses the delay to let a running edging cycle finish. It is taken down here, so a
                // later WaitForEdgingCycle finds none and returns true at once.
                WaitForEdgingCycle(false);
            }
            NUtils::NClock::Sleep(kHostRetryMs);
            Post(kHostRetryHint);
        }
    } while (mRetryJobData.load() && !Stopped());
    // A barcode without a job is turned into "not read", so callers have one case to handle;
    // mNoJobForBarcode keeps the real reason for the log.
    if (mNoJobData.load()) {
        mNoJobData.store(false);
        mBarcodeRead.store(false);
        mNoJobForBarcode.store(true);
    } else {
        NLog::Write(mAutomationLog, NLogCategory::Automation, 7,
                    "Job Data Downloaded, Cycle Resumes...");
    }
}

void NAutomationCycle::FillEyeData() {
    NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "FillEyeData()");
    NJob* job = mCurrentJob.load();
    const bool left = job != nullptr && job->ProcessLeftEye();
    const bool right = job != nullptr && job->ProcessRightEye();
    // With both eyes the job's active eye is edged first and both tray places count as filled.
    if (left && right) {
        mNumOfEyes.store(2);
        mFirstLensEye = job->GetActiveEye();
        mSecondLensEye = job->GetOtherEye();
        mLensInPosA.store(true);
        mLensInPosB.store(true);
    } else if (left || right) {
        mNumOfEyes.store(1);
        mFirstLensEye = left ? job->GetLeftEye() : job->GetRightEye();
        mSecondLensEye = nullptr;
        const int32_t firstEye = mFirstEye.load();
        // Position A belongs to the first eye and B to the other. Example: first eye right and a
        // job for the left eye alone give atB true, so the single lens is fetched from B.
        const bool atB = (left && firstEye == kRightEye) || (right && firstEye == kLeftEye);
        mLensInPosA.store(!atB);
        mLensInPosB.store(atB);
    } else {
        NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "No Eye Data");
        mNumOfEyes.store(0);
        mFirstLensEye = nullptr;
        mSecondLensEye = nullptr;
        mLensInPosA.store(false);
        mLensInPosB.store(false);
    }
    NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "mNumOfEyes: %d",
                static_cast<int>(mNumOfEyes.load()));
    NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "mLensInPosA: %d",
                mLensInPosA.load() ? 1 : 0);
    NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "mLensInPosB: %d",
                mLensInPosB.load() ? 1 : 0);
}

// ---------------------------------------------------------------------------- edging cycles

std::unique_ptr<NEdgingCycle> NAutomationCycle::MakeEdgingCycle(NEye* eye, NCycleParams* params) {
    return std::make_unique<NEdgingCycle>(GetParts(), eye, *params, NEdgingCycle::kByAutomation);
}

void NAutomationCycle::CreateEdgingCycle(bool second) {
    NCycleParams* params = mCycleParams.load();
    NEye* eye = second ? mSecondLensEye : mFirstLensEye;
    // Returns without a cycle and without an error, so callers test Stopped before relying on one.
    if (Stopped() || params == nullptr) {
        return;
    }
    if (eye == nullptr) {
        // Never an edging cycle for an eye the job does not process.
        throw NAutomationException(kJobDataError);
    }
    mCreateEC.Wait();
    // The owner and the raw pointer change under the same semaphore that Stop takes, so Stop meets
    // either the old cycle or the new one. The old one is kept in a local to be ended outside the
    // guard, where a wait of up to two minutes does not block Stop.
    std::unique_ptr<NEdgingCycle> old = std::move(mEdgingCycle);
    mEdgingCycle = MakeEdgingCycle(eye, params);
    NEdgingCycle* edging = mEdgingCycle.get();
    mEdgingSource.store(edging);
    mCreateEC.Release();
    if (old != nullptr) {
        // Only an ended cycle is replaced (one in error stays until it has ended).
        old->Detach(this);
        old->WaitUntilFinished(kEndWaitSeconds);
        old.reset();
    }
    // Attached before the start, so that an error early in the preparation still reaches Update.
    edging->Attach(this);
    edging->StartWithoutMachine();
}

std::unique_ptr<NEdgingCycle> NAutomationCycle::TakeEdgingCycle() {
    mCreateEC.Wait();
    // Ownership and mEdgingSource are given up together. The caller then owns the cycle and must
    // detach it before letting it go.
    std::unique_ptr<NEdgingCycle> edging = std::move(mEdgingCycle);
    mEdgingSource.store(nullptr);
    mCreateEC.Release();
    return edging;
}

bool NAutomationCycle::WaitForEdgingCycle(bool quiet) {
    NEdgingCycle* edging = mEdgingSource.load();
    if (edging == nullptr) {
        // No edging cycle counts as finished, so callers may wait again after an earlier wait has
        // taken the cycle down.
        return true;
    }
    NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "Wait for Edging Cycle to complete");
    // There is no test for a stop here: the wait relies on Stop having stopped and resumed the
    // edging cycle, which then reaches kFinished.
    while (edging->GetState() != kFinished) {
        NUtils::NClock::Sleep(kEdgingPollMs);
    }
    NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "Edging Cycle Finished, Wait Over");
    if (edging->IsInError()) {
        // A cycle in error is left in place with its error codes; it goes when it is replaced or
        // when this object is destroyed.
        return false;
    }
    if (!quiet) {
        Post(kEdgingDoneHint);
    }
    // Taken after the hint is posted, so the finished cycle still exists while observers are told.
    // It is destroyed on return.
    std::unique_ptr<NEdgingCycle> ended = TakeEdgingCycle();
    if (ended != nullptr) {
        ended->Detach(this);
    }
    return true;
}

void NAutomationCycle::ResumeEdgingCycle() {
    NEdgingCycle* edging = mEdgingSource.load();
    if (edging == nullptr) {
        return;
    }
    NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "Resuming Edging Cycle");
    // The edging cycle waits for the loader only once its preparation got there; a release
    // before that would be lost, so give a cycle still on its way the time to arrive.
    const uint32_t start = GetMilliseconds();
    // Ends when the cycle waits, is stopping, has left its preparation, or two minutes have
    // passed. The resume is given in each of these cases.
    while (!edging->IsWaiting() && !edging->IsStopping() &&
           (edging->GetState() == kReady || edging->GetState() == kPreparing) &&
           GetElapsedMilliseconds(start) < kEdgingReadyMs) {
        NUtils::NClock::Sleep(20);
    }
    edging->Resume();
}

bool NAutomationCycle::StopEdgingCycle() {
    NEdgingCycle* edging = mEdgingSource.load();
    if (edging == nullptr) {
        return true;
    }
    // The stop is set before the resume, so a cycle released from its wait for the loader finds it
    // and does not begin edging. The quiet wait leaves out the hint that a lens is done.
    edging->Stop();
    edging->Resume();
    return WaitForEdgingCycle(true);
}

// ---------------------------------------------------------------------------- recoveries

void NAutomationCycle::ReleaseTrayIfLocked() {
    NTrayLockerPart& locker = Conveyor().GetTrayLocker();
    if (locker.IsLocked()) {
        NLog::Write(mAutomationLog, NLogCategory::Automation, 6, "Release Tray");
        locker.Release(false);
        NUtils::NClock::Sleep(100);
    }
}

void NAutomationCycle::LetOneTrayPassFirstThree() {
    for (int i = 0; i < 3; ++i) {
        // The stoppers stay like this after the call; EndCycle sets them back if it finds trays on
        // the belt.
        Conveyor().GetStopper(i).SetKeepLowered(true);
        Conveyor().GetStopper(i).SetMaxTrays(1);
    }
}

void NAutomationCycle::ProcessNoLensInTray() {
    NLoaderArmPart& arm = Arm();
    // Vacuum 1 is turned off and the arm raised before anything else moves, since the pick-up
    // failed with the arm down at the tray or in the machine.
    arm.Vacuum1(false);
    arm.MoveAutomationArmUp(false);
    if (arm.IsArmOut()) {
        ProcessMissingLens();
    } else {
        NLog::Write(mAutomationLog, NLogCategory::Automation, 7,
                    "Arm inside machine, recovering...");
        // Inside the machine the slide is drawn in first, on loader type 0, and the arm is swung
        // out after that. Each move gets a pause to finish.
        if (arm.IsSlideOut() && LoaderType() == 0) {
            arm.MoveSlideIn(false);
            NUtils::NClock::Sleep(2000);
        }
        if (arm.IsArmIn()) {
            arm.RotateArmOutsideMachine(false);
            NUtils::NClock::Sleep(1000);
        }
    }
    SetAutomationState(kFlushTray);
}

void NAutomationCycle::ProcessMissingLens() {
    NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "ProcessMissingLens()");
    if (Stopped()) {
        return;
    }
    // The tray's position tells which lens was missing: at B the second one, at C the first one of
    // the next tray, at A the first one of the present tray.
    const int position = Conveyor().GetPosition();
    if (position == NConveyor::kPositionB) {
        NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "MissingLens - Pos B");
        // A lens in the machine is the tray's other one, so it is finished and put back. With an
        // empty machine the edging cycle was started for the missing lens and is stopped.
        if (mLensInMachine.load()) {
            MoveTray(NConveyor::kPositionA);
            if (WaitForEdgingCycle(false)) {
                GetLensFromMachine(Conveyor().GetPosition());
            }
        } else {
            StopEdgingCycle();
        }
        return;
    }
    if (position == NConveyor::kPositionC) {
        NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "MissingLens - Pos C");
        // mLensInPosB still describes the old tray here, and the machine's lens has to go back to
        // that tray. It is overwritten by FillEyeData further down, once the old tray has been
        // flushed.
        MoveTray(mLensInPosB.load() ? NConveyor::kPositionB : NConveyor::kPositionA);
        if (!WaitForEdgingCycle(false)) {
            return;
        }
        GetLensFromMachine(Conveyor().GetPosition());
        FlushTray();
        if (Stopped()) {
            return;
        }
        RequireJobData();
        FillEyeData();
        RequireEyes();
        // From here the new tray stands where a tray at A would, and the code goes on into the
        // case for A to try its second lens.
        NUtils::NClock::Sleep(500);
    } else if (position != NConveyor::kPositionA) {
        return;
    }
    NLog::Write(mAutomationLog, NLogCategory::Automation, 7, "MissingLens - Pos A");
    // The cycle prepared for the missing first lens cannot be used for the second eye, so it is
    // ended before another is created.
    if (mEdgingSource.load() != nullptr && !StopEdgingCycle()) {
        return;
    }
    if (!mLensInPosB.load() || Stopped()) {
        return;
    }
    Post(kSecondLensHint);
    if (mEdgingSource.load() == nullptr) {
        CreateEdgingCycle(true);
    }
    if (Stopped()) {
        return;
    }
    try {
        PutLensInMachine(NConveyor::kPositionB);
        if (WaitForEdgingCycle(false)) {
            GetLensFromMachine(NConveyor::kPositionB);
        }
    } catch (const NAutomationException& e) {
        // Both lenses missing is handled here by clearing the arm and stopping the new cycle, and
        // the caller then flushes the tray. Other errors go on to the caller and leave RunCycle.
        if (e.GetNumber() != kNoLensInTray) {
            throw;
        }
        NLog::Write(mAutomationLog, NLogCategory::Automation, 1, "2nd Lens missing...");
        Arm().MoveAutomationArmUp(false);
        Arm().Vacuum1(false);
        StopEdgingCycle();
    }
}

void NAutomationCycle::ProcessLensFellOff() {
    NCycleMachine* machine = GetParts();
    ParkArm();
    NEdgingCycle* edging = mEdgingSource.load();
    if (edging != nullptr) {
        // A cycle that is already edging is left to finish its lens. One in another state, such as
        // waiting for the lost lens, is stopped and released from its wait.
        if (edging->GetState() == kRunning) {
            WaitForEdgingCycle(false);
        } else {
            edging->Stop();
            ResumeEdgingCycle();
            edging->WaitUntilFinished(kFellOffWaitSeconds);
        }
    }
    ReturnHeldLenses();
    // Only the Y value of 20 matters, as kYAxis limits the move to that axis. It is made before
    // the front door is opened.
    const NCS_AxisPosition target(0.0, 20.0, 0.0, 0.0, 0.0);
    machine->GetCoordinateSystem()->MoveTo(target, kRecoverySpeed, machine->GetCollisionConfig(),
                                           kYAxis);
    machine->GetFrontDoor()->Open(true, false);
    Conveyor().StopBelt();
    ReleaseTrayIfLocked();
    LetOneTrayPassFirstThree();
}

void NAutomationCycle::ProcessJobDataError() {
    // Cleared at once, or the next tray's RequireJobData would fail on the old error.
    mJobDataError.store(false);
    int32_t position = mMachineLensPosition.load();
    if (Arm().IsVacuum2Sensed()) {
        // A lens on vacuum 2 means a second tray may be involved, so both are flushed. This has to
        // be read before ReturnHeldLenses takes care of the held lens.
        mFlushTwoTrays.store(true);
        if (mLensInMachine.load()) {
            position = mRawLensPosition.load();
        }
    }
    ReturnHeldLenses();
    if (mLensInMachine.load()) {
        GetLensFromMachine(position);
    }
    SetAutomationState(kFlushTray);
}

void NAutomationCycle::ReleaseAndFlushTray() {
    // No tray is moved by the belt here: it is stopped, the tray unlocked and the stoppers
    // lowered, and RunCycle then passes the error on.
    Conveyor().StopBelt();
    ReleaseTrayIfLocked();
    LetOneTrayPassFirstThree();
}

// ---------------------------------------------------------------------------- updates

void NAutomationCycle::Update(NObservable* source, NHint hint) {
    // Sources are told apart by address, because the reader, the conveyor and the edging cycle all
    // report through this one method.
    const NObservable* reader = &Conveyor().GetBarCodeReader().GetNotices();
    if (source == reader && hint == NBarCodeReader::kBarcodeRead) {
        // The result is stored before the resume, because the cycle's thread reads mBarcodeRead as
        // soon as it wakes. The same order holds for the case without a barcode.
        mBarcodeRead.store(true);
        ResumeCycle();
        return;
    }
    if (source == reader && hint == NBarCodeReader::kNoBarcode) {
        NLog::Write(mAutomationLog, NLogCategory::Automation, 7,
                    "Sending Event: No barcode was read");
        mBarcodeRead.store(false);
        ResumeCycle();
        return;
    }
    if (source == &Conveyor().GetNotices()) {
        Post(kConveyorHint);
        return;
    }
    NEdgingCycle* edging = mEdgingSource.load();
    // The comparison with the present cycle keeps a replaced one from raising an error here; its
    // hint is merely passed on.
    if (edging != nullptr && source == edging) {
        if (edging->GetState() == kUnrecoverableError) {
            // An error of the edging cycle becomes the loader's own error with the same code, and
            // the hint itself is not forwarded.
            UnrecoverableError(edging->GetMachineErrorCode());
            return;
        }
        if (edging->GetState() == kRecoverableError) {
            RecoverableError(edging->GetCycleErrorCode());
            return;
        }
    }
    Post(hint);
}
