/*
 * Sends motion commands over the server link and turns their answers into NMotionResult codes.
 * Reset, Stop and ExecuteGCodeFile share one pattern: a listener on the stack is registered, the
 * command is sent, the outcome is awaited for a bounded time, and the listener is removed before
 * it goes out of scope. The abort flag ties the threads together: Stop and SetAbortRequest raise
 * it, and ExecuteGCodeFile looks at it before sending and while waiting. Initialize has to succeed
 * before Reset does anything.
 */
#include "src/machine/BnrMotionSystem.h"

#include "src/machine/BnrAxis.h"
#include "src/machine/BnrEventListener.h"
#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/BnrInterface.h"
#include "src/utils/core/NClock.h"

BnrMotionSystem::BnrMotionSystem(BnrInterface* link) : mLink(link) {}

bool BnrMotionSystem::Initialize() {
    SetState(kInitialising);
    // An abort left over from an earlier stop would make ExecuteGCodeFile return kStopped at once.
    mAbortRequest.store(false);
    if (!mLink->ReadState(BnrState::IsDrivesOn)) {
        mLink->CallAction(BnrAction::TurnOnDrives);
    }
    // The drives get half a second, then their state is read once more. The axes are initialised
    // only if it reads on.
    NUtils::NClock::Sleep(500);
    if (!mLink->ReadState(BnrState::IsDrivesOn)) {
        SetState(kFailed);
        return false;
    }
    ForEachAxis([](NAxis& axis) { axis.Initialize(); });
    SetState(kReady);
    return true;
}

int32_t BnrMotionSystem::Reset() {
    if (GetState() != kReady) {
        return NMotionResult::kBusy;
    }
    // Listening before the command goes out: a quick confirmation is not lost.
    BnrEventListener listener(BnrCommand::kResetHome);
    mLink->AddEventListener(&listener);
    mLink->Execute(BnrCommand::kResetHome, 0, nullptr);
    listener.WaitForEnd(kResetWaitSeconds);
    mLink->RemoveEventListener(&listener);
    // An error answer and a wait that ran out both end as kNotConfirmed.
    return listener.HasSucceeded() ? NMotionResult::kDone : NMotionResult::kNotConfirmed;
}

void BnrMotionSystem::Stop() {
    NLog::Write(mLog, NLogCategory::Sys, 2, "Stop requested");
    {
        // The guard covers just the two flags, so a starting program is not held up by the wait
        // for confirmation below.
        std::lock_guard<std::mutex> guard(mStartLock);
        mStopping.store(true);
        mAbortRequest.store(true);
    }
    ForEachAxis([](NAxis& axis) { axis.Stop(); });
    BnrEventListener listener(BnrCommand::kStop);
    mLink->AddEventListener(&listener);
    mLink->Execute(BnrCommand::kStop, 0, nullptr);
    listener.WaitForEnd(kStopWaitSeconds);
    mLink->RemoveEventListener(&listener);
    if (listener.HasSucceeded()) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Stop succeeded");
    } else if (listener.HasFailed() && listener.GetFailedCommand() != BnrCommand::kStop) {
        // The error of the command the stop replaced (a running program's "replaced by a reset
        // or a stop"): the stop has taken effect.
        NLog::Write(mLog, NLogCategory::Sys, 4, "Stop succeeded: command %d ended by the stop <%s>",
                    static_cast<int>(listener.GetFailedCommand()), listener.GetErrorText().c_str());
    } else if (listener.HasFailed()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Stop failed <%s>",
                    listener.GetErrorText().c_str());
    } else {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Timeout stopping");
    }
    // mAbortRequest stays set: ExecuteGCodeFile keeps returning kStopped until Initialize or
    // SetAbortRequest(false) clears it.
    mStopping.store(false);
}

// Sends nothing to the CNC. A waiting ExecuteGCodeFile sees the flag at its next look, about 100
// ms later at most, and returns kStopped.
void BnrMotionSystem::SetAbortRequest(bool abort) {
    std::lock_guard<std::mutex> guard(mStartLock);
    mAbortRequest.store(abort);
}

uint32_t BnrMotionSystem::ProgramTimeoutSeconds(uint32_t estimatedSeconds) {
    // An estimate of 30 s gives 30 * 10 + 120 = 420 s; an estimate of 0 still leaves the margin of
    // 120 s.
    return estimatedSeconds * 10 + kProgramMarginSeconds;
}

