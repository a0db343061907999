#pragma once
// The job screen's cycle side: Start turned into a running edging cycle (the job checked, the
// machine made ready, drill features, cycle input, surface map and the job file prepared, the
// cycle of the diagnostics mode made and started), the screen's reactions to the cycle's events
// (questions to the operator, tilt reductions, lens-check results, pauses, its end, the hardware
// monitor's errors), stop, pause and completion with their bookkeeping, the cycle loop, and the
// controls that drive it all: the Start/Stop panel, the Pause button, the hand e-stop monitor,
// the feed-rate field and the reminder label.
//
// The machine and the cycle come in through TJobCycleMachine and TScreenCycle, so the flow runs
// against fakes; the program's answer over NMachine and the edging cycles is MachineCycles.h.
//
// Threads: everything runs on the GUI thread except CycleEvent, which the cycle calls on its own
// thread (through the form's observer) and which only posts the screen's messages or, for a
// tool-path error, resumes the cycle after posting. The cycle reads the job from Start until
// its thread has ended; the screen edits nothing of it meanwhile.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UI/JobRun/CycleStats.h"
#include "UI/JobRun/JobAnswers.h"
#include "src/cycles/NProbeStatistics.h"
#include "src/job/NDrillFeature.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"

class NCycleParams;
class NEye;
class NJob;
class NSetup;
class NToolPath;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TJobForm;

namespace NShell {
class TFormTimer;
}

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
    virtual ~TJobCycleSimulator() = default;
    virtual bool IsVisible() const = 0;
    // Begins a run of the plan's tool path, which stays until Stop or the run's completion.
    virtual void Start(NToolPath* toolPath) = 0;
    // Goes on after a pause point.
    virtual void Resume() = 0;
    // Ends the run at once; the simulator reads nothing of the tool path afterwards.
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
struct TDiagnosticsState {
    int32_t mode = 0;
    int32_t loopCount = 0;
    bool stopOnError = true;
};

// The screen's texts (their translations replace them).
struct TJobCycleTexts {
    std::string Pause = "Pause";
    std::string Pausing = "Pausing";
    std::string Resume = "Resume";
    std::string CycleTime = "Cycle Time: %d:%02d";
    std::string ReplaceTool = "Replace Tool # %d";
    std::string CleanVacuumBag = "Clean Vacuum Bag";
    std::string ChangeProbeTips = "Change Probe Tips";
    std::string ProbeTestInfo = "Analysis begins at loop 6.";
    std::string LensSimulationTechMsg = "Standard test probes a 48 mm square on an 8 base lens.";
};

class TJobCycles {
public:
    // The smallest free space a start needs, bytes.
    static constexpr uint64_t kMinFreeBytes = 200ULL * 1000ULL * 1000ULL;
    // Error numbers.
    static constexpr int32_t kLowDiskSpace = 6411;
    static constexpr int32_t kMissingRoughingData = 6300;
    static constexpr int32_t kUnknownToolInSpindle = 10411;
    static constexpr int32_t kTiltFirstMessage = 6250;
    // How long a start waits for the previous cycle's thread before it gives up, program ms.
    static constexpr uint32_t kCycleEndWaitMs = 5000;
    // The cycle loop's pause between two runs.
    static constexpr uint32_t kCycleLoopMs = 5000;
    // Answer codes of the boxes.
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;
    static constexpr int kYes = 6;
    static constexpr int kNo = 7;

    struct TFolders {
        std::string temp = "temp";
        std::string previousJobs = "previousjobs";
        std::string loopJobs = "LoopJobs";
        std::string surfaceMaps = "Surface";
    };

    // Binds to the form: its messages, its cycle observer, its Start/Stop panel and Pause button,
    // the slots that press Start, run a loop job and tell whether the cycle still runs, and the
    // e-stop, reminder and status timers. The references are kept (not owned).
    TJobCycles(TJobForm& form, TJobCycleMachine& machine, TDiagnosticsState& diagnostics,
               TCycleStatsBook& stats, TFolders folders);
    // Stops a cycle that still runs and waits for its end, then unbinds from the form.
    ~TJobCycles();
    TJobCycles(const TJobCycles&) = delete;
    TJobCycles& operator=(const TJobCycles&) = delete;

    void SetTexts(TJobCycleTexts texts) { mTexts = std::move(texts); }

    // ---- Start (UM_START_CYCLE)
    void StartCycleRequest();
    // True when the machine may start a cycle; false when the operator cancelled.
    bool EnsureReadyToStartACycle();
    void DeleteCycles();
    // The drilled features of the active finished lens recorded for the eye ('R' or 'L'),
    // flagged for drilling when asked; of equal features only the last is kept.
    void RecordDrilledFeatures(char eye, bool flag);
    // A recut's drill choice by the screen's "Re-Drill" (0 none, 1 all, 2 changed).
    void SelectRedrillFeatures(char eye);
    const std::vector<NDrillFeature>& DrilledFeatures(char eye) const {
        return eye == 'L' ? mLeftDrilled : mRightDrilled;
    }

