/*
 * Waits on the calling thread until the PLC runtime reaches a state, asking for it over a TCP
 * control port. The public waits hand Run a mode and a time limit; Run calls Tick about every 500
 * ms to connect and send the state request, and ReadReplies in between to collect the answers.
 * HandleReply decides by mode whether an answer ends the wait, while Tick and ReadReplies judge a
 * port that closes. Finish records the outcome, which Run looks for at the top of each round.
 * fLock guards that outcome and the log lines; the socket and its flags belong to the waiting
 * thread.
 */
#include "server/monitor/ControlMonitor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "server/base/CommonData.h"
#include "server/base/ServerClock.h"
#include "server/base/ServerServices.h"
#include "server/base/procs.h"
#include "server/pvi/BRCommonStrg.h"

extern char** environ;

namespace Corvan {

namespace {

constexpr uint32_t kPollPeriodMs = 500;
constexpr uint32_t kLoaderDelayMs = 3000;
constexpr uint32_t kDefaultShutdownTimeoutMs = 30000;
// An array rather than a pointer, so that sizeof gives its length: 16 bytes with the closing zero,
// of which Tick sends 15.
constexpr char kStateRequest[] = "<Command=\"10\"/>";
constexpr size_t kMaxReplyBytes = 4096;

}  // namespace

// Every read passes the setting's default, so a missing key leaves a usable value. Numbers out of
// range fall back too: port 70000 leaves 4002, and a timeout of 0 or -5 becomes 30000.
TControlMonitorSettings ReadControlMonitorSettings() {
    TControlMonitorSettings s;
    const std::string plcsim = ExePath() + "plcsim";
    TVdlMemIniFile& ini = CD().OpenIniFile();
    s.ControlHost = ini.ReadString("Runtime", "ControlHost", s.ControlHost);
    const int32_t port = ini.ReadInteger("Runtime", "ControlPort", s.ControlPort);
    s.ControlPort = port > 0 && port < 65536 ? static_cast<uint16_t>(port) : s.ControlPort;
    s.LoaderProgram = ini.ReadString("Runtime", "LoaderProgram", plcsim);
    s.LoaderArgs = ini.ReadString("Runtime", "LoaderArgs", s.LoaderArgs);
    s.EndProgram = ini.ReadString("Runtime", "EndProgram", plcsim);
    s.EndArgs = ini.ReadString("Runtime", "EndArgs", s.EndArgs);
    const int32_t timeout =
        ini.ReadInteger("Runtime", "ShutdownTimeoutMs", static_cast<int32_t>(s.ShutdownTimeoutMs));
    s.ShutdownTimeoutMs = timeout > 0 ? static_cast<uint32_t>(timeout) : kDefaultShutdownTimeoutMs;
    CD().CloseIniFile(false);
    return s;
}

// For `<Command="99"/>` the head is found at 1, the number starts at 10 and the closing quote is
// at 12, so "99" is converted. The conversion is made in 64 bits and then checked against the
// int32 range, so a number too large gives 0 instead of a cut-off value.
int ParseControlState(const std::string& reply) {
    const std::string head = "Command=\"";
    const size_t at = reply.find(head);
    if (at == std::string::npos)
        return 0;
    const size_t start = at + head.size();
    const size_t end = reply.find('"', start);
    if (end == std::string::npos)
        return 0;
    int64_t state = 0;
    if (!TryStrToInt(reply.substr(start, end - start), state) || state < INT32_MIN ||
        state > INT32_MAX) {
        return 0;
    }
    return static_cast<int>(state);
}

// An unreadable reply also shows as "UNKNOWN", because ParseControlState answers 0 for it.
std::string ControlStateText(int state) {
    switch (state) {
        case 0:
            return "UNKNOWN";
        case 20:
            return "initial phase 0";
        case 30:
            return "initial phase 1";
        case 40:
            return "initial phase 2";
        case 96:
            return "shut down";
        case 97:
            return "diagnosis";
        case 98:
            return "service";
        case 99:
            return "running";
        default:
            return "";
    }
}

TControlMonitor::TControlMonitor(TControlMonitorSettings settings, TObserver observer)
    : fSettings(std::move(settings)), fObserver(std::move(observer)) {}

TControlMonitor::~TControlMonitor() {
    CloseSocket();
    ReapChildren();
}

std::vector<std::string> TControlMonitor::LogLines() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fLog;
}

