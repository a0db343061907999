#pragma once
// The machine and the cycles as the job screen's cycle side drives them: the edging cycle, the
// tray loader's automation, the automation cell, the cycle simulator and its planning, and the
// diagnostics screen's choices. The program's answer over NMachine is UI/App/MachineCycles.h; tests
// answer with fakes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UI/JobRun/JobAnswers.h"
#include "UI/Screens/RunSettings.h"
#include "src/cycles/edging/NEdgingCycleKinds.h"
#include "src/cycles/edging/NPhaseRun.h"
#include "src/cycles/edging/NProbeStatistics.h"
#include "src/utils/core/NObserver.h"

class NCycleParams;
class NEye;
class NJob;
class NToolPath;

// The cycle the screen started, as the screen drives it. Its subject is what the screen
// observes; the other calls are the edging cycle's.
class TScreenCycle : public TQuestionCycle {
public:
    // The frame's states the screen reads.
    static constexpr int32_t kFinished = 6;
    static constexpr int32_t kUnrecoverableError = 1000;
    static constexpr int32_t kRecoverableError = 1001;

    virtual NObservable* Subject() = 0;
    virtual void Start() = 0;
    virtual void Resume() = 0;
    virtual int32_t GetState() const = 0;
    // The cycle met an error on its way: it keeps telling so after its frame has ended (state 6).
    virtual bool IsInError() const {
        const int32_t state = GetState();
        return state == kUnrecoverableError || state == kRecoverableError;
    }
    // The thread of the cycle has not ended yet.
    virtual bool IsRunning() const = 0;
    // Waits for the end of the cycle's thread, at most timeoutMs of program time; true when it
    // has ended.
    virtual bool WaitForEnd(uint32_t timeoutMs) = 0;
    // The current question's code and the planning's error code.
    virtual int32_t GetCurrentPhaseKind() const = 0;
    virtual int32_t GetToolPathErrorCode() const = 0;
    virtual double GetCollisionTiltReduction() const = 0;
    virtual double GetLimitTiltReduction() const = 0;
    virtual double GetMaxEdgeThinning() const = 0;
    // The planning resets the stored values of the phases after the current one.
    virtual void ResetFollowingPhases() = 0;
    // Milliseconds from the start of the preparation to the end (0 before the end).
    virtual int32_t GetJobDuration() const = 0;
    // The test loops for the probe tests' display.
    virtual int32_t GetLoopsDone() const = 0;
    virtual int32_t GetLoopCount() const = 0;
    virtual int32_t GetWarmUpLoops() const = 0;
    // The probe repeatability test's results so far (a cycle without them: all 0).
    virtual NProbeStatistics::NResults GetProbeTestResults() const { return {}; }
    // The probing and cutting phases whose program the cycle started, in order, each with its
    // tool and whether it ran to its end (a cycle that tells none: empty).
    virtual std::vector<NPhaseRun> GetPhaseRuns() const { return {}; }
    // The diagnostics screen's "Stop On Error".
    virtual void SetStopOnError(bool stop) = 0;
};

// The tray loader's automation cycle as the screen drives it. Its subject is what the screen
// observes; its edging cycle is reached through a view made on demand (none while it has none).
class TScreenAutomation {
public:
    virtual ~TScreenAutomation() = default;
    virtual NObservable* Subject() = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
    virtual bool WaitForEnd(uint32_t timeoutMs) = 0;
    virtual std::unique_ptr<TScreenCycle> EdgingCycleView() = 0;
    // Lets the automation go on after it waited for the screen.
    virtual void ResumeCycle() = 0;
    virtual NJob* GetCurrentJob() const = 0;
    virtual void SetCurrentJob(NJob* job) = 0;
    virtual NJob* GetNextJob() const = 0;
    virtual void SetNextJob(NJob* job) = 0;
    virtual void SetCycleParams(NCycleParams* params) = 0;
    virtual void SetFirstEye(int32_t eye) = 0;
    // The job the screen was to give is refused.
    virtual void SetJobDataError(bool error) = 0;
    // False: the host does not know the tray's job; the automation flushes the tray.
    virtual void SetBarcodeRead(bool read) = 0;
    virtual void SetRetryJobData(bool retry) = 0;
    virtual void SetNoJobData(bool none) = 0;
    virtual int32_t GetErrorNumber() const = 0;
    virtual std::string GetLastBarcode() const = 0;
    virtual int32_t GetTrayCount() const = 0;
};

