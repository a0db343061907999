#include "server/runtime/CorvanMessages.h"

#include <sys/stat.h>

#include <ctime>

#include "server/base/ServerClock.h"
#include "server/base/VdlFormat.h"
#include "server/base/vdl_LogFile.h"
#include "server/runtime/CorvanRuntimeState.h"

namespace Corvan {

namespace {

std::mutex gListLock;  // guards gMessageList (the pointer, not the list)
std::shared_ptr<TCorvanMessageList> gMessageList;

std::atomic<TCorvanMessageBoxCallBack> gBoxCallBack{nullptr};
std::atomic<TCorvanExecFunctionCallBack> gExecCallBack{nullptr};

// Option 1 is on until the configuration says otherwise (the default of its "Logging" key).
std::atomic<uint64_t> gLogOptions{uint64_t{1} << 1};

std::mutex gLogLock;  // guards gServerLog and gDebugLog (the pointers; the logs lock themselves)
std::unique_ptr<tVdl_LogFile> gServerLog;
std::unique_ptr<tVdl_LogFile> gDebugLog;

std::string LogFolder() {
    const std::string share = ExeDrivePath("veliwin/cl_temp/");
    struct stat info {};
    if (::stat(share.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return share;
    return DataFolder() + "logs/";
}

std::unique_ptr<tVdl_LogFile> MakeLog(const std::string& name) {
    auto log = std::make_unique<tVdl_LogFile>();
    log->SetPath(LogFolder());
    log->SetFileName(name);
    log->SetAutoDelete(true);
    log->SetAutoDeleteDayCount(10);
    log->SetThreadSave(true);
    log->SetFileSaveMode(tLogFileSaveMode::lfsm_OnAdd);
    log->SetAddDateTime(false);
    try {
        log->Open();
    } catch (const std::exception&) {
        // A log that cannot be opened must not keep the library from starting; lines go only
        // to the message list then.
    }
    return log;
}

std::string DateTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local);
    return text;
}

// The line of the log, or empty when the option keeps it out.
bool BuildLine(int option, int32_t code, const std::string& text, std::string& line) {
    if (!RuntimeFlags().ServerActive.load())
        return false;
    if (option != 0 && !LogOptionEnabled(option))
        return false;
    line = "(" + DateTimeText() + "[" + std::to_string(TServerClock::GetTickCount()) + "]) " +
           std::to_string(code) + " " + text + ";";
    std::lock_guard<std::mutex> guard(gLogLock);
    if (gServerLog && gServerLog->LogFileIsOpen()) {
        try {
            gServerLog->Add(line);
        } catch (const std::exception&) {
            // A full disk loses the line in the file, not the report.
        }
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- TCorvanMessageList

void TCorvanMessageList::AddMessage(std::unique_ptr<TCorvanMessage> message) {
    if (!message)
        return;
    std::lock_guard<std::mutex> guard(fLock);
    if (fMessages.size() >= kMaxMessages) {
        for (auto it = fMessages.begin(); it != fMessages.end(); ++it) {
            if ((*it)->FMessageType != TCorvanMessageType::hmBoxMessage) {
                fMessages.erase(it);
                break;
            }
        }
    }
    fMessages.push_back(std::move(message));
}

void TCorvanMessageList::AddMessage(const std::string& logText) {
    AddMessage(std::make_unique<TCorvanMessage>(TCorvanMessageType::hmMessage, logText));
}

void TCorvanMessageList::AddBoxMessage(const std::string& logText, int32_t code,
                                       const std::string& text, int32_t flags,
                                       TOnMessageBox callBack) {
    AddMessage(
        std::make_unique<TCorvanBoxMessage>(logText, code, text, flags, std::move(callBack)));
}

void TCorvanMessageList::AddExecMessage(const std::string& logText, int32_t function,
                                        int32_t parameter, const std::string& text) {
    AddMessage(std::make_unique<TCorvanExecMessage>(logText, function, parameter, text));
}

int TCorvanMessageList::Count() const {
    std::lock_guard<std::mutex> guard(fLock);
    return static_cast<int>(fMessages.size());
}

std::unique_ptr<TCorvanMessage> TCorvanMessageList::GetFirstMessage() {
    std::lock_guard<std::mutex> guard(fLock);
    if (fMessages.empty())
        return nullptr;
    std::unique_ptr<TCorvanMessage> first = std::move(fMessages.front());
    fMessages.pop_front();
    return first;
}

std::shared_ptr<TCorvanMessageList> MessageList() {
    std::lock_guard<std::mutex> guard(gListLock);
    return gMessageList;
}

std::shared_ptr<TCorvanMessageList> EnsureMessageList() {
    std::lock_guard<std::mutex> guard(gListLock);
    if (!gMessageList)
        gMessageList = std::make_shared<TCorvanMessageList>();
    return gMessageList;
}

void ReleaseMessageList() {
    std::lock_guard<std::mutex> guard(gListLock);
    gMessageList.reset();
}

// ---------------------------------------------------------------- callbacks and options

void SetHostCallBacks(TCorvanMessageBoxCallBack box, TCorvanExecFunctionCallBack exec) {
    gBoxCallBack.store(box);
    gExecCallBack.store(exec);
}

TCorvanMessageBoxCallBack HostMessageBoxCallBack() {
    return gBoxCallBack.load();
}

TCorvanExecFunctionCallBack HostExecFunctionCallBack() {
    return gExecCallBack.load();
}

void SetLogOptionSet(uint64_t options) {
    gLogOptions.store(options);
}

uint64_t LogOptionSet() {
    return gLogOptions.load();
}

bool LogOptionEnabled(int option) {
    if (option == 0)
        return true;
    if (option < 0 || option >= 40)
        return false;
    return (gLogOptions.load() >> option) & 1u;
}

// ---------------------------------------------------------------- server logs

void OpenServerLogs() {
    auto main = MakeLog("CorvanLog.txt");
    auto debug = MakeLog("CorvanServerDLog.txt");
    std::lock_guard<std::mutex> guard(gLogLock);
    gServerLog = std::move(main);
    gDebugLog = std::move(debug);
}

void CloseServerLogs() {
    std::unique_ptr<tVdl_LogFile> main;
    std::unique_ptr<tVdl_LogFile> debug;
    {
        std::lock_guard<std::mutex> guard(gLogLock);
        main = std::move(gServerLog);
        debug = std::move(gDebugLog);
    }
}

tVdl_LogFile* ServerDebugLog() {
    std::lock_guard<std::mutex> guard(gLogLock);
    return gDebugLog.get();
}

void WriteServerLogMessage(int option, int32_t code, const std::string& text) {
    std::string line;
    if (!BuildLine(option, code, text, line))
        return;
    if (auto list = MessageList())
        list->AddMessage(line);
}

void LogServerBoxMessage(int option, int32_t code, const std::string& text,
                         const std::string& boxText, int32_t boxFlags, TOnMessageBox callBack) {
    std::string line;
    if (!BuildLine(option, code, text, line))
        return;
    if (auto list = MessageList())
        list->AddBoxMessage(line, code, boxText, boxFlags, std::move(callBack));
}

void LogServerExecMessage(int option, int32_t code, const std::string& text, int32_t function,
                          int32_t parameter, const std::string& execText) {
    std::string line;
    if (!BuildLine(option, code, text, line))
        return;
    if (auto list = MessageList())
        list->AddExecMessage(line, function, parameter, execText);
}

// ---------------------------------------------------------------- host reports

int32_t ViewUserMessageBox(int32_t code, const std::string& text, int32_t flags,
                           TOnMessageBox callBack) {
    if (code < 0 || !RuntimeFlags().ServerActive.load())
        return 0;
    const std::string shown = text.empty() ? "<NULL>" : "<" + text + ">";
    if (HostMessageBoxCallBack() != nullptr) {
        LogServerBoxMessage(0, code,
                            FormatText("VELICAM ViewUserMessageBox: (%d) %s <%d>",
                                       {int64_t{code}, shown, int64_t{flags}}),
                            text, flags, std::move(callBack));
    } else {
        LogServerMessage(0, code,
                         FormatText("VELICAM ViewUserMessageBox: (%d) %s <No Callback Function>",
                                    {int64_t{code}, shown}));
    }
    return 0;
}

int32_t ExecFunction(int32_t function, int32_t parameter, const std::string& text) {
    const std::string shown = text.empty() ? "<NULL>" : "<" + text + ">";
    const TCorvanExecFunctionCallBack callBack = HostExecFunctionCallBack();
    if (callBack == nullptr) {
        LogServerMessage(1, function,
                         FormatText("VELICAM ExecFunction: %d(%d) %s <No Callback Function>",
                                    {int64_t{function}, int64_t{parameter}, shown}));
        return 0;
    }
    LogServerExecMessage(1, function,
                         FormatText("VELICAM ExecFunction: %d(%d) %s",
                                    {int64_t{function}, int64_t{parameter}, shown}),
                         function, parameter, text);
    const std::string copy = text;  // the host gets a text the library owns for the call
    return callBack(function, parameter, copy.c_str());
}

void ReportCommandEvent(int32_t function, int32_t number, const std::string& text) {
    if (number == 600)
        function = CORVAN_EXEC_RUNTIME_ERROR;
    else if (number >= 20000 && number <= 20002)
        function = CORVAN_EXEC_EXE_ERROR;
    ExecFunction(function, number, text);
}

std::string CommandStateText(int state) {
    static const char* const kTexts[] = {"Unknown",  "Startable", "Active",
                                         "Finished", "Suspended", "Aborted"};
    return state >= 0 && state <= 5 ? kTexts[state] : "";
}

}  // namespace Corvan
