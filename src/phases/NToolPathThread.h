#pragma once
// The planning thread of one eye of a job: it makes the plan of the eye (MakePhasePlan), then
// calculates its phases one after another ahead of the machine and publishes each finished phase
// as an NPhaseToolPath. The machine side reaches it only through the tool-path queue
// (NToolPath), in one of two styles: by index (FindPhaseToolPath, polled) or by queue
// (WaitForExecutablePhase, PopPhaseTool, PopPhaseToolPath). Probing, pausing and the verify
// phases that ask the operator hold the thread until the machine side calls SetProbeData or
// ContinuePhase. Nothing after a pause is published before the pause is answered, but the phase
// right after it is calculated while the operator is awaited, when it needs nothing from the
// machine or the operator (a cutting or tool-change phase), and held (FindHeldPhaseToolPath) so
// that its program can be written meanwhile.
//
// Ownership of the published paths: the queue holds each path until a consumer pops it (the
// consumer owns it from then on); the index list shares each path with the consumers that found
// it. A path that leaves the queue (popped, or skipped by WaitForExecutablePhase) also leaves the
// index list, so the two styles never hand out the same path twice.
//
// Threads: Run is the planning thread; every other operation runs on a consumer's thread. The
// plan, the phases and the job are touched by the planning thread only, after the set-up and
// before the end; consumers see the published paths and copied figures through the locks below.

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/phases/NCyclePhase.h"
#include "src/phases/NPhasePlan.h"
#include "src/phases/NProbeDataSource.h"
#include "src/toolpath/NToolPathPlanner.h"
#include "src/utils/core/NSemaphore.h"
#include "src/utils/core/NThread.h"

class NToolPathThread : public NThread, public NToolPathPlanner, public NProbeDataSource {
public:
    // Error codes of the planning itself.
    static constexpr int32_t kNoPlan = NPhasePlan::kNoPlan;
    static constexpr int32_t kNoCycleParams = 7000;
    static constexpr int32_t kShelfTooNarrow = NPhasePlan::kShelfTooNarrow;

    NToolPathThread();
    // Ends the thread (it must be able to end: the owner's stop is Abort) before the phases go.
    ~NToolPathThread() override;

    // ---- NToolPathPlanner ----
    void SetJob(NEye* eye, NListOfTools* tools, NCycleParams* cycleParams) override;
    void SetPhaseCountSemaphore(NSemaphore* semaphore) override { mNbrPhasesSemaphore = semaphore; }
    void SetPublishSemaphore(NSemaphore* semaphore) override { mPublishSemaphore = semaphore; }
    void SetCollisionChecker(NToolPathCollisionChecker* checker) override {
        mInput.collisionChecker = checker;
    }
    void SetDataFile(const std::string& fileName, int32_t side) override;
    void SetProgressCallback(NProgressCallback callback) override {
        mInput.progressCallback = callback;
    }
    void SetDebugDump(const NDebugDump& dump) override { mInput.debugDump = dump; }
    void RestrictToProcessors(uint64_t mask) override { mProcessorMask = mask; }
    void StartThread() override { Resume(); }

    uint32_t GetPhaseCount() const override { return mPhaseCount.load(); }
    int32_t GetFirstTool() const override { return mFirstTool.load(); }
    std::shared_ptr<const NPhaseToolPath> FindPhaseToolPath(int32_t index) override;
    std::shared_ptr<const NPhaseToolPath> FindHeldPhaseToolPath(int32_t index) override;
    int32_t PopPhaseTool() override;
    std::unique_ptr<NPhaseToolPath> PopPhaseToolPath() override;
    bool IsCalculating() override;
    bool WaitForExecutablePhase() override;
    void SetProbeData(const std::vector<NProbePathPoint>* front,
                      const std::vector<NProbePathPoint>* back, bool noLens, bool lensTooThin,
                      bool probeFellOff, double probeOffset) override;
    void ContinuePhase() override;
    void ResetFollowingPhases() override { mResetFollowing.store(true); }
    double GetCollisionTiltReduction() const override;
    double GetLimitTiltReduction() const override;
    double GetMaxEdgeThinning() const override;
    int32_t GetErrorCode() const override { return mErrorCode.load(); }
    // 32 or more; and a plan that could not be made at all (no eye or cycle parameters).
    bool HasError() const override;
    void Abort() override;
    void RequestEnd() override;
    bool WaitForThreadEnd(uint32_t timeoutMs) override { return WaitForEnd(timeoutMs); }

