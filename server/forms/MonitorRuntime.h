#pragma once
// What the server's windows need of the server runtime: its PLC, its message and command queues,
// its threads' figures, its configuration objects, the host's message-box callback and the NC
// program of the axis warm-up. The runtime implements this seam; the tests use a fake.
//
// Every member is called on the GUI thread. The runtime guards its own structures (its queues
// are shared with its worker threads); what is handed over here is a copy.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/base/ServerLiveSettings.h"
#include "server/base/procs.h"
#include "server/pvi/BRTypes.h"

namespace Corvan {

// One message of the server's message queue, taken out of it (the taker owns it).
struct TMonitorMessage {
    enum class TType { Plain, Box, Exec };
    TType MessageType = TType::Plain;
    std::string LogText;  // the line for the window's log list
    // Box messages only.
    int32_t MessageBoxCode = 0;
    int32_t MessageBoxFlags = 0;
    std::string MessageBoxText;  // UTF-8
    // Told the host's answer (the window is the sender); may be unset.
    std::function<void(void* sender, int32_t result)> MessageBoxCallBack;
};

// The host's message-box callback: (code, text, flags) -> the operator's answer.
using THostMessageBox = std::function<int32_t(int32_t code, const char* text, int32_t flags)>;

// A copy of one queued host command.
struct TMonitorCommand {
    int32_t Type = 0;
    int32_t Parameter = 0;
    std::string Msg;
    bool Started = false;
    std::string Description;
    std::string AdditionalInfo;
};

// The figures a worker thread of the runtime reports.
struct TMonitorThreadInfo {
    bool Exists = false;
    uint32_t Counter = 0;
    double ThreadTime = 0.0;  // milliseconds
    double SleepTime = 0.0;
    double PviReadTime = 0.0;
    uint64_t ThreadId = 0;
};

struct TMonitorToolConfiguration {
    TVec3Kar Tool1AbsolutePosition;
    std::array<double, 7> ToolLengths{};  // tools 1 to 7
    double SensorZPosition = 0.0;
    int32_t DefaultTool = 0;
};

struct TMonitorProbeConfiguration {
    double Z0 = 0.0;
    int32_t Analog0Lower = 0;
    int32_t Analog0Upper = 0;
    double FactorZAnalogLower = 0.0;
    double FactorZAnalogUpper = 0.0;
    double ProbeResolutionLens = 0.0;
    double ProbeResolutionCalibration = 0.0;
    double ProbeResolutionCurvature = 0.0;
};

struct TMonitorSharedProbeConfiguration {
    TVec2Kar ProbeSpindleOffset;
    double ZInitialPosition = 0.0;
    double UpperTipStartLevel = 0.0;
    double ZMinimumPosition = 0.0;
    double ZMaximumPosition = 0.0;
    double CalibrationPlateThickness = 0.0;
    double MinimumProbeDistanceFromC = 0.0;
    double ThinLensThreshold = 0.0;
    double TipGradientThreshold = 0.0;
};

// The read and write figures of one PVI item of the PLC exchange.
struct TMonitorItemFigures {
    bool Exists = false;
    uint32_t ReadCount = 0;
    double ReadTime = 0.0;  // milliseconds
    uint32_t WriteCount = 0;
    double WriteTime = 0.0;
};

// The PLC exchange's threads and items as the window's figures show them.
struct TMonitorPviFigures {
    uint32_t AnswerThreadCounter = 0;
    uint64_t AnswerThreadId = 0;
    uint32_t StatusThreadCounter = 0;
    uint64_t StatusThreadId = 0;
    uint32_t AnswerItemsCreated = 0;
    uint32_t AnswerItemsDestroyed = 0;
    // One per caption of PviItemCaptions, in that order.
    std::vector<TMonitorItemFigures> Items;
};

// The PLC as the windows reach it: copies of the exchange's records as last read, its requests
// and its configuration download. Without a PLC exchange object every record is empty, nothing
// is sent and Connected is false.
class TMonitorPlc {
public:
    virtual ~TMonitorPlc() = default;