void TControlMonitor::Log(const std::string& line) {
    {
        std::lock_guard<std::mutex> guard(fLock);
        fLog.push_back(line);
    }
    // Called after the lock is released: an observer that calls LogLines() or Close() would
    // otherwise block on fLock, which is not recursive.
    if (fObserver.OnLog)
        fObserver.OnLog(line);
}

void TControlMonitor::Close() {
    Finish(TControlMonitorResult::Closed);
}

// The first result stands. If the operator closes the window just before state 96 arrives, the
// wait still answers Closed.
void TControlMonitor::Finish(TControlMonitorResult result) {
    std::lock_guard<std::mutex> guard(fLock);
    if (fDone)
        return;
    fDone = true;
    fResult = result;
}

TControlMonitorResult TControlMonitor::WaitForStart(bool allowServiceMode) {
    FAllowServiceMode = allowServiceMode;
    return Run(TControlMonitorMode::cmm_WaitForStart, fSettings.StartTimeoutMs);
}

// A limit of 0 is replaced here because Run takes 0 as no limit, and this wait must end even when
// the runtime stays silent.
TControlMonitorResult TControlMonitor::WaitForShutDown() {
    const uint32_t timeout =
        fSettings.ShutdownTimeoutMs > 0 ? fSettings.ShutdownTimeoutMs : kDefaultShutdownTimeoutMs;
    return Run(TControlMonitorMode::cmm_WaitForTermination, timeout);
}

TControlMonitorResult TControlMonitor::WaitForRestart() {
    return Run(TControlMonitorMode::cmm_WaitForRestart, fSettings.StartTimeoutMs);
}

// The connection flags are reset, so one object can wait several times. FAR010Started is kept:
// once the loader was started or a reply came, later waits on this object do not start the loader.
TControlMonitorResult TControlMonitor::Run(TControlMonitorMode mode, uint32_t timeoutMs) {
    {
        std::lock_guard<std::mutex> guard(fLock);
        fDone = false;
        fResult = TControlMonitorResult::Closed;
    }
    FMode = mode;
    FActive = FConnected = FConnecting = false;
    fStartTimerOn = false;
    if (mode == TControlMonitorMode::cmm_Unknown)
        return TControlMonitorResult::Closed;
    const uint32_t start = TServerClock::GetTickCount();
    uint32_t nextTick = start + kPollPeriodMs;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(fLock);
            if (fDone)
                break;
        }
        const uint32_t now = TServerClock::GetTickCount();
        // The unsigned difference stays right when the tick counter wraps: a start at 4294967000
        // and a now of 704 give 1000 ms.
        if (timeoutMs > 0 && now - start >= timeoutMs) {
            const std::string text = "The PLC runtime did not reach the awaited state within " +
                                     std::to_string(timeoutMs) + " ms; the wait is given up";
            Log(text);
            LogServerMessage(0, 0, text);
            Finish(TControlMonitorResult::TimedOut);
            break;
        }
        if (fStartTimerOn && now - fStartTimerAt >= kLoaderDelayMs) {
            fStartTimerOn = false;
            StartProgram(fSettings.LoaderProgram, fSettings.LoaderArgs);
            fLoaderStarts.fetch_add(1);
            FAR010Started = true;
        }
        // Compared as a signed difference so that a wrap of the counter between now and nextTick
        // does not hold back the tick or fire it early.
        if (static_cast<int32_t>(now - nextTick) >= 0) {
            // Counted from now, not from the missed time, so a long delay is followed by one tick
            // and not by a burst.
            nextTick = now + kPollPeriodMs;
            Tick();
            continue;
        }
        // Wait for a reply or the next tick, whichever comes first, in short real steps so a
        // Close() is seen soon.
        const uint32_t untilTick = nextTick - now;
        const int64_t realMs = TServerClock::RealSliceUntil(TServerClock::GetMicroseconds() +
                                                            int64_t{untilTick} * 1000) /
                               1000000;
        // Held between 1 and 20 ms: at least 1 so the loop does not spin, at most 20 so that fDone
        // is looked at often.
        const int waitMs = static_cast<int>(std::min<int64_t>(std::max<int64_t>(realMs, 1), 20));
        if (fSocket >= 0 && FActive) {
            pollfd p{fSocket, POLLIN, 0};
            if (::poll(&p, 1, waitMs) > 0)
                ReadReplies();
        } else {
            ::poll(nullptr, 0, waitMs);
        }
    }
    // The window closes: socket closed, blinking ends.
    CloseSocket();
    if (fObserver.OnBlink)
        fObserver.OnBlink(false);
    ReapChildren();
    std::lock_guard<std::mutex> guard(fLock);
    return fResult;
}

