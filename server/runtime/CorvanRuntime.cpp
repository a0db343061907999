#include "server/runtime/CorvanRuntime.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "server/base/CommonData.h"
#include "server/base/ServerClock.h"
#include "server/base/ServerServices.h"
#include "server/base/procs.h"
#include "server/base/vdl_IniFiles.h"
#include "server/base/vdl_LogFile.h"
#include "server/pvi/BRStrg.h"
#include "server/runtime/CorvanCommands.h"
#include "server/runtime/CorvanLibrary.h"
#include "server/runtime/CorvanNCFiles.h"
#include "server/runtime/CorvanStatusListener.h"

namespace Corvan {

namespace {

// The runtime of the current library start: made and taken away under the library's lifecycle
// lock, read by every thread. The owner is shared with the export calls that hold it, so the
// object is destroyed when the last of them has ended.
struct TCurrentRuntime {
    std::atomic<TCorvanRuntime*> runtime{nullptr};
    std::mutex ownerLock;  // guards owner
    std::shared_ptr<TCorvanRuntime> owner;
} gCurrent;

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

}  // namespace

TCorvanRuntime::TCorvanRuntime() = default;

TCorvanRuntime::~TCorvanRuntime() = default;

void TCorvanRuntime::Start() {
    // The timers are read once at the start, as in connection mode 0.
    Timer.ReadIniFor(0);
    Flags.WatchdogCheck = true;
    Flags.ServerActive = true;
    OpenServerLogs();
    ApplyClockSpeedSetting();
    LoadRuntimeFolders();
    std::error_code ec;
    std::filesystem::create_directories(NCFolder(), ec);
    InstallServerTexts();
    auto plc = std::make_unique<TBRStrg>();
    InstallHooks(plc.get());
    std::lock_guard<std::mutex> guard(Connection.lock);
    Connection.plc = std::move(plc);
    PlcView = Connection.plc.get();
}

void TCorvanRuntime::Finish(bool writeConfiguration) {
    ReleaseConnectionObjects();
    ReleaseMonitor();
    if (Flags.ServerActive.load())
        ClearNCFolder();
    if (writeConfiguration)
        WriteConfiguration();
    std::unique_ptr<TBRStrg> plc;
    {
        std::lock_guard<std::mutex> guard(Connection.lock);
        PlcView = nullptr;
        plc = std::move(Connection.plc);
    }
    plc.reset();
    ReleaseMessageList();
    RemoveHooks();
    Flags.ServerActive = false;
    CloseServerLogs();
    SetHostCallBacks(nullptr, nullptr);
    CD().SetEmulation(false);
}

void TCorvanRuntime::ReleaseConnectionObjects() {
    std::shared_ptr<TCorvanCommandThread> thread;
    std::shared_ptr<TCorvanCommandList> list;
    std::unique_ptr<TCorvanRuntimeErrorHandler> handler;
    std::shared_ptr<TCorvanStatusListenerThread> listener;
    {
        std::lock_guard<std::mutex> guard(Connection.lock);
        thread = std::move(Connection.commandThread);
        list = std::move(Connection.commandList);
        handler = std::move(Connection.errorHandler);
        listener = std::move(Connection.statusListener);
    }
    thread.reset();
    list.reset();
    handler.reset();
    listener.reset();
}

TCorvanRuntime* CurrentRuntime() {
    return gCurrent.runtime.load();
}

TCorvanRuntime& Runtime() {
    TCorvanRuntime* runtime = gCurrent.runtime.load();
    if (runtime == nullptr)
        throw std::logic_error("the server runtime is not started");
    return *runtime;
}

std::shared_ptr<TCorvanRuntime> HoldRuntime() {
    std::lock_guard<std::mutex> guard(gCurrent.ownerLock);
    return gCurrent.runtime.load() != nullptr ? gCurrent.owner : nullptr;
}

void MakeRuntime() {
    if (gCurrent.runtime.load() != nullptr)
        return;
    // Current before it starts: what the start calls answers from it.
    auto owner = std::make_shared<TCorvanRuntime>();
    TCorvanRuntime* runtime = owner.get();
    {
        std::lock_guard<std::mutex> guard(gCurrent.ownerLock);
        gCurrent.owner = std::move(owner);
    }
    gCurrent.runtime = runtime;
    try {
        runtime->Start();
    } catch (...) {
        DestroyRuntime(false);
        throw;
    }
}

void DestroyRuntime(bool writeConfiguration) {
    TCorvanRuntime* runtime = gCurrent.runtime.load();
    if (runtime == nullptr)
        return;
    // Its threads end while it is still the current runtime; they read it to the last.
    runtime->Finish(writeConfiguration);
    gCurrent.runtime = nullptr;
    std::shared_ptr<TCorvanRuntime> owner;
    {
        std::lock_guard<std::mutex> guard(gCurrent.ownerLock);
        owner = std::move(gCurrent.owner);
    }
    // Destroyed here, or by the last export call that still holds it.
    owner.reset();
}

}  // namespace Corvan
