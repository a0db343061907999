#pragma once
// The tray automation cycle: on a machine with the tray loader (loader types 0 and 1) it works
// through the trays that arrive on the conveyor by itself. For each tray it waits at the first
// stopper, locks the tray, has the bar code read and the job fetched through the job screen,
// loads the lenses into the machine one after the other with the loader arm, starts an edging
// cycle per lens (started without machine, in the loader's start mode), exchanges finished and
// raw lenses at the chuck, moves the trays along and flushes finished trays off the belt. It
// recovers from missing lenses, unreadable bar codes and unusable job data by flushing the tray;
// lost lenses, an uncounted tray and a loaded clamp end it in error.
//
// Observers get the frame's hints and 3001 to 3009 (see the constants); the job screen answers
// 3001 and 3002 through the setters and ResumeCycle. Hints of the edging cycle and of the bar-code
// reader other than its own two are passed on.
//
// Threads: the frame, the automation states and the transfer sequences run on "Cycle"; Stop, the
// setters and ResumeCycle come from the job screen; Update runs on the notifier's thread (the
// bar-code reader's, the stoppers', the edging cycle's). The job screen's flags are atomics; the
// pause pairs a flag with its semaphore under one lock, under which it also looks at the stop;
// the edging cycle is created, stopped and deleted under the "AutomationCreateEC" semaphore.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "src/cycles/NCycle.h"
#include "src/cycles/loaders/NTrayTransfers.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"
#include "src/utils/core/NSemaphore.h"

class NConveyorPart;
class NCycleParams;
class NEdgingCycle;
class NEye;
class NJob;
class NLoaderArmPart;
class NLoaderDoorPart;

class NAutomationCycle : public NCycle, public NObserver {
public:
    // Notifications to the observers.
    static constexpr NHint kBarcodeReadHint = 3001;
    static constexpr NHint kJobDataWantedHint = 3002;
    static constexpr NHint kSecondLensHint = 3003;
    static constexpr NHint kTraysLeftHint = 3004;
    static constexpr NHint kAutomationErrorHint = 3005;
    static constexpr NHint kTwoTraysFlushedHint = 3006;
    static constexpr NHint kConveyorHint = 3007;
    static constexpr NHint kEdgingDoneHint = 3008;
    static constexpr NHint kHostRetryHint = 3009;

    // Automation states.
    enum AutomationState : int32_t {
        kInitialized = 1,
        kReadyState = 2,
        kWaitingForTray = 3,
        kProcessFirstLens = 4,
        kProcessOneTray = 5,
        kProcessMultTray = 6,
        kFlushTray = 7,
    };

    // Error numbers of the loader cycles.
    static constexpr int32_t kNoLensInTray = 20021;
    static constexpr int32_t kFinishedLensNotHeld = 20023;
    static constexpr int32_t kNoBarcode = 20029;
    static constexpr int32_t kLensLost = 20030;
    static constexpr int32_t kTraysLeft = 20031;
    static constexpr int32_t kJobDataError = 20033;
    static constexpr int32_t kTrayNotCounted = 20034;
    static constexpr int32_t kClampInTheWay = 20035;
    static constexpr int32_t kConveyorAborted = 20036;

    static constexpr int32_t kLeftEye = 'L';
    static constexpr int32_t kRightEye = 'R';

    // A tray cycle over what NCycleMachine offers (the loader's parts among them); its edging
    // cycles run over the same.
    explicit NAutomationCycle(NCycleMachine* machine);
    // Joins the frame first; deletes an edging cycle only once it has ended.
    ~NAutomationCycle() override;

    NAutomationCycle(const NAutomationCycle&) = delete;
    NAutomationCycle& operator=(const NAutomationCycle&) = delete;

    // Sets the stop, releases a pending pause, stops the edging cycle and waits up to 10 s for
    // the conveyor's move; a move that does not end is error 20036.
    void Stop() override;

    // ---- the job screen
    void SetCycleParams(NCycleParams* params) { mCycleParams.store(params); }
    void SetFirstEye(int32_t eye) { mFirstEye.store(eye); }
    int32_t GetFirstEye() const { return mFirstEye.load(); }
    void SetCurrentJob(NJob* job) { mCurrentJob.store(job); }
    NJob* GetCurrentJob() const { return mCurrentJob.load(); }
    void SetNextJob(NJob* job) { mNextJob.store(job); }
    NJob* GetNextJob() const { return mNextJob.load(); }
    // The edging cycle of the lens in the machine, or null.
    NEdgingCycle* GetEdgingCycle() const { return mEdgingSource.load(); }
    int32_t GetErrorNumber() const { return mErrorNumber.load(); }
    void SetBarcodeRead(bool read) { mBarcodeRead.store(read); }
    void SetRetryJobData(bool retry) { mRetryJobData.store(retry); }
    void SetNoJobData(bool none) { mNoJobData.store(none); }
    void SetJobDataError(bool error) { mJobDataError.store(error); }
    // Ends a wait for the bar-code reader or the job screen; logged and dropped when the cycle
    // does not wait.
    void ResumeCycle();

