#pragma once
// The job screen's cycle side: Start turned into a running edging cycle (the job checked, the
// machine made ready, drill features, cycle input, surface map and the job file prepared, the
// cycle of the diagnostics mode made and started), the screen's reactions to the cycle's events
// (questions to the operator, tilt reductions, lens-check results, pauses, its end, the hardware
// monitor's errors), stop, pause and completion with their bookkeeping, the cycle loop, and the
// controls that drive it all: the Start/Stop panel, the Pause button and the hand e-stop monitor.
// The loaders' cycles are TJobLoaders (JobLoaders.h), the displays beside the controls (probe
// tests' figures, reminder label, feed-rate field) TCycleDisplays (CycleDisplays.h); both are
// parts of this one, reached through it.
//
// The machine and the cycle come in through TJobCycleMachine and TScreenCycle (JobCycleMachine.h),
// so the flow runs against fakes; the program's answer over NMachine and the edging cycles is
// UI/App/MachineCycles.h.
//
// Threads: everything runs on the GUI thread except CycleEvent, which the cycle calls on its own
// thread (through the form's observer) and which only posts the screen's messages or, for a
// tool-path error, resumes the cycle after posting. The cycle reads the job from Start until
// its thread has ended; the screen edits nothing of it meanwhile.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UI/JobRun/CycleStats.h"
#include "UI/JobRun/JobAnswers.h"
#include "UI/JobScreen/Run/CycleDisplays.h"
#include "UI/JobScreen/Run/JobCycleMachine.h"
#include "UI/JobScreen/Run/JobLoaders.h"
#include "UI/Screens/CalibrationJobs.h"
#include "src/job/NDrillFeature.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"

class NJob;
class NSetup;
class QPushButton;
class TJobForm;

namespace NShell {
class TFormTimer;
}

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
    // A touch on the Start/Stop panel this soon after the touch that started the cycle is the
    // same touch (a finger that bounced), not a Stop; program ms.
    static constexpr uint32_t kStopAfterStartMs = 500;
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
        // The mark of a cycle under way (NJobFiles::TCycleMark).
        std::string cycleMark = "cycle-under-way.txt";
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

    // The start-up's look at the mark of a cycle that did not end (the power or the program cut
    // while it ran): the operator is told which job and eye, and may have the job loaded again
    // with that eye, as a stopped cycle leaves it; the mark goes either way.
    void OfferInterruptedCycle();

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
    // A question of a cycle the screen did not start (the tool-size calibration's), asked as the
    // screen's own with that cycle's figures; true when the answer stops that cycle.
    bool AskQuestionOf(const TCalibrationJobs::TQuestion& question);
    // UM_HARDWARE_ERROR: machine error number, cycle error flag.
    void HandleError(int32_t machineError, bool cycleError);

    // ---- The loaders (UM_START_AUTOMATION, UM_STOP_AUTOMATION): the tray loader's automation,
    // or the automation cell's blockless and job-data cycles (loader type 2)
    TJobLoaders& Loaders() { return *mLoaders; }

    // The cycle simulator that stands in for the machine while it shows (null: none). Replacing
    // it ends a run of the previous one. Kept, not owned.
    void SetSimulator(TJobCycleSimulator* simulator);
    bool IsSimulatorShowing() const { return mSimulator != nullptr && mSimulator->IsVisible(); }
    TJobCycleSimulator* GetSimulator() const { return mSimulator; }
    const TSimulatorPlan* GetSimulatorPlan() const { return mSimulatorPlan.get(); }

    // ---- Controls
    void StartStopPanelClick();
    void PauseButtonClick();
    void EStopMonitorTimer();
    // The machine's start button: the automatic start.
    void AutoStart();

    // ---- State for the screen and tests
    bool IsCycleRunning() const { return mCycleRunning; }
    bool IsStopRequested() const;
    int32_t GetPauseState() const { return mPauseState; }
    TScreenCycle* GetCycle() const { return mCycle.get(); }
    bool IsEStopSeen() const { return mEStop; }
    uint32_t GetCycleStartTick() const { return mCycleStartTick; }
    // The tick source (program-clock milliseconds by default).
    void SetTickSource(std::function<uint32_t()> ticks) { mTicks = std::move(ticks); }
    NShell::TFormTimer* GetEStopTimer() const { return mEStopTimer; }
    // The probe tests' figures, the tool-replacement reminder and the feed-rate field.
    TCycleDisplays& Displays() { return *mDisplays; }
    // The automatic answers' settings while nobody stands at the machine.
    TAnswerSettings AnswerSettings() const;

private:
    // The loaders' cycles share the cycle's running state and its start's and end's steps.
    friend class TJobLoaders;

    // The job, the queue and the settings of the screen the cycles run from.
    NJob& Job() const;
    std::deque<std::shared_ptr<NJob>>& Queue() const;
    NSetup& Settings() const;

    // The steps of a start after the checks (8.1 to 8.10); false when the roughing data miss.
    bool PrepareAndStart();
    // The figures a tilt message shows.
    struct TTiltFigures {
        double collision = 0.0;
        double limit = 0.0;
        double thinning = 0.0;
    };
    bool AskTilt(int32_t code, bool& cancel, TScreenCycle* cycle);
    bool AskTilt(int32_t code, bool& cancel, const TTiltFigures& figures);
    void LensCheckResult(int32_t code, bool& cancel, TScreenCycle* cycle);
    void LensCheckResult(int32_t code, bool& cancel,
                         const std::function<void()>& resetFollowingPhases);
    void EmptyNcAndTemp();
    bool DiskSpaceAllowsStart();
    bool CleanUpAndCheckDisk();
    void SetPause(int32_t state, const std::string& caption, bool enabled);
    void SaveJobFile(bool both);
    // Ends the simulator's run and lets its plan go.
    void EndSimulatorRun();
    int Ask(int32_t code, uint32_t buttons, const std::vector<double>& args = {});
    void LogAnswer(int answer);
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
    // When the touch that asked for the start came.
    uint32_t mStartTouchTick = 0;
    bool mStartTouched = false;
    // The active eye was a recut when the cycle started (its edge was finished before).
    bool mStartedAsRecut = false;
    int32_t mPauseState = 0;
    std::vector<NDrillFeature> mRightDrilled;
    std::vector<NDrillFeature> mLeftDrilled;
    bool mLoopLoadsJob = true;
    size_t mLoopJobsTaken = 0;
    bool mEStop = false;

    TJobCycleSimulator* mSimulator = nullptr;
    std::unique_ptr<TSimulatorPlan> mSimulatorPlan;
    std::unique_ptr<TJobLoaders> mLoaders;
    std::unique_ptr<TCycleDisplays> mDisplays;

    QPushButton* mStartStopPanel = nullptr;
    QPushButton* mPauseButton = nullptr;
    NShell::TFormTimer* mEStopTimer = nullptr;
};
