/*
 * Runs the planning of one eye: Run makes the plan, then calculates, publishes and waits for one
 * phase after another until the list ends, a calculation fails or Abort is called. Finished paths
 * pass to consumers through two queues and an index list under mQueueLock, and each publication
 * releases mCalcCompleteSemaphore once, so its count matches the queued paths. A further release
 * without a path marks the end. The machine side answers through mCurrentPhase, which mCurrentLock
 * keeps in place during the call. Errors gather in one atomic code whose size decides whether
 * planning stops.
 */
#include "src/phases/NToolPathThread.h"

#include <algorithm>
#include <filesystem>

#include "src/job/NEye.h"
#include "src/materials/NCycleParams.h"
#include "src/phases/NSimplePhases.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NFolders.h"

namespace {

// The interval between log lines while the destructor waits, not a limit on the wait.
constexpr uint32_t kEndWaitMs = 5000;

}  // namespace

NToolPathThread::NToolPathThread() : NThread(0, "NToolPathThread") {}

// The loop has no way out but the thread's end: Run works on phases that mPlan owns, so the
// members must not go while it still runs.
NToolPathThread::~NToolPathThread() {
    RequestEnd();
    while (!WaitForEnd(kEndWaitMs)) {
        NLog::Write(mLog, NLogCategory::Tpl, 2, "Waiting for the tool path thread to end.");
    }
}

void NToolPathThread::SetJob(NEye* eye, NListOfTools* tools, NCycleParams* cycleParams) {
    mInput.eye = eye;
    mInput.tools = tools;
    mInput.cycleParams = cycleParams;
    // The missing parameters are stored as an error that HasError counts, so Run leaves at its
    // first check without making a plan.
    if (cycleParams == nullptr) {
        SetErrorCode(kNoCycleParams);
        NLog::Write(mLog, NLogCategory::Tpl, 4,
                    "Unable to calculate tool path:  Cycle parameters undefined.");
    }
}

void NToolPathThread::SetDataFile(const std::string& fileName, int32_t side) {
    mInput.dataFileName = fileName;
    mInput.dataFileSide = side;
}

// A failed exchange reloads the stored code, so a lasting code set by another thread in between
// ends the loop. For example 25 is replaced by 27, but 7000 stays when 25 arrives.
void NToolPathThread::SetErrorCode(int32_t code) {
    int32_t stored = mErrorCode.load();
    while (stored < 31 && !mErrorCode.compare_exchange_weak(stored, code)) {
    }
}

bool NToolPathThread::HasError() const {
    const int32_t code = mErrorCode.load();
    return code >= 32 || code == kNoPlan;
}

// Gives null before the phase is published and after its path has left the queue. The shared
// pointer keeps the path alive for the caller even when the list drops it.
std::shared_ptr<const NPhaseToolPath> NToolPathThread::FindPhaseToolPath(int32_t index) {
    std::lock_guard<std::mutex> hold(mQueueLock);
    for (const auto& path : mFinishedPaths) {
        if (path->GetIndex() == index) {
            return path;
        }
    }
    return nullptr;
}

// Publish adds one tool and one path together, but they are popped separately. A consumer has to
// take one of each per phase, or the tool no longer belongs to the path at the front.
int32_t NToolPathThread::PopPhaseTool() {
    std::lock_guard<std::mutex> hold(mQueueLock);
    if (mToolQueue.empty()) {
        return -1;
    }
    const int32_t tool = mToolQueue.front();
    mToolQueue.pop_front();
    return tool;
}

std::unique_ptr<NPhaseToolPath> NToolPathThread::PopPhaseToolPath() {
    std::lock_guard<std::mutex> hold(mQueueLock);
    if (mPathQueue.empty()) {
        return nullptr;
    }
    std::unique_ptr<NPhaseToolPath> path = std::move(mPathQueue.front());
    mPathQueue.pop_front();
    const int32_t index = path->GetIndex();
    // The index was read from the path before this, as the queue entry is gone. Consumers that
    // found the shared copy earlier keep it.
    std::erase_if(mFinishedPaths, [index](const auto& p) { return p->GetIndex() == index; });
    return path;
}

