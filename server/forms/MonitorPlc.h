#pragma once
// The windows' PLC seam over the server's PLC exchange object, asked for the object at every
// call (a runtime that starts again makes a new one). The runtime's seam and the tests' fake
// both hand this to the windows.

#include <functional>

#include "server/forms/MonitorRuntime.h"

namespace Corvan {

class TBRStrg;

class TMonitorPlcOfExchange : public TMonitorPlc {
public:
    // `exchange` answers the PLC exchange object of the moment, or null.
    explicit TMonitorPlcOfExchange(std::function<TBRStrg*()> exchange);

    bool Exists() override;
    bool Connected() override;
    std::vector<int32_t> Info() override;
    std::vector<tBRRequestStatus> RequestStatus() override;
    std::vector<tBRAchsInfo> Axes() override;
    std::vector<bool> Inputs() override;
    std::vector<bool> Outputs() override;
    std::vector<double> AnalogIn() override;
    std::vector<double> ToolConfiguration() override;
    int32_t SendRequest(int32_t request, int32_t p1, double p2, const std::string& p3, int32_t p4,
                        double p5) override;
    void DownloadConfiguration() override;
    TMonitorPviFigures PviFigures() override;
    void ResetPviCounters() override;

private:
    std::function<TBRStrg*()> fExchange;
};

}  // namespace Corvan