// The automation cell's loader (loader type 2) as the screen drives it: the blockless cycle,
// which loads and edges the lenses the cell's robot brings, and the job-data cycle, which asks
// the screen for the job behind each barcode. Both run from their construction until stopped.
// The screen observes six of their status values (each value's subject) and answers their
// requests.
class TScreenCell {
public:
    enum class TValue {
        ErrorCode,
        EyeToCut,
        LoadNextJob,
        CycleOrMachineErrorCode,
        QuestionCode,
        GetJobData
    };
    static constexpr int kValueCount = 6;

    virtual ~TScreenCell() = default;
    virtual NObservable* Subject(TValue value) = 0;
    // The value; a flag as 0 or 1.
    virtual int32_t Read(TValue value) const = 0;
    // Sets the value back (0, false) without telling the screen again.
    virtual void Reset(TValue value) = 0;
    // The barcode the job-data cycle asks the job of ("BarcodeJobNumber").
    virtual std::string GetBarcode() const = 0;
    // Asks both cycles to stop; they end on their own threads.
    virtual void RequestStop() = 0;
    virtual bool IsRunning() const = 0;
    // Waits for both cycles' ends, at most timeoutMs of program time each.
    virtual bool WaitForEnd(uint32_t timeoutMs) = 0;
    // The blockless cycle's edging cycle of the current lens (none while it has none).
    virtual std::unique_ptr<TScreenCycle> EdgingCycleView() = 0;
    virtual NJob* GetCurrentJob() const = 0;
    virtual void SetCurrentJob(NJob* job) = 0;
    virtual NJob* GetNextJob() const = 0;
    virtual void SetNextJob(NJob* job) = 0;
    virtual void SetCycleParams(NCycleParams* params) = 0;
    // The job-data cycle: the job fetched for its barcode (null: none) and the screen's answer.
    virtual void SetJobDataJob(NJob* job) = 0;
    virtual void SendJobDataCommand(int32_t command) = 0;
};

// The planning the cycle side makes itself while the cycle simulator stands in for the machine:
// the tool path of the active eye over the cycle input with its collision checker, and the G-code
// generator, both running from the plan's construction. Deleting the plan ends the generator,
// then the planning.
class TSimulatorPlan {
public:
    virtual ~TSimulatorPlan() = default;
    virtual NToolPath* ToolPath() = 0;
    // Stops the generator and aborts the planning (the run was stopped).
    virtual void Stop() = 0;
};

// The cycle simulator as the cycle side drives it. While it shows, a start hands it the plan
// instead of making a machine cycle; it reports back through the screen's own messages (start,
// paused, complete, questions).
class TJobCycleSimulator {
public:
    // What a run reports to another starter than the screen (the code, and the question's
    // number or the planning's error code).
    static constexpr int32_t kEventStart = 0x800E;
    static constexpr int32_t kEventPaused = 0x8011;
    static constexpr int32_t kEventComplete = 0x8012;
    static constexpr int32_t kEventQuestion = 0x8017;
    using TEvents = std::function<void(int32_t event, int32_t value)>;

    virtual ~TJobCycleSimulator() = default;
    virtual bool IsVisible() const = 0;
    // Begins a run of the plan's tool path, which stays until Stop or the run's completion.
    virtual void Start(NToolPath* toolPath) = 0;
    // The same for another starter, whose events go to `events` (on the GUI thread; a question
    // is handled before the call returns) instead of the screen until Stop.
    virtual void StartFor(NToolPath* toolPath, TEvents events) {
        (void)toolPath;
        (void)events;
    }
    // Goes on after a pause point.
    virtual void Resume() = 0;
    // Ends the run at once; the simulator reads nothing of the tool path afterwards, and its
    // events go to the screen again.
    virtual void Stop() = 0;
};

