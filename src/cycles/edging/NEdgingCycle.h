#pragma once
// The edging cycle: edges one lens of a job. Its constructor builds the planning of the job's
// phases (the tool path) and the G-code generator that writes one NC program per phase ahead of
// the machine, with no thread started; Start starts the planning thread and the generator
// thread, then runs the cycle frame: the machine is checked and locked, prepared (recut
// position, first tool, loader, lens clamp, vacuum), the phases are run one by one as the
// planning and the generator finish them, and the ending brings the machine home. The cycle
// keeps its own copy of the cycle parameters, handed in by value.
//
// Three start modes: 0 from a screen (the operator loads the lens), 1 by the tray automation
// (the loader loads the lens while the cycle waits), 2 by the blockless loading machine
// (prepared as mode 0, ended as mode 1: the loader takes the lens).
//
// Observers get the frame's hints and the events of the body, after which the cycle waits on its
// pause semaphore ("EdgingCyclePause", process-local) until Resume: 2001 a question for the
// operator, 2002 a planned pause, 2003 a planning error. A stop releases a pending wait, so a
// stopped cycle never hangs on a question nobody will answer. The repeatability test posts 2004
// after each loop for the screen's counter and goes on without waiting.
//
// The cycle drives the machine only through what a cycle is handed (NCycleMachine), as do its
// G-code generator, the planning's collision checker and its kinds (the probe loop tests, the
// tool-pickup test, the lens simulation). Its logic runs on the in-process fake in tests.
//
// Threads: the cycle's thread "Cycle" runs the frame and the phases; the planning thread and
// "ToolPathGCodeGenerator" run beside it from Start; the screens and the loader call Resume,
// Stop, AbruptStop and the getters from theirs. A stop before Start leaves every thread unstarted
// and Start then refused. The job (the eye) belongs to the cycle's threads from Start until the
// cycle object is gone.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "src/cycles/NCycle.h"
#include "src/cycles/edging/NPhaseRun.h"
#include "src/cycles/edging/NProbeStatistics.h"
#include "src/materials/NCycleParams.h"
#include "src/toolpath/NPhaseType.h"
#include "src/toolpath/NToolPathPlanner.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NSemaphore.h"

class BnrEventListener;
class BnrRawProbeData;
class BnrGCodeGenerator;
class NEye;
class NMachineProbeData;
class NPhaseToolPath;
class NTool;
class NToolPath;
class NToolPathCollisionCheckerConnector;
class NToolPathGCodeGenerator;

class NEdgingCycle : public NCycle {
public:
    // Start modes.
    static constexpr int32_t kFromScreen = 0;
    static constexpr int32_t kByAutomation = 1;
    static constexpr int32_t kByBlockless = 2;

    // Events of the body, after which the cycle waits for Resume.
    static constexpr NHint kQuestionEvent = 2001;
    static constexpr NHint kPauseEvent = 2002;
    static constexpr NHint kToolPathErrorEvent = 2003;
    static constexpr NHint kLoopDoneEvent = 2004;

    // Error numbers.
    static constexpr int32_t kNoToolTaken = 6302;
    static constexpr int32_t kProbeLowered = 6303;
    static constexpr int32_t kPhaseWithoutPoints = 6304;
    static constexpr int32_t kNoCollisionChecker = 6199;
    static constexpr int32_t kWaterLevelLow = 11109;
    static constexpr int32_t kPlcErrors = 4;
    // An automation door open before a cut ("Automation door is already open.").
    static constexpr int32_t kAutomationDoorOpen = 20000;

    // Phase types the cycle tells apart (names of the one list, NPhaseType).
    static constexpr int32_t kInitialProbingPhase = NPhaseType::kInitialProbing;
    static constexpr int32_t kRoughingPhase = NPhaseType::kRoughing;
    static constexpr int32_t kVerifySafetyBevelPhase = NPhaseType::kVerifySafetyBevel;
    static constexpr int32_t kVerifyDrillingPhase = NPhaseType::kVerifyDrilling;
    static constexpr int32_t kProbingPhase = NPhaseType::kProbing;
    static constexpr int32_t kPausingPhase = NPhaseType::kPausing;
    static constexpr int32_t kDrillingPhase = NPhaseType::kDrilling;
    static constexpr int32_t kToolChangePhase = NPhaseType::kToolChange;
    // GetCurrentPhaseKind without a current phase.
    static constexpr int32_t kNoPhaseKind = 31;

    // How long a nested tool change may take before it is stopped, seconds.
    static constexpr int32_t kToolChangeSeconds = 60;
    // Polling periods, program milliseconds.
    static constexpr uint32_t kPhasePollMs = 50;
    static constexpr uint32_t kListenerPollMs = 100;
    static constexpr uint32_t kFirstToolPollMs = 100;

