#include "src/utils/tasks/NTaskProcessor.h"

#include "src/utils/core/NLog.h"

namespace {

// Holds an NSemaphore used as a lock for one scope.
class NLockHolder {
public:
    explicit NLockHolder(NSemaphore& lock) : mLock(lock) { mLock.Wait(); }
    ~NLockHolder() { mLock.Release(); }
    NLockHolder(const NLockHolder&) = delete;
    NLockHolder& operator=(const NLockHolder&) = delete;

private:
    NSemaphore& mLock;
};

std::time_t Now() {
    return std::time(nullptr);
}

const NLogSource kLogSource("NMultiThreadSystem");

}  // namespace

NTaskProcessor::NTaskProcessor() = default;

bool NTaskProcessor::SetState(int32_t target) {
    // Asked before the lock: AllTasksDone takes the lock itself, task by task.
    const bool allDone = target == kEnding && AllTasksDone();
    NLockHolder hold(mLock);
    const std::time_t now = Now();
    switch (target) {
        case kBeginning:
            if (mState != kIdle)
                return false;
            mBeginning.mStart = now;
            break;
        case kProcessing:
            if (mState != kBeginning)
                return false;
            mBeginning.mEnd = now;
            mProcessing.mStart = now;
            break;
        case kEnding:
            if (mState != kProcessing || !allDone)
                return false;
            mProcessing.mEnd = now;
            mEnding.mStart = now;
            break;
        case kDone:
            if (mState != kEnding)
                return false;
            mEnding.mEnd = now;
            break;
        default:
            return false;
    }
    mState = target;
    return true;
}

bool NTaskProcessor::SetTaskState(uint32_t task, int32_t target) {
    if (target == NTaskState::kStarted) {
        if (!CanProcessTask(task))
            return false;
        NLockHolder hold(mLock);
        NTaskState& record = mTasks[task];
        if (record.mState != NTaskState::kNotStarted)
            return false;
        record.mState = NTaskState::kStarted;
        record.mStartTime = Now();
        return true;
    }
    if (target == NTaskState::kProcessed) {
        NLockHolder hold(mLock);
        NTaskState& record = mTasks[task];
        if (record.mState != NTaskState::kStarted)
            return false;
        record.mState = NTaskState::kProcessed;
        record.mEndTime = Now();
        ++record.mTimesProcessed;
        return true;
    }
    return false;
}

int32_t NTaskProcessor::GetTaskState(uint32_t task) const {
    NLockHolder hold(mLock);
    auto found = mTasks.find(task);
    return found == mTasks.end() ? NTaskState::kNotStarted : found->second.mState;
}

NTaskState NTaskProcessor::GetTaskRecord(uint32_t task) const {
    NLockHolder hold(mLock);
    auto found = mTasks.find(task);
    return found == mTasks.end() ? NTaskState() : found->second;
}

bool NTaskProcessor::AllTasksDone() const {
    const uint32_t count = GetTaskCount();
    for (uint32_t task = 0; task < count; ++task) {
        if (!IsTaskDone(task))
            return false;
    }
    return true;
}

int32_t NTaskProcessor::GetState() const {
    NLockHolder hold(mLock);
    return mState;
}

uint32_t NTaskProcessor::GetCallCount() const {
    NLockHolder hold(mLock);
    return mCalls;
}

NTaskProcessor::NPhaseTimes NTaskProcessor::GetBeginningTimes() const {
    NLockHolder hold(mLock);
    return mBeginning;
}

NTaskProcessor::NPhaseTimes NTaskProcessor::GetEndingTimes() const {
    NLockHolder hold(mLock);
    return mEnding;
}

void NTaskProcessor::CountCall() {
    NLockHolder hold(mLock);
    ++mCalls;
}

void NTaskProcessor::Step(uint32_t task) {
    if (task == 0 && SetState(kBeginning)) {
        Begin();
        CountCall();
        SetState(kProcessing);
    }
    if (GetState() == kProcessing)
        ProcessOne(task);
    const uint32_t count = GetTaskCount();
    if (count > 0 && task == count - 1 && SetState(kEnding)) {
        End();
        CountCall();
        SetState(kDone);
    }
}

