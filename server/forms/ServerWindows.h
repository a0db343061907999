#pragma once
// The server's windows over the library's life, for the server runtime: the monitor window made
// at the first successful connection, shown and hidden by the host's commands and destroyed
// before the library goes; the control monitor window of the shutdown export; the soft-key hook;
// and the common data's set-up of all forms after a language change.
//
// Every member may be called from any thread: the windows are made, used and destroyed on the
// GUI thread only. Without an application object (a host without screens) there are no windows:
// the monitor is left out and the control monitor's wait runs on the calling thread.

#include <memory>

#include "server/forms/MonitorRuntime.h"
#include "server/monitor/ControlMonitor.h"

namespace Corvan {

class TFrm_CorvanServerMonitor;

class TServerWindows {
public:
    explicit TServerWindows(TMonitorRuntime& runtime);
    // Destroys the windows on the GUI thread (waits for it).
    ~TServerWindows();
    TServerWindows(const TServerWindows&) = delete;
    TServerWindows& operator=(const TServerWindows&) = delete;

    // After a successful connection: makes the monitor window once, shows it, minimises and
    // hides it again unless the configuration asks to always show it, and refreshes it once.
    // Returns at once; the GUI thread does the work.
    void OpenMonitor();
    // Destroys the monitor window (on the GUI thread; waits for it), e.g. before its PLC object
    // goes, and at the end of the process before the host's Qt takes its global objects down.
    // The next OpenMonitor makes a new one.
    void DestroyMonitor();
    // The host's Show and Hide commands.
    void ShowMonitor();
    void HideMonitor();
    // The monitor window (GUI thread only; null before the first connection).
    TFrm_CorvanServerMonitor* Monitor() const { return fMonitor; }

    // The shutdown export's wait (and the start and restart waits), shown modally on the GUI
    // thread; the calling thread waits for it.
    TControlMonitorResult WaitForShutDown(const TControlMonitorSettings& settings);
    TControlMonitorResult WaitForStart(const TControlMonitorSettings& settings,
                                       bool allowServiceMode);
    TControlMonitorResult WaitForRestart(const TControlMonitorSettings& settings);

private:
    TControlMonitorResult RunControlMonitor(const TControlMonitorSettings& settings,
                                            TControlMonitorMode mode, bool allowServiceMode);

    TMonitorRuntime& fRuntime;
    bool fGui = false;
    TFrm_CorvanServerMonitor* fMonitor = nullptr;  // used on the GUI thread only
};

// Sets up the texts of every visible form of the library again (after a language change).
void SetupAllForms();
// The wait cursor while the server reads its text files: shown on `busy`, taken back when not.
// Only the GUI thread sets the cursor: a read on another thread has it set and taken back there,
// through the GUI thread's job queue.
void ShowBusyCursor(bool busy);

}  // namespace Corvan