    // ---- NProbeDataSource ----
    NProbeResult GetProbeData() const override;

    // A code of 31 or more is kept for good; lower codes may be replaced.
    void SetErrorCode(int32_t code);

    // How many phases have been calculated so far; one may be calculated ahead of its
    // publication (the phase after a pause, while the operator is awaited).
    uint32_t GetCalculatedCount() const { return mCalculatedCount.load(); }

    // The plan, for inspection once the phase count is known (and the final shape); empty
    // before.
    const std::vector<std::unique_ptr<NCyclePhase>>& GetPhases() const;
    const NShape& GetFinalShape() const;
    bool IsShelfOpen() const;
    const std::vector<NShape>& GetShelfSegments() const;

protected:
    void Run() override;
    void Wake() override { Abort(); }

private:
    // Calculates the plan's phase of that index, flagging the last finishing phase first when
    // this phase is the first after the finishing ones.
    void CalculatePhase(size_t index, bool& lastFinishingPending);
    static bool MayCalculateAhead(int32_t type);
    // The phase's path, to publish; a phase calculated ahead is held until then.
    struct NMadePath {
        int32_t tool = 0;
        std::unique_ptr<NPhaseToolPath> path;
        std::shared_ptr<const NPhaseToolPath> shared;
    };
    static NMadePath MakePath(NPhase& phase);
    void Hold(NMadePath& made);
    void Publish(NMadePath made);
    void SetCurrentPhase(NPhase* phase);
    void ReleaseCalcComplete() {
        mCalcCompleteSemaphore.Release();
        if (mPublishSemaphore != nullptr) {
            mPublishSemaphore->Release();
        }
    }

    NLogSource mLog{"ToolPathThread"};
    // Set before the start, read by the planning thread only.
    NPlanInput mInput;
    uint64_t mProcessorMask = 0;
    NSemaphore* mNbrPhasesSemaphore = nullptr;
    NSemaphore* mPublishSemaphore = nullptr;
    NSemaphore mCalcCompleteSemaphore{"mCalcCompleteSemaphore", 0, 0x7fff};

    // The planning thread's own state: the plan, made at the thread's start.
    std::unique_ptr<NPhasePlan> mPlan;

    // Published to the consumers.
    std::atomic<uint32_t> mPhaseCount{0};
    std::atomic<uint32_t> mCalculatedCount{0};
    std::atomic<int32_t> mFirstTool{-1};
    std::atomic<int32_t> mErrorCode{0};
    std::atomic<bool> mAbort{false};
    std::atomic<bool> mResetFollowing{false};

    // guards mToolQueue, mPathQueue, mFinishedPaths and mHeldPath
    mutable std::mutex mQueueLock;
    std::deque<int32_t> mToolQueue;
    std::deque<std::unique_ptr<NPhaseToolPath>> mPathQueue;
    std::vector<std::shared_ptr<const NPhaseToolPath>> mFinishedPaths;
    std::shared_ptr<const NPhaseToolPath> mHeldPath;

    // guards mCurrentPhase and the tilt figures copied from it; OnMachineDone and
    // CancelMachineWait of the current phase run while it is held, so the phase cannot change
    // or end meanwhile
    mutable std::mutex mCurrentLock;
    NPhase* mCurrentPhase = nullptr;
    double mCollisionTiltReduction = 0.0;
    double mLimitTiltReduction = 0.0;
    double mMaxEdgeThinning = 0.0;

    // guards mProbe
    mutable std::mutex mProbeLock;
    NProbeResult mProbe;
};