// The machine as the cycle side needs it.
class TJobCycleMachine {
public:
    virtual ~TJobCycleMachine() = default;
    // The machine-server library is loaded.
    virtual bool IsOnline() const = 0;
    // The readiness test, quiet.
    virtual bool IsReadyToStartACycle() = 0;
    // The readiness test's reason as its error number (0: ready).
    virtual int32_t ReadinessError() = 0;
    // Asks for the machine's reset and homing.
    virtual void RequestStart() = 0;
    // All tower lights off, then one on (0 red, 1 yellow, 2 green).
    virtual void ShowTowerLight(int32_t light, bool blinking) = 0;
    virtual int32_t GetTechnicianType() const = 0;
    virtual void ResetTechnicianType() {}
    virtual bool IsHandEStopPressed() const = 0;
    // The catalogue tool at the holder position is worn out ("Count" at least "ToolLife").
    virtual bool IsToolWorn(int32_t position) const = 0;
    // Built, not started, for the diagnostics mode (the edging cycle for every mode but 2-5).
    virtual std::unique_ptr<TScreenCycle> MakeCycle(int32_t mode, int32_t loopCount, NEye* eye,
                                                    NCycleParams* params) = 0;
    // The hardware monitor watches this cycle (null: none); once it returns for null the
    // monitor reads nothing of the previous one.
    virtual void WatchCycle(TScreenCycle* cycle) = 0;
    // The folder of the NC programs (ends with a separator).
    virtual std::string NcFolder() const = 0;
    // The loader type (2: an automation cell; others: the tray loader).
    virtual int32_t GetLoaderType() const { return 0; }
    // The tray loader's automation cycle, built, not started (null: none can be made).
    virtual std::unique_ptr<TScreenAutomation> MakeAutomation() { return nullptr; }
    // The hardware monitor watches the automation (null: none).
    virtual void WatchAutomation(TScreenAutomation* automation) { (void)automation; }
    // The automation cell's loader over the job: the lens order (1 right first, 0 left first)
    // written to the cell first, then both cycles made, running (null: none can be made).
    virtual std::unique_ptr<TScreenCell> MakeCell(NJob* job, int32_t lensOrder) {
        (void)job;
        (void)lensOrder;
        return nullptr;
    }
    // Free bytes where the NC programs are written; none when it cannot be read.
    virtual std::optional<uint64_t> FreeDiskBytes() const = 0;
    // The planning of the eye for the cycle simulator, started, with the job file the planning
    // writes its data into and the eye's letter (null: none can be made).
    virtual std::unique_ptr<TSimulatorPlan> MakeSimulatorPlan(NEye* eye, NCycleParams* params,
                                                              const std::string& dataFile,
                                                              char eyeCode) {
        (void)eye;
        (void)params;
        (void)dataFile;
        (void)eyeCode;
        return nullptr;
    }
};

// The diagnostics screen's choices (mode 0 normal operation, 1 cycle loop, 2 probe loop, 3 probe
// repeatability, 4 lens simulation, 5 tool pickup repeatability, 100 slippage test).
// With the program's run settings (`shared`), a start takes them first and a mode the start
// sets back to 0 goes back to them.
struct TDiagnosticsState {
    int32_t mode = NEdgingCycleKinds::kEdging;
    int32_t loopCount = 0;
    bool stopOnError = true;
    TRunSettings* shared = nullptr;

    void Pull() {
        if (shared != nullptr) {
            mode = shared->operationMode.load();
            loopCount = shared->loopCount.load();
            stopOnError = shared->stopOnError.load();
        }
    }
    void Push() {
        if (shared != nullptr) {
            shared->operationMode.store(mode);
            shared->loopCount.store(loopCount);
            shared->cycleLoopMode.store(mode == NEdgingCycleKinds::kCycleLoop);
        }
    }
};
