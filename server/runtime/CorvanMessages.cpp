/*
 * Turns each report into one log line, writes it to the server log and queues it for the monitor.
 * The three log routines share BuildLine, which decides whether the report counts at all; only
 * then is a plain, box or exec message added to the list. Host boxes wait in that list for the
 * monitor, while exec calls go straight to the host on the reporting thread. All state lives in
 * the current runtime's message part, with one lock for the logs, one for the list pointer and one
 * inside the list itself.
 */
#include "server/runtime/CorvanMessages.h"

#include <sys/stat.h>

#include <ctime>

#include "server/base/ServerClock.h"
#include "server/base/VdlFormat.h"
#include "server/base/vdl_LogFile.h"
#include "server/runtime/CorvanRuntime.h"
#include "server/runtime/CorvanRuntimeState.h"

namespace Corvan {

namespace {

// The message part of the current runtime; null before the library's start and after its end.
TCorvanRuntime::TMessages* Part() {
    TCorvanRuntime* runtime = CurrentRuntime();
    return runtime != nullptr ? &runtime->Messages : nullptr;
}

std::string LogFolder() {
    // The folder is tested again for each log that is made. A plain file of that name does not
    // count, hence the directory test.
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
    // BuildLine already puts the date, time and tick into the line.
    log->SetAddDateTime(false);
    try {
        log->Open();
    } catch (const std::exception&) {
        // A log that cannot be opened must not keep the library from starting; lines go only
        // to the message list then.
    }
    // The object is returned even when opening failed. BuildLine asks LogFileIsOpen before it adds
    // a line, so a closed log is simply passed over.
    return log;
}

std::string DateTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // The text takes 19 characters and the closing null, so 32 bytes are enough.
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local);
    return text;
}

// The line of the log, or empty when the option keeps it out.
bool BuildLine(int option, int32_t code, const std::string& text, std::string& line) {
    TCorvanRuntime* runtime = CurrentRuntime();
    // An inactive server stops the report here, before the file and before the queue.
    if (runtime == nullptr || !runtime->Flags.ServerActive.load())
        return false;
    if (option != 0 && !LogOptionEnabled(option))
        return false;
    line = "(" + DateTimeText() + "[" + std::to_string(TServerClock::GetTickCount()) + "]) " +
           std::to_string(code) + " " + text + ";";
    TCorvanRuntime::TMessages& m = runtime->Messages;
    // Guards the log pointer against CloseServerLogs and keeps lines from several threads apart.
    // It is released on return, so it is never held while a caller takes the list's locks.
    std::lock_guard<std::mutex> guard(m.logLock);
    if (m.serverLog && m.serverLog->LogFileIsOpen()) {
        try {
            m.serverLog->Add(line);
        } catch (const std::exception&) {
            // A full disk loses the line in the file, not the report.
        }
    }
    // True even when the file took nothing: the caller still queues the line for the monitor.
    return true;
}

}  // namespace

// ---------------------------------------------------------------- TCorvanMessageList

