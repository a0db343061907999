#pragma once
// Waits for one Execute command of the machine server: the server only queues a command, and its
// outcome comes back later through the exec-function callback (CMD_OK with the command type when
// it has been carried out, CMD_ERROR when it failed, EXE_ERROR and RUNTIME ERROR with the PLC's
// error codes while it runs, PROBING FINISHED when a probing program has ended). A listener is
// registered with the server link for the time of the wait and collects what the callbacks
// report.
//
// Calling order: construct the listener with the command type, register it
// (BnrInterface::AddEventListener), and only then send the command, so that a quick answer cannot
// arrive before anyone listens; wait; unregister; read the outcome. A listener must be
// unregistered before it is destroyed.
//
// OnEvent runs on the server's reporting threads while the owner polls the flags on its own
// thread: the flags are atomics, and the texts and the collected errors guard themselves.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "src/utils/core/NPlcErrorList.h"

// The kinds of the exec-function callback.
namespace BnrExecKind {
inline constexpr int32_t kReady = 0;
inline constexpr int32_t kExeOk = 1;
inline constexpr int32_t kExeError = 2;
inline constexpr int32_t kCmdOk = 3;
inline constexpr int32_t kCmdError = 4;
inline constexpr int32_t kUpdate = 5;
inline constexpr int32_t kStart = 6;
inline constexpr int32_t kRuntimeError = 7;
inline constexpr int32_t kProbingFinished = 8;
}  // namespace BnrExecKind

// The command types of Execute that the machine model sends.
namespace BnrCommand {
inline constexpr int32_t kResetHome = 0;
inline constexpr int32_t kStop = 4;
inline constexpr int32_t kToolSet = 6;
inline constexpr int32_t kToolChange = 7;
inline constexpr int32_t kSpindle = 11;
inline constexpr int32_t kReadSettings = 25;
inline constexpr int32_t kRunNCProgram = 27;
}  // namespace BnrCommand

class BnrEventListener {
public:
    // The number the collected errors start with ("Action failed.").
    static constexpr int32_t kActionFailed = 40133;

    explicit BnrEventListener(int32_t commandType);
    virtual ~BnrEventListener() = default;
    BnrEventListener(const BnrEventListener&) = delete;
    BnrEventListener& operator=(const BnrEventListener&) = delete;

    // Records one callback. Called on the server's reporting thread.
    virtual void OnEvent(int32_t function, int32_t parameter, const char* text);

    // Polls every 100 ms, at most seconds x 10 times, while not finished; answers whether it is.
    bool WaitForEnd(uint32_t seconds) const;
    bool IsFinished() const { return HasFailed() || HasSucceeded(); }
    bool HasFailed() const { return mFailed.load(); }
    bool HasSucceeded() const { return mSucceeded.load(); }
    bool IsProbingFinished() const { return mProbingFinished.load(); }
    int32_t GetErrorNumber() const { return mErrorNumber.load(); }
    // The command type a CMD_ERROR named (-1 before one came): a stop's listener also hears the
    // error of the command the stop replaced.
    int32_t GetFailedCommand() const { return mFailedCommand.load(); }
    std::string GetErrorText() const;
    int32_t GetCommandType() const { return mCommandType; }
    // The numbers of every mapped PLC error and the text of the last CMD_ERROR; still owned by
    // the listener. The error handler shows and empties it.
    NPlcErrorList* GetErrors() { return &mErrors; }

private:
    const int32_t mCommandType;
    std::atomic<bool> mFailed{false};
    std::atomic<bool> mSucceeded{false};
    std::atomic<bool> mProbingFinished{false};
    std::atomic<int32_t> mErrorNumber{0};
    std::atomic<int32_t> mFailedCommand{-1};
    // guards mErrorText
    mutable std::mutex mTextLock;
    std::string mErrorText;
    NPlcErrorList mErrors{{kActionFailed}};
};
