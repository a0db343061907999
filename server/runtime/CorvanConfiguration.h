#pragma once
// The server's machine settings, in six objects that live as long as the library: the server
// settings (axes, reference and reset positions, backlash, options, loader and spindle types),
// the tool settings, the coordinate-system offsets, the probe settings with the conversions
// between probe readings and millimetres, the probe settings shared with the host CAM program,
// and the PLC timers.
//
// The values come from "CorvanServer.ini" in the data folder and, except in connection mode 2
// (the host's variant), from the host CAM program's files under "veliwin/" of the data folder
// (optoparams.ini, datilenti.txt, Virel2Zek.ini). A missing file reads as defaults; the host's
// files are never created by the server, only updated where they exist.
//
// Each object keeps its values in one record guarded by the object's own lock: Get() answers a
// copy, Change() edits under the lock. The exports write them on the host's threads, the monitor
// on the GUI thread, and the command thread, the listeners and the PLC exchange read them.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "server/base/ServerClock.h"
#include "server/base/procs.h"
#include "server/pvi/BRStrg.h"
#include "server/runtime/CorvanTypes.h"

namespace Corvan {

// The files, by their full paths.
std::string CorvanServerIniPath();
std::string OptoParamsPath();
std::string DatiLentiPath();
std::string Virel2ZekPath();

// Serialises every read-modify-write of the settings files above (any thread). Its holder may
// sit in a retry pause on the server clock, so a waiter waits as a blocked wait.
using TSettingsFileMutex = TServerWaitedMutex<std::recursive_mutex>;
TSettingsFileMutex& SettingsFileLock();

template <typename T>
class TCorvanSettingsRecord {
public:
    T Get() const {
        std::lock_guard<std::mutex> guard(fLock);
        return fValues;
    }
    void Change(const std::function<void(T&)>& change) {
        std::lock_guard<std::mutex> guard(fLock);
        change(fValues);
    }
    void Reset() {
        std::lock_guard<std::mutex> guard(fLock);
        fValues = T{};
    }

private:
    mutable std::mutex fLock;  // guards fValues
    T fValues;
};

struct TCorvanServerValues {
    TLogAxisValues FAxesReferencePoints{};  // X, Y and Z are always 0
    bool FEnableSpline = false;
    int32_t FStatusListenerThreadSleep = 10;
    int32_t FNCStatusListenerThreadSleep = 100;
    int32_t FCommandThreadSleep = 10;
    TLogAxisValues FResetPositions{60.0, 4.0, 1.0, 0.0, 0.0};
    TLogAxisValues FAutomationResetPositions{200.0, 55.0, 42.0, 0.0, 0.0};
    TLogAxisBacklashParameterSets FAxesBacklashParameters{};
    int32_t FAxesWarmupFeedrate = 50000;
    TLogAxisSwitches FSimulateMotors{};
    bool FAllwaysShowCorvanServer = false;
    double FRadiusOffset = 0.0;
    bool FCalcFeedRate = false;
    int32_t FLoaderType = 0;
    bool FEOB = false;
    int32_t FValveType = 0;
    int32_t FSpindleType = 0;
    TCorvanSoftwareVersion FCorvanServerVersion;
    TCorvanSoftwareVersion FPLCVersion;
    double FSpindleDeceleration = 0.0;
    bool FToolChangeCheckViceEmpty = false;
};

// The log options (FLogOptions) are kept with the server log (LogOptionSet, CorvanMessages.h).
class TCorvanServerConfiguration : public TCorvanSettingsRecord<TCorvanServerValues> {
public:
    void ReadIni();
    void WriteIni();
    // Waits until the PLC names all five axes (at most 20 looks, 500 ms apart); answers
    // whether it did.
    bool CheckReferencePoints(bool acknowledgeByUser);
};

struct TCorvanToolValues {
    TVec3Kar FTool1AbsolutePosition{152.479, 0.449, 103.73};
    TCorvanToolLengths FToolLengths{};
    double FSensorZPosition = 30.681;
    int32_t FDefaultTool = 1;
};

class TCorvanToolConfiguration : public TCorvanSettingsRecord<TCorvanToolValues> {
public:
    void ReadIni();
    void WriteIni();
    void ReadTool1PositionFromOptoParams();
    void WriteToolLengthToOptoParams(int tool);
    // Writes the tool on the spindle to the host's tool file, when that exists.
    void StoreCurrentTool();
    // Tool 1 to 7; GetToolLength re-reads the settings first. Other tools: 0.0, nothing stored.
    double GetToolLength(int tool);
    void SetToolLength(int tool, double length);
    // The stored length without reading the settings again.
    double StoredToolLength(int tool) const;
};

struct TCorvanCoordinateSystemValues {
    TLogAxisValues FAbsoluteToGCodeOffsets{};
};

class TCorvanCoordinateSystemConfiguration
    : public TCorvanSettingsRecord<TCorvanCoordinateSystemValues> {
public:
    void ReadIni();
    double GetOffset(int axis) const;
    void SetOffset(int axis, double value);
};

struct TCorvanProbeValues {
    double FZ0 = 0.0;
    int32_t FAnalog0Lower = 0;
    int32_t FAnalog0Upper = 0;
    double FFactorZAnalogUpper = 0.0;
    double FFactorZAnalogLower = 0.0;
    double FProbeResolutionLens = 0.0;
    double FProbeResolutionCalibration = 0.0;
    double FProbeResolutionCurvature = 0.0;
    int32_t FProbesClosedDifference = 0;
    int32_t FProbeType = 0;
    double FCalibPosZ = 78.0;
    double FCalibPosX = 240.0;
    double FCalibPosY = 90.0;
    double FCalibrationSpeed = 0.0;
    double FMinimumInitialValue = 6.0;
    double FMaximumInitialValue = 35.0;
    int32_t FProbeCutOffFrequency = 0;
    double FProbesClosedDifferenceMM = 0.0;
};

class TCorvanProbeConfiguration : public TCorvanSettingsRecord<TCorvanProbeValues> {
public:
    // The smallest factor (analog units per mm) the conversions take; a smaller one gives -1.0.
    static constexpr double kMinUsableFactor = 400.0;
    static constexpr double kMaxFactor = 900.0;

