#pragma once
// The skeleton of the tool-path calculation. A task processor is one step of a calculation over
// a numbered list of tasks (typically the points of a shape) with a beginning, a body per task
// and an end; a multi-thread system runs a chain of processors one after the other. Despite its
// name the system runs everything on the calling thread and starts no threads of its own.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "src/utils/core/NSemaphore.h"

// The record of one task of a processor.
class NTaskState {
public:
    static constexpr int32_t kNotStarted = 0;
    static constexpr int32_t kStarted = 1;
    static constexpr int32_t kProcessed = 2;

    virtual ~NTaskState() = default;

    int32_t mState = kNotStarted;
    uint32_t mTimesProcessed = 0;
    // Calendar times in whole seconds; 0 until set.
    std::time_t mStartTime = 0;
    std::time_t mEndTime = 0;
};

class NTaskProcessor {
public:
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kBeginning = 1;
    static constexpr int32_t kProcessing = 2;
    static constexpr int32_t kEnding = 3;
    static constexpr int32_t kDone = 4;
    static constexpr int32_t kAbortedBeginning = 100;
    static constexpr int32_t kAbortedProcessing = 101;
    static constexpr int32_t kAbortedEnding = 102;

    NTaskProcessor();
    virtual ~NTaskProcessor() = default;

    NTaskProcessor(const NTaskProcessor&) = delete;
    NTaskProcessor& operator=(const NTaskProcessor&) = delete;

    // Prepares the work, before the first task.
    virtual void Begin() = 0;
    // Does one task.
    virtual void ProcessTask(uint32_t task) = 0;
    // Finishes the work after the last task.
    virtual void End() = 0;
    // Whether the task may be started now; false defers it to a later pass.
    virtual bool CanProcessTask(uint32_t task) = 0;
    virtual std::string GetName() const = 0;
    // One row of the exported task table; the header row when given no task.
    virtual std::string GetTaskRow(std::optional<uint32_t> task) const = 0;
    virtual uint32_t GetTaskCount() const = 0;

    // Moves the processor one step along the allowed transitions (targets 1 to 4); answers
    // whether it moved. Moving to ending first asks AllTasksDone.
    bool SetState(int32_t target);
    // Moves one task to started (only when CanProcessTask allows) or to processed.
    bool SetTaskState(uint32_t task, int32_t target);
    int32_t GetTaskState(uint32_t task) const;
    bool IsTaskDone(uint32_t task) const { return GetTaskState(task) == NTaskState::kProcessed; }
    NTaskState GetTaskRecord(uint32_t task) const;
    bool AllTasksDone() const;

    int32_t GetState() const;
    bool IsDone() const { return GetState() == kDone; }
    bool IsAborted() const { return GetState() >= kAbortedBeginning; }
    bool IsEnabled() const { return mEnabled.load(); }
    void SetEnabled(bool enabled) { mEnabled.store(enabled); }
    uint32_t GetCallCount() const;

    // Time stamps (calendar seconds) of the three phases.
    struct NPhaseTimes {
        std::time_t mStart = 0;
        std::time_t mEnd = 0;
    };
    NPhaseTimes GetBeginningTimes() const;
    NPhaseTimes GetEndingTimes() const;

    // One step of the chain for a task index: begins at task 0, processes the task, ends at the
    // last task once all are done.
    void Step(uint32_t task);

    // Moves a running processor to its aborted state and stamps the end of the running phase.
    void Abort(const std::exception* reason);

private:
    void ProcessOne(uint32_t task);
    void CountCall();

    // guards every member below; the "taskProcessor" lock, counts 1 and 1
    mutable NSemaphore mLock{"taskProcessor", 1, 1};
    int32_t mState = kIdle;
    std::map<uint32_t, NTaskState> mTasks;
    NPhaseTimes mBeginning;
    NPhaseTimes mProcessing;
    NPhaseTimes mEnding;
    uint32_t mCalls = 0;

    std::atomic<bool> mEnabled{false};
};

class NMultiThreadSystem {
public:
    // How a run ended.
    enum class NRunResult {
        kCompleted,  // every processor is done
        kStopped,    // the stop flag was set
        kAborted,    // a processor aborted on an exception from one of its tasks
        kStalled,    // a processor had no tasks, or a whole pass moved nothing
    };

    NMultiThreadSystem() = default;
    virtual ~NMultiThreadSystem() = default;

    NMultiThreadSystem(const NMultiThreadSystem&) = delete;
    NMultiThreadSystem& operator=(const NMultiThreadSystem&) = delete;

    // Appends a processor to the chain; the system does not own it.
    void AddProcessor(NTaskProcessor* processor);
    const std::vector<NTaskProcessor*>& GetProcessors() const { return mProcessors; }

    // Runs the chain on the calling thread. A processor that aborts, has no tasks, or makes no
    // progress in a whole pass ends the run; the answer and GetRunError tell why.
    NRunResult RunAll();

    void SetStop(bool stop) { mStop.store(stop); }
    bool IsStopSet() const { return mStop.load(); }
    bool IsFinished() const { return mFinished.load(); }
    uint32_t GetTotal() const { return mTotal.load(); }
    uint32_t GetDone() const { return mDone.load(); }
    std::time_t GetStartTime() const { return mStartTime.load(); }
    std::time_t GetEndTime() const { return mEndTime.load(); }
    // Why the last run ended early (empty after a completed run), and the processor concerned.
    std::string GetRunError() const;
    NTaskProcessor* GetFailedProcessor() const { return mFailed.load(); }

protected:
    // Called after each processor of a run; the base does nothing.
    virtual void NotifyProgress() {}

private:
    NRunResult RunProcessor(NTaskProcessor& processor);
    void SetRunError(const std::string& text);

    std::vector<NTaskProcessor*> mProcessors;
    std::atomic<std::time_t> mStartTime{0};
    std::atomic<std::time_t> mEndTime{0};
    std::atomic<bool> mFinished{false};
    std::atomic<bool> mStop{false};
    std::atomic<uint32_t> mTotal{0};
    std::atomic<uint32_t> mDone{0};
    std::atomic<NTaskProcessor*> mFailed{nullptr};
    // guards mRunError
    mutable NSemaphore mErrorLock{"runError", 1, 1};
    std::string mRunError;
};
