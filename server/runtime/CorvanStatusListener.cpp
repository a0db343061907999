/*
 * Polls the machine on a thread of its own and turns differences into host reports, while PLC
 * errors come in through an event callback. Run paces the passes; Pass refreshes the cached PLC
 * variables, builds a new status from them and compares it with FStatus, the last one sent. The
 * error handler shares no object with the listener: it leaves the error number and the automation
 * switch in RuntimeFlags, where later passes pick them up for the status text. Without a PLC
 * exchange neither side does anything.
 */
#include "server/runtime/CorvanStatusListener.h"

#include <pthread.h>

#include <cctype>

#include "server/base/CommonData.h"
#include "server/base/ServerClock.h"
#include "server/base/VdlFormat.h"
#include "server/pvi/BRStrg.h"
#include "server/runtime/CorvanCommands.h"
#include "server/runtime/CorvanConfiguration.h"
#include "server/runtime/CorvanLibrary.h"
#include "server/runtime/CorvanMachineState.h"
#include "server/runtime/CorvanMessages.h"
#include "server/runtime/CorvanRuntimeState.h"

namespace Corvan {

std::string StatusText(const TCorvanStatus& s) {
    return FormatText(
        "ERROR=%d;TOOL=%d;WATER=%d;FEEDRATE=%d;DOOROPEN=%d;AUTOMATIONSTATUS=%d;"
        "AUTOMATIONALARM=%d;AUTOMATIONON=%d;PRELOAD=%d;LOAD=%d;UNLOAD=%d",
        {int64_t{s.Error}, int64_t{s.Tool}, int64_t{s.Water}, int64_t{s.FeedRate},
         int64_t{s.DoorOpen}, int64_t{s.AutomationStatus}, int64_t{s.AutomationAlarm},
         int64_t{s.AutomationOn}, int64_t{s.Preload}, int64_t{s.Load}, int64_t{s.Unload}});
}

TCorvanStatus ReadMachineStatus() {
    TCorvanStatus s;
    s.Error = RuntimeFlags().LastRuntimeError.load();
    s.Tool = Info(51);
    s.Water = Input(4);
    s.FeedRate = Info(3);
    s.DoorOpen = RequestStatus(52).Result == 0;
    // Example: Info(56) and Info(60) nonzero with Output(24) on give 1 + 16 = 17; with Output(24)
    // off, bit 3 is set as well and the result is 25.
    const auto bit = [](bool set, int position) { return set ? 1 << position : 0; };
    s.AutomationStatus =
        static_cast<uint8_t>(bit(Info(56) != 0, 0) | bit(Info(57) != 0, 1) | bit(Info(58) != 0, 2) |
                             bit(!Output(24), 3) | bit(Info(60) != 0, 4) | bit(Info(61) != 0, 5));
    s.AutomationAlarm = static_cast<uint8_t>(Info(61) & 0xFF);
    s.AutomationOn = RuntimeFlags().AutomationOn.load();
    s.Preload = static_cast<TCorvanAutomationLens>(Info(62) & 0xFF);
    s.Load = static_cast<TCorvanAutomationLens>(Info(63) & 0xFF);
    s.Unload = static_cast<TCorvanAutomationLens>(Info(64) & 0xFF);
    return s;
}

// ---------------------------------------------------------------- status listener

TCorvanStatusListenerThread::TCorvanStatusListenerThread() {
    // Started in the body, when every member Run uses is already constructed.
    fThread = std::thread([this] { Run(); });
}

TCorvanStatusListenerThread::~TCorvanStatusListenerThread() {
    // The stop event cuts the wait between passes short; a pass already running is finished first,
    // so the join can take that long. The thread cannot destroy its own listener, because it would
    // join itself.
    fStop.SetEvent();
    if (fThread.joinable())
        fThread.join();
}

TCorvanStatus TCorvanStatusListenerThread::Status() const {
    std::lock_guard<std::mutex> guard(fStatusLock);
    return FStatus;
}

void TCorvanStatusListenerThread::ResetCounter() {
    FCounter = 0;
    FPviReadTime = 0.0;
    FThreadTime = 0.0;
    FSleepTime = 0.0;
}

// The refresh must come before ReadMachineStatus, which would otherwise compare old values.
// FStatus starts with defaults and changes only when a report goes out, so a change seen while the
// server is inactive is still reported once it becomes active.
void TCorvanStatusListenerThread::Pass() {
    TBRStrg* plc = Plc();
    if (plc == nullptr || CD().Emulation() || !plc->IsConnectionCompleted())
        return;
    plc->ReadAllInfoItems();
    const TCorvanStatus status = ReadMachineStatus();
    const TCorvanStatus reported = Status();
    // Compares with the copy taken before FStatus is overwritten below; a tool number of zero or
    // less is not stored.
    if (status.Tool != reported.Tool && Info(51) > 0)
        ToolConfiguration().StoreCurrentTool();
    const bool active = RuntimeFlags().ServerActive.load();
    if (status != reported && active) {
        {
            // The lock ends before the report is sent, so code reached from ExecFunction can call
            // Status() without blocking on this non-recursive mutex.
            std::lock_guard<std::mutex> guard(fStatusLock);
            FStatus = status;
        }
        ExecFunction(CORVAN_EXEC_UPDATE, 0, StatusText(status));
    }
    if (active) {
        const bool pressed = (Info(55) & 0xFF) != 0;
        // Only the change from released to pressed counts: passes that read 0, 1, 1, 0, 1 send
        // START twice.
        if (pressed && !FStartButtonPressed)
            ExecFunction(CORVAN_EXEC_START, 0, "");
        FStartButtonPressed = pressed;
        const int32_t cycles = Info(70);
        if (cycles != FLoaderTestCycleCount) {
            LogServerMessage(0, 0,
                             FormatText("Loader test cycle (%d) complete", {int64_t{cycles}}));
            FLoaderTestCycleCount = cycles;
        }
    }
}

void TCorvanStatusListenerThread::Run() {
    pthread_setname_np(pthread_self(), "CorvanStatus");
    int64_t t1 = TServerClock::GetMicroseconds();
    TServerPacer pacer("CorvanStatus", kPacerAllowanceMs);
    for (;;) {
        const int64_t t0 = TServerClock::GetMicroseconds();
        try {
            Pass();
            t1 = TServerClock::GetMicroseconds();
        } catch (const std::exception& e) {
            // One failed pass must not end the reports: it is logged and the next pass runs.
            LogServerMessage(0, 0,
                             std::string("Exception: TCorvanStatusListenerThread: ") + e.what());
        }
        const int64_t t2 = TServerClock::GetMicroseconds();
        // Read anew on each pass, so a changed setting applies without a restart. A negative value
        // becomes 0, since the cast below would turn -1 into a wait of 4294967295 ms.
        const int sleep = std::max(0, ServerConfiguration().Get().FStatusListenerThreadSleep);
        if (fStop.WaitForEventUntil(pacer.Beat(static_cast<uint32_t>(sleep))) == kWaitObject0)
            return;
        const int64_t t3 = TServerClock::GetMicroseconds();
        const uint32_t n = NextCounter(FCounter.load());
        FCounter = n;
        // Microseconds divided by 1000.0 give milliseconds with their fraction: 2500 becomes 2.5.
        UpdateAverage(FPviReadTime, (t1 - t0) / 1000.0, n);
        UpdateAverage(FThreadTime, (t2 - t0) / 1000.0, n);
        UpdateAverage(FSleepTime, (t3 - t2) / 1000.0, n);
    }
}

// ---------------------------------------------------------------- runtime errors

std::string InsertAxisName(const std::string& text) {
    // "Axis Index 2 fault" becomes "Axis Index 2 (Z) fault". Only the first marker is looked at,
    // and a text without it, or without a digit from 0 to 4 after it, comes back unchanged.
    const std::string marker = "Axis Index";
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return text;
    size_t digit = at + marker.size();
    while (digit < text.size() && text[digit] == ' ')
        ++digit;
    if (digit >= text.size() || text[digit] < '0' || text[digit] > '4')
        return text;
    std::string result = text;
    result.insert(digit + 1, " (" + AxisLetter(text[digit] - '0') + ")");
    return result;
}

TCorvanRuntimeErrorHandler::TCorvanRuntimeErrorHandler()
    : fAlive(std::make_shared<std::atomic<bool>>(true)) {
    if (TBRStrg* plc = Plc()) {
        // The callback holds its own reference to the flag instead of using the handler, so the
        // flag can still be read after the handler is destroyed.
        std::shared_ptr<std::atomic<bool>> alive = fAlive;
        plc->AddEventViewer(0, this, [alive](void*, int messageId) {
            if (alive->load())
                OnCorvanRuntimeError(messageId);
        });
    }
}

TCorvanRuntimeErrorHandler::~TCorvanRuntimeErrorHandler() {
    // Cleared before the removal, so a notification arriving meanwhile is dropped. One already
    // past the check does no harm to the handler, as the method it calls is static.
    fAlive->store(false);
    if (TBRStrg* plc = Plc())
        plc->DeleteEventViewer(0, this);
}

void TCorvanRuntimeErrorHandler::OnCorvanRuntimeError(int messageId) {
    if (messageId != 4)
        return;
    TBRStrg* plc = Plc();
    if (plc == nullptr)
        return;
    const tBRFehler error = plc->BRLastError();
    // Stored before the origin is examined, so PLC information also shows up as ERROR in the
    // status text.
    RuntimeFlags().LastRuntimeError = error.Nummer;
    std::string text = InsertAxisName(error.Text);
    if (error.Nummer == 112 || error.Nummer == 1000 || error.Nummer == 1001)
        RuntimeFlags().AutomationOn = false;
    // Appends the same counter that Pass logs as the loader test cycle: with 12 the text ends in "
    // (12)".
    if (error.Nummer == 1002)
        text += " (" + std::to_string(Info(70)) + ")";
    // PLC information ends here: the host gets a box, and the queued commands are not aborted.
    if (error.Ort == tBRFehlerOrt::fo_SPS_Info) {
        ViewUserMessageBox(error.Nummer, text, 0);
        return;
    }
    std::string source;
    switch (error.Ort) {
        case tBRFehlerOrt::fo_unbekannt:
            source = "Unknown";
            break;
        case tBRFehlerOrt::fo_pvi:
            source = "PVI";
            break;
        case tBRFehlerOrt::fo_Achsen:
            source = AxisLetter(error.Achse) + " axis";
            break;
        case tBRFehlerOrt::fo_NC:
            source = "NC";
            break;
        case tBRFehlerOrt::fo_SPS:
            source = "PLC";
            break;
        case tBRFehlerOrt::fo_PC:
            source = "PC";
            break;
        default:
            break;
    }
    ReportCommandEvent(CORVAN_EXEC_RUNTIME_ERROR, error.Nummer,
                       FormatText("%s: %s", {source, text}));
    // The host hears of the error before the queue is aborted. The local shared pointer keeps the
    // list alive during the call even if its owner lets go of it meanwhile.
    if (std::shared_ptr<TCorvanCommandList> list = CommandList())
        list->AbortAll(error.Nummer, text, true);
}

}  // namespace Corvan
