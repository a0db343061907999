#pragma once
// The state of the server runtime that is not an object of its own: the switches set when the
// library starts, the loader flags the actions keep, the last runtime error, the values the job
// lists remember from one item and list to the next, the PLC exchange object, and the folders
// the runtime works in. All of it belongs to the runtime of the current start (CorvanRuntime.h)
// and begins at the defaults below with every start.
//
// Every flag and value here is an atomic: the exports run on the host's threads, the actions on
// the command thread, the reports on the listeners and the PLC-access threads.

#include <atomic>
#include <cstdint>
#include <string>

namespace Corvan {

class TBRStrg;

struct TCorvanRuntimeFlags {
    // While false nothing is written to the server log, no host box is queued and the status
    // listener reports nothing. Set at library start, cleared at unload.
    std::atomic<bool> ServerActive{false};
    // Lets the PLC exchange report a lost watchdog.
    std::atomic<bool> WatchdogCheck{false};
    // The machine configuration has been sent to the PLC (by a reset or a ReadSettings).
    std::atomic<bool> ConfigurationDownloaded{false};
    // The loader state kept by the automation actions.
    std::atomic<bool> AutomationOn{false};
    std::atomic<bool> AutomationStarted{false};
    // The number of the last PLC runtime error (0 until the first); never reset.
    std::atomic<int32_t> LastRuntimeError{0};
    // The item type of the job-list item last found active (0 after a completed reset).
    std::atomic<int32_t> LastItemType{0};
    // Values the job lists carry from item to item and from list to list.
    std::atomic<int32_t> RememberedChuckPressure{0};
    std::atomic<int32_t> RememberedProbeAlarms{0};
    std::atomic<double> RememberedProbeResolution{0.2};
    // The tool on the spindle as last known to the job lists (set after every completed reset).
    std::atomic<int32_t> RememberedTool{0};
};
// The flags of the current runtime (raises std::logic_error when the library is not started).
TCorvanRuntimeFlags& RuntimeFlags();

// The connection mode of the last OpenConnection that got past its first test: 0 PLC,
// 1 simulation, 2 the host's variant.
int ConnectionMode();
void SetConnectionMode(int mode);

// The PLC exchange object: exists from library start to unload, null outside.
TBRStrg* Plc();

// The data folder (the current folder when the library started), with a trailing "/".
std::string DataFolder();
// The data folder followed by a relative path: where the host CAM program's files ("veliwin/...")
// are looked for.
std::string ExeDrivePath(const std::string& relativePath);
// The folder shared with the PLC's CNC, with a trailing "/": [Runtime] NCFolder of the common
// settings file (absolute, or relative to the data folder), "mnt/" of the data folder by default.
std::string NCFolder();
// Reads the runtime's folder settings again (library start).
void LoadRuntimeFolders();

}  // namespace Corvan
