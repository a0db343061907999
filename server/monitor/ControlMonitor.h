#pragma once
// The control monitor of the PLC runtime: connects to the runtime's control port, polls its
// state twice a second, starts the loader or the end program as its mode asks, and returns when
// the awaited state is reached. This is the logic of the monitor window; the window shows what
// it reports through its observer.
//
// The wait runs on the calling thread. Every wait is measured on the server clock; Close() may
// be called from any thread (the window's close button). A wait for the runtime's shutdown is
// bounded by ShutdownTimeoutMs.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Corvan {

class TBRCommonStrg;

enum class TControlMonitorMode {
    cmm_Unknown = 0,
    cmm_WaitForStart = 1,
    cmm_WaitForTermination = 2,
    cmm_WaitForRestart = 3,
};

enum class TControlMonitorResult {
    Reached,   // the awaited state came
    Closed,    // the operator closed the window
    TimedOut,  // the bounded wait ran out
};

struct TControlMonitorSettings {
    std::string ControlHost = "127.0.0.1";
    uint16_t ControlPort = 4002;
    // Absolute paths; the arguments are split at blanks, never given to a shell.
    std::string LoaderProgram;
    std::string LoaderArgs = "-i127.0.0.1 -p4002";
    std::string EndProgram;
    std::string EndArgs = "--end";
    uint32_t ShutdownTimeoutMs = 30000;
    // 0: no limit (the start and restart waits, which the operator ends).
    uint32_t StartTimeoutMs = 0;
};

// The [Runtime] settings of the common settings file (defaults: plcsim beside the program).
TControlMonitorSettings ReadControlMonitorSettings();

// The state in a reply: the number between the first `Command="` and the next `"`; 0 when none
// can be read.
int ParseControlState(const std::string& reply);
// 0 "UNKNOWN", 20/30/40 "initial phase 0/1/2", 96 "shut down", 97 "diagnosis", 98 "service",
// 99 "running"; empty for other numbers.
std::string ControlStateText(int state);

class TControlMonitor {
public:
    struct TObserver {
        // "Please wait!" visible or not (it blinks while waiting).
        std::function<void(bool)> OnBlink;
        // "socket open" / "socket closed"
        std::function<void(const std::string&)> OnSocketStatus;
        // The state text of the last reply.
        std::function<void(const std::string&)> OnRuntimeResponse;
        // A line for the window's log list.
        std::function<void(const std::string&)> OnLog;
    };

    explicit TControlMonitor(TControlMonitorSettings settings, TObserver observer = {});
    ~TControlMonitor();
    TControlMonitor(const TControlMonitor&) = delete;
    TControlMonitor& operator=(const TControlMonitor&) = delete;

    // Mode 1: until the runtime runs (or is in service with allowServiceMode; or at state 40
    // when the server runs without a PLC). Starts the loader 3000 ms after the first attempt
    // unless the runtime answered by then.
    TControlMonitorResult WaitForStart(bool allowServiceMode);
    // Mode 2: starts the end program once the port is open and waits until the runtime reports
    // 96 or closes the port; at most ShutdownTimeoutMs, then closes with a logged error.
    TControlMonitorResult WaitForShutDown();
    // Mode 3: waits until a port once seen open is found closed.
    TControlMonitorResult WaitForRestart();

    // Ends the wait (any thread).
    void Close();

    // Programs started by this monitor (for the log and the tests).
    int LoaderStarts() const { return fLoaderStarts.load(); }
    int EndStarts() const { return fEndStarts.load(); }
    int LastState() const { return fLastState.load(); }
    std::vector<std::string> LogLines() const;

private:
    TControlMonitorResult Run(TControlMonitorMode mode, uint32_t timeoutMs);
    void Tick();
    void StartConnect();
    void CheckSocketStatus();
    void ReadReplies();
    void HandleReply(const std::string& reply);
    void CloseSocket();
    bool StartProgram(const std::string& program, const std::string& args);
    void ReapChildren();
    void Log(const std::string& line);
    void Finish(TControlMonitorResult result);

    const TControlMonitorSettings fSettings;
    const TObserver fObserver;

    // Used by the waiting thread only.
    TControlMonitorMode FMode = TControlMonitorMode::cmm_Unknown;
    bool FAllowServiceMode = false;
    bool FAR010Started = false;
    bool FConnected = false;
    bool FConnecting = false;
    bool FActive = false;
    bool fBlink = false;
    bool fStartTimerOn = false;
    uint32_t fStartTimerAt = 0;
    int fSocket = -1;
    std::string fSocketStatus;
    std::string fReceived;
    std::vector<pid_t> fChildren;

    mutable std::mutex fLock;  // guards fDone, fResult, fLog
    bool fDone = false;
    TControlMonitorResult fResult = TControlMonitorResult::Closed;
    std::vector<std::string> fLog;
    std::atomic<int> fLoaderStarts{0};
    std::atomic<int> fEndStarts{0};
    std::atomic<int> fLastState{0};
};

// The server's disconnect step before the runtime is shut down or the connection closed:
// `releaseRuntime` frees the runtime's threads and lists; then, when the PLC connection is
// complete, the PLC object disconnects and the answer is 0; otherwise error 301 goes to the
// operator as an error box and the answer is 301.
int DisconnectServer(TBRCommonStrg* plc, const std::function<void()>& releaseRuntime);

}  // namespace Corvan