void TCorvanMessageList::AddMessage(std::unique_ptr<TCorvanMessage> message) {
    if (!message)
        return;
    std::lock_guard<std::mutex> guard(fLock);
    // Makes room before adding. With 5000 messages and a box at the front, the second message goes
    // if it is not a box, and the count is 5000 again after the push. If all 5000 are boxes
    // nothing is removed and the list grows to 5001.
    if (fMessages.size() >= kMaxMessages) {
        for (auto it = fMessages.begin(); it != fMessages.end(); ++it) {
            if ((*it)->FMessageType != TCorvanMessageType::hmBoxMessage) {
                fMessages.erase(it);
                // The erase invalidates the iterator, so the loop must end here.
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

// Ownership passes to the caller and the lock is released on return. The message can therefore be
// handled, even by a slow host box, while other threads go on adding.
std::unique_ptr<TCorvanMessage> TCorvanMessageList::GetFirstMessage() {
    std::lock_guard<std::mutex> guard(fLock);
    if (fMessages.empty())
        return nullptr;
    std::unique_ptr<TCorvanMessage> first = std::move(fMessages.front());
    fMessages.pop_front();
    return first;
}

std::shared_ptr<TCorvanMessageList> MessageList() {
    TCorvanRuntime::TMessages* m = Part();
    if (m == nullptr)
        return nullptr;
    // The lock covers only the copying of the pointer. The caller's copy keeps the list alive even
    // if ReleaseMessageList runs meanwhile.
    std::lock_guard<std::mutex> guard(m->listLock);
    return m->list;
}

std::shared_ptr<TCorvanMessageList> EnsureMessageList() {
    TCorvanRuntime::TMessages& m = Runtime().Messages;
    std::lock_guard<std::mutex> guard(m.listLock);
    // An existing list is kept, together with the messages still waiting in it.
    if (!m.list)
        m.list = std::make_shared<TCorvanMessageList>();
    return m.list;
}

void ReleaseMessageList() {
    TCorvanRuntime::TMessages* m = Part();
    if (m == nullptr)
        return;
    std::lock_guard<std::mutex> guard(m->listLock);
    // Drops only the runtime's share; the list is destroyed when the last holder lets go of it.
    m->list.reset();
}

// ---------------------------------------------------------------- callbacks and options

void SetHostCallBacks(TCorvanMessageBoxCallBack box, TCorvanExecFunctionCallBack exec) {
    TCorvanRuntime::TMessages* m = Part();
    if (m == nullptr)
        return;
    // The two callbacks are stored one after the other, not as a pair. That is enough because each
    // getter loads just one of them.
    m->boxCallBack.store(box);
    m->execCallBack.store(exec);
}

TCorvanMessageBoxCallBack HostMessageBoxCallBack() {
    TCorvanRuntime::TMessages* m = Part();
    return m != nullptr ? m->boxCallBack.load() : nullptr;
}

TCorvanExecFunctionCallBack HostExecFunctionCallBack() {
    TCorvanRuntime::TMessages* m = Part();
    return m != nullptr ? m->execCallBack.load() : nullptr;
}

void SetLogOptionSet(uint64_t options) {
    if (TCorvanRuntime::TMessages* m = Part())
        m->logOptions.store(options);
}

uint64_t LogOptionSet() {
    TCorvanRuntime::TMessages* m = Part();
    return m != nullptr ? m->logOptions.load() : 0;
}

bool LogOptionEnabled(int option) {
    if (option == 0)
        return true;
    // The limit also keeps the shift below the 64 bits of the set.
    if (option < 0 || option >= 40)
        return false;
    // Bit n stands for option n. With the set at 8, option 3 gives 8 >> 3 = 1 and is enabled;
    // option 2 gives 2, whose lowest bit is 0, and is not.
    return (LogOptionSet() >> option) & 1u;
}

// ---------------------------------------------------------------- server logs

void OpenServerLogs() {
    // Both files are opened before the lock is taken, so slow file access does not hold up threads
    // that are reporting.
    auto main = MakeLog("CorvanLog.txt");
    auto debug = MakeLog("CorvanServerDLog.txt");
    TCorvanRuntime::TMessages& m = Runtime().Messages;
    std::lock_guard<std::mutex> guard(m.logLock);
    m.serverLog = std::move(main);
    m.debugLog = std::move(debug);
}

void CloseServerLogs() {
    TCorvanRuntime::TMessages* m = Part();
    if (m == nullptr)
        return;
    std::unique_ptr<tVdl_LogFile> main;
    std::unique_ptr<tVdl_LogFile> debug;
    {
        std::lock_guard<std::mutex> guard(m->logLock);
        // Moving the logs out leaves null pointers, which BuildLine tests for. The log objects
        // themselves are destroyed at the end of the function, after the lock is released.
        main = std::move(m->serverLog);
        debug = std::move(m->debugLog);
    }
}

tVdl_LogFile* ServerDebugLog() {
    TCorvanRuntime::TMessages* m = Part();
    if (m == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(m->logLock);
    return m->debugLog.get();
}

void WriteServerLogMessage(int option, int32_t code, const std::string& text) {
    std::string line;
    if (!BuildLine(option, code, text, line))
        return;
    // There is no list before EnsureMessageList has run; the line is then in the log file only.
    if (auto list = MessageList())
        list->AddMessage(line);
}

void LogServerBoxMessage(int option, int32_t code, const std::string& text,
                         const std::string& boxText, int32_t boxFlags, TOnMessageBox callBack) {
    std::string line;
    // The option governs the box as well as the line: when it is off, or the server is inactive,
    // nothing is queued and the continuation is never called.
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
    TCorvanRuntime* runtime = CurrentRuntime();
    if (code < 0 || runtime == nullptr || !runtime->Flags.ServerActive.load())
        return 0;
    // The brackets make an empty text visible: "Door" is logged as <Door>, an empty one as <NULL>.
    const std::string shown = text.empty() ? "<NULL>" : "<" + text + ">";
    // Without a callback nobody could answer, so only a log line is written and the continuation
    // is dropped. The monitor loads the callback again when it shows the box, so this test does
    // not bind the later call.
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
    // Loaded once into a local, so the pointer that is tested is the pointer that is called, even
    // if SetHostCallBacks runs in between.
    const TCorvanExecFunctionCallBack callBack = HostExecFunctionCallBack();
    if (callBack == nullptr) {
        LogServerMessage(1, function,
                         FormatText("VELICAM ExecFunction: %d(%d) %s <No Callback Function>",
                                    {int64_t{function}, int64_t{parameter}, shown}));
        return 0;
    }
    // Option 1 governs only this record. The host is called below whether or not the line was
    // written, and the line comes first so that it is queued before the host runs.
    LogServerExecMessage(1, function,
                         FormatText("VELICAM ExecFunction: %d(%d) %s",
                                    {int64_t{function}, int64_t{parameter}, shown}),
                         function, parameter, text);
    const std::string copy = text;  // the host gets a text the library owns for the call
    return callBack(function, parameter, copy.c_str());
}

void ReportCommandEvent(int32_t function, int32_t number, const std::string& text) {
    // The number itself is passed on unchanged as the parameter. For 20001 the caller's function
    // is replaced; for 20003 it stays as given.
    if (number == 600)
        function = CORVAN_EXEC_RUNTIME_ERROR;
    else if (number >= 20000 && number <= 20002)
        function = CORVAN_EXEC_EXE_ERROR;
    ExecFunction(function, number, text);
}

std::string CommandStateText(int state) {
    static const char* const kTexts[] = {"Unknown",  "Startable", "Active",
                                         "Finished", "Suspended", "Aborted"};
    // The upper limit must match the table's six entries; a new state needs both changed.
    return state >= 0 && state <= 5 ? kTexts[state] : "";
}

}  // namespace Corvan
