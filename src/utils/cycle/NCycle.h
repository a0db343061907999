#pragma once
// A generic state machine on its own thread: it runs one state object after another, asks each
// finished state which comes next, and falls back to the state's error state when the state
// reports an error code or throws. Screens and the terminal talk to it only through its command,
// message and status groups, which hang under the cycle's own group "cycle/<name>".
//
// Publishing that group is the cycle kind's task: a kind registers GetParamGroup() with the
// parameter registry (master ID -1) in its constructor and unregisters it in its destructor, so
// the terminal sees "/cycle/<name>/status/CycleState" and the others while the cycle lives. The
// thread must have ended before the kind unregisters: the terminal objects that go with the
// group are told of every change the loop makes. The message takes its own group out of the
// registry when it goes.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"
#include "src/utils/core/NThread.h"
#include "src/utils/cycle/NCycleMessage.h"
#include "src/utils/setup/NParamGroup.h"

namespace NUtils {

class NCycleState : public NObservable {
public:
    // Takes the error state (may be none). A final state ends the cycle after it ran.
    NCycleState(std::unique_ptr<NCycleState> errorState, bool final);
    ~NCycleState() override;

    // Replaces the error state, deleting the previous one.
    virtual void SetErrorState(std::unique_ptr<NCycleState> errorState);
    virtual bool IsStopRequested() const { return mStopRequested.load(); }
    // The state's action, on the cycle's thread.
    virtual void ExecuteState() = 0;
    // The next state, or none while this state still waits (asked again every 25 ms).
    virtual std::unique_ptr<NCycleState> GetNextState(NCycleCommand& command) = 0;
    // Called with the cycle group's path before ExecuteState; nothing in the base.
    virtual void PublishState(const std::string& groupPath);

    NCycleState* GetErrorState() const { return mErrorState.get(); }
    // Hands the error state over to the caller.
    std::unique_ptr<NCycleState> TakeErrorState() { return std::move(mErrorState); }
    bool IsFinal() const { return mFinal; }
    void SetStopRequested() { mStopRequested.store(true); }
    void SetMessage(NCycleMessage* message) { mMessage = message; }
    void SetLogSource(const NLogSource* source) { mLogSource = source; }
    NCycleMessage* GetMessage() const { return mMessage; }
    const NLogSource* GetLogSource() const { return mLogSource; }

    // The class name without namespaces or template arguments, as "CycleState" shows it.
    std::string GetTypeName() const;

private:
    std::unique_ptr<NCycleState> mErrorState;
    bool mFinal;
    NCycleMessage* mMessage = nullptr;
    const NLogSource* mLogSource = nullptr;
    std::atomic<bool> mStopRequested{false};
};

// The plain class name of a demangled or mangled type name: the part after the last "::",
// without template arguments.
std::string PlainTypeName(const char* mangledName);

class NCycle : public NThread {
public:
    static constexpr int kThreadTag = 2;
    static constexpr uint32_t kPollPeriodMs = 25;

    // Takes the initial state (may be none) and the status. The thread is created suspended.
    NCycle(std::unique_ptr<NCycleState> initialState, std::unique_ptr<NCycleStatus> status,
           const std::string& name);
    // The owner requests a stop and waits for the thread before deleting the cycle; a thread
    // still running is stopped and waited for here all the same.
    ~NCycle() override;

    // Ends the loop after the current state's step.
    virtual void RequestStop();
    // Waits while a command is pending, no stop is requested and the cycle has not ended, then
    // sends the number.
    void SendCommand(int32_t commandId);

    NParamGroup& GetParamGroup() { return mGroup; }
    NCycleCommand& GetCommand() { return mCommand; }
    NCycleMessage& GetMessage() { return mMessage; }
    NCycleStatus& GetStatus() { return *mStatus; }
    const NLogSource& GetLogSource() const { return mLogSource; }
    bool IsStopFlagSet() const { return mStop.load(); }

protected:
    void Run() override;
    // Terminate also ends the loop.
    void Wake() override { RequestStop(); }

private:
    // The error state after an exception, or none (and the stop flag set) when there is no
    // usable one.
    std::unique_ptr<NCycleState> ChooseErrorState();
    // The error state for a failure reported through "ErrorCode"; none (and the stop flag set)
    // when the state has no error state.
    std::unique_ptr<NCycleState> TakeErrorStateForCode(bool whileWaiting, int32_t code);
    std::string CurrentName();

    // Declared before its child groups' owners: the message's destructor asks for its path.
    NParamGroup mGroup;
    NCycleCommand mCommand;
    NCycleMessage mMessage;
    NLogSource mLogSource;
    std::unique_ptr<NCycleStatus> mStatus;
    std::atomic<bool> mStop{false};

    // guards mCurrent against RequestStop from other threads while the loop replaces it
    std::mutex mCurrentLock;
    std::unique_ptr<NCycleState> mCurrent;
};

}  // namespace NUtils