void NTaskProcessor::ProcessOne(uint32_t task) {
    if (!SetTaskState(task, NTaskState::kStarted))
        return;
    try {
        ProcessTask(task);
        SetTaskState(task, NTaskState::kProcessed);
        CountCall();
    } catch (const std::exception& e) {
        Abort(&e);
    } catch (...) {
        Abort(nullptr);
    }
}

void NTaskProcessor::Abort(const std::exception* /*reason*/) {
    NLockHolder hold(mLock);
    const std::time_t now = Now();
    switch (mState) {
        case kBeginning:
            mBeginning.mEnd = now;
            mState = kAbortedBeginning;
            break;
        case kProcessing:
            mProcessing.mEnd = now;
            mState = kAbortedProcessing;
            break;
        case kEnding:
            mEnding.mEnd = now;
            mState = kAbortedEnding;
            break;
        default:
            break;
    }
}

void NMultiThreadSystem::AddProcessor(NTaskProcessor* processor) {
    mProcessors.push_back(processor);
}

std::string NMultiThreadSystem::GetRunError() const {
    NLockHolder hold(mErrorLock);
    return mRunError;
}

void NMultiThreadSystem::SetRunError(const std::string& text) {
    {
        NLockHolder hold(mErrorLock);
        mRunError = text;
    }
    if (!text.empty())
        NLog::Write(kLogSource, NLogCategory::Tpl, 1, "%s", text.c_str());
}

NMultiThreadSystem::NRunResult NMultiThreadSystem::RunAll() {
    mStartTime.store(Now());
    mFinished.store(false);
    mFailed.store(nullptr);
    SetRunError(std::string());
    mTotal.store(static_cast<uint32_t>(mProcessors.size()));
    mDone.store(0);

    NRunResult result = NRunResult::kCompleted;
    for (NTaskProcessor* processor : mProcessors) {
        if (mStop.load()) {
            result = NRunResult::kStopped;
            break;
        }
        result = RunProcessor(*processor);
        uint32_t done = 0;
        for (NTaskProcessor* p : mProcessors) {
            if (p->IsDone())
                ++done;
        }
        mDone.store(done);
        NotifyProgress();
        if (result != NRunResult::kCompleted) {
            if (result != NRunResult::kStopped)
                mFailed.store(processor);
            break;
        }
    }
    mEndTime.store(Now());
    mFinished.store(true);
    return result;
}

NMultiThreadSystem::NRunResult NMultiThreadSystem::RunProcessor(NTaskProcessor& processor) {
    while (!processor.IsDone()) {
        if (mStop.load())
            return NRunResult::kStopped;
        if (processor.GetTaskCount() == 0) {
            // Nothing would ever begin such a processor, so waiting for it never ends.
            SetRunError("Processor " + processor.GetName() + " has no tasks; run ended");
            return NRunResult::kStalled;
        }
        // A pass that moves neither the processor nor any task would repeat forever.
        const int32_t stateBefore = processor.GetState();
        const uint32_t callsBefore = processor.GetCallCount();
        for (uint32_t task = 0; task < processor.GetTaskCount(); ++task) {
            processor.Step(task);
            if (processor.IsAborted() || mStop.load())
                break;
        }
        if (processor.IsAborted()) {
            SetRunError("Processor " + processor.GetName() + " aborted in state " +
                        std::to_string(processor.GetState()) + "; run ended");
            return NRunResult::kAborted;
        }
        if (!processor.IsDone() && !mStop.load() && processor.GetState() == stateBefore &&
            processor.GetCallCount() == callsBefore) {
            SetRunError("Processor " + processor.GetName() +
                        " made no progress in a whole pass; run ended");
            return NRunResult::kStalled;
        }
    }
    return NRunResult::kCompleted;
}
