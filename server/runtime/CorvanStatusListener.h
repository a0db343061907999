#pragma once
// What the PLC reports on its own, turned into reports to the host: the status listener polls
// the machine and sends the status text (UPDATE) whenever it changes and START once per press
// of the start button; the runtime-error handler turns the PLC exchange's error events into
// RUNTIME ERROR reports (or a host box for PLC information) and aborts the command queue.
// Both exist from a successful OpenConnection to CloseConnection.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/base/Vdl_SyncObjects.h"
#include "server/runtime/CorvanTypes.h"

namespace Corvan {

struct TCorvanStatus {
    int32_t Error = 0;
    int32_t Tool = 0;
    bool Water = false;
    int32_t FeedRate = 0;
    bool DoorOpen = false;
    uint8_t AutomationStatus = 0;
    uint8_t AutomationAlarm = 0;
    bool AutomationOn = false;
    TCorvanAutomationLens Preload = halNone;
    TCorvanAutomationLens Load = halNone;
    TCorvanAutomationLens Unload = halNone;

    bool operator==(const TCorvanStatus&) const = default;
};

// "ERROR=%d;TOOL=%d;WATER=%d;FEEDRATE=%d;DOOROPEN=%d;AUTOMATIONSTATUS=%d;AUTOMATIONALARM=%d;
// AUTOMATIONON=%d;PRELOAD=%d;LOAD=%d;UNLOAD=%d"
std::string StatusText(const TCorvanStatus& status);
// The machine status as the cached PLC variables give it. The automation status holds one bit
// per loader signal (lens on chuck, on cup, tray in position, next tray, no air output, busy,
// alarm set); the alarm's own code is only in AutomationAlarm.
TCorvanStatus ReadMachineStatus();

class TCorvanStatusListenerThread {
public:
    // In a test rig with one simulated time, how long a pass of the thread may take before the
    // rig's time waits for it. A pass reads the request status, then the axes: between the two
    // reads a move's end is known without its end position. The program takes a move as done
    // 100 ms after the PLC reported its end and then reads the axes, so a pass may not take
    // as long as that, as it never does on a machine.
    static constexpr uint32_t kPacerAllowanceMs = 50;

    TCorvanStatusListenerThread();
    // Stops the thread and waits for it.
    ~TCorvanStatusListenerThread();

    TCorvanStatus Status() const;
    std::string StatusString() const { return StatusText(Status()); }
    uint32_t Counter() const { return FCounter.load(); }
    double PviReadTime() const { return FPviReadTime.load(); }
    double ThreadTime() const { return FThreadTime.load(); }
    double SleepTime() const { return FSleepTime.load(); }
    std::thread::id ThreadId() const { return fThread.get_id(); }
    void ResetCounter();

private:
    void Run();
    void Pass();

    mutable std::mutex fStatusLock;  // guards FStatus
    TCorvanStatus FStatus;
    // Used by the thread only.
    bool FStartButtonPressed = false;
    int32_t FCurrentTray = 0;
    int32_t FLoaderTestCycleCount = 0;
    std::atomic<uint32_t> FCounter{0};
    std::atomic<double> FPviReadTime{0.0};
    std::atomic<double> FThreadTime{0.0};
    std::atomic<double> FSleepTime{0.0};
    tVdlEventObject fStop{"", false, false};
    std::thread fThread;
};

// Registered with the PLC exchange while it exists; the registration goes with it.
class TCorvanRuntimeErrorHandler {
public:
    TCorvanRuntimeErrorHandler();
    ~TCorvanRuntimeErrorHandler();
    TCorvanRuntimeErrorHandler(const TCorvanRuntimeErrorHandler&) = delete;
    TCorvanRuntimeErrorHandler& operator=(const TCorvanRuntimeErrorHandler&) = delete;

    // The event method: message 4 is a new PLC error; other messages are ignored.
    static void OnCorvanRuntimeError(int messageId);

private:
    // False once the handler is gone: a notification already on its way does nothing.
    std::shared_ptr<std::atomic<bool>> fAlive;
};

// "Axis Index <n>" with the axis letter inserted after the digit: " (X)" ... " (C)".
std::string InsertAxisName(const std::string& text);

}  // namespace Corvan
