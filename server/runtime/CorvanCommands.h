#pragma once
// The command queue: Execute queues the host's multi-step jobs (reset, stop, tool changes, door,
// clamp, spindle, probe calibration, loader commands, job lists, NC programs), the command
// thread turns each into an action or sequence and drives it pass after pass, and the outcome
// reaches the host through the exec-function callback. Every command that enters the queue
// leaves it with exactly one report: CMD_OK or CMD_ERROR (EXE_OK or EXE_ERROR for a job list),
// whether it finishes, fails to prepare or start, is aborted, dropped, skipped, or still queued
// when the connection closes.
//
// Threads: Execute adds on the host's threads, the command thread runs the passes, the monitor
// aborts and skips, and the runtime-error handler aborts from whichever thread met the error.
// The named semaphore "CommandListSema" guards the list and every pass. An abort asked for on
// the command thread during its own pass (a PLC error met by an action) is carried out at the
// end of that pass, under the semaphore the pass already holds. The monitor and the diagnostic
// exports read a published copy of the queue (Snapshot), which never waits for a pass.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/base/Vdl_SyncObjects.h"
#include "server/runtime/CorvanAction.h"
#include "server/runtime/CorvanTypes.h"

namespace Corvan {

class TCorvanNCProgram;

// The command types of Execute (CORVAN_CMD_* of the exported interface).
enum tCorvanCommandType : uint8_t {
    hcResetHome = 0,
    hcExecList = 1,
    hcShow = 2,
    hcHide = 3,
    hcStop = 4,
    hcToolStorage = 5,
    hcToolSet = 6,
    hcToolChange = 7,
    hcToolClamp = 8,
    hcToolPreset = 9,
    hcToolPresetAll = 10,
    hcSpindle = 11,
    hcMist = 12,
    hcVacuum = 13,
    hcLensClamp = 14,
    hcLensCycle = 15,
    hcDebug = 16,
    hcDoor = 17,
    hcProbeCal = 18,
    hcAutomCommand = 19,
    hcAutomCommandFast = 20,
    hcAutomLoadPos = 21,
    hcAutomLoadUnload = 22,
    hcAutomLoadUnloadFast = 23,
    hcAutomLoadComplete = 24,
    hcReadSettings = 25,
    hcStoreZRef = 26,
    hcRunNCProgram = 27,
    hcTestHomeSwitch = 28,
};

// "ResetHome", "ExecList", ... "????" for types without a name.
std::string CommandTypeLogName(int type);

enum TCorvanCommandStatus : uint8_t { hcsContinue = 0, hcsFinished = 1, hcsError = 2 };

// The load/unload text "LOAD=n;UNLOAD=n;FLUSH=n;TOOL=n" (keys in any order, each an integer);
// false when a key is missing or not an integer.
bool ParseLoadUnloadText(const std::string& text, TCorvanAutomationLoadUnloadParameters& out);

class TCorvanCommand {
public:
    TCorvanCommand(uint8_t type, int32_t parameter, std::string msg);
    ~TCorvanCommand();
    TCorvanCommand(const TCorvanCommand&) = delete;
    TCorvanCommand& operator=(const TCorvanCommand&) = delete;

    // Creates the command's action (once); 0 or an error number with its text.
    int32_t Prepare(std::string& errorString);
    // Prepares when needed, then starts the action; 0 or an error number with its text.
    int32_t Start(std::string& errorString);
    // One pass of a started command.
    TCorvanCommandStatus Update();
    // Ends the action; with `report` the host gets the command's error report.
    void Abort(int32_t errorNumber, const std::string& errorMessage, bool reportError);
    // Takes the action out of play. It is destroyed with the command, which the queue does
    // outside its lock: an action's end may wait for a thread (an NC program's status listener)
    // that itself waits for the queue.
    void RetireAction();
    std::string Description() const;
    std::string AdditionalInfo() const;
    // The job list's task type (httUnknown before preparation or for other types).
    TCorvanJobListTaskType ListTaskType() const;

