/*
 * Puts a thin, thread-facing front on the planner it owns. The constructor hands the planner the
 * job and pointers to two semaphores that live in this object; Start then launches the thread. The
 * planner signals through those semaphores, and WaitForPhaseCount and WaitForPublication are where
 * consumers block on them, while the remaining calls go straight through to the planner. The
 * destructor has to outlast the thread, because the thread still uses the semaphores.
 */
#include "src/toolpath/NToolPath.h"

#include "src/utils/core/NCpu.h"

NToolPath::NToolPath(std::unique_ptr<NToolPathPlanner> planner, NEye* eye, NListOfTools* tools,
                     NCycleParams* cycleParams)
    : NToolPath(std::move(planner), eye, tools, cycleParams, NUtils::NCpu().GetTotal()) {}

NToolPath::NToolPath(std::unique_ptr<NToolPathPlanner> planner, NEye* eye, NListOfTools* tools,
                     NCycleParams* cycleParams, int32_t logicalProcessors)
    : mPlanner(std::move(planner)) {
    NLog::Write(mLog, NLogCategory::Tpl, 4, "========================================");
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Start new tool path.");
    mPlanner->SetJob(eye, tools, cycleParams);
    mPlanner->SetPhaseCountSemaphore(&mNbrPhasesSemaphore);
    mPlanner->SetPublishSemaphore(&mPublishedSemaphore);
    mPlanner->SetProgressCallback(nullptr);
    // The argument is a bit mask, not a processor number: 2 is binary 10, which selects logical
    // processor 1 alone. With a count of 1 that processor does not exist, so the thread is left
    // unrestricted.
    if (logicalProcessors > 1) {
        // Processor 0 stays free for the screens and the machine threads.
        mPlanner->RestrictToProcessors(2);
        NLog::Write(mLog, NLogCategory::Tpl, 4, "Tool path thread will run from logical CPU #1");
    }
}

// RequestEnd only asks, so the loop waits for the real end, writing a log line after each 5000 ms
// that pass without it. Leaving earlier would destroy the semaphores and the planner under a
// running thread.
NToolPath::~NToolPath() {
    mPlanner->RequestEnd();
    while (!mPlanner->WaitForThreadEnd(kStopWaitMs)) {
        NLog::Write(mLog, NLogCategory::Tpl, 2, "Waiting for the tool path thread to end.");
    }
}

void NToolPath::SetCollisionChecker(NToolPathCollisionChecker* checker) {
    mPlanner->SetCollisionChecker(checker);
}

void NToolPath::SetDataFile(const std::string& fileName, int32_t mode) {
    mPlanner->SetDataFile(fileName, mode);
}

void NToolPath::SetProgressCallback(NProgressCallback callback) {
    mPlanner->SetProgressCallback(callback);
}

void NToolPath::SetDebugDump(const NDebugDump& dump) {
    mPlanner->SetDebugDump(dump);
}

void NToolPath::Start() {
    mPlanner->StartThread();
}

int32_t NToolPath::GetFirstTool() const {
    return mPlanner->GetFirstTool();
}

// The semaphore works as a gate: its count goes from 0 to 1 when the plan is made, a caller takes
// it to 0 and puts it back to 1. Abort opens the gate too, so a returned count does not prove that
// planning succeeded.
int32_t NToolPath::WaitForPhaseCount(bool wait) {
    if (wait) {
        mNbrPhasesSemaphore.Wait();
    } else if (mNbrPhasesSemaphore.WaitFor(0) != NSemaphore::kTaken) {
        return -1;
    }
    // Released again at once, so that every later call passes.
    mNbrPhasesSemaphore.Release();
    return static_cast<int32_t>(mPlanner->GetPhaseCount());
}

std::shared_ptr<const NPhaseToolPath> NToolPath::FindPhaseToolPath(int32_t index) {
    return mPlanner->FindPhaseToolPath(index);
}

std::shared_ptr<const NPhaseToolPath> NToolPath::FindHeldPhaseToolPath(int32_t index) {
    return mPlanner->FindHeldPhaseToolPath(index);
}

// The result of the wait is dropped, so a return may mean a signal or a timeout and the caller
// must look its phase up again. At most one signal is stored: two phases published between waits
// wake the caller once.
void NToolPath::WaitForPublication(uint32_t milliseconds) {
    mPublishedSemaphore.WaitFor(milliseconds);
}

void NToolPath::SendProbeData(const std::vector<NProbePathPoint>* front,
                              const std::vector<NProbePathPoint>* back, bool noLens,
                              bool lensTooThin, bool probeFellOff, double probeOffset) {
    mPlanner->SetProbeData(front, back, noLens, lensTooThin, probeFellOff, probeOffset);
}

void NToolPath::ContinuePhase() {
    mPlanner->ContinuePhase();
}

int32_t NToolPath::GetErrorCode() const {
    return mPlanner->GetErrorCode();
}

bool NToolPath::HasError() const {
    return mPlanner->HasError();
}

void NToolPath::Abort() {
    mPlanner->Abort();
}

int32_t NToolPath::PopPhaseTool() {
    return mPlanner->PopPhaseTool();
}

std::unique_ptr<NPhaseToolPath> NToolPath::PopPhaseToolPath() {
    return mPlanner->PopPhaseToolPath();
}

bool NToolPath::IsCalculating() {
    return mPlanner->IsCalculating();
}

bool NToolPath::WaitForExecutablePhase() {
    return mPlanner->WaitForExecutablePhase();
}

double NToolPath::GetCollisionTiltReduction() const {
    return mPlanner->GetCollisionTiltReduction();
}

double NToolPath::GetLimitTiltReduction() const {
    return mPlanner->GetLimitTiltReduction();
}

double NToolPath::GetMaxEdgeThinning() const {
    return mPlanner->GetMaxEdgeThinning();
}

void NToolPath::ResetFollowingPhases() {
    mPlanner->ResetFollowingPhases();
}
