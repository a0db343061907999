#pragma once
// The loaders' cycles the job screen runs: the tray loader's automation, or the automation cell's
// blockless and job-data cycles (loader type 2). Started and stopped by the screen's messages
// (UM_START_AUTOMATION, UM_STOP_AUTOMATION), they share the cycle side's running state and steps;
// TJobCycles owns this part and hands it the cycle events of their subjects.
//
// Threads: GUI thread, except LoaderEvent, which the automation and the cell call on their own
// threads (through the form's observer); it posts the screen's messages or waits for the
// screen's work on the GUI thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "UI/JobScreen/Run/JobCycleMachine.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"

class NJob;
class NSetup;
class TCycleStatsBook;
class TJobCycles;
class TJobForm;

class TJobLoaders {
public:
    // The references are kept (not owned); the cycle side makes this part and outlives it.
    TJobLoaders(TJobCycles& cycles, TJobForm& form, TJobCycleMachine& machine,
                TCycleStatsBook& stats);
    // Lets the cell and the automation go, in that order, with the jobs handed to them.
    ~TJobLoaders();
    TJobLoaders(const TJobLoaders&) = delete;
    TJobLoaders& operator=(const TJobLoaders&) = delete;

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

    // The cycle observer's event when it comes from the automation's or the cell's subject
    // (their threads): handled, true; otherwise false.
    bool LoaderEvent(NObservable* source, NHint hint);
    // The edging cycle of the cell, else of the automation (none while neither has one).
    std::unique_ptr<TScreenCycle> EdgingCycleView();
    // The screen closes: asks the cell and the automation to stop, detaches from them and waits
    // for their ends.
    void StopForClose();

private:
    // The job, the queue and the settings of the screen the loaders run from.
    NJob& Job() const;
    std::deque<std::shared_ptr<NJob>>& Queue() const;
    NSetup& Settings() const;

    void AutomationEvent(NHint hint);
    // The automation's "Load Next Job" on the GUI thread.
    void AutomationLoadNextJob();
    // The cell's status values (their thread) and "LoadNextJob" on the GUI thread.
    void CellEvent(TScreenCell::TValue value);
    void CellLoadNextJob();
    // Stops the previous cell and deletes it once it has ended; false when it has not.
    bool DeleteCell();
    void DetachCell();

    TJobCycles& mCycles;
    TJobForm& mForm;
    TJobCycleMachine& mMachine;
    TCycleStatsBook& mStats;
    NLogSource mLog{"JobScreen"};

    std::unique_ptr<TScreenAutomation> mAutomation;
    std::atomic<NObservable*> mAutomationSubject{nullptr};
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
};
