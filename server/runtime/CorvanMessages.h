#pragma once
// Every report of the server goes through here: the server log ("CorvanLog.txt", one line per
// event), the queue of messages that the server monitor empties on its display tick, the host
// message box (shown through the host's box callback by the monitor, never by the reporting
// thread), and the exec-function callback (called at once on the reporting thread).
//
// The message list is safe for any number of threads (one lock). The callbacks are kept as
// atomics: SetCallBackFunctions may come from any thread at any time.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "server/base/ServerServices.h"
#include "server/runtime/CorvanExports.h"

namespace Corvan {

class tVdl_LogFile;

enum class TCorvanMessageType { hmMessage = 0, hmBoxMessage = 1, hmExecMessage = 2 };

// The continuation of a box: called with the host's answer on the monitor's thread.
using TOnMessageBox = std::function<void(int32_t answer)>;

class TCorvanMessage {
public:
    TCorvanMessage(TCorvanMessageType type, std::string logText)
        : FMessageType(type), FLogText(std::move(logText)) {}
    virtual ~TCorvanMessage() = default;

    TCorvanMessageType FMessageType;
    std::string FLogText;  // the line as written to the server log
};

class TCorvanBoxMessage : public TCorvanMessage {
public:
    TCorvanBoxMessage(std::string logText, int32_t code, std::string text, int32_t flags,
                      TOnMessageBox callBack)
        : TCorvanMessage(TCorvanMessageType::hmBoxMessage, std::move(logText)),
          FMessageBoxCode(code),
          FMessageBoxFlags(flags),
          FMessageBoxText(std::move(text)),
          FMessageBoxCallBack(std::move(callBack)) {}

    int32_t FMessageBoxCode;
    // Windows message-box style values, passed to the host unchanged (0, 1 OK and Cancel,
    // 16 error icon, 64 information icon).
    int32_t FMessageBoxFlags;
    std::string FMessageBoxText;
    TOnMessageBox FMessageBoxCallBack;
};

// Only records an exec-function call for the monitor's log; the call itself is made at once.
class TCorvanExecMessage : public TCorvanMessage {
public:
    TCorvanExecMessage(std::string logText, int32_t code, int32_t parameter, std::string msg)
        : TCorvanMessage(TCorvanMessageType::hmExecMessage, std::move(logText)),
          FCode(code),
          FParameter(parameter),
          FMsg(std::move(msg)) {}

    int32_t FCode;
    int32_t FParameter;
    std::string FMsg;
};

// Messages in arrival order. Bounded: beyond kMaxMessages the oldest message that is not a box
// is dropped, so that a queue nobody empties cannot grow without end; boxes are never dropped.
class TCorvanMessageList {
public:
    static constexpr size_t kMaxMessages = 5000;

    void AddMessage(std::unique_ptr<TCorvanMessage> message);
    void AddMessage(const std::string& logText);
    void AddBoxMessage(const std::string& logText, int32_t code, const std::string& text,
                       int32_t flags, TOnMessageBox callBack);
    void AddExecMessage(const std::string& logText, int32_t function, int32_t parameter,
                        const std::string& text);
    int Count() const;
    // The oldest message, taken out of the list; null when the list is empty.
    std::unique_ptr<TCorvanMessage> GetFirstMessage();

private:
    mutable std::mutex fLock;  // guards fMessages
    std::deque<std::unique_ptr<TCorvanMessage>> fMessages;
};

// The message list: created by the first OpenConnection, kept until unload. Null before.
std::shared_ptr<TCorvanMessageList> MessageList();
std::shared_ptr<TCorvanMessageList> EnsureMessageList();
void ReleaseMessageList();

// The host's callbacks (null until registered).
void SetHostCallBacks(TCorvanMessageBoxCallBack box, TCorvanExecFunctionCallBack exec);
TCorvanMessageBoxCallBack HostMessageBoxCallBack();
TCorvanExecFunctionCallBack HostExecFunctionCallBack();

// The log options: option 0 is always written; 1 to 39 only while set.
void SetLogOptionSet(uint64_t options);
uint64_t LogOptionSet();
bool LogOptionEnabled(int option);

// The server logs: "CorvanLog.txt" and the debug log "CorvanServerDLog.txt", both in
// "veliwin/cl_temp/" of the data folder when that folder exists, else in its "logs/".
void OpenServerLogs();
void CloseServerLogs();
// The debug log (null while closed).
tVdl_LogFile* ServerDebugLog();

// The central log routine: writes "(<date time>[<tick>]) <code> <text>;" when the option is
// enabled and the server is active, and queues the line as a plain message. It is installed as
// the base layers' log handler, so that LogServerMessage (ServerServices.h) reaches it from
// every layer of the server.
void WriteServerLogMessage(int option, int32_t code, const std::string& text);
// The same line queued as a box message (the box part is shown by the monitor).
void LogServerBoxMessage(int option, int32_t code, const std::string& text,
                         const std::string& boxText, int32_t boxFlags, TOnMessageBox callBack);
// The same line queued as an exec message.
void LogServerExecMessage(int option, int32_t code, const std::string& text, int32_t function,
                          int32_t parameter, const std::string& execText);

// Queues a host box; always 0 (the answer reaches only the continuation). A negative code or an
// inactive server does nothing.
int32_t ViewUserMessageBox(int32_t code, const std::string& text, int32_t flags,
                           TOnMessageBox callBack = nullptr);
// Calls the host's exec-function callback at once, on this thread; 0 without a callback.
int32_t ExecFunction(int32_t function, int32_t parameter, const std::string& text);
// ExecFunction with the function adjusted to the number: 600 gives 7 (RUNTIME ERROR), 20000 to
// 20002 give 2 (EXE_ERROR).
void ReportCommandEvent(int32_t function, int32_t number, const std::string& text);

// "Unknown", "Startable", "Active", "Finished", "Suspended", "Aborted" for 0 to 5; else empty.
std::string CommandStateText(int state);

}  // namespace Corvan
