/*
 * Starts and ends the server runtime and opens and closes its one link to the PLC. Opening reads
 * the configuration, connects unless mode 1 asks for simulation, creates the command list, command
 * thread and status listener, then sets up the PLC. Closing disconnects, stores the settings and
 * sets a flag, and the next opening sees that flag and rebuilds the whole runtime first. Lifecycle
 * calls run one at a time under a shared recursive lock, while the accessors take only the
 * connection's own lock.
 */
#include "server/runtime/CorvanLibrary.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "server/base/CommonData.h"
#include "server/base/ServerClock.h"
#include "server/base/ServerServices.h"
#include "server/base/procs.h"
#include "server/base/vdl_IniFiles.h"
#include "server/monitor/ControlMonitor.h"
#include "server/pvi/BRStrg.h"
#include "server/runtime/CorvanCommands.h"
#include "server/runtime/CorvanConfiguration.h"
#include "server/runtime/CorvanMachineState.h"
#include "server/runtime/CorvanMessages.h"
#include "server/runtime/CorvanMonitor.h"
#include "server/runtime/CorvanNCFiles.h"
#include "server/runtime/CorvanRuntime.h"
#include "server/runtime/CorvanRuntimeState.h"
#include "server/runtime/CorvanStatusListener.h"

namespace Corvan {

namespace {

// Serialises library start and finish and the connection operations.
std::recursive_mutex gLifecycleLock;

// The wait loop tests the elapsed time before each sleep and gives up only beyond this value, so a
// time-out is noticed up to about one poll interval late.
constexpr uint32_t kConnectTimeOutMs = 10000;
constexpr uint32_t kConnectPollMs = 200;

// Picks one byte of the PLC's packed version word. The unsigned cast keeps a set top bit from
// being extended by the shift: 0x01020304 with shift 16 gives 2.
int32_t PlcVersionPart(int shift) {
    return static_cast<int32_t>((static_cast<uint32_t>(Info(0)) >> shift) & 0xFFu);
}

// The PLC requests that set the machine up after a successful connection (modes 0 and 2).
void SetUpPlc(TCorvanRuntime& runtime, TBRStrg& plc, int mode) {
    CD().SetEmulation(false);
    plc.DownloadAR010IP();
    const TCorvanServerValues server = runtime.Server.Get();
    if (mode == 0)
        plc.SendPLCCommand(121, server.FSpindleType, server.FSpindleDeceleration, "", 0, 0.0);
    if (mode == 0)
        plc.SendPLCCommand(122, 3, -95.0, "", 0, 36.5);
    else
        plc.SendPLCCommand(122, 3, -130.0, "", 0, 40.0);
    plc.DownloadAxisSlopeCompSettings();
    plc.SendPLCCommand(107, runtime.Probe.Get().FProbeCutOffFrequency, 0.0, "", 0, 0.0);
    if (mode < 2)
        plc.SetCurrentTool();
    // Bit a stands for axis a, so simulating axes 0 and 2 gives 1 + 4 = 5. The mask is sent even
    // when it is 0.
    int32_t mask = 0;
    for (int a = 0; a < kAxisCount; ++a) {
        if (server.FSimulateMotors[a])
            mask |= 1 << a;
    }
    plc.SendPLCCommand(70, mask, 0.0, "", 0, 0.0);
    // A failed wait is only reported; the setup goes on and the connection still counts as open.
    if (!plc.WaitForPLCCommandResult(70, 1, 5000))
        ViewUserMessageBox(0, "Cannot enable motor simulation!", 16);
    // The version parts below are taken from Info(0), so the info is read before they are stored.
    plc.ReadInfo();
    runtime.Server.Change([](TCorvanServerValues& v) {
        v.FCorvanServerVersion = kCorvanServerVersion;
        v.FPLCVersion = {PlcVersionPart(24), PlcVersionPart(16), PlcVersionPart(8),
                         PlcVersionPart(0)};
    });
}

void ReadConfigurationForConnection(TCorvanRuntime& runtime) {
    runtime.Server.ReadIni();
    runtime.Tool.ReadIni();
    runtime.CoordinateSystem.ReadIni();
    runtime.Probe.ReadIni();
    runtime.Probe.ReadFromOptoParams();
    std::string error;
    // A failed read is shown to the user but does not stop the connection. The optical parameters
    // are written only after a good read, so a failure never passes on incomplete shared probe
    // values.
    const int32_t read = runtime.SharedProbe.Read(error);
    if (read != 0)
        ViewUserMessageBox(read, error, 16);
    else
        runtime.SharedProbe.WriteToOptoParams();
    runtime.Timer.ReadIni();
}

// What unloading the library stores, stored when a connection ends: the server configuration, and
// the PLC exchange's settings and arrays (its link ends with it). The next connection starts from
// the files as they are then.
void StoreAtClose(TCorvanRuntime& runtime) {
    WriteConfiguration();
    if (TBRStrg* plc = runtime.PlcView.load())
        plc->Finish();
}

// Unloading and loading the library again, for a host that opens a connection after closing one
// while the library stays loaded: a host may keep it loaded, and unloading it need not unmap it
// (then nothing of the runtime would start again). The runtime ends, the data folder is the
// current folder again, and the runtime starts afresh from the files as they are now, so the
// connection follows the PLC link and folders of the current settings. The host's callbacks and
// the windows' hooks stay registered.
void RestartRuntime() {
    // Everything that must survive is copied out before DestroyRuntime, because this reference is
    // dead afterwards.
    TCorvanRuntime& old = Runtime();
    const TCorvanMessageBoxCallBack box = old.Messages.boxCallBack.load();
    const TCorvanExecFunctionCallBack exec = old.Messages.execCallBack.load();
    const TMonitorHooks hooks = MonitorHooks();
    const std::string baseName = FileNameWithoutExt(CD().IniFN());
    DestroyRuntime(false);
    std::error_code ec;
    const std::string folder = std::filesystem::current_path(ec).string();
    ResetCD(ec ? std::string(".") : folder, baseName);
    MakeRuntime();
    // The callbacks live in the runtime's message object, so they can be put back only once the
    // new runtime exists.
    SetHostCallBacks(box, exec);
    SetMonitorHooks(hooks);
}

}  // namespace

void CorvanLibraryStart() {
    std::lock_guard<std::recursive_mutex> lifecycle(gLifecycleLock);
    MakeRuntime();
}

void CorvanLibraryFinish() {
    std::lock_guard<std::recursive_mutex> lifecycle(gLifecycleLock);
    DestroyRuntime(true);
}

bool CorvanLibraryStarted() {
    std::lock_guard<std::recursive_mutex> lifecycle(gLifecycleLock);
    return CurrentRuntime() != nullptr;
}

// Returns a shared pointer copied under the connection lock, so the list stays alive for the
// caller even if the connection releases its own reference meanwhile. Null without a runtime or
// before a successful opening.
std::shared_ptr<TCorvanCommandList> CommandList() {
    TCorvanRuntime* runtime = CurrentRuntime();
    if (runtime == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(runtime->Connection.lock);
    return runtime->Connection.commandList;
}

std::shared_ptr<TCorvanCommandThread> CommandThread() {
    TCorvanRuntime* runtime = CurrentRuntime();
    if (runtime == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(runtime->Connection.lock);
    return runtime->Connection.commandThread;
}

std::shared_ptr<TCorvanStatusListenerThread> StatusListener() {
    TCorvanRuntime* runtime = CurrentRuntime();
    if (runtime == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(runtime->Connection.lock);
    return runtime->Connection.statusListener;
}

// The handler is created before the connection attempt and a failed attempt does not remove it
// here, so true does not prove that the PLC is connected. Opening in mode 1 creates none.
bool RuntimeErrorHandlerExists() {
    TCorvanRuntime* runtime = CurrentRuntime();
    if (runtime == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(runtime->Connection.lock);
    return runtime->Connection.errorHandler != nullptr;
}

// Returns 0 on success or when already connected, 1 when there is no runtime or PLC object or the
// connect call fails, and 300 when the connection does not complete in time.
int32_t CorvanOpenConnection(int32_t requestedMode) {
    std::lock_guard<std::recursive_mutex> lifecycle(gLifecycleLock);
    if (CurrentRuntime() == nullptr)
        return 1;
    // This must come before the references below are taken, since a restart replaces the runtime
    // they would point into.
    if (Runtime().Connection.closedSinceStart)
        RestartRuntime();
    TCorvanRuntime& runtime = Runtime();
    TBRStrg* plc = runtime.PlcView.load();
    if (plc == nullptr)
        return 1;
    if (plc->IsConnectionCompleted())
        return 0;
    // Only the low byte counts as the mode: 258 (0x102) becomes 2.
    const int mode = requestedMode & 0xFF;
    LogServerMessage(1, mode, "CNC OpenConnection: Start");
    SetConnectionMode(mode);
    ReadConfigurationForConnection(runtime);

    int32_t result = 0;
    if (mode != 1) {
        {
            // The inner block releases this lock before the connect and its long wait, so the
            // accessors are not held up meanwhile.
            std::lock_guard<std::mutex> guard(runtime.Connection.lock);
            if (!runtime.Connection.errorHandler)
                runtime.Connection.errorHandler = std::make_unique<TCorvanRuntimeErrorHandler>();
        }
        if (!plc->Connect()) {
            result = 1;
        } else {
            const uint32_t start = TServerClock::GetTickCount();
            while (!plc->IsConnectionCompleted()) {
                if (TServerClock::ElapsedSince(start) > kConnectTimeOutMs) {
                    // Ends the unfinished attempt, so that a later opening does not start on top
                    // of it.
                    plc->Disconnect();
                    result = 300;
                    break;
                }
                TServerClock::Sleep(kConnectPollMs);
            }
        }
    }
    // Mode 1 also arrives here with result 0, so a simulation gets the same objects. Existing ones
    // are kept, and the list comes before the thread because the thread is built on it.
    if (result == 0) {
        TCorvanRuntime::TConnection& c = runtime.Connection;
        std::lock_guard<std::mutex> guard(c.lock);
        if (!c.commandList)
            c.commandList = std::make_shared<TCorvanCommandList>();
        if (!c.commandThread)
            c.commandThread = std::make_shared<TCorvanCommandThread>(c.commandList);
        if (!c.statusListener)
            c.statusListener = std::make_shared<TCorvanStatusListenerThread>();
    }
    EnsureMessageList();
    if (result != 0) {
        ViewUserMessageBox(result, GetErrorText(result), 16);
    } else if (mode == 1) {
        CD().SetEmulation(true);
        ViewUserMessageBox(1, "B+R Simulation CNC", 0);
    } else {
        SetUpPlc(runtime, *plc, mode);
    }
    if (result == 0 && Monitor() == nullptr) {
        EnsureMonitor(kMonitorCaption).Open(runtime.Server.Get().FAllwaysShowCorvanServer);
    }
    LogServerMessage(1, mode, FormatText("CNC OpenConnection: End(%d)", {int64_t{result}}));
    return result;
}

// The connection objects are released through the callback handed to the disconnect. Storing and
// flagging follow whatever its result, so even a failed disconnect makes the next opening restart
// the runtime. Without a runtime there is nothing to close and the result is 0.
int32_t CorvanCloseConnection() {
    std::lock_guard<std::recursive_mutex> lifecycle(gLifecycleLock);
    TCorvanRuntime* runtime = CurrentRuntime();
    if (runtime == nullptr)
        return 0;
    LogServerMessage(1, 0, "CNC CloseConnection: Start");
    const int32_t result = DisconnectServer(runtime->PlcView.load(),
                                            [runtime] { runtime->ReleaseConnectionObjects(); });
    StoreAtClose(*runtime);
    runtime->Connection.closedSinceStart = true;
    // A closed simulation is no connection: the next OpenConnection starts afresh.
    CD().SetEmulation(false);
    LogServerMessage(1, 0, FormatText("CNC CloseConnection: End(%d)", {int64_t{result}}));
    return result;
}

// Closes as above but drops the disconnect result, then waits for the control to shut down. The
// lifecycle lock is held during that wait, so an opening from another thread blocks until it ends.
void CorvanShutDownControl() {
    std::lock_guard<std::recursive_mutex> lifecycle(gLifecycleLock);
    TCorvanRuntime* runtime = CurrentRuntime();
    if (runtime == nullptr)
        return;
    DisconnectServer(runtime->PlcView.load(), [runtime] { runtime->ReleaseConnectionObjects(); });
    StoreAtClose(*runtime);
    runtime->Connection.closedSinceStart = true;
    CD().SetEmulation(false);
    WaitForControlShutDown(ReadControlMonitorSettings());
}

}  // namespace Corvan
