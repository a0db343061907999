// The exported functions of the lifecycle, the command queue, the versions, the log options and
// the diagnostics.

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <sstream>

#include "server/base/CommonData.h"
#include "server/base/VdlFormat.h"
#include "server/base/procs.h"
#include "server/pvi/BRStrg.h"
#include "server/runtime/CorvanCommands.h"
#include "server/runtime/CorvanConfiguration.h"
#include "server/runtime/CorvanExportSupport.h"
#include "server/runtime/CorvanExports.h"
#include "server/runtime/CorvanLibrary.h"
#include "server/runtime/CorvanMachineState.h"
#include "server/runtime/CorvanMonitor.h"
#include "server/runtime/CorvanRuntimeState.h"
#include "server/runtime/CorvanStatusListener.h"

using namespace Corvan;

namespace Corvan {

int32_t SendRequest(TCorvanRuntime& runtime, int32_t request, int32_t param1, double param2,
                    const std::string& param3, int32_t param4, double param5) {
    TBRStrg* plc = runtime.PlcView.load();
    if (plc == nullptr)
        return -2;
    return plc->SendPLCCommand(request, param1, param2, param3, param4, param5);
}

bool ParseVersionText(const std::string& text, int32_t (&parts)[4]) {
    std::vector<std::string> items;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, '.'))
        items.push_back(item);
    if (items.size() != 4 || (!text.empty() && text.back() == '.'))
        return false;
    int32_t values[4];
    for (int i = 0; i < 4; ++i) {
        int64_t v = 0;
        if (!TryStrToInt(Trim(items[static_cast<size_t>(i)]), v) || v < INT32_MIN || v > INT32_MAX)
            return false;
        values[i] = static_cast<int32_t>(v);
    }
    for (int i = 0; i < 4; ++i)
        parts[i] = values[i];
    return true;
}

}  // namespace Corvan

namespace {

std::string PointerText(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// The file this code was loaded from (the server library, or the program linking it).
std::string OwnFile() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&PointerText), &info) != 0 && info.dli_fname)
        return info.dli_fname;
    return std::string();
}

struct TVersionTexts {
    std::string version;
    std::string date;
    std::string time;
};

const TVersionTexts& VersionTexts() {
    static const TVersionTexts texts = [] {
        TVersionTexts t;
        t.version = kCorvanServerVersionText;
        struct stat info {};
        if (::stat(OwnFile().c_str(), &info) == 0) {
            std::tm local{};
            ::localtime_r(&info.st_mtime, &local);
            char date[32];
            char time[32];
            std::strftime(date, sizeof date, "%d.%m.%Y", &local);
            std::strftime(time, sizeof time, "%H:%M:%S", &local);
            t.date = date;
            t.time = time;
        }
        return t;
    }();
    return texts;
}

void WriteParts(const int32_t (&parts)[4], int32_t* a, int32_t* b, int32_t* c, int32_t* d) {
    if (a)
        *a = parts[0];
    if (b)
        *b = parts[1];
    if (c)
        *c = parts[2];
    if (d)
        *d = parts[3];
}

bool ConnectionComplete(TCorvanRuntime& rt) {
    TBRStrg* plc = rt.PlcView.load();
    return plc != nullptr && plc->IsConnectionCompleted();
}

std::shared_ptr<TCorvanCommandList> QueueOf(TCorvanRuntime& rt) {
    std::lock_guard<std::mutex> guard(rt.Connection.lock);
    return rt.Connection.commandList;
}

// The monitor window of the held runtime (shown and hidden outside the window's lock, as the
// monitor's own functions do).
TCorvanMonitorWindow* MonitorOf(TCorvanRuntime& rt) {
    std::lock_guard<std::mutex> guard(rt.Monitor.windowLock);
    return rt.Monitor.window.get();
}

}  // namespace