    // ---- Stop, pause, completion (UM_STOP_CYCLE, UM_CYCLE_PAUSED, UM_CYCLE_COMPLETE)
    void StopCycleRequest();
    void PauseOrResume();
    void CycleCompleted();
    void FinishCycle();
    // One step of the cycle loop: a loop job, or the other eye; then Start.
    void RunLoopJob();
    // The job's cycle file and cycle input again (the host jobs' and the eye change's call).
    void FillCycleParams();

    // ---- Events and questions
    // The observer of the cycle (its thread).
    void CycleEvent(NObservable* source, NHint hint);
    // UM_CYCLE_QUESTION with the question code.
    void CycleMessage(int32_t code);
    // True when the code is a tilt code; sets cancel when the operator refused the reduction.
    bool AskTiltReduction(int32_t code, bool& cancel);
    void ReportLensCheckResult(int32_t code, bool& cancel);
    // UM_HARDWARE_ERROR: machine error number, cycle error flag.
    void HandleError(int32_t machineError, bool cycleError);

    // ---- The loaders (UM_START_AUTOMATION, UM_STOP_AUTOMATION): the tray loader's automation,
    // or the automation cell's blockless and job-data cycles (loader type 2)
    void StartAutomationRequest();
    void StopAutomationRequest();
    bool IsAutomationRunning() const { return mAutomationRunning; }
    TScreenAutomation* GetAutomation() const { return mAutomation.get(); }
    // The job handed to the automation as its next job, held while the automation may use it.
    void SetAutomationNextJob(std::shared_ptr<NJob> job);
    TScreenCell* GetCell() const { return mCell.get(); }
    // The jobs handed to the cell (its next job; the job-data cycle's job), held while the cell
    // may use them: until it is deleted at the next start or with the screen.
    void SetCellNextJob(std::shared_ptr<NJob> job);
    void SetCellJobDataJob(std::shared_ptr<NJob> job);
    void SendCellJobDataCommand(int32_t command);
    // Whether the error catalogue knows a number (unknown cell errors are reported as 6000);
    // every number by default.
    void SetKnownErrorTest(std::function<bool(int32_t)> known) { mKnownError = std::move(known); }
    // What the automation's events ask of the rest of the screen (GUI thread): the barcode
    // reception, the load of the next queued job, the host link's restart.
    void SetAutomationHooks(std::function<void(const std::string&)> barcode,
                            std::function<void()> loadNextJob, std::function<void()> restartHost) {
        mBarcodeHook = std::move(barcode);
        mLoadNextJobHook = std::move(loadNextJob);
        mRestartHostHook = std::move(restartHost);
    }

    // The cycle simulator that stands in for the machine while it shows (null: none). Replacing
    // it ends a run of the previous one. Kept, not owned.
    void SetSimulator(TJobCycleSimulator* simulator);
    bool IsSimulatorShowing() const { return mSimulator != nullptr && mSimulator->IsVisible(); }
    const TSimulatorPlan* GetSimulatorPlan() const { return mSimulatorPlan.get(); }

    // ---- Controls
    void StartStopPanelClick();
    void PauseButtonClick();
    void EStopMonitorTimer();
    void ReplaceToolTimerTimer();
    // The feed-rate field after the status timer's update.
    void ShowFeedRate(int32_t percent);
    // The machine's start button: the automatic start.
    void AutoStart();

    // ---- State for the screen and tests
    bool IsCycleRunning() const { return mCycleRunning; }
    bool IsStopRequested() const;
    int32_t GetPauseState() const { return mPauseState; }
    TScreenCycle* GetCycle() const { return mCycle.get(); }
    bool IsEStopSeen() const { return mEStop; }
    int32_t GetReminderSlot() const { return mReminderSlot; }
    uint32_t GetCycleStartTick() const { return mCycleStartTick; }
    // The tick source (program-clock milliseconds by default).
    void SetTickSource(std::function<uint32_t()> ticks) { mTicks = std::move(ticks); }
    NShell::TFormTimer* GetEStopTimer() const { return mEStopTimer; }
    NShell::TFormTimer* GetReplaceToolTimer() const { return mReplaceToolTimer; }
    QLabel* GetReplaceToolLabel() const { return mReplaceToolLabel; }
    QLineEdit* GetFeedRateEdit() const { return mFeedRateEdit; }
    // Before each start of a probe test: the loop counter "0", the six results empty.
    void ClearProbeTestResults();
    // The automatic answers' settings while nobody stands at the machine.
    TAnswerSettings AnswerSettings() const;

private:
    // The job, the queue and the settings of the screen the cycles run from.
    NJob& Job() const;
    std::deque<std::shared_ptr<NJob>>& Queue() const;
    NSetup& Settings() const;