    // ---- read-only
    int32_t GetNumOfEyes() const { return mNumOfEyes.load(); }
    bool IsLensInPosA() const { return mLensInPosA.load(); }
    bool IsLensInPosB() const { return mLensInPosB.load(); }
    AutomationState GetAutomationState() const { return mAutomationState.load(); }
    bool IsPaused() const;
    int32_t GetRawLensPosition() const { return mRawLensPosition.load(); }
    int32_t GetMachineLensPosition() const { return mMachineLensPosition.load(); }
    bool IsLensInMachine() const { return mLensInMachine.load(); }

    void Update(NObservable* source, NHint hint) override;

protected:
    void GetCycleReadyToStart() override;
    void EndCycle() override;
    void RunCycle() override;

    // The edging cycle of one lens (tests give theirs over a plan of their own).
    virtual std::unique_ptr<NEdgingCycle> MakeEdgingCycle(NEye* eye, NCycleParams* params);

    // ---- transfer sequences between the tray at a position (1 A, 2 B, 3 C) and the chuck
    void PutLensInMachine(int32_t position);
    void GetLensFromMachine(int32_t position);
    void GetAndHoldLens(int32_t position);
    void PutFinishedLens(int32_t position);
    void PutAndGetLensFromMachine();
    void ParkArm();
    void ReturnHeldLenses();

    // ---- the automation states and their helpers
    void WaitForTray();
    void ProcessFirstLens();
    void ProcessOneTray();
    void ProcessMultTray();
    void FlushTray();
    void WaitForJobData();
    void FillEyeData();
    void CreateEdgingCycle(bool second);
    bool WaitForEdgingCycle(bool quiet);
    void ResumeEdgingCycle();
    void ProcessNoLensInTray();
    void ProcessMissingLens();
    void ProcessLensFellOff();
    void ProcessJobDataError();
    void ReleaseAndFlushTray();

    void SetAutomationState(AutomationState state);
    // Posts a notification to the observers.
    void Post(NHint hint);
    bool Stopped() const { return IsStopping(); }

    NLogSource mAutomationLog{"AutomationCycle"};

private:
    // Runs the transfer's steps in order for the tray place (1 A, 2 B, 3 C; 0 none).
    void RunTransfer(NTrayTransfers::Transfer transfer, int32_t position);
    // Throws 20030 when the cup holds no lens.
    void CheckCup(int cup) const;
    // Throws 20035 when the clamp stands over the chuck or the spindle turns.
    void MachineCheck() const;
    void DoorOpen();
    void DoorClose();
    void MoveTray(int32_t position);
    // Sets the pause flag, unless the cycle stops (false then, and no wait may follow); the wait
    // follows with WaitPause.
    bool ArmPause();
    void WaitPause();
    // The current job's usability after 3002; throws 20033 when it cannot be used.
    void RequireJobData();
    // Throws 20033 when the job has no eye to process.
    void RequireEyes() const;
    void ReleaseTrayIfLocked();
    void LetOneTrayPassFirstThree();
    // Stops the edging cycle, releases its pause and waits for its end (quiet).
    bool StopEdgingCycle();
    // Takes the edging cycle out under the creation semaphore (null when none).
    std::unique_ptr<NEdgingCycle> TakeEdgingCycle();
    int32_t LoaderType() const;

    // Attaches to the conveyor's and the bar-code reader's notices.
    void AttachToConveyor();
    NLoaderArmPart& Arm() const;
    NLoaderDoorPart& Door() const;
    NConveyorPart& Conveyor() const;

    NSemaphore mPauseSemaphore{"AutomationPause", 0, 1};
    NSemaphore mCreateEC{"AutomationCreateEC", 1, 1};
    std::atomic<NCycleParams*> mCycleParams{nullptr};
    // The edging cycle (owned) and its address for the updates from its thread; both are
    // changed under mCreateEC.
    std::unique_ptr<NEdgingCycle> mEdgingCycle;
    std::atomic<NEdgingCycle*> mEdgingSource{nullptr};
    std::atomic<NJob*> mCurrentJob{nullptr};
    std::atomic<NJob*> mNextJob{nullptr};
    // Written and read on the cycle's thread only.
    NEye* mFirstLensEye = nullptr;
    NEye* mSecondLensEye = nullptr;
    std::atomic<int32_t> mFirstEye{kLeftEye};
    std::atomic<int32_t> mErrorNumber{0};
    std::atomic<int32_t> mNumOfEyes{0};
    std::atomic<bool> mLensInPosA{false};
    std::atomic<bool> mLensInPosB{false};
    // guards mPaused together with the release of the pause semaphore
    mutable std::mutex mPauseLock;
    bool mPaused = false;
    std::atomic<bool> mBarcodeRead{false};
    std::atomic<bool> mJobDataError{false};
    std::atomic<bool> mFlushTwoTrays{false};
    std::atomic<bool> mRetryJobData{false};
    std::atomic<bool> mNoJobData{false};
    // The barcode was read, and the host sent no job for it (the tray is flushed all the same).
    std::atomic<bool> mNoJobForBarcode{false};
    std::atomic<AutomationState> mAutomationState{kInitialized};
    std::atomic<int32_t> mRawLensPosition{0};
    std::atomic<int32_t> mMachineLensPosition{0};
    std::atomic<bool> mLensInMachine{false};
};
