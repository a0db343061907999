#pragma once
// TBRStrg: the PLC exchange object the server uses. Adds the three machine-configuration
// variables of the edger, their download from the server's configuration, the spindle slope
// compensation, the current tool, the read operations of the command thread, the logged form of
// SendPLCCommand, and reports the watchdog as error 304.

#include <atomic>
#include <functional>
#include <string>

#include "server/base/procs.h"
#include "server/pvi/BRCommonStrg.h"

namespace Corvan {

// What the configuration download takes from the server's configuration objects.
struct TBRConfigValues {
    // Tool configuration
    TVec3Kar Tool1AbsolutePosition;
    double ToolLengths[7] = {};
    double SensorZPosition = 0.0;
    int32_t DefaultTool = 0;
    // Server configuration
    int32_t AxesBacklashParameters[20] = {};
    int32_t LoaderType = 0;
    bool EOB = false;
    double AutomationResetPositionC = 0.0;
    int32_t ValveType = 0;
    bool ToolChangeCheckViceEmpty = false;
    // Probe configuration (P), shared probe configuration (S), coordinate system (C)
    double ProbeElement0 = 0.0;  // P.MMToAnalogUpper(S.UpperTipStartLevel, S.ZInitialPosition)
    double ZMinimumPosition = 0.0;
    double ZMaximumPosition = 0.0;
    int32_t ProbesClosedDifference = 0;  // P.GetProbesClosedDifference
    double OffsetX = 0.0;                // C.GetOffset(X)
    double ProbeSpindleOffsetX = 0.0;    // S.ProbeSpindleOffset.x
    double ThinLensThreshold = 0.0;
    double TipGradientThreshold = 0.0;
    int32_t ProbeType = 0;
    double CalibPosX = 0.0, CalibPosY = 0.0, CalibPosZ = 0.0;
    double Z0 = 0.0;
    int32_t Analog0Lower = 0, Analog0Upper = 0;
    double FactorZAnalogLower = 0.0, FactorZAnalogUpper = 0.0;
};
using TBRConfigSource = std::function<TBRConfigValues()>;

// (AMM + AZ − FZ0) × FFactorZAnalogUpper + FAnalog0Upper, rounded halves to even.
int32_t MMToAnalogUpper(double mm, double z, double z0, double factorUpper, int32_t analog0Upper);

class TBRStrg : public TBRCommonStrg {
public:
    // Reads the [Runtime] settings of the common settings file.
    TBRStrg();
    explicit TBRStrg(const TRuntimeSettings& runtime);
    ~TBRStrg() override;

    void LoadBRSettings() override;
    void StoreBRConfigToFile() override {}
    void StoreBRTimerToFile() override {}
    void DownloadBRConfig() override;
    using TBRCommonStrg::SendPLCCommand;
    int SendPLCCommand(int32_t request, int32_t param1, double param2, const tBRNCProgName& param3,
                       int32_t param4, double param5) override;

    // Where DownloadBRConfig takes its values; installed by the server runtime.
    void SetConfigSource(TBRConfigSource source);
    // The connection mode of OpenConnection: 0 PLC, 1 simulation, 2 the host's variant.
    void SetConnectionMode(int mode);
    int ConnectionMode() const;

    void OnDownload(TPviItem& sender);
    bool ReadInfo() { return fBRInfoItem->ReadSync(); }
    bool ReadRequestStatus() { return fBRRequestStatusItem->ReadSync(); }
    bool ReadAxesInfo() { return fBRAchsenInfoItem->ReadSync(); }
    bool ReadInputs() { return fBRInputItem->ReadSync(); }
    bool ReadOutputs() { return fBROutputItem->ReadSync(); }
    bool ReadAnalogInputs() { return fBRAnalogInItem->ReadSync(); }
    bool ReadAllInfoItems();
    bool AxisReferenced(uint8_t axis) const;
    bool AllExistingAxesReferenced() const;
    bool NoAxisReferenced() const;
    std::string AutomationRuntimeVersion();
    // Sends request 51 with the tool number of the host's tool file, when it exists.
    void SetCurrentTool();
    // Downloads the slope compensation of X, Y, Z, A, C and sends request 23 for each.
    void DownloadAxisSlopeCompSettings();

    // Folders of files the host keeps (default: the data folder, with a trailing "/").
    void SetHostRoot(const std::string& folder) { fHostRoot = folder; }
    void SetSlopeCompFolder(const std::string& folder) { fSlopeCompFolder = folder; }

    TDoubleDynArrayItem* BRToolConfigItem() const { return fBRToolConfigItem; }
    TDoubleDynArrayItem* BRProbeConfigItem() const { return fBRProbeConfigItem; }
    TIntegerDynArrayItem* BRAxesConfigItem() const { return fBRAxesConfigItem; }
    std::vector<double> BRToolConfig() const { return fBRToolConfigItem->Value(); }
    std::vector<double> BRProbeConfig() const { return fBRProbeConfigItem->Value(); }
    std::vector<int32_t> BRAxesConfig() const { return fBRAxesConfigItem->Value(); }

protected:
    void OnCheckWatchDog(tWatchDogEvent& event, bool raiseError) override;

private:
    void RaiseConfigError(int number);

    TDoubleDynArrayItem* fBRToolConfigItem = nullptr;
    TDoubleDynArrayItem* fBRProbeConfigItem = nullptr;
    TIntegerDynArrayItem* fBRAxesConfigItem = nullptr;

    std::atomic<int> fConnectionMode{0};
    std::mutex fSourceLock;  // guards fConfigSource
    TBRConfigSource fConfigSource;
    std::string fHostRoot;
    std::string fSlopeCompFolder;
};

// Error numbers of the configuration download and the watchdog.
constexpr int kErrToolConfigWrite = 302;
constexpr int kErrWatchdog = 304;
constexpr int kErrProbeConfigWrite = 305;
constexpr int kErrAxesConfigWrite = 307;
constexpr int kErrConfigWrite = 308;

}  // namespace Corvan