    // The steps of a start after the checks (8.1 to 8.10); false when the roughing data miss.
    bool PrepareAndStart();
    void AutomationEvent(NHint hint);
    bool AskTilt(int32_t code, bool& cancel, TScreenCycle* cycle);
    void LensCheckResult(int32_t code, bool& cancel, TScreenCycle* cycle);
    // The automation's "Load Next Job" on the GUI thread.
    void AutomationLoadNextJob();
    // The cell's status values (their thread) and "LoadNextJob" on the GUI thread.
    void CellEvent(TScreenCell::TValue value);
    // The probe tests' figures in the screen's probe-test box.
    void CreateProbeTestFields(QWidget& box);
    void ShowProbeTestProgress(int32_t done, int32_t count, int32_t warmUp,
                               const NProbeStatistics::NResults& results, double scan);
    void CellLoadNextJob();
    // Stops the previous cell and deletes it once it has ended; false when it has not.
    bool DeleteCell();
    void DetachCell();
    void EmptyNcAndTemp();
    bool DiskSpaceAllowsStart();
    bool CleanUpAndCheckDisk();
    void SetPause(int32_t state, const std::string& caption, bool enabled);
    void SaveJobFile(bool both);
    // Ends the simulator's run and lets its plan go.
    void EndSimulatorRun();
    int Ask(int32_t code, uint32_t buttons, const std::vector<double>& args = {});
    void LogAnswer(int answer);
    bool ShowsLook(int look) const;
    uint32_t Now() const { return mTicks(); }

    TJobForm& mForm;
    TJobCycleMachine& mMachine;
    TDiagnosticsState& mDiagnostics;
    TCycleStatsBook& mStats;
    TFolders mFolders;
    TJobCycleTexts mTexts;
    std::function<uint32_t()> mTicks;
    NLogSource mLog{"JobScreen"};

    std::unique_ptr<TScreenCycle> mCycle;
    // The cycle's subject, for CycleEvent on the cycle's thread; set before Start, cleared
    // before the cycle is deleted.
    std::atomic<NObservable*> mCycleSubject{nullptr};
    bool mCycleRunning = false;
    bool mCycleStopAnswered = false;
    bool mFinishing = false;
    uint32_t mCycleStartTick = 0;
    int32_t mPauseState = 0;
    std::vector<NDrillFeature> mRightDrilled;
    std::vector<NDrillFeature> mLeftDrilled;
    bool mLoopLoadsJob = true;
    size_t mLoopJobsTaken = 0;
    bool mEStop = false;
    int32_t mReminderSlot = -1;

    TJobCycleSimulator* mSimulator = nullptr;
    std::unique_ptr<TSimulatorPlan> mSimulatorPlan;
    std::unique_ptr<TScreenAutomation> mAutomation;
    std::atomic<NObservable*> mAutomationSubject{nullptr};
    std::atomic<TScreenAutomation*> mAutomationSeen{nullptr};
    bool mAutomationRunning = false;
    std::shared_ptr<NJob> mAutomationNextJob;
    std::unique_ptr<TScreenCell> mCell;
    // The cell's subjects by value, for CellEvent on the cells' threads; cleared before the cell
    // is deleted.
    std::array<std::atomic<NObservable*>, TScreenCell::kValueCount> mCellSubjects{};
    std::shared_ptr<NJob> mCellNextJob;
    std::shared_ptr<NJob> mCellJobDataJob;
    std::function<bool(int32_t)> mKnownError;
    std::function<void(const std::string&)> mBarcodeHook;
    std::function<void()> mLoadNextJobHook;
    std::function<void()> mRestartHostHook;

    QPushButton* mStartStopPanel = nullptr;
    QPushButton* mPauseButton = nullptr;
    QLabel* mReplaceToolLabel = nullptr;
    QLineEdit* mFeedRateEdit = nullptr;
    QLabel* mTestCounterLabel = nullptr;
    QLabel* mTestResultsLabel = nullptr;
    // The probe tests' figures: upper range, standard deviation, point 1 versus 33, then the
    // lower probe's; and the probing speed.
    std::array<QLineEdit*, 6> mTestResultEdits{};
    QLineEdit* mProbeSpeedEdit = nullptr;
    NShell::TFormTimer* mEStopTimer = nullptr;
    NShell::TFormTimer* mReplaceToolTimer = nullptr;
};