// Borrows a count and gives it back, so the question does not use up the release that
// WaitForExecutablePhase needs.
bool NToolPathThread::IsCalculating() {
    if (mCalcCompleteSemaphore.WaitFor(1) != NSemaphore::kTaken) {
        return true;
    }
    mCalcCompleteSemaphore.Release();
    return false;
}

// Takes one semaphore count per path. With path A needing nothing and path B needing execution,
// the first count drops A and the second returns true with B still at the front for the caller to
// pop.
bool NToolPathThread::WaitForExecutablePhase() {
    for (;;) {
        mCalcCompleteSemaphore.Wait();
        std::lock_guard<std::mutex> hold(mQueueLock);
        // An empty queue means that the count came from the end or from Abort. Any positive code
        // ends the wait too, even one below 32 that HasError lets pass.
        if (mPathQueue.empty() || GetErrorCode() > 0) {
            return false;
        }
        const NPhaseToolPath& front = *mPathQueue.front();
        if (front.NeedsExecution() || front.NeedsConfirmation()) {
            return true;
        }
        const int32_t index = front.GetIndex();
        mPathQueue.pop_front();
        if (!mToolQueue.empty()) {
            mToolQueue.pop_front();
        }
        std::erase_if(mFinishedPaths, [index](const auto& p) { return p->GetIndex() == index; });
    }
}

// The data is stored before the phase is told, since the phase receives this object as its source.
// The probe lock is released first because GetProbeData takes the same non-recursive mutex.
void NToolPathThread::SetProbeData(const std::vector<NProbePathPoint>* front,
                                   const std::vector<NProbePathPoint>* back, bool noLens,
                                   bool lensTooThin, bool probeFellOff, double probeOffset) {
    {
        std::lock_guard<std::mutex> hold(mProbeLock);
        mProbe.front = front != nullptr ? *front : std::vector<NProbePathPoint>();
        mProbe.back = back != nullptr ? *back : std::vector<NProbePathPoint>();
        mProbe.noLens = noLens;
        mProbe.lensTooThin = lensTooThin;
        mProbe.probeFellOff = probeFellOff;
        mProbe.probeOffset = probeOffset;
    }
    std::lock_guard<std::mutex> hold(mCurrentLock);
    if (mCurrentPhase != nullptr) {
        mCurrentPhase->OnMachineDone(this);
    }
}

NProbeResult NToolPathThread::GetProbeData() const {
    std::lock_guard<std::mutex> hold(mProbeLock);
    return mProbe;
}

void NToolPathThread::ContinuePhase() {
    std::lock_guard<std::mutex> hold(mCurrentLock);
    if (mCurrentPhase != nullptr) {
        mCurrentPhase->OnMachineDone(this);
    }
}

double NToolPathThread::GetCollisionTiltReduction() const {
    std::lock_guard<std::mutex> hold(mCurrentLock);
    return mCollisionTiltReduction;
}

double NToolPathThread::GetLimitTiltReduction() const {
    std::lock_guard<std::mutex> hold(mCurrentLock);
    return mLimitTiltReduction;
}

double NToolPathThread::GetMaxEdgeThinning() const {
    std::lock_guard<std::mutex> hold(mCurrentLock);
    return mMaxEdgeThinning;
}

// The waiting phase is released too: the owner's stop never hangs on a wait for the machine.
void NToolPathThread::Abort() {
    // The flag is set before the lock is taken. A phase made current earlier is cancelled here,
    // and one made current later finds the flag in SetCurrentPhase, so neither is left waiting.
    mAbort.store(true);
    {
        std::lock_guard<std::mutex> hold(mCurrentLock);
        if (mCurrentPhase != nullptr) {
            mCurrentPhase->CancelMachineWait();
        }
    }
    if (mNbrPhasesSemaphore != nullptr) {
        mNbrPhasesSemaphore->Release();
    }
    mCalcCompleteSemaphore.Release();
}

void NToolPathThread::RequestEnd() {
    RequestStop();
    Abort();
}