int32_t BnrMotionSystem::ExecuteGCodeFile(const BnrGCodeGenerator& generator, bool /*flag*/) {
    const std::string name = generator.GetProgramName();
    if (generator.HasError()) {
        // The CNC would select whatever an older file of that name holds, or nothing at all.
        NLog::Write(mLog, NLogCategory::Sys, 1, "GCode file %s was not written: not run",
                    name.c_str());
        return NMotionResult::kFailed;
    }
    bool idle = false;
    // Test and claim are one atomic step, so of two threads arriving together one gets kBusy. From
    // here on each way out has to clear mBusy, or later programs would be refused.
    if (!mBusy.compare_exchange_strong(idle, true)) {
        NLog::Write(mLog, NLogCategory::Sys, 2,
                    "Can not execute GCode file %s, CNC server already in use", name.c_str());
        return NMotionResult::kBusy;
    }
    const uint32_t estimate = generator.GetEstimatedSeconds();
    const uint32_t timeout = ProgramTimeoutSeconds(estimate);
    BnrEventListener listener(BnrCommand::kRunNCProgram);
    int32_t queued = 0;
    {
        std::unique_lock<std::mutex> guard(mStartLock);
        if (mAbortRequest.load()) {
            guard.unlock();
            NLog::Write(mLog, NLogCategory::Sys, 4,
                        "GCode file %s execution aborted before starting (request from user)",
                        name.c_str());
            mBusy.store(false);
            return NMotionResult::kStopped;
        }
        NLog::Write(mLog, NLogCategory::Sys, 4, "Start executing GCode file: %s (timeout = %d sec)",
                    name.c_str(), static_cast<int>(estimate));
        NLog::Write(mLog, NLogCategory::Sys, 6, "Waiting at most %d sec for GCode file %s",
                    static_cast<int>(timeout), name.c_str());
        mAbortRequest.store(false);
        mLink->AddEventListener(&listener);
        // A result other than 0 means the program was not queued: the loop below is skipped and
        // the call ends as kFailed, unless an abort came in.
        queued = mLink->Execute(BnrCommand::kRunNCProgram, 0, name.c_str());
    }
    const uint32_t start = GetMilliseconds();
    bool timedOut = false;
    while (queued == 0 && !listener.IsFinished() && !mAbortRequest.load()) {
        // The ULL factor makes the product 64 bits wide; in 32 bits a long bound in milliseconds
        // could wrap and end the wait early.
        if (GetElapsedMilliseconds(start) >= timeout * 1000ULL) {
            timedOut = true;
            break;
        }
        NUtils::NClock::Sleep(100);
    }
    mLink->RemoveEventListener(&listener);
    mBusy.store(false);

    // The abort is looked at first, so a program that ended just as the abort came is still
    // reported as kStopped.
    if (mAbortRequest.load()) {
        NLog::Write(mLog, NLogCategory::Sys, 4,
                    "GCode file %s execution aborted (request from user)", name.c_str());
        NUtils::NClock::Sleep(1000);
        return NMotionResult::kStopped;
    }
    // Tested before timedOut: a confirmation arriving at the very end of the wait counts as
    // executed and no stop is sent.
    if (listener.HasSucceeded()) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "GCode file %s successfully executed",
                    name.c_str());
        return NMotionResult::kReached;
    }
    if (timedOut) {
        NLog::Write(mLog, NLogCategory::Sys, 1,
                    "GCode file %s did not end within %d sec: stopping the CNC", name.c_str(),
                    static_cast<int>(timeout));
        Stop();
        return NMotionResult::kTimeout;
    }
    NLog::Write(mLog, NLogCategory::Sys, 1, "Error executing GCode file: %s", name.c_str());
    if (queued != 0) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Error code = %d <%s>", queued,
                    "the server did not take the program");
        return NMotionResult::kFailed;
    }
    const int32_t code = listener.GetErrorNumber();
    NLog::Write(mLog, NLogCategory::Sys, 1, "Error code = %d <%s>", code,
                listener.GetErrorText().c_str());
    // Smaller numbers could be mistaken for the result codes: an error 5 would read as kBusy, so
    // it becomes kFailed, while 100 is passed on as it is.
    return code >= 100 ? code : NMotionResult::kFailed;
}

void BnrMotionSystem::UpdatePid(int32_t set) {
    ForEachAxis([set](NAxis& axis) {
        // An axis of another type gives a null pointer here and is left as it is.
        if (auto* bnr = dynamic_cast<BnrAxis*>(&axis)) {
            bnr->UpdatePid(set);
        }
    });
}

void BnrMotionSystem::UseEdgingOrProbingPid() {
    UpdatePid(1);
}

void BnrMotionSystem::UseStandardPid() {
    UpdatePid(0);
}
