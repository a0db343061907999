#pragma once
// The server monitor as the runtime sees it. OpenConnection creates one monitor window when the
// first connection succeeds; it lives until the library is unloaded. Its display tick empties
// the message list: log lines go to its log list (newest first, at most 200), host boxes to the
// host's message-box callback, whose answer goes to the box's continuation.
//
// The windows themselves belong to the server's forms, which install a factory through
// SetMonitorWindowFactory (their tick runs on the GUI thread; the factory answers null when the
// host has no GUI thread). Without one the runtime makes a
// headless monitor whose display tick is a thread of its own, so that boxes still reach the
// host, one at a time and never on a thread that works the queue.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/monitor/ControlMonitor.h"
#include "server/pvi/BRCommonStrg.h"

namespace Corvan {

class TCorvanMessageList;

class TCorvanMonitorWindow {
public:
    virtual ~TCorvanMonitorWindow() = default;
    // Visible in its normal state.
    virtual void ShowWindow() = 0;
    // Minimised and hidden.
    virtual void HideWindow() = 0;
    // Refreshes the status grids.
    virtual void UpdateDisplay() = 0;
    virtual bool Showing() const = 0;
    // The first showing after a successful connection: shown, then minimised and hidden again
    // unless `alwaysShow`, and refreshed once.
    virtual void Open(bool alwaysShow) {
        ShowWindow();
        if (!alwaysShow)
            HideWindow();
        UpdateDisplay();
    }
};

// (caption) -> the window; called on the thread of the successful OpenConnection.
using TMonitorWindowFactory =
    std::function<std::unique_ptr<TCorvanMonitorWindow>(const std::string& caption)>;
void SetMonitorWindowFactory(TMonitorWindowFactory factory);
// Where the PLC exchange's posted window messages go (the forms' windows); installed by the
// forms with the factory. Without one such messages are dropped.
void SetMonitorMessagePoster(TWindowMessagePoster poster);
void PostMonitorMessage(uintptr_t window, uint32_t message, uintptr_t w, intptr_t l);

// The shutdown export's wait for the PLC runtime's end. The forms install one that shows the
// control monitor window on the GUI thread; without one the wait runs on the calling thread.
using TShutDownWaiter = std::function<TControlMonitorResult(const TControlMonitorSettings&)>;
void SetShutDownWaiter(TShutDownWaiter waiter);
TControlMonitorResult WaitForControlShutDown(const TControlMonitorSettings& settings);

// The three hooks together, as a runtime that starts again takes them over from the one before.
// Set without a started runtime they are dropped.
struct TMonitorHooks {
    TMonitorWindowFactory factory;
    TWindowMessagePoster poster;
    TShutDownWaiter shutDownWaiter;
};
TMonitorHooks MonitorHooks();
void SetMonitorHooks(const TMonitorHooks& hooks);

// The monitor's log list: at most this many lines, the newest first.
constexpr size_t kMonitorLogLines = 200;

// One display tick: takes every queued message in order. Each message's log line goes to the
// top of `logLines` (the oldest dropped beyond kMonitorLogLines). A box message is shown through
// the host's box callback when one is registered, and its continuation gets the answer. Returns
// the number of messages taken.
int DrainMessages(TCorvanMessageList& list, std::deque<std::string>& logLines);

// The monitor without a window: a display tick every kTickMs of the server clock.
class TCorvanHeadlessMonitor : public TCorvanMonitorWindow {
public:
    static constexpr uint32_t kTickMs = 500;

    TCorvanHeadlessMonitor();
    ~TCorvanHeadlessMonitor() override;

    void ShowWindow() override { fShowing = true; }
    void HideWindow() override { fShowing = false; }
    void UpdateDisplay() override {}
    bool Showing() const override { return fShowing.load(); }

    std::vector<std::string> LogLines() const;

private:
    void Run();

    std::atomic<bool> fShowing{false};
    mutable std::mutex fLock;  // guards fLogLines, fStop
    std::condition_variable fWake;
    std::deque<std::string> fLogLines;
    bool fStop = false;
    std::thread fThread;
};

// The monitor of this library: null until the first successful OpenConnection.
TCorvanMonitorWindow* Monitor();
// Makes the monitor when there is none (through the factory, else headless).
TCorvanMonitorWindow& EnsureMonitor(const std::string& caption);
void ReleaseMonitor();

}  // namespace Corvan
