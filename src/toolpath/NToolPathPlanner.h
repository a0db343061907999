#pragma once
// The planning thread as the tool-path queue (NToolPath) drives it. The planning (the phases and
// the thread that calculates them ahead of the machine) lives above the tool-path processors, so
// the queue knows it only through this interface; the planning thread implements it and the
// machine cycle that creates the queue hands it in, created but not started.
//
// Threads: every operation but the thread body is called from the consumers' threads (the edging
// cycle, the G-code generator, the screens) while the planning thread runs. An implementation
// guards its queues and its list of finished paths itself; waiting and signalling go through the
// phase-count semaphore (owned by the queue) and its own "mCalcCompleteSemaphore".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/toolpath/NDebugDump.h"
#include "src/toolpath/NPhaseToolPath.h"

class NEye;
class NListOfTools;
class NCycleParams;
class NSemaphore;
class NToolPathCollisionChecker;

// Progress of a calculation: (user data, done, total); 0 means no callback.
using NProgressCallback = void (*)(void* userData, int32_t done, int32_t total);

class NToolPathPlanner {
public:
    virtual ~NToolPathPlanner() = default;

    // Set-up, before Start. Without cycle parameters SetJob sets the error code 7000 and logs
    // "Unable to calculate tool path:  Cycle parameters undefined.".
    virtual void SetJob(NEye* eye, NListOfTools* tools, NCycleParams* cycleParams) = 0;
    // The semaphore released once when the list of phases is made (and by Abort).
    virtual void SetPhaseCountSemaphore(NSemaphore* semaphore) = 0;
    // The semaphore released whenever a phase is published, and when the planning ends or fails,
    // so that a consumer that looks phases up by index can wait for the next one instead of
    // sleeping; a planning that never releases it leaves that consumer to its polling period.
    virtual void SetPublishSemaphore(NSemaphore* /*semaphore*/) {}
    virtual void SetCollisionChecker(NToolPathCollisionChecker* checker) = 0;
    // The file of the per-phase data document and the eye side handed with it.
    virtual void SetDataFile(const std::string& fileName, int32_t mode) = 0;
    virtual void SetProgressCallback(NProgressCallback callback) = 0;
    // Where and whether every phase dumps its processors' CSV files.
    virtual void SetDebugDump(const NDebugDump& dump) = 0;
    // Restricts the thread to the logical processors of the mask; may be called before the
    // thread starts, and then applies from its start.
    virtual void RestrictToProcessors(uint64_t mask) = 0;
    // Starts the thread; the first call only.
    virtual void StartThread() = 0;

    // Results, read while the thread runs.
    virtual uint32_t GetPhaseCount() const = 0;
    // The tool of the plan's first tool-change phase, -1 while none is known.
    virtual int32_t GetFirstTool() const = 0;
    // The finished path of that sequence index, null while it is not calculated (or after it
    // left the queue through PopPhaseToolPath or WaitForExecutablePhase). The caller shares the
    // path with the planner, so it stays valid for as long as the caller holds it.
    virtual std::shared_ptr<const NPhaseToolPath> FindPhaseToolPath(int32_t index) = 0;
    // The path of the phase of that index when it is calculated but held back by a pause before
    // it that awaits the operator; null otherwise (also once it is published). Its program may be
    // written meanwhile; the phase runs only once FindPhaseToolPath gives it.
    virtual std::shared_ptr<const NPhaseToolPath> FindHeldPhaseToolPath(int32_t) { return nullptr; }
    // The queue of calculated phases' tools, -1 when empty.
    virtual int32_t PopPhaseTool() = 0;
    // The queue of finished paths, null when empty; the caller takes the path over.
    virtual std::unique_ptr<NPhaseToolPath> PopPhaseToolPath() = 0;
    // True while no finished phase is pending; does not consume one.
    virtual bool IsCalculating() = 0;
    // Waits for the next finished path that needs execution or confirmation, dropping the others
    // with their tools; false on abort, on an error code above 0 or when nothing more comes.
    virtual bool WaitForExecutablePhase() = 0;
    // Probe results of a probing phase; wakes the phase that waits for them. The vectors stay
    // the caller's and must live until the call returns.
    virtual void SetProbeData(const std::vector<NProbePathPoint>* front,
                              const std::vector<NProbePathPoint>* back, bool noLens,
                              bool lensTooThin, bool probeFellOff, double probeOffset) = 0;
    // Wakes the current phase after the machine executed it or the operator confirmed it.
    virtual void ContinuePhase() = 0;
    // After the phase in calculation, clear the stored per-phase value of every later phase.
    virtual void ResetFollowingPhases() = 0;
    // Of the current phase: degrees, degrees, mm; 0 when there is none.
    virtual double GetCollisionTiltReduction() const = 0;
    virtual double GetLimitTiltReduction() const = 0;
    virtual double GetMaxEdgeThinning() const = 0;
    // 0 none; a code of 31 or more is never replaced; 32 or more is an error.
    virtual int32_t GetErrorCode() const = 0;
    virtual bool HasError() const = 0;

    // Ending.
    // Sets the abort flag and releases the phase-count semaphore and "mCalcCompleteSemaphore"
    // once each, so that no waiter stays blocked. The phase in calculation still finishes.
    virtual void Abort() = 0;
    // Asks the thread to end as soon as it can: Abort, plus the stop of a running chain and the
    // release of a phase that waits for the machine or the operator. Does not wait.
    virtual void RequestEnd() = 0;
    // Waits at most the time for the thread to end; true when it has ended or never started.
    virtual bool WaitForThreadEnd(uint32_t timeoutMs) = 0;
};
