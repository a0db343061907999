#pragma once
// The action framework. Every machine operation that the server carries out for a queued host
// command is an action: a small state machine that sends at most a few PLC requests and then
// watches the cached PLC variables until the operation is done, has failed or has run out of
// time. A sequence runs child actions one after the other, with optional branches that a
// condition check selects.
//
// Actions are created, stepped, aborted and freed on the command thread only (the command that
// owns an action frees it); nothing here is shared with another thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Corvan {

enum TCorvanActionStatus : uint8_t {
    hasUnknown = 0,  // not started
    hasRunning = 1,
    hasCompleted = 2,
    hasAborted = 3,
};

enum TCorvanActionExecutionPath : uint8_t {
    hapDefault = 0,  // runs whatever branch is selected
    hapCondition1 = 1,
    hapCondition2 = 2,
};

// A time-out that is never reached.
constexpr uint32_t kNoTimeOut = 0xFFFFFFFFu;

class TCorvanActionSequence;

class TCorvanAction {
public:
    TCorvanAction(std::string name, uint32_t maxTime);
    virtual ~TCorvanAction() = default;
    TCorvanAction(const TCorvanAction&) = delete;
    TCorvanAction& operator=(const TCorvanAction&) = delete;

    // One step: called once to start the action, then once per pass while it runs. The base
    // applies the branch rule only; every override calls it first.
    virtual void Execute();
    virtual void Abort();
    // 0: no error.
    virtual int32_t ErrorCode() const { return FErrorCode; }
    virtual std::string ErrorString() const { return FErrorString; }

    TCorvanActionStatus Status() const { return FStatus; }
    bool Finished() const { return FStatus == hasCompleted || FStatus == hasAborted; }
    const std::string& Name() const { return FName; }
    uint32_t MaxTime() const { return FMaxTime; }
    TCorvanActionExecutionPath ExecutionPath() const { return FExecutionPath; }
    TCorvanActionSequence* Owner() const { return FOwner; }

protected:
    // Sends one request through the PLC exchange. 0: taken, the start time is now. Otherwise the
    // action aborts with 550 (action name, request code, request name) and that is the answer.
    int32_t SendRequest(int32_t request, int32_t param1 = 0, double param2 = 0.0,
                        const std::string& param3 = std::string(), int32_t param4 = 0,
                        double param5 = 0.0);
    // The end test of a running action: done completes; else abort aborts with 552; else a
    // time-out (unsigned tick difference above the maximum time) aborts with 551.
    void CheckResult(bool done, bool abort);
    // Aborts with an error of this action's own.
    void Fail(int32_t errorCode, const std::string& errorString);
    // The start of the time-out: now.
    void StartClock();
    // Whether the branch rule skipped this action.
    bool SkippedByBranch() const;

    TCorvanActionStatus FStatus = hasUnknown;
    uint32_t FStartTime = 0;
    uint32_t FMaxTime;
    std::string FName;
    std::string FErrorString;
    int32_t FErrorCode = 0;

private:
    friend class TCorvanActionSequence;
    TCorvanActionExecutionPath FExecutionPath = hapDefault;
    TCorvanActionSequence* FOwner = nullptr;
};

class TCorvanActionSequence : public TCorvanAction {
public:
    explicit TCorvanActionSequence(std::string name = std::string());

    void Execute() override;
    void Abort() override;
    // The first non-zero code of the children in order; else the sequence's own error (an abort
    // at creation); else -1 (no child failed).
    int32_t ErrorCode() const override;
    std::string ErrorString() const override;

    // The sequence owns the child from now on.
    TCorvanAction* AddAction(std::unique_ptr<TCorvanAction> action,
                             TCorvanActionExecutionPath path = hapDefault);
    // The first child not yet completed (unknown, running or aborted); null when all completed.
    TCorvanAction* ActiveAction() const;
    size_t Count() const { return fActions.size(); }
    TCorvanAction* Child(size_t index) const { return fActions[index].get(); }
    TCorvanActionExecutionPath SubActionsPath() const { return FSubActionsPath; }
    void SetSubActionsPath(TCorvanActionExecutionPath path) { FSubActionsPath = path; }
    // Aborts at creation (the children are not started), keeping the reason.
    void AbortAtCreation(int32_t errorCode, const std::string& errorString);

protected:
    std::vector<std::unique_ptr<TCorvanAction>> fActions;
    TCorvanActionExecutionPath FSubActionsPath = hapDefault;
};

class TCorvanActionCheckCondition : public TCorvanAction {
public:
    TCorvanActionCheckCondition(std::string name, TCorvanActionExecutionPath truePath,
                                TCorvanActionExecutionPath falsePath);

protected:
    // Called by each kind after it has set FCondition: selects the owner's branch and completes.
    void Execute() override;

    TCorvanActionExecutionPath FTruePath;
    TCorvanActionExecutionPath FFalsePath;
    bool FCondition = false;
};

}  // namespace Corvan
