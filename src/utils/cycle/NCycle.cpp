/*
 * Runs a chain of state objects on the cycle's own thread until a final state, a stop request or a
 * failure without a usable error state ends it. Each pass of the loop shows the state's class name
 * in the status, executes the state, then asks it for its successor or takes over its error state.
 * The successor replaces the finished state under mCurrentLock, the same lock under which
 * RequestStop marks the current state from another thread. Commands come in by a handshake:
 * SendCommand raises "newCommand" and a state lowers it by acknowledging. mStop goes from false to
 * true once and is not set back.
 */
#include "src/utils/cycle/NCycle.h"

#include <cxxabi.h>

#include <charconv>
#include <cstdlib>
#include <typeinfo>

#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"

namespace NUtils {

namespace {

// The value an integer parameter holds, also when it lies outside its limits (where its typed
// getter answers the minimum): a state that reports a failure with a code outside the range of
// "ErrorCode" has still failed.
int32_t StoredValue(const NIntParam& param) {
    // The text form is the way round the getter's limits. Text that is no number leaves value at
    // 0, which Run takes as no error.
    const std::string text = param.ToText();
    int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

NCycleState::NCycleState(std::unique_ptr<NCycleState> errorState, bool final)
    : mErrorState(std::move(errorState)), mFinal(final) {}

NCycleState::~NCycleState() = default;

void NCycleState::SetErrorState(std::unique_ptr<NCycleState> errorState) {
    mErrorState = std::move(errorState);
}

void NCycleState::PublishState(const std::string& /*groupPath*/) {}

std::string NCycleState::GetTypeName() const {
    // typeid of the dereferenced object gives the derived class, so each state shows its own name;
    // called from this base constructor it would give NCycleState.
    return PlainTypeName(typeid(*this).name());
}

std::string PlainTypeName(const char* mangledName) {
    // For example "N6NUtils11NCycleStateE" demangles to "NUtils::NCycleState" and comes back as
    // "NCycleState". A name that does not demangle, such as one already plain, goes through the
    // same cuts unchanged.
    if (mangledName == nullptr)
        return std::string();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangledName, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled != nullptr) ? demangled : mangledName;
    // __cxa_demangle allocates its result with malloc, so free releases it; on failure the pointer
    // is null, which free accepts.
    std::free(demangled);
    // Template arguments may hold "::" themselves; the class name stands before them.
    const size_t angle = name.find('<');
    // Cut before the search for "::": "A::B<C::D>" becomes "A::B" and then "B", while the other
    // order would leave "D>".
    if (angle != std::string::npos)
        name.erase(angle);
    const size_t colons = name.rfind("::");
    if (colons != std::string::npos)
        name.erase(0, colons + 2);
    return name;
}

NCycle::NCycle(std::unique_ptr<NCycleState> initialState, std::unique_ptr<NCycleStatus> status,
               const std::string& name)
    : NThread(kThreadTag, "NCycle"),
      mGroup("cycle/" + name),
      mLogSource(name),
      mStatus(status ? std::move(status) : std::make_unique<NCycleStatus>()),
      mCurrent(std::move(initialState)) {
    // The thread has not been started yet, so mCurrent is read without its lock. With no initial
    // state "CycleState" keeps its empty text.
    if (mCurrent)
        mStatus->mCycleState.SetValue(mCurrent->GetTypeName());
    mGroup.AddGroup(&mCommand.GetParamGroup());
    mGroup.AddGroup(&mMessage.GetParamGroup());
    mGroup.AddGroup(&mStatus->GetParamGroup());
    NLog::Write(mLogSource, NLogCategory::Cycle, 6, "%s",
                "===================================================================");
    NLog::Write(mLogSource, NLogCategory::Cycle, 6, "Cycle created");
    NLog::Write(mLogSource, NLogCategory::Cycle, 6, "Initial state = %s",
                mCurrent ? mCurrent->GetTypeName().c_str() : "NONE");
}

NCycle::~NCycle() {
    // A cycle deleted while its thread runs would pull its members from under the loop.
    if (IsRunning()) {
        // The derived part of the object is already gone in this destructor, so the virtual call
        // reaches NCycle's own RequestStop and no override.
        RequestStop();
        // This wait has no limit: a long ExecuteState must watch its stop flag, or the deleting
        // thread waits until it returns.
        WaitForEnd();
    }
}

void NCycle::RequestStop() {
    // Set before the lock is taken. If Run swaps states first, the new state is the one marked
    // below; if it swaps afterwards, it sees mStop and installs no new state. Either way no state
    // runs on without knowing of the stop.
    mStop.store(true);
    NThread::RequestStop();
    {
        // Run moves the state out under this lock before deleting it, so the pointer stays valid
        // while the flag is set.
        std::lock_guard<std::mutex> hold(mCurrentLock);
        if (mCurrent)
            mCurrent->SetStopRequested();
    }
    // Set after the lock is released, so observers told of the change do not run while
    // mCurrentLock is held.
    mStatus->mStopRequested.SetValue(true);
}

// One command can be pending at a time, so a second sender waits for the acknowledgement of the
// first. When a stop ends the wait, the number is still stored and "newCommand" still raised.
void NCycle::SendCommand(int32_t commandId) {
    // A cycle that has ended (a final state, or a failure without an error state) will never
    // acknowledge the pending command: waiting for it would block the sender for good.
    while (mCommand.mNewCommand.GetValue() && !mStatus->mStopRequested.GetValue() &&
           !mStop.load()) {
        NClock::Sleep(kPollPeriodMs);
    }
    // Two changes, so observers see one even when the same number is sent twice.
    mCommand.mCommandId.SetValue(0);
    mCommand.mCommandId.SetValue(commandId);
    // Raised last: a state that sees "newCommand" finds the number, and the parameters filled in
    // before the call, already in place.
    mCommand.mNewCommand.SetValue(true);
}

std::string NCycle::CurrentName() {
    return mCurrent ? mCurrent->GetTypeName() : "NONE";
}

std::unique_ptr<NCycleState> NCycle::ChooseErrorState() {
    NCycleState* error = mCurrent ? mCurrent->GetErrorState() : nullptr;
    // An error state of the same class as the failed state counts as a circle and ends the cycle
    // instead of running the same action again. The plain class names are compared, without
    // namespaces or template arguments.
    if (error != nullptr && error->GetTypeName() != mCurrent->GetTypeName()) {
        NLog::Write(mLogSource, NLogCategory::Cycle, 6, "Because of Exception, next state is: %s",
                    error->GetTypeName().c_str());
        return mCurrent->TakeErrorState();
    }
    if (error != nullptr) {
        NLog::Write(mLogSource, NLogCategory::Cycle, 1, "CYCLIC ERROR STATE!!!");
    } else {
        NLog::Write(mLogSource, NLogCategory::Cycle, 1, "NO FALLBACK ERROR STATE!!!");
    }
    // Sets the loop's flag alone and leaves "StopRequested" as it is, which is why SendCommand
    // tests both.
    mStop.store(true);
    return nullptr;
}

std::unique_ptr<NCycleState> NCycle::TakeErrorStateForCode(bool whileWaiting, int32_t code) {
    if (whileWaiting) {
        NLog::Write(mLogSource, NLogCategory::Cycle, 6,
                    "An error #%d occur while GetNextState being called", code);
    } else {
        NLog::Write(mLogSource, NLogCategory::Cycle, 6, "An error #%d occur", code);
    }
    // The error code is not cleared here. An error state that is not final and leaves it non-zero
    // counts as failed after its own run, and its own error state is taken next.
    std::unique_ptr<NCycleState> next = mCurrent->TakeErrorState();
    if (!next) {
        // Waiting for a state that does not exist would never end: the failure ends the cycle
        // and "ErrorCode" stays set for the owner to see.
        NLog::Write(mLogSource, NLogCategory::Cycle, 1, "NO FALLBACK ERROR STATE!!!");
        mStop.store(true);
    }
    return next;
}

void NCycle::Run() {
    NLog::Write(mLogSource, NLogCategory::Cycle, 6, "Cycle started");
    if (!mCurrent) {
        NLog::Write(mLogSource, NLogCategory::Cycle, 1, "NO NEXT STATE!!!");
        // The loop is then skipped, and only the closing log line and the emptied state name
        // follow.
        mStop.store(true);
    }
    while (!mStop.load()) {
        std::unique_ptr<NCycleState> next;
        try {
            const std::string name = mCurrent->GetTypeName();
            mStatus->mCycleState.ClearHint();
            mStatus->mCycleState.SetValue(name);

            // Both pointers are null until here, so a state can use its message and log source
            // from PublishState on, but not in its constructor.
            mCurrent->SetMessage(&mMessage);
            mCurrent->SetLogSource(&mLogSource);
            NLog::Write(mLogSource, NLogCategory::Cycle, 6, "Start execution of state: %s",
                        name.c_str());
            mCurrent->PublishState(mGroup.GetPath());
            mCurrent->ExecuteState();
            NLog::Write(mLogSource, NLogCategory::Cycle, 6, "End execution of state: %s",
                        name.c_str());

            // A final state is asked neither for an error code nor for a successor; a code it has
            // set stays in the status.
            if (mCurrent->IsFinal()) {
                NLog::Write(mLogSource, NLogCategory::Cycle, 6, "This is a final state");
                mStop.store(true);
            } else {
                int32_t code = StoredValue(mStatus->mErrorCode);
                // Tested before GetNextState, so a state that reported a failure does not get to
                // choose a normal successor.
                if (code != 0) {
                    next = TakeErrorStateForCode(false, code);
                    NLog::Write(mLogSource, NLogCategory::Cycle, 6, "Will jump to error state: %s",
                                next ? next->GetTypeName().c_str() : "NONE");
                } else {
                    next = mCurrent->GetNextState(mCommand);
                    if (!next) {
                        NLog::Write(mLogSource, NLogCategory::Cycle, 6, "Waiting for next state");
                    }
                }
                // Asks again every kPollPeriodMs. An error code that appears during the wait also
                // leads to the error state, and a missing error state sets mStop, so the loop ends
                // in that case too.
                while (!next && !mStop.load()) {
                    NClock::Sleep(kPollPeriodMs);
                    code = StoredValue(mStatus->mErrorCode);
                    if (code != 0) {
                        next = TakeErrorStateForCode(true, code);
                        NLog::Write(mLogSource, NLogCategory::Cycle, 6, "Next state is: %s",
                                    next ? next->GetTypeName().c_str() : "NONE");
                    } else {
                        next = mCurrent->GetNextState(mCommand);
                    }
                }
                if (next) {
                    NLog::Write(mLogSource, NLogCategory::Cycle, 6, "Next state is: %s",
                                next->GetTypeName().c_str());
                } else {
                    NLog::Write(mLogSource, NLogCategory::Cycle, 1, "NO NEXT STATE!!!");
                }
            }
        } catch (const NException& e) {
            NLog::Write(mLogSource, NLogCategory::Cycle, 6, "NException while executing: %s",
                        CurrentName().c_str());
            NLog::Write(mLogSource, NLogCategory::Cycle, 6, "NException error ID: %d",
                        e.GetNumber());
            next = ChooseErrorState();
        } catch (const std::exception& e) {
            NLog::Write(mLogSource, NLogCategory::Cycle, 6,
                        "Standard exception while executing: %s", CurrentName().c_str());
            NLog::Write(mLogSource, NLogCategory::Cycle, 6, "Standard exception error text: %s",
                        e.what());
            next = ChooseErrorState();
        } catch (...) {
            NLog::Write(mLogSource, NLogCategory::Cycle, 6, "Unknown exception while executing: %s",
                        CurrentName().c_str());
            next = ChooseErrorState();
        }

        // The current state goes, with its error state unless that was taken.
        std::unique_ptr<NCycleState> finished;
        {
            // The old state leaves and the new one enters in one hold of the lock, so RequestStop
            // cannot meet a half-done change.
            std::lock_guard<std::mutex> hold(mCurrentLock);
            finished = std::move(mCurrent);
            if (mStop.load()) {
                if (next) {
                    NLog::Write(mLogSource, NLogCategory::Cycle, 6,
                                "Deleting unneeded next state: %s", next->GetTypeName().c_str());
                }
            } else {
                // next is not null here: each path above that leaves it empty has seen or set
                // mStop. The loop therefore always finds a state in mCurrent.
                mCurrent = std::move(next);
            }
        }
        // Deleted outside the lock, so the destructors of states do not run while mCurrentLock is
        // held.
        finished.reset();
        next.reset();
    }
    NLog::Write(mLogSource, NLogCategory::Cycle, 6, "Cycle ended");
    mStatus->mCycleState.SetValue(std::string());
}

}  // namespace NUtils