    // Builds the planning of the eye's phases (the machine's tool list, the cycle's copy of the
    // parameters) and the G-code generator, neither started. The planner (created, not started)
    // takes the place of the job's own planning thread; null: the job's own.
    NEdgingCycle(NCycleMachine* machine, NEye* eye, NCycleParams params, int32_t startMode,
                 std::unique_ptr<NToolPathPlanner> planner = nullptr);
    // Waits for the frame, then stops and joins the generator and the planning.
    ~NEdgingCycle() override;

    NEdgingCycle(const NEdgingCycle&) = delete;
    NEdgingCycle& operator=(const NEdgingCycle&) = delete;

    // Ends a wait of the cycle on its pause semaphore; nothing when it does not wait.
    void Resume();
    // Starts the planning and the generator (once), then the frame. Refused, nothing started,
    // after a stop.
    void Start() override;
    // Besides the frame's stop: stops the generator and the planning, and releases a pending
    // wait for the operator or the loader.
    void Stop() override;
    void AbruptStop() override;
    // True while the cycle waits (or is about to wait) for Resume.
    bool IsWaiting() const;

    void SetThinGrooveEdge() { mThinGrooveEdge.store(true); }
    void SetThinSafetyBevelEdge() { mThinSafetyBevelEdge.store(true); }
    // The current phase's sub-index, kNoPhaseKind without one.
    int32_t GetCurrentPhaseKind() const;
    double GetCollisionTiltReduction() const;
    double GetLimitTiltReduction() const;
    double GetMaxEdgeThinning() const;
    int32_t GetToolPathErrorCode() const;
    void ResetFollowingPhases();
    int32_t GetStartMode() const { return mStartMode; }
    NToolPathGCodeGenerator* GetGCodeGenerator() const { return mGCodeGenerator.get(); }

    // Puts the tool of the holder into the spindle (0: only puts the current tool away); true
    // when the spindle then holds it.
    bool TakeTool(int32_t toolNumber);
    // Mister and air for the phase, or off without one.
    void SetCoolant(const NPhaseToolPath* phase);
    void NotifyEvent(NHint event);

    // The probing and cutting phases whose program the cycle started, in order (any thread).
    std::vector<NPhaseRun> GetPhaseRuns() const;

    // The repeatability statistics (the loop tests fill them).
    NProbeStatistics& GetStatistics() { return mStatistics; }
    // The repeatability test's results for the job screen's display (any thread).
    NProbeStatistics::NResults GetProbeTestResults() const { return mStatistics.GetResults(); }

    // Test fields the job screen writes before Start and reads for its display.
    std::atomic<int32_t> mTestKind{0};
    std::atomic<bool> mStopOnProbeFall{true};
    std::atomic<int32_t> mLoopCount{0};
    std::atomic<int32_t> mWarmUpLoops{5};
    std::atomic<int32_t> mLoopsDone{0};
    std::atomic<int32_t> mStatisticsCount{0};
    // Milliseconds from the start of the preparation to the end of the ending.
    std::atomic<int32_t> mJobDuration{0};

protected:
    void GetCycleReadyToStart() override;
    void EndCycle() override;
    void RunCycle() override;

    virtual void ExecuteCuttingPhase(const NPhaseToolPath& phase, int32_t phaseIndex);
    virtual void ExecuteProbingPhase(const NPhaseToolPath& phase, int32_t phaseIndex);
    virtual void ExecuteToolChangePhase(int32_t tool, int32_t phaseIndex, bool noMove);

    // Starts phase i's program with the listener registered first; returns when the probes
    // report the probing finished, the program ends or fails, or a stop is requested. An error
    // is the cycle's unrecoverable error (the listener's number, 4 below 100).
    void RunGCodeFile(int32_t phaseIndex, BnrEventListener& listener);
    // Waits for the end of the program started by RunGCodeFile and unregisters the listener.
    void WaitForGCodeFile(int32_t phaseIndex, BnrEventListener& listener);
    // The guards of unattended loading.
    bool MayExecutePhase() const;
    // The tool changer that puts the spindle's tool away, as a cycle run inside this one.
    virtual std::unique_ptr<NCycle> MakeToolChanger();

