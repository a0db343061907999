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
#include "server/runtime/CorvanRuntimeState.h"
#include "server/runtime/CorvanStatusListener.h"

namespace Corvan {

namespace {

// Serialises library start and finish and the connection operations.
std::recursive_mutex gLifecycleLock;

std::mutex gObjectsLock;  // guards the five pointers below
std::unique_ptr<TBRStrg> gPlc;
std::shared_ptr<TCorvanCommandList> gCommandList;
std::shared_ptr<TCorvanCommandThread> gCommandThread;
std::shared_ptr<TCorvanStatusListenerThread> gStatusListener;
std::unique_ptr<TCorvanRuntimeErrorHandler> gErrorHandler;

bool gStarted = false;  // guarded by gLifecycleLock
// A connection was closed (or the control shut down) since the start; guarded by gLifecycleLock.
bool gClosedSinceStart = false;

constexpr uint32_t kConnectTimeOutMs = 10000;
constexpr uint32_t kConnectPollMs = 200;

void ApplyClockSpeedSetting() {
    TVdlMemIniFile& ini = CD().OpenIniFile();
    const bool present = ini.ValueExists("Runtime", "ClockSpeed");
    const double speed = ini.ReadDouble("Runtime", "ClockSpeed", 1.0);
    CD().CloseIniFile(false);
    if (present && speed > 0.0)
        TServerClock::SetSpeed(speed);
}

// The shipped texts become the data folder's common text file when it has none.
void InstallServerTexts() {
    const std::string path = CD().CommonTxtFn();
    if (::access(path.c_str(), F_OK) != 0) {
        try {
            WriteFileAtomically(path, ShippedServerTexts());
        } catch (const std::exception& e) {
            LogServerMessage(0, 0, std::string("Writing the server texts failed: ") + e.what());
        }
    }
    CD().UpdateTextFile();
}

void InstallHooks(TBRStrg* plc) {
    SetServerLogHandler([](int option, int code, const std::string& text) {
        WriteServerLogMessage(option, code, text);
    });
    SetServerMessageBoxHandler([](int code, const std::string& text, int flags) {
        return ViewUserMessageBox(code, text, flags);
    });
    SetWindowMessagePoster([](uintptr_t window, uint32_t message, uintptr_t w, intptr_t l) {
        PostMonitorMessage(window, message, w, l);
    });
    plc->SetConfigSource([] { return BRConfigFromConfiguration(); });
}

void RemoveHooks() {
    SetServerLogHandler(nullptr);
    SetServerMessageBoxHandler(nullptr);
    SetWindowMessagePoster(nullptr);
}

// Frees the connection's objects: the command thread (stopped and joined), the command list
// (what is still queued is reported as not carried out), the runtime-error handler (with its
// registration) and the status listener (stopped and joined).
void ReleaseRuntimeObjects() {
    std::shared_ptr<TCorvanCommandThread> thread;
    std::shared_ptr<TCorvanCommandList> list;
    std::unique_ptr<TCorvanRuntimeErrorHandler> handler;
    std::shared_ptr<TCorvanStatusListenerThread> listener;
    {
        std::lock_guard<std::mutex> guard(gObjectsLock);
        thread = std::move(gCommandThread);
        list = std::move(gCommandList);
        handler = std::move(gErrorHandler);
        listener = std::move(gStatusListener);
    }
    thread.reset();
    list.reset();
    handler.reset();
    listener.reset();
}

int32_t PlcVersionPart(int shift) {
    return static_cast<int32_t>((static_cast<uint32_t>(Info(0)) >> shift) & 0xFFu);
}

// The PLC requests that set the machine up after a successful connection (modes 0 and 2).
void SetUpPlc(TBRStrg& plc, int mode) {
    CD().SetEmulation(false);
    plc.DownloadAR010IP();
    const TCorvanServerValues server = ServerConfiguration().Get();
    if (mode == 0)
        plc.SendPLCCommand(121, server.FSpindleType, server.FSpindleDeceleration, "", 0, 0.0);
    if (mode == 0)
        plc.SendPLCCommand(122, 3, -95.0, "", 0, 36.5);
    else
        plc.SendPLCCommand(122, 3, -130.0, "", 0, 40.0);
    plc.DownloadAxisSlopeCompSettings();
    plc.SendPLCCommand(107, ProbeConfiguration().Get().FProbeCutOffFrequency, 0.0, "", 0, 0.0);
    if (mode < 2)
        plc.SetCurrentTool();
    int32_t mask = 0;
    for (int a = 0; a < kAxisCount; ++a) {
        if (server.FSimulateMotors[a])
            mask |= 1 << a;
    }
    plc.SendPLCCommand(70, mask, 0.0, "", 0, 0.0);
    if (!plc.WaitForPLCCommandResult(70, 1, 5000))
        ViewUserMessageBox(0, "Cannot enable motor simulation!", 16);
    plc.ReadInfo();
    ServerConfiguration().Change([](TCorvanServerValues& v) {
        v.FCorvanServerVersion = kCorvanServerVersion;
        v.FPLCVersion = {PlcVersionPart(24), PlcVersionPart(16), PlcVersionPart(8),
                         PlcVersionPart(0)};
    });
}

void ReadConfigurationForConnection() {
    ServerConfiguration().ReadIni();
    ToolConfiguration().ReadIni();
    CoordinateSystemConfiguration().ReadIni();
    ProbeConfiguration().ReadIni();
    ProbeConfiguration().ReadFromOptoParams();
    std::string error;
    const int32_t read = SharedProbeConfiguration().Read(error);
    if (read != 0)
        ViewUserMessageBox(read, error, 16);
    else
        SharedProbeConfiguration().WriteToOptoParams();
    CorvanTimer().ReadIni();
}

// What unloading the library stores, stored when a connection ends: the server configuration, and
// the PLC exchange's settings and arrays (its link ends with it). The next connection starts from
// the files as they are then.
void StoreAtClose() {
    WriteConfiguration();
    if (TBRStrg* plc = Plc())
        plc->Finish();
}

// The runtime's end; `writeConfiguration` false when what it would write was stored at the close.
void FinishRuntime(bool writeConfiguration) {
    ReleaseRuntimeObjects();
    ReleaseMonitor();
    if (RuntimeFlags().ServerActive.load())
        ClearNCFolder();
    if (writeConfiguration)
        WriteConfiguration();
    std::unique_ptr<TBRStrg> plc;
    {
        std::lock_guard<std::mutex> guard(gObjectsLock);
        SetPlc(nullptr);
        plc = std::move(gPlc);
    }
    plc.reset();
    ReleaseMessageList();
    RemoveHooks();
    RuntimeFlags().ServerActive = false;
    CloseServerLogs();
    SetHostCallBacks(nullptr, nullptr);
    CD().SetEmulation(false);
    gStarted = false;
}

// Unloading and loading the library again, for a host that opens a connection after closing one
// while the library stays loaded: a host may keep it loaded, and unloading it need not unmap it
// (then nothing of the runtime would start again). The runtime ends, the data folder is the
// current folder again, and the runtime starts afresh from the files as they are now, so the
// connection follows the PLC link and folders of the current settings. The host's callbacks
// stay registered.
void RestartRuntime() {
    const TCorvanMessageBoxCallBack box = HostMessageBoxCallBack();
    const TCorvanExecFunctionCallBack exec = HostExecFunctionCallBack();
    const std::string baseName = FileNameWithoutExt(CD().IniFN());
    FinishRuntime(false);
    std::error_code ec;
    const std::string folder = std::filesystem::current_path(ec).string();
    ResetCD(ec ? std::string(".") : folder, baseName);
    CorvanLibraryStart();
    SetHostCallBacks(box, exec);
}

}  // namespace

void CorvanLibraryStart() {
    std::lock_guard<std::recursive_mutex> lifecycle(gLifecycleLock);
    if (gStarted)
        return;
    gClosedSinceStart = false;
    RuntimeFlags().Reset();
    ResetConfiguration();
    RuntimeFlags().WatchdogCheck = true;
    RuntimeFlags().ServerActive = true;
    OpenServerLogs();
    ApplyClockSpeedSetting();
    LoadRuntimeFolders();
    std::error_code ec;
    std::filesystem::create_directories(NCFolder(), ec);
    InstallServerTexts();
    auto plc = std::make_unique<TBRStrg>();
    InstallHooks(plc.get());
    {
        std::lock_guard<std::mutex> guard(gObjectsLock);
        gPlc = std::move(plc);
        SetPlc(gPlc.get());
    }
    gStarted = true;
}

void CorvanLibraryFinish() {
    std::lock_guard<std::recursive_mutex> lifecycle(gLifecycleLock);
    if (gStarted)
        FinishRuntime(true);
}

bool CorvanLibraryStarted() {
    std::lock_guard<std::recursive_mutex> lifecycle(gLifecycleLock);
    return gStarted;
}

std::shared_ptr<TCorvanCommandList> CommandList() {
    std::lock_guard<std::mutex> guard(gObjectsLock);
    return gCommandList;
}

std::shared_ptr<TCorvanCommandThread> CommandThread() {
    std::lock_guard<std::mutex> guard(gObjectsLock);
    return gCommandThread;
}

std::shared_ptr<TCorvanStatusListenerThread> StatusListener() {
    std::lock_guard<std::mutex> guard(gObjectsLock);
    return gStatusListener;
}

bool RuntimeErrorHandlerExists() {
    std::lock_guard<std::mutex> guard(gObjectsLock);
    return gErrorHandler != nullptr;
}

int32_t CorvanOpenConnection(int32_t requestedMode) {
    std::lock_guard<std::recursive_mutex> lifecycle(gLifecycleLock);
    if (gStarted && gClosedSinceStart)
        RestartRuntime();
    TBRStrg* plc = Plc();
    if (plc == nullptr)
        return 1;
    if (plc->IsConnectionCompleted())
        return 0;
    const int mode = requestedMode & 0xFF;
    LogServerMessage(1, mode, "CNC OpenConnection: Start");
    SetConnectionMode(mode);
    ReadConfigurationForConnection();

    int32_t result = 0;
    if (mode != 1) {
        {
            std::lock_guard<std::mutex> guard(gObjectsLock);
            if (!gErrorHandler)
                gErrorHandler = std::make_unique<TCorvanRuntimeErrorHandler>();
        }
        if (!plc->Connect()) {
            result = 1;
        } else {
            const uint32_t start = TServerClock::GetTickCount();
            while (!plc->IsConnectionCompleted()) {
                if (TServerClock::ElapsedSince(start) > kConnectTimeOutMs) {
                    plc->Disconnect();
                    result = 300;
                    break;
                }
                TServerClock::Sleep(kConnectPollMs);
            }
        }
    }
    if (result == 0) {
        std::lock_guard<std::mutex> guard(gObjectsLock);
        if (!gCommandList)
            gCommandList = std::make_shared<TCorvanCommandList>();
        if (!gCommandThread)
            gCommandThread = std::make_shared<TCorvanCommandThread>(gCommandList);
        if (!gStatusListener)
            gStatusListener = std::make_shared<TCorvanStatusListenerThread>();
    }
    EnsureMessageList();
    if (result != 0) {
        ViewUserMessageBox(result, GetErrorText(result), 16);
    } else if (mode == 1) {
        CD().SetEmulation(true);
        ViewUserMessageBox(1, "B+R Simulation CNC", 0);
    } else {
        SetUpPlc(*plc, mode);
    }
    if (result == 0 && Monitor() == nullptr) {
        EnsureMonitor(kMonitorCaption).Open(ServerConfiguration().Get().FAllwaysShowCorvanServer);
    }
    LogServerMessage(1, mode, FormatText("CNC OpenConnection: End(%d)", {int64_t{result}}));
    return result;
}

int32_t CorvanCloseConnection() {
    std::lock_guard<std::recursive_mutex> lifecycle(gLifecycleLock);
    LogServerMessage(1, 0, "CNC CloseConnection: Start");
    const int32_t result = DisconnectServer(Plc(), ReleaseRuntimeObjects);
    StoreAtClose();
    gClosedSinceStart = true;
    // A closed simulation is no connection: the next OpenConnection starts afresh.
    CD().SetEmulation(false);
    LogServerMessage(1, 0, FormatText("CNC CloseConnection: End(%d)", {int64_t{result}}));
    return result;
}

void CorvanShutDownControl() {
    std::lock_guard<std::recursive_mutex> lifecycle(gLifecycleLock);
    DisconnectServer(Plc(), ReleaseRuntimeObjects);
    StoreAtClose();
    gClosedSinceStart = true;
    CD().SetEmulation(false);
    WaitForControlShutDown(ReadControlMonitorSettings());
}

}  // namespace Corvan
