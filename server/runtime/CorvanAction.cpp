#include "server/runtime/CorvanAction.h"

#include "server/base/CommonData.h"
#include "server/base/ServerClock.h"
#include "server/pvi/BRRequestNames.h"
#include "server/pvi/BRStrg.h"
#include "server/runtime/CorvanRuntimeState.h"

namespace Corvan {

TCorvanAction::TCorvanAction(std::string name, uint32_t maxTime)
    : FMaxTime(maxTime), FName(std::move(name)) {}

bool TCorvanAction::SkippedByBranch() const {
    return FOwner != nullptr && FExecutionPath != hapDefault &&
           FExecutionPath != FOwner->SubActionsPath();
}

void TCorvanAction::Execute() {
    if (!Finished() && SkippedByBranch())
        FStatus = hasCompleted;
}

void TCorvanAction::Abort() {
    FStatus = hasAborted;
}

void TCorvanAction::StartClock() {
    FStartTime = TServerClock::GetTickCount();
}

int32_t TCorvanAction::SendRequest(int32_t request, int32_t param1, double param2,
                                   const std::string& param3, int32_t param4, double param5) {
    TBRStrg* plc = Plc();
    const int result = plc == nullptr ? -2
                                      : plc->SendPLCCommand(request, param1, param2,
                                                            param3.substr(0, 255), param4, param5);
    if (result == 0) {
        StartClock();
        return 0;
    }
    Fail(550, FormatErrorText(550, {FName, int64_t{request}, RequestName(request)}));
    return 550;
}

void TCorvanAction::CheckResult(bool done, bool abort) {
    if (done) {
        FStatus = hasCompleted;
    } else if (abort) {
        Fail(552, FormatErrorText(552, {FName}));
    } else if (FMaxTime != kNoTimeOut && TServerClock::ElapsedSince(FStartTime) > FMaxTime) {
        Fail(551, FormatErrorText(551, {FName, FMaxTime / 1000.0}));
    }
}

void TCorvanAction::Fail(int32_t errorCode, const std::string& errorString) {
    FErrorCode = errorCode;
    FErrorString = errorString;
    FStatus = hasAborted;
}

// ---------------------------------------------------------------- sequence

TCorvanActionSequence::TCorvanActionSequence(std::string name)
    : TCorvanAction(std::move(name), kNoTimeOut) {}

TCorvanAction* TCorvanActionSequence::AddAction(std::unique_ptr<TCorvanAction> action,
                                                TCorvanActionExecutionPath path) {
    action->FExecutionPath = path;
    action->FOwner = this;
    fActions.push_back(std::move(action));
    return fActions.back().get();
}

TCorvanAction* TCorvanActionSequence::ActiveAction() const {
    for (const auto& action : fActions) {
        if (action->Status() != hasCompleted)
            return action.get();
    }
    return nullptr;
}

void TCorvanActionSequence::Execute() {
    TCorvanAction::Execute();
    if (FStatus == hasUnknown) {
        FStatus = hasRunning;
        Execute();
        return;
    }
    if (FStatus != hasRunning)
        return;
    TCorvanAction* child = ActiveAction();
    if (child == nullptr) {
        FStatus = hasCompleted;
        return;
    }
    child->Execute();
    if (child->Status() == hasCompleted) {
        Execute();
    } else if (child->Status() == hasAborted) {
        Abort();
    }
}

void TCorvanActionSequence::Abort() {
    TCorvanAction::Abort();
    for (const auto& action : fActions)
        action->Abort();
    FStatus = hasAborted;
}

int32_t TCorvanActionSequence::ErrorCode() const {
    for (const auto& action : fActions) {
        if (action->ErrorCode() != 0)
            return action->ErrorCode();
    }
    return FErrorCode != 0 ? FErrorCode : -1;
}

std::string TCorvanActionSequence::ErrorString() const {
    for (const auto& action : fActions) {
        if (action->ErrorCode() != 0)
            return action->ErrorString();
    }
    return FErrorString;
}

void TCorvanActionSequence::AbortAtCreation(int32_t errorCode, const std::string& errorString) {
    FErrorCode = errorCode;
    FErrorString = errorString;
    FStatus = hasAborted;
}

// ---------------------------------------------------------------- condition

TCorvanActionCheckCondition::TCorvanActionCheckCondition(std::string name,
                                                         TCorvanActionExecutionPath truePath,
                                                         TCorvanActionExecutionPath falsePath)
    : TCorvanAction(std::move(name), kNoTimeOut), FTruePath(truePath), FFalsePath(falsePath) {}

void TCorvanActionCheckCondition::Execute() {
    TCorvanAction::Execute();
    if (FStatus == hasUnknown) {
        FStatus = hasRunning;
        TCorvanActionCheckCondition::Execute();
        return;
    }
    if (FStatus != hasRunning)
        return;
    TCorvanActionSequence* owner = Owner();
    if (owner == nullptr) {
        Abort();
        return;
    }
    owner->SetSubActionsPath(FCondition ? FTruePath : FFalsePath);
    FStatus = hasCompleted;
}

}  // namespace Corvan