extern "C" {

void SetCallBackFunctions(const TCorvanServerCallBacks* callBacks) {
    GuardedVoid("SetCallBackFunctions", [&] {
        if (callBacks == nullptr)
            SetHostCallBacks(nullptr, nullptr);
        else
            SetHostCallBacks(callBacks->MessageBox, callBacks->ExecFunction);
        LogServerMessage(1, 0,
                         "CNC SetCallBackFunctions: " +
                             PointerText(callBacks != nullptr
                                             ? reinterpret_cast<const void*>(callBacks->MessageBox)
                                             : nullptr));
    });
}

int32_t OpenConnection(int32_t mode) {
    return Guarded<int32_t>("OpenConnection", 1, [&] { return CorvanOpenConnection(mode); });
}

int32_t CloseConnection(void) {
    return Guarded<int32_t>("CloseConnection", 301, [] { return CorvanCloseConnection(); });
}

void ShutDownControl(void) {
    GuardedVoid("ShutDownControl", [] { CorvanShutDownControl(); });
}

void GetVersionString(const char** version, const char** date, const char** time) {
    GuardedVoid("GetVersionString", [&] {
        const TVersionTexts& texts = VersionTexts();
        if (version)
            *version = texts.version.c_str();
        if (date)
            *date = texts.date.c_str();
        if (time)
            *time = texts.time.c_str();
        LogServerMessage(
            1, 0,
            FormatText("CNC GetVersionString: %s %s %s", {texts.version, texts.date, texts.time}));
    });
}

void GetCorvanServerDllVersion(int32_t* major, int32_t* minor, int32_t* release, int32_t* build) {
    GuardedVoid("GetCorvanServerDllVersion", [&] {
        int32_t parts[4];
        if (ParseVersionText(kCorvanServerVersionText, parts))
            WriteParts(parts, major, minor, release, build);
    });
}

void GetCorvanBnRDllVersion(int32_t*, int32_t*, int32_t*, int32_t*) {
    // The PLC access library of the original installation is no part of this system: its
    // version cannot be read, and the outputs stay as they were.
}

void GetPlcVersion(int32_t* a, int32_t* b, int32_t* c, int32_t* d) {
    GuardedVoid("GetPlcVersion", [&] {
        const uint32_t word = static_cast<uint32_t>(Info(0));
        const int32_t parts[4] = {
            static_cast<int32_t>(word >> 24), static_cast<int32_t>((word >> 16) & 0xFF),
            static_cast<int32_t>((word >> 8) & 0xFF), static_cast<int32_t>(word & 0xFF)};
        WriteParts(parts, a, b, c, d);
    });
}

void GetBnRRunTimeVersion(int16_t* version, int32_t* a, int32_t* b) {
    if (version)
        *version = 71;
    if (a)
        *a = 3;
    if (b)
        *b = 1;
}

void SetLogOptions(CorvanBool f1, CorvanBool f2, CorvanBool f3, CorvanBool f4, CorvanBool f5,
                   CorvanBool f6, CorvanBool f7) {
    const CorvanBool flags[7] = {f1, f2, f3, f4, f5, f6, f7};
    const int options[7] = {0, 1, 2, 4, 8, 16, 32};
    uint64_t set = 0;
    for (int i = 0; i < 7; ++i) {
        if (flags[i] != 0)
            set |= uint64_t{1} << options[i];
    }
    SetLogOptionSet(set);
}

int32_t Execute(uint8_t type, int32_t parameter, const char* text) {
    return Exported<int32_t>("Execute", 101, [&](TCorvanRuntime& rt) -> int32_t {
        const std::string msg = text != nullptr ? text : "";
        const std::string shown = text != nullptr ? "<" + msg + ">" : "<NULL>";
        LogServerMessage(
            1, type,
            FormatText("CNC Execute (%d %s, %d) %s : Start",
                       {int64_t{type}, CommandTypeLogName(type), int64_t{parameter}, shown}));
        int32_t result = 0;
        std::shared_ptr<TCorvanCommandList> list = QueueOf(rt);
        switch (type) {
            case hcResetHome:
            case hcStop:
                // Without a queue there is nothing to do it with: the host learns so.
                if (!list || !ConnectionComplete(rt)) {
                    result = CORVAN_NOT_CONNECTED;
                } else {
                    list->AbortAll(111, GetErrorText(111), true);
                    list->AddCommand(type, parameter, msg);
                }
                break;
            case hcShow:
            case hcHide:
                if (!rt.Server.Get().FAllwaysShowCorvanServer) {
                    if (TCorvanMonitorWindow* monitor = MonitorOf(rt)) {
                        if (type == hcShow)
                            monitor->ShowWindow();
                        else
                            monitor->HideWindow();
                    }
                }
                break;
            case hcDebug:
            case hcAutomLoadComplete:
                result = CORVAN_TYPE_NOT_SUPPORTED;
                break;
            default:
                if (type > hcTestHomeSwitch) {
                    result = CORVAN_TYPE_NOT_SUPPORTED;
                } else if (!list || !ConnectionComplete(rt)) {
                    result = CORVAN_NOT_CONNECTED;
                } else if (type == hcAutomCommandFast || type == hcAutomLoadUnloadFast) {
                    list->InsertCommand(type, parameter, msg);
                } else {
                    list->AddCommand(type, parameter, msg);
                }
                break;
        }
        LogServerMessage(
            1, type,
            FormatText("CNC Execute (%d %s, %d): End(%d)", {int64_t{type}, CommandTypeLogName(type),
                                                            int64_t{parameter}, int64_t{result}}));
        return result;
    });
}

int32_t GetCommandQueueCount(void) {
    return Exported<int32_t>("GetCommandQueueCount", 0, [](TCorvanRuntime& rt) {
        std::shared_ptr<TCorvanCommandList> list = QueueOf(rt);
        return list ? list->Count() : 0;
    });
}

void GetCommandQueue(const char** text) {
    thread_local std::string queue;
    queue.clear();
    ExportedVoid("GetCommandQueue", [&](TCorvanRuntime& rt) {
        std::shared_ptr<TCorvanCommandList> list = QueueOf(rt);
        queue = list ? list->ListAsString() : std::string();
    });
    if (text)
        *text = queue.c_str();
}

uint32_t GetCommandThreadCount(void) {
    std::shared_ptr<TCorvanCommandThread> thread = CommandThread();
    return thread ? thread->Counter() : 0;
}

uint32_t GetStatusListenerThreadCount(void) {
    std::shared_ptr<TCorvanStatusListenerThread> listener = StatusListener();
    return listener ? listener->Counter() : 0;
}

uint32_t GetPVIAnswerThreadCount(void) {
    TBRStrg* plc = Plc();
    return plc ? plc->Pvi().AnswerThreadCounter() : 0;
}

uint32_t GetConnectionStatusListenerThreadCount(void) {
    TBRStrg* plc = Plc();
    return plc ? plc->Pvi().StatusThreadCounter() : 0;
}

}  // extern "C"