// Copies the tilt figures so that consumers read them without touching the phase. A null phase
// leaves the last figures in place.
void NToolPathThread::SetCurrentPhase(NPhase* phase) {
    std::lock_guard<std::mutex> hold(mCurrentLock);
    mCurrentPhase = phase;
    if (phase != nullptr) {
        if (mAbort.load()) {
            phase->CancelMachineWait();
        }
        mCollisionTiltReduction = phase->GetTiltReductionDegrees();
        mLimitTiltReduction = phase->GetLimitTiltReductionDegrees();
        mMaxEdgeThinning = phase->GetMaxEdgeThinning();
    }
}

NToolPathThread::NMadePath NToolPathThread::MakePath(NPhase& phase) {
    NMadePath made;
    made.tool = phase.GetToolNumber();
    made.path = phase.CreatePhaseToolPath();
    // The shared path is a separate copy, so the consumer that pops and owns the first one can
    // change it without affecting those that found it by index.
    made.shared = std::make_shared<const NPhaseToolPath>(*made.path);
    return made;
}

// Shows just the shared copy; the caller keeps the rest of the made path for the later Publish.
void NToolPathThread::Hold(NMadePath& made) {
    {
        std::lock_guard<std::mutex> hold(mQueueLock);
        mHeldPath = made.shared;
    }
    // A consumer that waits for a publication looks for the held path too.
    if (mPublishSemaphore != nullptr) {
        mPublishSemaphore->Release();
    }
}

void NToolPathThread::Publish(NMadePath made) {
    {
        std::lock_guard<std::mutex> hold(mQueueLock);
        // The held path is dropped under the same lock that adds the finished one, so a consumer
        // never sees a moment between the two states.
        mHeldPath.reset();
        mToolQueue.push_back(made.tool);
        mPathQueue.push_back(std::move(made.path));
        mFinishedPaths.push_back(std::move(made.shared));
    }
    ReleaseCalcComplete();
}

std::shared_ptr<const NPhaseToolPath> NToolPathThread::FindHeldPhaseToolPath(int32_t index) {
    std::lock_guard<std::mutex> hold(mQueueLock);
    return mHeldPath != nullptr && mHeldPath->GetIndex() == index ? mHeldPath : nullptr;
}

namespace {

// Static, because the getters return references into it that must outlive the call.
const NPhasePlan& EmptyPlan() {
    static const NPhasePlan empty;
    return empty;
}

}  // namespace

const std::vector<std::unique_ptr<NCyclePhase>>& NToolPathThread::GetPhases() const {
    return (mPlan != nullptr ? *mPlan : EmptyPlan()).phases;
}

const NShape& NToolPathThread::GetFinalShape() const {
    return (mPlan != nullptr ? *mPlan : EmptyPlan()).finalShape;
}

bool NToolPathThread::IsShelfOpen() const {
    return mPlan != nullptr && mPlan->shelfOpen;
}

const std::vector<NShape>& NToolPathThread::GetShelfSegments() const {
    return (mPlan != nullptr ? *mPlan : EmptyPlan()).shelfSegments;
}

void NToolPathThread::CalculatePhase(size_t index, bool& lastFinishingPending) {
    NPhase& phase = *mPlan->phases[index];
    const int32_t type = phase.GetType();
    // The flag has to be set before the first shelving or drilling phase calculates. The caller's
    // variable is cleared so that this happens once, also when the phase is calculated ahead.
    if (lastFinishingPending &&
        (type == NPhaseType::kShelving || type == NPhaseType::kSegmentedShelving ||
         type == NPhaseType::kDrilling)) {
        FlagLastFinishingPhase(*mPlan);
        lastFinishingPending = false;
    }
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Start calculations for phase:  %s",
                phase.GetDisplayName());
    const uint32_t start = GetMilliseconds();
    phase.PrepareCalculation();
    phase.CalculateToolPath();
    NLog::Write(mLog, NLogCategory::Tpl, 6, "Completed phase calculations (%0.3fs).",
                GetElapsedMilliseconds(start) * 0.001);
    mCalculatedCount.fetch_add(1);
}

// Cutting and tool-change phases take nothing from the machine or the operator: what they
// calculate is known once the phases before them are. A verification may be changed by the
// operator's answer to another (the following phases' reset), and a probing phase waits for
// the machine itself.
bool NToolPathThread::MayCalculateAhead(int32_t type) {
    return type == NPhaseType::kRoughing || NPhaseType::IsCutting(type) ||
           type == NPhaseType::kToolChange;
}

