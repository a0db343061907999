#pragma once
// The server runtime as the monitor window sees it: its message list, command queue, threads
// and configuration objects, each call answered from the runtime's own guarded structures.
//
// The window's log options and thread pauses are taken over by the runtime at once: the log
// options into the server log's filter, the pauses into the server configuration, which the
// threads read at every round.

#include <atomic>
#include <memory>
#include <mutex>

#include "server/forms/MonitorPlc.h"
#include "server/forms/MonitorRuntime.h"

namespace Corvan {

class TCorvanNCProgram;

class TCorvanMonitorRuntime : public TMonitorRuntime {
public:
    TCorvanMonitorRuntime();
    ~TCorvanMonitorRuntime() override;

    // The PLC exchange object of the current runtime, asked for at every call.
    TMonitorPlc& Plc() override;
    std::optional<TMonitorMessage> TakeFirstMessage() override;
    THostMessageBox HostMessageBox() override;
    std::vector<TMonitorCommand> Commands() override;
    void DeleteCurrentCommand() override;
    void AbortAllCommands(int32_t errorNumber, const std::string& errorText,
                          bool reportError) override;
    TMonitorThreadInfo StatusListenerThread() override;
    TMonitorThreadInfo CommandThread() override;
    void ResetThreadCounters() override;
    TServerLiveSettings& LiveSettings() override;
    TMonitorToolConfiguration ToolConfiguration() override;
    void SetToolConfiguration(const TMonitorToolConfiguration& value) override;
    TMonitorProbeConfiguration ProbeConfiguration() override;
    void SetProbeConfiguration(const TMonitorProbeConfiguration& value) override;
    void WriteProbeConfigurationToHost() override;
    int32_t ProbesClosedDifference() override;
    double AnalogToMMLower(int32_t analog, double z) override;
    double AnalogToMMUpper(int32_t analog, double z) override;
    TMonitorSharedProbeConfiguration SharedProbeConfiguration() override;
    std::array<double, 5> CoordinateOffsets() override;
    std::array<double, 5> ResetPositions() override;
    std::string CommandStateText(int32_t state) override;
    int32_t StartAxesWarmup(std::string& errorText) override;

private:
    // Copies the runtime's values into fLive (without telling the runtime back).
    void RefreshLiveSettings();
    void TakeOverLiveSettings();

    // Set while RefreshLiveSettings writes fLive, whose change handler then tells nobody.
    std::atomic<bool> fRefreshing{false};
    TServerLiveSettings fLive;
    TMonitorPlcOfExchange fPlc;
    std::mutex fWarmupLock;  // guards fWarmup
    std::unique_ptr<TCorvanNCProgram> fWarmup;
};

}  // namespace Corvan