    // A PLC exchange object exists.
    virtual bool Exists() = 0;
    // The exchange exists and its connection is complete.
    virtual bool Connected() = 0;
    virtual std::vector<int32_t> Info() = 0;
    virtual std::vector<tBRRequestStatus> RequestStatus() = 0;
    virtual std::vector<tBRAchsInfo> Axes() = 0;
    virtual std::vector<bool> Inputs() = 0;
    virtual std::vector<bool> Outputs() = 0;
    virtual std::vector<double> AnalogIn() = 0;
    // The tool configuration as the PLC holds it.
    virtual std::vector<double> ToolConfiguration() = 0;
    // One request through the exchange's handshake: its result, -2 without an exchange.
    virtual int32_t SendRequest(int32_t request, int32_t p1, double p2, const std::string& p3,
                                int32_t p4, double p5) = 0;
    // Sends the machine configuration to the PLC.
    virtual void DownloadConfiguration() = 0;
    virtual TMonitorPviFigures PviFigures() = 0;
    // Clears the read and write figures of the items.
    virtual void ResetPviCounters() = 0;
};

class TMonitorRuntime {
public:
    virtual ~TMonitorRuntime() = default;

    // The PLC of the runtime; lives as long as this object.
    virtual TMonitorPlc& Plc() = 0;

    // The oldest message, removed from the queue; none when the queue is empty or gone.
    virtual std::optional<TMonitorMessage> TakeFirstMessage() = 0;
    // The host's message-box callback; empty while the host has registered none.
    virtual THostMessageBox HostMessageBox() = 0;

    // The queued host commands, the first one first; empty when the list does not exist.
    virtual std::vector<TMonitorCommand> Commands() = 0;
    // Removes the first queued command ("Skip current").
    virtual void DeleteCurrentCommand() = 0;
    // Aborts every queued command with the error, reported to the host when asked.
    virtual void AbortAllCommands(int32_t errorNumber, const std::string& errorText,
                                  bool reportError) = 0;

    virtual TMonitorThreadInfo StatusListenerThread() = 0;
    virtual TMonitorThreadInfo CommandThread() = 0;
    // Clears the counters and time averages of both threads.
    virtual void ResetThreadCounters() = 0;

    // The log options, thread pauses and the always-show option of the server configuration.
    virtual TServerLiveSettings& LiveSettings() = 0;

    virtual TMonitorToolConfiguration ToolConfiguration() = 0;
    virtual void SetToolConfiguration(const TMonitorToolConfiguration& value) = 0;
    virtual TMonitorProbeConfiguration ProbeConfiguration() = 0;
    virtual void SetProbeConfiguration(const TMonitorProbeConfiguration& value) = 0;
    // Writes the probe values back to the host's parameter file.
    virtual void WriteProbeConfigurationToHost() = 0;
    virtual int32_t ProbesClosedDifference() = 0;
    // Millimetres of a probe's analog value at a Z position.
    virtual double AnalogToMMLower(int32_t analog, double z) = 0;
    virtual double AnalogToMMUpper(int32_t analog, double z) = 0;
    virtual TMonitorSharedProbeConfiguration SharedProbeConfiguration() = 0;
    // X, Y, Z, A, C: the absolute-to-G-code offsets, and the reset positions of the server
    // configuration.
    virtual std::array<double, 5> CoordinateOffsets() = 0;
    virtual std::array<double, 5> ResetPositions() = 0;

    // "Unknown", "Startable", "Active", "Finished", "Suspended" for the states 0 to 4.
    virtual std::string CommandStateText(int32_t state) = 0;

    // Writes the axes warm-up program to the NC folder ("axeswu.cnc") and, when that worked,
    // starts it in the normal mode. 0 or the error number, with its text in `errorText`.
    virtual int32_t StartAxesWarmup(std::string& errorText) = 0;
};

}  // namespace Corvan