    // Sets the waiting flag, posts the event and waits for Resume (or a stop). Answers false
    // when a stop ended or prevented the wait.
    bool WaitForOperator(NHint event);
    // Waits until the generator holds phase i's program, has failed on it, or has finished
    // without it, or a stop is requested. Null when there is no program to run; a failure of
    // the generator on this phase or a program whose file was not written is then the cycle's
    // recoverable error.
    BnrGCodeGenerator* WaitForProgram(int32_t phaseIndex);
    // Runs a written program on the motion system: 1 on success; otherwise the errors of a
    // failed run are raised (4: "PLC error(s) have occured"; any result but 8 unless stopped).
    int32_t RunProgram(const BnrGCodeGenerator& program);
    // Reads the PLC's probe file into the front (lower probe) and back (upper probe) records.
    void ReadProbeData(std::unique_ptr<NMachineProbeData>& front,
                       std::unique_ptr<NMachineProbeData>& back);
    // The machine's industrial clamp height for the eye's lens: arm height + the lens's Z offset.
    void SetClampHeightForLens();
    // Makes the front (lower probe) and back (upper probe) records of a probing run's raw data.
    void MakeProbeRecords(const BnrRawProbeData& raw, std::unique_ptr<NMachineProbeData>& front,
                          std::unique_ptr<NMachineProbeData>& back);
    // The edging cycle's preparation; automationText is the first line of the unattended modes,
    // which check the water level only when asked.
    void Prepare(const char* automationText, bool checkWaterLevel);
    // Modes 0 and 2: the frame's preparation, then the recut position for a recut eye.
    void PrepareFromScreen();
    // Polls until the plan names its first tool, the planning fails or a stop is requested, then
    // logs "Done waiting for 1st Tool". Answers the first tool (-1 when none is known).
    int32_t WaitForFirstTool();
    // WaitForOperator in two halves, for a wait that must already catch a Resume while the cycle
    // still works: ArmWait marks the cycle as waiting (false when a stop came first), WaitArmed
    // then waits for Resume or a stop (false when a stop ended the wait).
    bool ArmWait();
    bool WaitArmed();
    // The unattended start's wait for the loader (armed: ArmWait succeeded), then, unless a stop
    // ended it, the check of the spindle's tool and the lens clamp closed on the loaded lens.
    // False when stopped.
    bool AwaitLoaderAndCloseClamp(bool armed);
    // Lets the planning go on with a phase that waited for the operator (a question on a verify
    // phase, a pause); the loop tests, which only probe, leave the planning where it is.
    virtual void ContinuePhaseAfterWait();
    // Takes one probing loop of a loop test into the repeatability statistics.
    void AddLoopToStatistics(const BnrRawProbeData& raw, NMachineProbeData& front,
                             NMachineProbeData& back);
    // The start of the job's duration: now.
    void NoteJobStart();
    void SetTraceStatistics(bool trace) { mStatistics.SetTrace(trace); }

    NToolPath* GetToolPath() const { return mToolPath.get(); }
    NEye* GetEye() const { return mEye; }
    const NCycleParams& GetCycleParams() const { return mParams; }
    std::shared_ptr<const NPhaseToolPath> GetCurrentPhase() const;
    void SetCurrentPhase(std::shared_ptr<const NPhaseToolPath> phase);
    // The phase's program is about to start: it works on the lens from now on.
    void NotePhaseStarted(const NPhaseToolPath& phase);
    double GetProbeHeightOffset() const { return mProbeHeightOffset; }
    bool IsUserStop() const { return mUserStop.load(); }

    NLogSource mEdgingLog{"EdgingCycle"};

private:
    void SetIndustrialAxisParameters();
    // Marks the stop under the start lock, so that Start either sees it or has started the
    // threads the stop then ends.
    void NoteUserStop();
    void PrepareForAutomation(const char* automationText, bool checkWaterLevel);
    void EndForLoader();
    void ReleasePause();
    // Moves one axis (mask) to the value with collision check.
    void MoveAxis(int32_t mask, double value, double speed);
    // After a phase: the probe must be raised again.
    void RaiseProbeAfterPhase();
    void RunPhase(const NPhaseToolPath& phase, int32_t phaseIndex);
    // The current phase, once started, ran to its end.
    void NotePhaseEnded();

    NSemaphore mPauseSemaphore{"EdgingCyclePause", 0, 1};
    // guards mWaiting together with the decision to wait (so a stop cannot slip in between)
    mutable std::mutex mWaitLock;
    bool mWaiting = false;
    std::atomic<bool> mUserStop{false};
    // guards starting the planning and the generator against a stop
    std::mutex mStartLock;
    bool mThreadsStarted = false;
    const int32_t mStartMode;
    NEye* mEye;
    // The cycle's own parameters; the planning reads them until the tool path is gone.
    NCycleParams mParams;
    std::atomic<bool> mThinGrooveEdge{false};
    std::atomic<bool> mThinSafetyBevelEdge{false};
    uint32_t mJobStart = 0;
    double mProbeHeightOffset = 0.0;
    NProbeStatistics mStatistics;
    // guards mCurrentPhase (read by the screens through GetCurrentPhaseKind)
    mutable std::mutex mPhaseLock;
    std::shared_ptr<const NPhaseToolPath> mCurrentPhase;
    // guarded by mPhaseLock; the last entry is the current phase's once it started
    std::vector<NPhaseRun> mPhaseRuns;
    bool mCurrentPhaseStarted = false;
    // Destroyed in reverse: the generator (it reads the tool path), the tool path (its planning
    // checks collisions through the checker), then the checker.
    std::unique_ptr<NToolPathCollisionCheckerConnector> mToolPathCollisionChecker;
    std::unique_ptr<NToolPath> mToolPath;
    std::unique_ptr<NToolPathGCodeGenerator> mGCodeGenerator;
};