    void ReadIni();
    void WriteIni();
    void ReadFromOptoParams();
    void WriteToOptoParams();
    double AnalogToMMUpper(int32_t analogValue, double z) const;
    double AnalogToMMLower(int32_t analogValue, double z) const;
    int32_t MMToAnalogUpper(double mm, double z) const;
    // 0, or 408 with its text when a factor is one the conversions cannot use.
    int32_t Validate(std::string& errorString) const;
    // The stored values, taken over from the PLC (BRInfo 69 and 71) while it is connected.
    int32_t GetProbesClosedDifference();
    double GetProbesClosedDifferenceMM();
};

struct TCorvanSharedProbeValues {
    double fUpperTipStartLevel = 0.0;
    double fZInitialPosition = 0.0;
    double fCalibrationPlateThickness = 0.0;
    double fZMinimumPosition = 0.0;
    double fThinLensThreshold = 0.0;
    double fTipGradientThreshold = 0.0;
    double fMinimumDistProbeTipCAxis = 0.0;
    double fZMaximumPosition = 0.0;
    TVec2Kar fProbeSpindleOffset;
};

class TCorvanSharedProbeConfiguration : public TCorvanSettingsRecord<TCorvanSharedProbeValues> {
public:
    // 0, or 1000 with its text when the host's optoparams file is missing (modes 0 and 1).
    int32_t Read(std::string& errorString);
    void WriteToOptoParams();
};

// The PLC timers, in milliseconds, in their fixed order.
constexpr int kCorvanTimerCount = 26;
struct TCorvanTimerInfo {
    const char* field;  // the field name, e.g. "FSplashGuardTimeOut"
    const char* key;    // the key of optoparams "Timer"
    int32_t defaultMs;
    int brTimerIndex;  // the element of BRTimer
};
const TCorvanTimerInfo& CorvanTimerInfo(int index);

struct TCorvanTimerValues {
    std::array<int32_t, kCorvanTimerCount> values{};
};

class TCorvanTimer : public TCorvanSettingsRecord<TCorvanTimerValues> {
public:
    void ReadIni();
    // The same for the given connection mode (the host's file only below mode 2).
    void ReadIniFor(int connectionMode);
    // Puts every timer into BRTimer and sends BRTimer to the PLC.
    void DownloadTimer();
    // Stores one timer; answers whether the value changed.
    bool SetTimer(int index, int32_t ms);
};

// The configuration objects of the current runtime (CorvanRuntime.h); each raises
// std::logic_error when the library is not started.
TCorvanServerConfiguration& ServerConfiguration();
TCorvanToolConfiguration& ToolConfiguration();
TCorvanCoordinateSystemConfiguration& CoordinateSystemConfiguration();
TCorvanProbeConfiguration& ProbeConfiguration();
TCorvanSharedProbeConfiguration& SharedProbeConfiguration();
TCorvanTimer& CorvanTimer();
// Unload: the server, tool and probe settings written back to "CorvanServer.ini".
void WriteConfiguration();
// What the PLC exchange sends as the machine configuration.
TBRConfigValues BRConfigFromConfiguration();

}  // namespace Corvan
