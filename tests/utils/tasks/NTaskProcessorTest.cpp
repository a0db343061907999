#include "src/utils/tasks/NTaskProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// A processor over a fixed number of tasks that records what it was asked to do.
class NRecordingProcessor : public NTaskProcessor {
public:
    explicit NRecordingProcessor(uint32_t count, std::string name = "recording")
        : mCount(count), mName(std::move(name)) {}

    void Begin() override { mCalls.push_back("begin"); }
    void ProcessTask(uint32_t task) override {
        mCalls.push_back(std::to_string(task));
        if (mThrowAt && *mThrowAt == task)
            throw std::runtime_error("bad point");
    }
    void End() override { mCalls.push_back("end"); }
    bool CanProcessTask(uint32_t task) override { return mCanProcess ? mCanProcess(task) : true; }
    std::string GetName() const override { return mName; }
    std::string GetTaskRow(std::optional<uint32_t> task) const override {
        return task ? std::to_string(*task) : "task";
    }
    uint32_t GetTaskCount() const override { return mCount; }

    uint32_t mCount;
    std::string mName;
    std::vector<std::string> mCalls;
    std::optional<uint32_t> mThrowAt;
    std::function<bool(uint32_t)> mCanProcess;
};

class NCountingSystem : public NMultiThreadSystem {
public:
    void NotifyProgress() override { mProgress.push_back({GetDone(), GetTotal()}); }
    std::vector<std::pair<uint32_t, uint32_t>> mProgress;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST(NTaskProcessor, RunsBeginEveryTaskAndEndInOrderAndStampsEachPhase) {
    NRecordingProcessor processor(3);
    NCountingSystem system;
    system.AddProcessor(&processor);

    EXPECT_EQ(system.RunAll(), NMultiThreadSystem::NRunResult::kCompleted);

    EXPECT_EQ(processor.mCalls, (Calls{"begin", "0", "1", "2", "end"}));
    EXPECT_EQ(processor.GetState(), NTaskProcessor::kDone);
    EXPECT_EQ(processor.GetCallCount(), 5u);
    for (uint32_t task = 0; task < 3; ++task) {
        const NTaskState record = processor.GetTaskRecord(task);
        EXPECT_EQ(record.mState, NTaskState::kProcessed);
        EXPECT_EQ(record.mTimesProcessed, 1u);
        EXPECT_NE(record.mStartTime, 0);
        EXPECT_NE(record.mEndTime, 0);
    }
    EXPECT_NE(processor.GetBeginningTimes().mEnd, 0);
    EXPECT_NE(processor.GetEndingTimes().mEnd, 0);
    EXPECT_TRUE(system.IsFinished());
    EXPECT_TRUE(system.GetRunError().empty());
}

TEST(NTaskProcessor, DeferredTaskIsProcessedInTheNextPass) {
    NRecordingProcessor processor(6);
    processor.mCanProcess = [&](uint32_t task) { return task != 3 || processor.IsTaskDone(5); };
    NCountingSystem system;
    system.AddProcessor(&processor);

    EXPECT_EQ(system.RunAll(), NMultiThreadSystem::NRunResult::kCompleted);

    EXPECT_EQ(processor.mCalls, (Calls{"begin", "0", "1", "2", "4", "5", "3", "end"}));
    EXPECT_TRUE(processor.IsDone());
}

TEST(NTaskProcessor, MovesOnlyAlongTheAllowedTransitions) {
    NRecordingProcessor processor(2);
    EXPECT_FALSE(processor.SetState(NTaskProcessor::kProcessing));
    EXPECT_TRUE(processor.SetState(NTaskProcessor::kBeginning));
    EXPECT_TRUE(processor.SetState(NTaskProcessor::kProcessing));
    // Done straight from processing, and ending before every task is done, are refused.
    EXPECT_FALSE(processor.SetState(NTaskProcessor::kDone));
    EXPECT_FALSE(processor.SetState(NTaskProcessor::kEnding));
    EXPECT_EQ(processor.GetState(), NTaskProcessor::kProcessing);

    EXPECT_FALSE(processor.SetTaskState(0, NTaskState::kProcessed));  // not started yet
    EXPECT_TRUE(processor.SetTaskState(0, NTaskState::kStarted));
    EXPECT_FALSE(processor.SetTaskState(0, NTaskState::kStarted));
    EXPECT_TRUE(processor.SetTaskState(0, NTaskState::kProcessed));
    EXPECT_FALSE(processor.SetTaskState(0, NTaskState::kStarted));  // never processed twice
}

TEST(NTaskProcessor, ExceptionInATaskAbortsTheProcessorAndEndsTheRun) {
    NRecordingProcessor first(10, "first");
    first.mThrowAt = 7;
    NRecordingProcessor second(2, "second");
    NCountingSystem system;
    system.AddProcessor(&first);
    system.AddProcessor(&second);

    EXPECT_EQ(system.RunAll(), NMultiThreadSystem::NRunResult::kAborted);

    EXPECT_EQ(first.GetState(), NTaskProcessor::kAbortedProcessing);
    EXPECT_EQ(first.GetTaskState(7), NTaskState::kStarted);
    EXPECT_EQ(first.GetTaskState(8), NTaskState::kNotStarted);
    EXPECT_EQ(first.mCalls.back(), "7");
    EXPECT_TRUE(second.mCalls.empty());
    EXPECT_EQ(system.GetFailedProcessor(), &first);
    EXPECT_NE(system.GetRunError().find("first aborted"), std::string::npos);
    EXPECT_TRUE(system.IsFinished());
    EXPECT_EQ(system.mProgress, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 2}}));
}