    uint8_t FType;
    int32_t FParameter;
    std::string FMsg;
    bool FStarted = false;
    bool FPrepared = false;
    uint32_t FStartTime = 0;
    uint32_t FPreparedTime = 0;
    std::unique_ptr<TCorvanAction> FAction;
    TCorvanAutomationLens FLensToLoad = halNone;
    std::unique_ptr<TCorvanNCProgram> FNCProgram;

private:
    TCorvanCommandStatus Finish(bool ok);
    std::unique_ptr<TCorvanAction> PartAction() const;
    std::unique_ptr<TCorvanAction> AutomationAction() const;

    std::unique_ptr<TCorvanAction> FRetiredAction;
};

// What the monitor and the diagnostics show of one queued command.
struct TCorvanCommandInfo {
    uint8_t type = 0;
    int32_t parameter = 0;
    std::string msg;
    bool started = false;
    std::string description;
    std::string additionalInfo;
};

class TCorvanCommandList {
public:
    TCorvanCommandList();
    // Commands still queued are reported as not carried out (117).
    ~TCorvanCommandList();
    TCorvanCommandList(const TCorvanCommandList&) = delete;
    TCorvanCommandList& operator=(const TCorvanCommandList&) = delete;

    void AddCommand(uint8_t type, int32_t parameter, const std::string& msg);
    // At the head of the queue.
    void InsertCommand(uint8_t type, int32_t parameter, const std::string& msg);
    // Aborts and removes every command (reported when asked).
    void AbortAll(int32_t errorNumber, const std::string& errorString, bool reportError);
    // Removes the head: the monitor's "Skip current" (reported as skipped, 116).
    void DeleteCurrent();
    // One pass; skipped when the semaphore cannot be taken within 4000 ms.
    void Update();

    int Count() const;
    // The descriptions joined by ";".
    std::string ListAsString() const;
    std::vector<TCorvanCommandInfo> Snapshot() const;

private:
    struct TPendingAbort {
        int32_t number;
        std::string text;
        bool report;
    };
    void Enter();
    void Leave();
    bool OnPassThread() const;
    void Publish();
    void Remove(size_t index);
    void AbortRemaining(int32_t number, const std::string& text, bool report);
    bool StartCommand(size_t index);
    bool UpdateCommand(size_t index);
    bool PrepareCommand(size_t index);
    void FailCommand(size_t index, int32_t number, const std::string& text);
    void ApplyPendingAborts();

    tVdlSemaphore fSyncRWSemaphore{"CommandListSema", 1, 1};
    std::vector<std::unique_ptr<TCorvanCommand>> fCommands;  // guarded by fSyncRWSemaphore
    // Commands taken out of the queue, destroyed once the semaphore is left (see RetireAction).
    std::vector<std::unique_ptr<TCorvanCommand>> fRetired;  // guarded by fSyncRWSemaphore
    std::atomic<std::thread::id> fPassThread{};

    std::mutex fPendingLock;  // guards fPendingAborts
    std::vector<TPendingAbort> fPendingAborts;

    mutable std::mutex fInfoLock;  // guards fInfo
    std::vector<TCorvanCommandInfo> fInfo;
};

// Works the queue: one pass per configured sleep, after refreshing the PLC variables.
class TCorvanCommandThread {
public:
    explicit TCorvanCommandThread(std::shared_ptr<TCorvanCommandList> list);
    // Stops the thread and waits for it.
    ~TCorvanCommandThread();

    uint32_t Counter() const { return fCounter.load(); }
    double PviReadTime() const { return FPviReadTime.load(); }
    double ThreadTime() const { return FThreadTime.load(); }
    double SleepTime() const { return FSleepTime.load(); }
    std::thread::id ThreadId() const { return fThread.get_id(); }
    void ResetCounter();

private:
    void Run();

    std::shared_ptr<TCorvanCommandList> fList;
    std::atomic<uint32_t> fCounter{0};
    std::atomic<double> FPviReadTime{0.0};
    std::atomic<double> FThreadTime{0.0};
    std::atomic<double> FSleepTime{0.0};
    tVdlEventObject fStop{"", false, false};
    std::thread fThread;
};

// ((n − 1) × average + sample) / n from the second pass on.
void UpdateAverage(std::atomic<double>& average, double sample, uint32_t n);
// The pass counter after one more pass (wrapping to 0 after 4294967294).
uint32_t NextCounter(uint32_t counter);

}  // namespace Corvan
