#pragma once
// The server runtime of one library start: every object and value the runtime keeps from one
// call of its exports to the next. It is built when the library starts and destroyed when the
// library is unloaded; an open after a close destroys it and builds a new one, so every start
// begins from the defaults declared here, with nothing put back by hand.
//
// An export reaches the object once per call (HoldRuntime, through the helpers of
// CorvanExportSupport.h) and works on the parts of the object it holds; the runtime's units reach
// their part of it through the functions of their own headers (Plc(), ServerConfiguration(),
// MessageList(), Monitor() ...), which answer from the current object. Its threads (the command
// thread, the status listeners, the PLC exchange's threads) are all ended by Finish, while the
// object is still the current one; only then is it taken away, and it is destroyed once no
// export call holds it any more.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/runtime/CorvanConfiguration.h"
#include "server/runtime/CorvanMessages.h"
#include "server/runtime/CorvanMonitor.h"
#include "server/runtime/CorvanRuntimeState.h"

namespace Corvan {

class TBRStrg;
class TCorvanCommandList;
class TCorvanCommandThread;
class TCorvanStatusListenerThread;
class TCorvanRuntimeErrorHandler;
class tVdl_LogFile;

class TCorvanRuntime {
public:
    // Every member at its default; Start does the work, once the object is the current one.
    TCorvanRuntime();
    // Finish must have run (the library's end calls it before it lets go of the object).
    ~TCorvanRuntime();
    TCorvanRuntime(const TCorvanRuntime&) = delete;
    TCorvanRuntime& operator=(const TCorvanRuntime&) = delete;

    // Starts the runtime as loading the library does: logs, configuration, folders, texts, the
    // hooks of the base and PLC layers, and the PLC exchange object.
    void Start();
    // Ends the connection's objects and threads, the monitor and the PLC exchange, empties the
    // NC folder, writes the configuration back when `writeConfiguration`, and closes the logs.
    void Finish(bool writeConfiguration);
    // Frees the connection's objects: the command thread (stopped and joined), the command list
    // (what is still queued is reported as not carried out), the runtime-error handler (with its
    // registration) and the status listener (stopped and joined).
    void ReleaseConnectionObjects();

    TCorvanRuntimeFlags Flags;

    // The configuration objects; each guards its own values.
    TCorvanServerConfiguration Server;
    TCorvanToolConfiguration Tool;
    TCorvanCoordinateSystemConfiguration CoordinateSystem;
    TCorvanProbeConfiguration Probe;
    TCorvanSharedProbeConfiguration SharedProbe;
    TCorvanTimer Timer;
    // Held while one of them reads or writes its settings files.
    TSettingsFileMutex SettingsFilesLock;

    // What Plc() answers: the PLC exchange object, null once Finish has begun to free it.
    std::atomic<TBRStrg*> PlcView{nullptr};

    // The objects of an open connection; each stays alive while a caller holds it.
    struct TConnection {
        std::mutex lock;               // guards the five members below
        std::unique_ptr<TBRStrg> plc;  // from the start to Finish
        std::shared_ptr<TCorvanCommandList> commandList;
        std::shared_ptr<TCorvanCommandThread> commandThread;
        std::shared_ptr<TCorvanStatusListenerThread> statusListener;
        std::unique_ptr<TCorvanRuntimeErrorHandler> errorHandler;
        // A connection was closed (or the control shut down) since the start; read and written
        // under the library's lifecycle lock.
        bool closedSinceStart = false;
    } Connection;

    struct TFolders {
        std::mutex lock;  // guards ncFolder
        std::string ncFolder;
    } Folders;

    struct TMessages {
        std::mutex listLock;  // guards list (the pointer, not the list)
        std::shared_ptr<TCorvanMessageList> list;
        std::atomic<TCorvanMessageBoxCallBack> boxCallBack{nullptr};
        std::atomic<TCorvanExecFunctionCallBack> execCallBack{nullptr};
        // Option 1 is on until the configuration says otherwise (the default of its "Logging"
        // key).
        std::atomic<uint64_t> logOptions{uint64_t{1} << 1};
        std::mutex logLock;  // guards serverLog and debugLog (the pointers; logs lock themselves)
        std::unique_ptr<tVdl_LogFile> serverLog;
        std::unique_ptr<tVdl_LogFile> debugLog;
    } Messages;

    struct TMonitorPart {
        std::mutex hookLock;  // guards factory, poster, shutDownWaiter
        TMonitorWindowFactory factory;
        TWindowMessagePoster poster;
        TShutDownWaiter shutDownWaiter;
        std::mutex windowLock;  // guards window
        std::unique_ptr<TCorvanMonitorWindow> window;
    } Monitor;

    // The running NC program status threads.
    struct TStatusThreads {
        std::mutex lock;  // guards ids
        std::vector<std::thread::id> ids;
    } StatusThreads;
};

// The runtime of the current library start; null before the start and after the unload.
TCorvanRuntime* CurrentRuntime();
// The same for code that runs only while the runtime exists; raises std::logic_error outside.
TCorvanRuntime& Runtime();
// The current runtime held for one export call: it stays alive until the call lets go of it,
// even when the library's end or a restart takes it away meanwhile (it is then finished, and
// what the call changes in it is not stored). Null before the start and after the unload.
std::shared_ptr<TCorvanRuntime> HoldRuntime();

// The library's start and end of the runtime object; the library's lifecycle lock is held.
void MakeRuntime();
void DestroyRuntime(bool writeConfiguration);

}  // namespace Corvan