void NToolPathThread::Run() {
    if (mProcessorMask != 0) {
        SetAffinity(mProcessorMask);
    }
    auto releasePhaseCount = [this] {
        if (mNbrPhasesSemaphore != nullptr) {
            mNbrPhasesSemaphore->Release();
        }
    };
    // Both semaphores are released even here, or consumers waiting for the count or for a path
    // would stay blocked; the count remains 0.
    if (HasError()) {
        releasePhaseCount();
        ReleaseCalcComplete();
        return;
    }
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Start tool path thread.");
    mInput.firstToolKnown = [this](int32_t position) { mFirstTool.store(position); };
    mPlan = MakePhasePlan(mInput);
    // A plan error below 32 other than kNoPlan is recorded, but the phases are still calculated.
    if (mPlan->errorCode != 0) {
        SetErrorCode(mPlan->errorCode);
    }
    std::vector<std::unique_ptr<NCyclePhase>>& phases = mPlan->phases;
    mPhaseCount.store(static_cast<uint32_t>(phases.size()));
    releasePhaseCount();
    if (HasError() || mAbort.load()) {
        ReleaseCalcComplete();
        NLog::Write(mLog, NLogCategory::Tpl, 4, "Toolpath Complete");
        return;
    }
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing.
    std::filesystem::remove(std::string(NFolders::kTemp) + "/Tarvo Tool Path.dat", ec);

    bool lastFinishingPending = true;
    // The index of a phase calculated while the pause before it awaited the operator; it is
    // published once the pause is answered.
    size_t calculatedAhead = phases.size();
    NMadePath ahead;
    for (size_t i = 0; i < phases.size() && !mAbort.load(); ++i) {
        NPhase& phase = *phases[i];
        const int32_t type = phase.GetType();
        if (i != calculatedAhead) {
            SetCurrentPhase(&phase);
            CalculatePhase(i, lastFinishingPending);
        }
        // Set again after the calculation to copy the tilt figures it produced, and to make a
        // phase calculated ahead current for the first time.
        SetCurrentPhase(&phase);
        // An error from a calculation ahead is met here as well, once the pause has ended. If
        // phase 4 failed during pause 3, its empty path is thus not published.
        if (phase.GetCalculationError() != 0) {
            SetErrorCode(phase.GetCalculationError());
            break;
        }
        Publish(i == calculatedAhead ? std::move(ahead) : MakePath(phase));
        if (type == NPhaseType::kPausing && i + 1 < phases.size() &&
            MayCalculateAhead(phases[i + 1]->GetType())) {
            // The operator's answer takes as long as it takes; the next phase is calculated
            // meanwhile and held, so that the machine does not stand idle for its calculation
            // and its program once the pause is answered. The pause stays the current phase:
            // the answer is its.
            CalculatePhase(i + 1, lastFinishingPending);
            calculatedAhead = i + 1;
            if (phases[i + 1]->GetCalculationError() == 0) {
                ahead = MakePath(*phases[i + 1]);
                Hold(ahead);
            }
        }
        phase.WaitForMachine();
        if (type == NPhaseType::kInitialProbing) {
            for (size_t k = i + 1; k < phases.size(); ++k) {
                phases[k]->SetLensData(phase.GetFrontCurve(), phase.GetThickness());
            }
        }
        // Read after the wait, so a consumer must request the reset before it answers the phase.
        // The exchange clears the request, so it acts once.
        if (mResetFollowing.exchange(false)) {
            for (size_t k = i + 1; k < phases.size(); ++k) {
                phases[k]->SetMinSafetyBevelEdge(0.0);
            }
        }
    }
    if (lastFinishingPending && !HasError()) {
        FlagLastFinishingPhase(*mPlan);
    }
    {
        std::lock_guard<std::mutex> hold(mCurrentLock);
        // From here a late answer from the machine side finds no phase and does nothing.
        mCurrentPhase = nullptr;
    }
    {
        // A phase held at a pause that was never answered is not published.
        std::lock_guard<std::mutex> hold(mQueueLock);
        mHeldPath.reset();
    }
    // This release comes without a path: once the queue is drained, it makes
    // WaitForExecutablePhase return false.
    ReleaseCalcComplete();
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Toolpath Complete");
}