// The order matters: connect first, then check the socket, then send, and last judge a lost
// connection, so that a loss found while sending ends the wait in the same tick.
void TControlMonitor::Tick() {
    fBlink = !fBlink;
    if (fObserver.OnBlink)
        fObserver.OnBlink(fBlink);
    ReapChildren();
    if (!FConnected) {
        if (!FConnecting) {
            StartConnect();
            FConnecting = true;
            if (FMode == TControlMonitorMode::cmm_WaitForStart && !FAR010Started &&
                !fStartTimerOn) {
                fStartTimerOn = true;
                fStartTimerAt = TServerClock::GetTickCount();
            }
        }
        CheckSocketStatus();
        if (FConnecting && FActive) {
            // Stays set for the rest of the wait, even when the socket closes. This keeps the end
            // program from being started again and lets the last test of this method tell a port
            // that closed from one that was not open yet.
            FConnected = true;
            if (FMode == TControlMonitorMode::cmm_WaitForTermination) {
                // Once, at the first tick that finds the port open.
                StartProgram(fSettings.EndProgram, fSettings.EndArgs);
                fEndStarts.fetch_add(1);
            }
        }
    }
    CheckSocketStatus();
    if (fSocket >= 0 && FActive) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE could end the whole host process.
        if (::send(fSocket, kStateRequest, sizeof kStateRequest - 1, MSG_NOSIGNAL) < 0) {
            CloseSocket();
            CheckSocketStatus();
        }
    }
    // FConnected is required because a port that has not opened yet is inactive too. With the
    // runtime absent from the start, the shutdown wait therefore runs to its time limit.
    if (!FActive && FConnected &&
        (FMode == TControlMonitorMode::cmm_WaitForTermination ||
         FMode == TControlMonitorMode::cmm_WaitForRestart)) {
        Finish(TControlMonitorResult::Reached);
    }
}

// Only begins the connection: the socket is non-blocking, so EINPROGRESS is the normal answer and
// CheckSocketStatus finds out later how it went. ControlHost must be a numeric IPv4 address, as no
// name is looked up.
void TControlMonitor::StartConnect() {
    CloseSocket();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(fSettings.ControlPort);
    if (::inet_pton(AF_INET, fSettings.ControlHost.c_str(), &address.sin_addr) != 1) {
        Log("Control address \"" + fSettings.ControlHost + "\" is no IPv4 address");
        return;
    }
    // SOCK_CLOEXEC keeps the loader and end program from inheriting the socket, which would hold
    // the connection open after it is closed here.
    fSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fSocket < 0)
        return;
    if (::connect(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
        // Refused, reset or aborted: no error, the next tick tries again.
        CloseSocket();
        FConnecting = false;
    }
}

// Polls without waiting. A socket not yet writable is still connecting: it counts as closed but is
// kept. Once poll reports it, SO_ERROR tells success from a refused connection.
void TControlMonitor::CheckSocketStatus() {
    bool open = false;
    if (fSocket >= 0) {
        pollfd p{fSocket, POLLOUT, 0};
        if (::poll(&p, 1, 0) > 0) {
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(fSocket, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error == 0 && !(p.revents & (POLLERR | POLLHUP))) {
                open = true;
            } else {
                CloseSocket();
                FConnecting = false;  // the next tick connects again
            }
        }
    }
    FActive = open;
    const std::string text = open ? "socket open" : "socket closed";
    // Observer and log hear of changes only, not of every half-second check.
    if (text != fSocketStatus) {
        fSocketStatus = text;
        if (fObserver.OnSocketStatus)
            fObserver.OnSocketStatus(text);
        Log("Socket status: " + text);
    }
}

