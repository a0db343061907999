#pragma once
// The tool-path queue: the object through which a machine cycle (the edging cycle, its test
// variants, the tool-size calibration, the cycle simulator) asks for the tool path of a job and
// takes the finished phases one by one while the planning still computes the later ones. It owns
// the planning thread, runs it on its own logical processor when the machine has more than one,
// and forwards the cycle's requests to it.
//
// Threads: the cycle's thread and the G-code generator's thread call it while the planning thread
// computes. The queue itself keeps no state that changes after construction except the phase-count
// semaphore, which is its own lock-free signal; everything else is the planner's, which guards it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/toolpath/NToolPathPlanner.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NSemaphore.h"

class NToolPath {
public:
    // How long the destructor waits for the planning thread between log lines while it ends.
    static constexpr uint32_t kStopWaitMs = 5000;

    // Hands the eye, the tool list and the cycle parameters to the planner (created, not
    // started), gives it the phase-count semaphore and, when the machine has more than one
    // logical processor, restricts it to processor 1.
    NToolPath(std::unique_ptr<NToolPathPlanner> planner, NEye* eye, NListOfTools* tools,
              NCycleParams* cycleParams);
    // The same with the number of logical processors given (instead of counting this machine's).
    NToolPath(std::unique_ptr<NToolPathPlanner> planner, NEye* eye, NListOfTools* tools,
              NCycleParams* cycleParams, int32_t logicalProcessors);
    // Stops the planning thread cooperatively and returns only after it has ended.
    ~NToolPath();

    NToolPath(const NToolPath&) = delete;
    NToolPath& operator=(const NToolPath&) = delete;

    void SetCollisionChecker(NToolPathCollisionChecker* checker);
    void SetDataFile(const std::string& fileName, int32_t mode);
    void SetProgressCallback(NProgressCallback callback);
    void SetDebugDump(const NDebugDump& dump);
    void Start();

    int32_t GetFirstTool() const;
    // With wait, waits until the plan is made; without, answers -1 when it is not made yet.
    // Afterwards every call answers the number of planned phases at once.
    int32_t WaitForPhaseCount(bool wait);
    std::shared_ptr<const NPhaseToolPath> FindPhaseToolPath(int32_t index);
    // The phase of that index calculated while a pause before it awaits the operator; null when
    // there is none or it is published.
    std::shared_ptr<const NPhaseToolPath> FindHeldPhaseToolPath(int32_t index);
    // Waits at most the given time (program milliseconds) for the planning to publish a phase,
    // end or fail, for a consumer that looks phases up by index; one waiter only.
    void WaitForPublication(uint32_t milliseconds);
    void SendProbeData(const std::vector<NProbePathPoint>* front,
                       const std::vector<NProbePathPoint>* back, bool noLens, bool lensTooThin,
                       bool probeFellOff, double probeOffset);
    void ContinuePhase();
    int32_t GetErrorCode() const;
    bool HasError() const;
    void Abort();

    int32_t PopPhaseTool();
    std::unique_ptr<NPhaseToolPath> PopPhaseToolPath();
    bool IsCalculating();
    bool WaitForExecutablePhase();
    double GetCollisionTiltReduction() const;
    double GetLimitTiltReduction() const;
    double GetMaxEdgeThinning() const;
    void ResetFollowingPhases();

private:
    NLogSource mLog{"ToolPath"};
    // released once by the planner when the plan is made (and by Abort); counts 0 and 1
    NSemaphore mNbrPhasesSemaphore{"mNbrPhasesSemaphore", 0, 1};
    // released by the planner at every publication, at its end and on a failure; counts 0 and 1
    NSemaphore mPublishedSemaphore{"mPublishedSemaphore", 0, 1};
    std::unique_ptr<NToolPathPlanner> mPlanner;
};