TEST(NTaskProcessor, AbortStampsTheRunningPhaseAndLeavesOtherStatesAlone) {
    NRecordingProcessor processor(1);
    processor.Abort(nullptr);
    EXPECT_EQ(processor.GetState(), NTaskProcessor::kIdle);
    processor.SetState(NTaskProcessor::kBeginning);
    processor.Abort(nullptr);
    EXPECT_EQ(processor.GetState(), NTaskProcessor::kAbortedBeginning);
    EXPECT_NE(processor.GetBeginningTimes().mEnd, 0);
    EXPECT_FALSE(processor.SetState(NTaskProcessor::kProcessing));
}

TEST(NMultiThreadSystem, RunEndsAndReportsWhenAProcessorCannotFinish) {
    struct Case {
        const char* what;
        uint32_t count;
        bool refuseAll;
        const char* error;
    };
    const Case cases[] = {
        {"no tasks", 0, false, "has no tasks"},
        {"a task refused forever", 3, true, "made no progress"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NRecordingProcessor stuck(c.count, "stuck");
        if (c.refuseAll)
            stuck.mCanProcess = [](uint32_t task) { return task != 1; };
        NRecordingProcessor after(1, "after");
        NCountingSystem system;
        system.AddProcessor(&stuck);
        system.AddProcessor(&after);

        EXPECT_EQ(system.RunAll(), NMultiThreadSystem::NRunResult::kStalled);
        EXPECT_NE(system.GetRunError().find(c.error), std::string::npos) << system.GetRunError();
        EXPECT_EQ(system.GetFailedProcessor(), &stuck);
        EXPECT_TRUE(after.mCalls.empty());
        EXPECT_TRUE(system.IsFinished());
    }
}

TEST(NMultiThreadSystem, ReportsProgressAfterEachProcessorAndHonoursTheStopFlag) {
    NRecordingProcessor a(2, "a");
    NRecordingProcessor b(2, "b");
    NCountingSystem system;
    system.AddProcessor(&a);
    system.AddProcessor(&b);
    EXPECT_EQ(system.RunAll(), NMultiThreadSystem::NRunResult::kCompleted);
    EXPECT_EQ(system.mProgress, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}, {2, 2}}));

    NRecordingProcessor c(2, "c");
    NCountingSystem stopped;
    stopped.AddProcessor(&c);
    stopped.SetStop(true);
    EXPECT_EQ(stopped.RunAll(), NMultiThreadSystem::NRunResult::kStopped);
    EXPECT_TRUE(c.mCalls.empty());
    EXPECT_EQ(stopped.GetFailedProcessor(), nullptr);
}

TEST(NMultiThreadSystem, ExceptionFromBeginPassesToTheCaller) {
    struct NFailingBegin : NRecordingProcessor {
        NFailingBegin() : NRecordingProcessor(1) {}
        void Begin() override { throw std::logic_error("no shape"); }
    } processor;
    NMultiThreadSystem system;
    system.AddProcessor(&processor);
    EXPECT_THROW(system.RunAll(), std::logic_error);
}