// Reads until nothing is waiting, then cuts the collected bytes into replies. TCP keeps no message
// borders: from `<Command="30"/><Comm` the first 15 bytes are handled and `<Comm` stays in
// fReceived for the next read.
void TControlMonitor::ReadReplies() {
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::recv(fSocket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            fReceived.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) {
            // Closed by the runtime.
            CloseSocket();
            FActive = false;
            // The restart wait is not finished here; the next Tick sees FConnected without FActive
            // and ends it.
            if (FMode == TControlMonitorMode::cmm_WaitForTermination) {
                Finish(TControlMonitorResult::Reached);
            }
        }
        break;
    }
    size_t end = 0;
    while ((end = fReceived.find("/>")) != std::string::npos) {
        const std::string reply = fReceived.substr(0, end + 2);
        fReceived.erase(0, end + 2);
        HandleReply(reply);
    }
    if (fReceived.size() > kMaxReplyBytes)
        fReceived.clear();  // no end in sight: drop it
}

void TControlMonitor::HandleReply(const std::string& reply) {
    // Any complete reply counts as a sign of life, even one whose state cannot be read.
    FAR010Started = true;
    fStartTimerOn = false;  // an answering runtime needs no start
    Log("Received data: " + reply);
    const int state = ParseControlState(reply);
    fLastState.store(state);
    if (fObserver.OnRuntimeResponse)
        fObserver.OnRuntimeResponse(ControlStateText(state));
    // In the start wait 99 always ends it, 40 only under emulation and 98 only if service mode was
    // allowed. No reply ends the restart wait, which looks only for the port closing.
    const bool close = (FMode == TControlMonitorMode::cmm_WaitForStart &&
                        (state == 99 || (state == 40 && CD().Emulation()) ||
                         (state == 98 && FAllowServiceMode))) ||
                       (FMode == TControlMonitorMode::cmm_WaitForTermination && state == 96);
    if (close)
        Finish(TControlMonitorResult::Reached);
}

// May be called repeatedly. The partial reply is dropped so that it cannot be joined to the bytes
// of the next connection. FActive is left to the caller.
void TControlMonitor::CloseSocket() {
    if (fSocket >= 0)
        ::close(fSocket);
    fSocket = -1;
    fReceived.clear();
}

bool TControlMonitor::StartProgram(const std::string& program, const std::string& args) {
    if (program.empty() || program.front() != '/') {
        Log("Program \"" + program + "\" not started: the path is not absolute");
        LogServerMessage(0, 0, "Program \"" + program + "\" not started: the path is not absolute");
        return false;
    }
    std::vector<std::string> words = {program};
    std::istringstream in(args);
    std::string word;
    // Splits at white space and knows no quotes: `"a b"` becomes the two arguments `"a` and `b"`.
    while (in >> word)
        words.push_back(word);
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must be complete before this loop; a
    // later push_back could move them.
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, and it does not search PATH, hence the absolute
    // path asked for above.
    const int error = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        Log("Program \"" + program + "\" not started: " + std::to_string(error));
        return false;
    }
    fChildren.push_back(pid);
    Log("Started: " + program + " " + args);
    return true;
}

// Collects finished programs so they do not remain as zombies. WNOHANG leaves running ones in the
// list for the next call, and asking for each pid by itself leaves the host's other child
// processes alone.
void TControlMonitor::ReapChildren() {
    for (auto it = fChildren.begin(); it != fChildren.end();) {
        int status = 0;
        if (::waitpid(*it, &status, WNOHANG) == *it) {
            it = fChildren.erase(it);
        } else {
            ++it;
        }
    }
}

// The release comes first, whatever the state of the connection, so the runtime's threads are gone
// before the PLC object disconnects. A null plc is treated as not connected and gives 301.
int DisconnectServer(TBRCommonStrg* plc, const std::function<void()>& releaseRuntime) {
    if (releaseRuntime)
        releaseRuntime();
    if (plc != nullptr && plc->IsConnectionCompleted()) {
        plc->Disconnect();
        return 0;
    }
    ServerMessageBox(301, GetErrorText(301), 16);
    return 301;
}

}  // namespace Corvan
