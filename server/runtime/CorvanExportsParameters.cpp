// The exported parameters (kept in the server configuration), the PLC timers, the tools, the
// values sent to the PLC, the probe readings and the generic PLC access.

#include <cmath>

#include "server/base/VdlFormat.h"
#include "server/pvi/BRStrg.h"
#include "server/runtime/CorvanConfiguration.h"
#include "server/runtime/CorvanExportSupport.h"
#include "server/runtime/CorvanExports.h"
#include "server/runtime/CorvanMachineState.h"
#include "server/runtime/CorvanMessages.h"
#include "server/runtime/CorvanRuntimeState.h"

using namespace Corvan;

namespace {

void LogSetter(const char* format, const std::vector<TFormatArg>& args) {
    LogServerMessage(2, 0, FormatText(format, args));
}

void DownloadConfig() {
    if (TBRStrg* plc = Plc())
        plc->DownloadBRConfig();
}

// Stores a real of a settings record; answers whether it changed.
template <typename Record, typename Values>
bool StoreReal(Record& record, double Values::*field, double value) {
    bool changed = false;
    record.Change([&](Values& v) {
        changed = !SameValue(v.*field, value);
        v.*field = value;
    });
    return changed;
}

template <typename Record, typename Values, typename T>
void StoreValue(Record& record, T Values::*field, T value) {
    record.Change([&](Values& v) { v.*field = value; });
}

void SetTimerExport(int index, const char* name, int32_t ms) {
    GuardedVoid(name, [&] {
        if (CorvanTimer().SetTimer(index, ms))
            CorvanTimer().DownloadTimer();
        LogServerMessage(2, 0, FormatText("%s(%d)", {std::string(name), int64_t{ms}}));
    });
}

TCorvanProbeValues Probe() {
    return ProbeConfiguration().Get();
}

TCorvanSharedProbeValues Shared() {
    return SharedProbeConfiguration().Get();
}

TCorvanServerValues Server() {
    return ServerConfiguration().Get();
}

// A shared-probe real setter with its log line.
void SetShared(const char* format, double TCorvanSharedProbeValues::*field, double value) {
    GuardedVoid(format, [&] {
        StoreValue(SharedProbeConfiguration(), field, value);
        LogSetter(format, {value});
    });
}

void SetProbeReal(const char* format, double TCorvanProbeValues::*field, double value) {
    GuardedVoid(format, [&] {
        StoreValue(ProbeConfiguration(), field, value);
        LogSetter(format, {value});
    });
}

void SetOffset(const char* format, int axis, double value) {
    GuardedVoid(format, [&] {
        CoordinateSystemConfiguration().SetOffset(axis, value);
        LogSetter(format, {value});
    });
}

void SetReferencePoint(const char* format, int axis, double value) {
    GuardedVoid(format, [&] {
        bool changed = false;
        ServerConfiguration().Change([&](TCorvanServerValues& v) {
            changed = !SameValue(v.FAxesReferencePoints[axis], value);
            v.FAxesReferencePoints[axis] = value;
        });
        LogSetter(format, {value});
        if (changed)
            ServerConfiguration().CheckReferencePoints(false);
    });
}

void SetTool1Position(const char* format, double TVec3Kar::*coordinate, double value) {
    GuardedVoid(format, [&] {
        bool changed = false;
        ToolConfiguration().Change([&](TCorvanToolValues& v) {
            changed = !SameValue(v.FTool1AbsolutePosition.*coordinate, value);
            v.FTool1AbsolutePosition.*coordinate = value;
        });
        LogSetter(format, {value});
        if (changed)
            DownloadConfig();
    });
}

int32_t LogRaw(const std::string& line, int32_t value) {
    // The raw PLC access stays for service use; every use is on record.
    LogServerMessage(0, 0, line);
    return value;
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------- stored only

void SetZ0(double value) {
    GuardedVoid("SetZ0",
                [&] { StoreValue(ProbeConfiguration(), &TCorvanProbeValues::FZ0, value); });
}
double GetZ0(void) {
    return Guarded<double>("GetZ0", double{}, [&]() -> double { return Probe().FZ0; });
}
void SetFactorZAnalogLower(double value) {
    GuardedVoid("SetFactorZAnalogLower", [&] {
        StoreValue(ProbeConfiguration(), &TCorvanProbeValues::FFactorZAnalogLower, value);
    });
}
double GetFactorZAnalogLower(void) {
    return Guarded<double>("GetFactorZAnalogLower", double{},
                           [&]() -> double { return Probe().FFactorZAnalogLower; });
}
void SetFactorZAnalogUpper(double value) {
    GuardedVoid("SetFactorZAnalogUpper", [&] {
        StoreValue(ProbeConfiguration(), &TCorvanProbeValues::FFactorZAnalogUpper, value);
    });
}
double GetFactorZAnalogUpper(void) {
    return Guarded<double>("GetFactorZAnalogUpper", double{},
                           [&]() -> double { return Probe().FFactorZAnalogUpper; });
}
void SetProbesClosedDifference(int32_t value) {
    GuardedVoid("SetProbesClosedDifference", [&] {
        StoreValue(ProbeConfiguration(), &TCorvanProbeValues::FProbesClosedDifference, value);
    });
}
int32_t GetProbesClosedDifference(void) {
    return Guarded<int32_t>("GetProbesClosedDifference", 0,
                            [] { return ProbeConfiguration().GetProbesClosedDifference(); });
}
void SetProbeType(int32_t value) {
    GuardedVoid("SetProbeType",
                [&] { StoreValue(ProbeConfiguration(), &TCorvanProbeValues::FProbeType, value); });
}
int32_t GetProbeType(void) {
    return Guarded<int32_t>("GetProbeType", int32_t{},
                            [&]() -> int32_t { return Probe().FProbeType; });
}
void SetCalibrationSpeed(double value) {
    GuardedVoid("SetCalibrationSpeed", [&] {
        StoreValue(ProbeConfiguration(), &TCorvanProbeValues::FCalibrationSpeed, value);
    });
}
double GetCalibrationSpeed(void) {
    return Guarded<double>("GetCalibrationSpeed", double{},
                           [&]() -> double { return Probe().FCalibrationSpeed; });
}
void SetProbeCutOffFrequency(int32_t value) {
    GuardedVoid("SetProbeCutOffFrequency", [&] {
        StoreValue(ProbeConfiguration(), &TCorvanProbeValues::FProbeCutOffFrequency, value);
    });
}
int32_t GetProbeCutOffFrequency(void) {
    return Guarded<int32_t>("GetProbeCutOffFrequency", int32_t{},
                            [&]() -> int32_t { return Probe().FProbeCutOffFrequency; });
}

void SetBacklashCompensation(uint8_t axis, int32_t lowerLimit, int32_t distance, int32_t speed,
                             int32_t acceleration) {
    if (axis >= kAxisCount)
        return;
    GuardedVoid("SetBacklashCompensation", [&] {
        ServerConfiguration().Change([&](TCorvanServerValues& v) {
            v.FAxesBacklashParameters[axis] = {lowerLimit, distance, speed, acceleration};
        });
    });
}

// ---------------------------------------------------------------- stored and logged

void SetTool1PositionX(double value) {
    SetTool1Position("SetTool1PositionX(%.2f)", &TVec3Kar::x, value);
}
double GetTool1PositionX(void) {
    return Guarded<double>("GetTool1PositionX", double{}, [&]() -> double {
        return ToolConfiguration().Get().FTool1AbsolutePosition.x;
    });
}
void SetTool1PositionY(double value) {
    SetTool1Position("SetTool1PositionY(%.2f)", &TVec3Kar::y, value);
}
double GetTool1PositionY(void) {
    return Guarded<double>("GetTool1PositionY", double{}, [&]() -> double {
        return ToolConfiguration().Get().FTool1AbsolutePosition.y;
    });
}
void SetTool1PositionZ(double value) {
    SetTool1Position("SetTool1PositionZ(%.2f)", &TVec3Kar::z, value);
}
double GetTool1PositionZ(void) {
    return Guarded<double>("GetTool1PositionZ", double{}, [&]() -> double {
        return ToolConfiguration().Get().FTool1AbsolutePosition.z;
    });
}

void SetDefaultTool(int32_t value) {
    GuardedVoid("SetDefaultTool", [&] {
        bool changed = false;
        ToolConfiguration().Change([&](TCorvanToolValues& v) {
            changed = v.FDefaultTool != value;
            v.FDefaultTool = value;
        });
        LogSetter("SetDefaultTool(%d)", {int64_t{value}});
        if (changed)
            DownloadConfig();
    });
}
int32_t GetDefaultTool(void) {
    return Guarded<int32_t>("GetDefaultTool", int32_t{},
                            [&]() -> int32_t { return ToolConfiguration().Get().FDefaultTool; });
}

void SetSensorZPosition(double value) {
    GuardedVoid("SetSensorZPosition", [&] {
        StoreValue(ToolConfiguration(), &TCorvanToolValues::FSensorZPosition, value);
        LogSetter("SetSensorZPosition(%.3f)", {value});
    });
}
double GetSensorZPosition(void) {
    return Guarded<double>("GetSensorZPosition", double{},
                           [&]() -> double { return ToolConfiguration().Get().FSensorZPosition; });
}

void SetXBias(double value) {
    SetOffset("SetXBias(%.2f)", laX, value);
}
double GetXBias(void) {
    return Guarded<double>("GetXBias", double{}, [&]() -> double {
        return CoordinateSystemConfiguration().GetOffset(laX);
    });
}
void SetYBias(double value) {
    SetOffset("SetYBias(%.2f)", laY, value);
}
double GetYBias(void) {
    return Guarded<double>("GetYBias", double{}, [&]() -> double {
        return CoordinateSystemConfiguration().GetOffset(laY);
    });
}
void SetZBias(double value) {
    SetOffset("SetZBias(%.2f)", laZ, value);
}
double GetZBias(void) {
    return Guarded<double>("GetZBias", double{}, [&]() -> double {
        return CoordinateSystemConfiguration().GetOffset(laZ);
    });
}
void SetABiasVirel(double value) {
    SetOffset("SetABiasVirel(%.2f)", laA, value);
}
double GetABiasVirel(void) {
    return Guarded<double>("GetABiasVirel", double{}, [&]() -> double {
        return CoordinateSystemConfiguration().GetOffset(laA);
    });
}
void SetAxisBias(double value) {
    SetOffset("SetAxisBias(%.2f)", laC, value);
}
double GetAxisBias(void) {
    return Guarded<double>("GetAxisBias", double{}, [&]() -> double {
        return CoordinateSystemConfiguration().GetOffset(laC);
    });
}

void SetCNCHomeABias(double value) {
    SetReferencePoint("SetCNCHomeABias(%.2f)", laA, value);
}
double GetCNCHomeABias(void) {
    return Guarded<double>("GetCNCHomeABias", double{},
                           [&]() -> double { return Server().FAxesReferencePoints[laA]; });
}
void SetCNCHomeCBias(double value) {
    SetReferencePoint("SetCNCHomeCBias(%.2f)", laC, value);
}
double GetCNCHomeCBias(void) {
    return Guarded<double>("GetCNCHomeCBias", double{},
                           [&]() -> double { return Server().FAxesReferencePoints[laC]; });
}

void SetCAxisLoadPos(double value) {
    GuardedVoid("SetCAxisLoadPos", [&] {
        ServerConfiguration().Change(
            [&](TCorvanServerValues& v) { v.FAutomationResetPositions[laC] = value; });
        LogSetter("SetCAxisLoadPos(%.2f)", {value});
    });
}
double GetCAxisLoadPos(void) {
    return Guarded<double>("GetCAxisLoadPos", double{},
                           [&]() -> double { return Server().FAutomationResetPositions[laC]; });
}

void SetResetPos(int32_t axis, double position) {
    GuardedVoid("SetResetPos", [&] {
        const int a = axis & 0xFF;
        if (a < kAxisCount)
            ServerConfiguration().Change(
                [&](TCorvanServerValues& v) { v.FResetPositions[a] = position; });
        LogSetter("SetResetPos(%d, %.2f)", {int64_t{a}, position});
    });
}
double GetResetPos(int32_t axis) {
    return Guarded<double>("GetResetPos", double{}, [&]() -> double {
        const int a = axis & 0xFF;
        return a < kAxisCount ? Server().FResetPositions[a] : 0.0;
    });
}

void SetValveType(int32_t value) {
    GuardedVoid("SetValveType", [&] {
        StoreValue(ServerConfiguration(), &TCorvanServerValues::FValveType, value);
        LogSetter("SetValveType(%d)", {int64_t{value}});
    });
}
int32_t GetValveType(void) {
    return Guarded<int32_t>("GetValveType", int32_t{},
                            [&]() -> int32_t { return Server().FValveType; });
}
void SetLoaderType(int32_t value) {
    GuardedVoid("SetLoaderType", [&] {
        StoreValue(ServerConfiguration(), &TCorvanServerValues::FLoaderType, value);
        LogSetter("SetLoaderType(%d)", {int64_t{value}});
    });
}
int32_t GetLoaderType(void) {
    return Guarded<int32_t>("GetLoaderType", int32_t{},
                            [&]() -> int32_t { return Server().FLoaderType; });
}

void SetToolChangeCheckViceEmpty(CorvanBool value) {
    GuardedVoid("SetToolChangeCheckViceEmpty", [&] {
        StoreValue(ServerConfiguration(), &TCorvanServerValues::FToolChangeCheckViceEmpty,
                   value != 0);
        LogSetter("SetToolChangeCheckViceEmpty(%d)", {int64_t{value != 0}});
    });
}
CorvanBool GetToolChangeCheckViceEmpty(void) {
    return Guarded<CorvanBool>("GetToolChangeCheckViceEmpty", CorvanBool{}, [&]() -> CorvanBool {
        return Server().FToolChangeCheckViceEmpty ? 1 : 0;
    });
}

void SetAnalog0Lower(int32_t value) {
    GuardedVoid("SetAnalog0Lower", [&] {
        StoreValue(ProbeConfiguration(), &TCorvanProbeValues::FAnalog0Lower, value);
        LogSetter("SetAnalog0Lower(%d)", {int64_t{value}});
    });
}
int32_t GetAnalog0Lower(void) {
    return Guarded<int32_t>("GetAnalog0Lower", int32_t{},
                            [&]() -> int32_t { return Probe().FAnalog0Lower; });
}
void SetAnalog0Upper(int32_t value) {
    GuardedVoid("SetAnalog0Upper", [&] {
        StoreValue(ProbeConfiguration(), &TCorvanProbeValues::FAnalog0Upper, value);
        LogSetter("SetAnalog0Upper(%d)", {int64_t{value}});
    });
}
int32_t GetAnalog0Upper(void) {
    return Guarded<int32_t>("GetAnalog0Upper", int32_t{},
                            [&]() -> int32_t { return Probe().FAnalog0Upper; });
}

void SetProbeCalibPosX(double value) {
    SetProbeReal("SetProbeCalibPosX(%.3f)", &TCorvanProbeValues::FCalibPosX, value);
}
double GetProbeCalibPosX(void) {
    return Guarded<double>("GetProbeCalibPosX", double{},
                           [&]() -> double { return Probe().FCalibPosX; });
}
void SetProbeCalibPosY(double value) {
    SetProbeReal("SetProbeCalibPosY(%.3f)", &TCorvanProbeValues::FCalibPosY, value);
}
double GetProbeCalibPosY(void) {
    return Guarded<double>("GetProbeCalibPosY", double{},
                           [&]() -> double { return Probe().FCalibPosY; });
}
void SetProbeCalibPosZ(double value) {
    SetProbeReal("SetProbeCalibPosZ(%.3f)", &TCorvanProbeValues::FCalibPosZ, value);
}
double GetProbeCalibPosZ(void) {
    return Guarded<double>("GetProbeCalibPosZ", double{},
                           [&]() -> double { return Probe().FCalibPosZ; });
}

void SetProbeXBias(double value) {
    GuardedVoid("SetProbeXBias", [&] {
        SharedProbeConfiguration().Change(
            [&](TCorvanSharedProbeValues& v) { v.fProbeSpindleOffset.x = value; });
        LogSetter("SetProbeXBias(%.2f)", {value});
    });
}
double GetProbeXBias(void) {
    return Guarded<double>("GetProbeXBias", double{},
                           [&]() -> double { return Shared().fProbeSpindleOffset.x; });
}
void SetProbeYBias(double value) {
    GuardedVoid("SetProbeYBias", [&] {
        SharedProbeConfiguration().Change(
            [&](TCorvanSharedProbeValues& v) { v.fProbeSpindleOffset.y = value; });
        LogSetter("SetProbeYBias(%.2f)", {value});
    });
}
double GetProbeYBias(void) {
    return Guarded<double>("GetProbeYBias", double{},
                           [&]() -> double { return Shared().fProbeSpindleOffset.y; });
}

void SetThinLensThreshold(double value) {
    SetShared("SetThinLensThreshold(%.2f)", &TCorvanSharedProbeValues::fThinLensThreshold, value);
}
double GetThinLensThreshold(void) {
    return Guarded<double>("GetThinLensThreshold", double{},
                           [&]() -> double { return Shared().fThinLensThreshold; });
}
void SetTipGradientThreshold(double value) {
    SetShared("SetTipGradientThreshold(%.2f)", &TCorvanSharedProbeValues::fTipGradientThreshold,
              value);
}
double GetTipGradientThreshold(void) {
    return Guarded<double>("GetTipGradientThreshold", double{},
                           [&]() -> double { return Shared().fTipGradientThreshold; });
}
void SetInitialProbingPosition(double value) {
    SetShared("SetInitialProbingPosition(%.2f)", &TCorvanSharedProbeValues::fZInitialPosition,
              value);
}
double GetInitialProbingPosition(void) {
    return Guarded<double>("GetInitialProbingPosition", double{},
                           [&]() -> double { return Shared().fZInitialPosition; });
}
void SetMinProbingPosition(double value) {
    SetShared("SetMinProbingPosition(%.2f)", &TCorvanSharedProbeValues::fZMinimumPosition, value);
}
double GetMinProbingPosition(void) {
    return Guarded<double>("GetMinProbingPosition", double{},
                           [&]() -> double { return Shared().fZMinimumPosition; });
}
void SetMaxProbingPosition(double value) {
    SetShared("SetMaxProbingPosition(%.2f)", &TCorvanSharedProbeValues::fZMaximumPosition, value);
}
double GetMaxProbingPosition(void) {
    return Guarded<double>("GetMaxProbingPosition", double{},
                           [&]() -> double { return Shared().fZMaximumPosition; });
}
void SetUpperTipStartLevel(double value) {
    SetShared("SetUpperTipStartLevel(%.2f)", &TCorvanSharedProbeValues::fUpperTipStartLevel, value);
}
double GetUpperTipStartLevel(void) {
    return Guarded<double>("GetUpperTipStartLevel", double{},
                           [&]() -> double { return Shared().fUpperTipStartLevel; });
}
void SetMinDistProbeTipsCAxis(double value) {
    SetShared("SetMinDistProbeTipsCAxis(%.2f)",
              &TCorvanSharedProbeValues::fMinimumDistProbeTipCAxis, value);
}
double GetMinDistProbeTipsCAxis(void) {
    return Guarded<double>("GetMinDistProbeTipsCAxis", double{},
                           [&]() -> double { return Shared().fMinimumDistProbeTipCAxis; });
}
void SetCalibrationPlateThickness(double value) {
    SetShared("SetCalibrationPlateThickness(%.2f)",
              &TCorvanSharedProbeValues::fCalibrationPlateThickness, value);
}
double GetCalibrationPlateThickness(void) {
    return Guarded<double>("GetCalibrationPlateThickness", double{},
                           [&]() -> double { return Shared().fCalibrationPlateThickness; });
}

// ---------------------------------------------------------------- timers

void SetSplashGuardTimeout(int32_t ms) {
    SetTimerExport(0, "SetSplashGuardTimeout", ms);
}
void SetToolViceTimeout(int32_t ms) {
    SetTimerExport(1, "SetToolViceTimeout", ms);
}
void SetScannerOnTime(int32_t ms) {
    SetTimerExport(2, "SetScannerOnTime", ms);
}
void SetRequestTimeout(int32_t ms) {
    SetTimerExport(3, "SetRequestTimeout", ms);
}
void SetMoveProbesTimeout(int32_t ms) {
    SetTimerExport(4, "SetMoveProbesTimeout", ms);
}
void SetStorageTimeout(int32_t ms) {
    SetTimerExport(5, "SetStorageTimeout", ms);
}
void SetProbeTipsCloseTime(int32_t ms) {
    SetTimerExport(6, "SetProbeTipsCloseTime", ms);
}
void SetProbeTipsCloseMFuncTime(int32_t ms) {
    SetTimerExport(7, "SetProbeTipsCloseMFuncTime", ms);
}
void SetSpeedOkMFuncTimeout(int32_t ms) {
    SetTimerExport(8, "SetSpeedOkMFuncTimeout", ms);
}
void SetPivotLensClampTimeout(int32_t ms) {
    SetTimerExport(9, "SetPivotLensClampTimeout", ms);
}
void SetMoveToolStorageTimeout(int32_t ms) {
    SetTimerExport(10, "SetMoveToolStorageTimeout", ms);
}
void SetIonizerToolCalibTime(int32_t ms) {
    SetTimerExport(11, "SetIonizerToolCalibTime", ms);
}
void SetLensClampTime(int32_t ms) {
    SetTimerExport(12, "SetLensClampTime", ms);
}
void SetMisterTime(int32_t ms) {
    SetTimerExport(13, "SetMisterTime", ms);
}
void SetProbeTimeout(int32_t ms) {
    SetTimerExport(14, "SetProbeTimeout", ms);
}
void SetLoaderDownTime(int32_t ms) {
    SetTimerExport(15, "SetLoaderDownTime", ms);
}
void SetVacuumOffBlowTime(int32_t ms) {
    SetTimerExport(16, "SetVacuumOffBlowTime", ms);
}
void SetVacuumOnTime(int32_t ms) {
    SetTimerExport(17, "SetVacuumOnTime", ms);
}
void SetVacuumOkTimeout(int32_t ms) {
    SetTimerExport(18, "SetVacuumOkTimeout", ms);
}
void SetWaitForTrayTime(int32_t ms) {
    SetTimerExport(19, "SetWaitForTrayTime", ms);
}
void SetFlushTrayTime(int32_t ms) {
    SetTimerExport(20, "SetFlushTrayTime", ms);
}
void SetConveyorDelayTime(int32_t ms) {
    SetTimerExport(21, "SetConveyorDelayTime", ms);
}
void SetTrayClampDelayTime(int32_t ms) {
    SetTimerExport(22, "SetTrayClampDelayTime", ms);
}
void SetTransOldTrayFromConveyorTime(int32_t ms) {
    SetTimerExport(23, "SetTransOldTrayFromConveyorTime", ms);
}
void SetLoaderTapTime(int32_t ms) {
    SetTimerExport(24, "SetLoaderTapTime", ms);
}
void SetLoaderTapDelayTime(int32_t ms) {
    SetTimerExport(25, "SetLoaderTapDelayTime", ms);
}

// ---------------------------------------------------------------- tools and PLC values

double GetToolLength(int32_t tool) {
    return Guarded<double>("GetToolLength", 0.0,
                           [&] { return ToolConfiguration().GetToolLength(tool); });
}

void SetToolLength(int32_t tool, double length) {
    GuardedVoid("SetToolLength", [&] {
        if (tool < 1 || tool > 7)
            return;
        ToolConfiguration().SetToolLength(tool, length);
        ToolConfiguration().WriteIni();
    });
}

void SetToolNumber(int32_t tool) {
    GuardedVoid("SetToolNumber", [&] {
        LogSetter("SetToolNumber(%d)", {int64_t{tool}});
        SendRequest(51, tool);
    });
}
int32_t GetToolNumber(void) {
    return Info(51);
}

void SetSpindleType(int32_t type, double deceleration) {
    GuardedVoid("SetSpindleType", [&] {
        ServerConfiguration().Change([&](TCorvanServerValues& v) {
            v.FSpindleType = type;
            v.FSpindleDeceleration = deceleration;
        });
        LogSetter("SetSpindleType(%d, %.2f)", {int64_t{type}, deceleration});
        SendRequest(121, type, deceleration);
    });
}
int32_t GetSpindleType(void) {
    return RequestStatus(121).Result;
}

void SetProbeSettings(int32_t value, double real) {
    GuardedVoid("SetProbeSettings", [&] {
        LogSetter("SetProbeSettings(%d, %.2f)", {int64_t{value}, real});
        SendRequest(67, value, real);
    });
}

void SetProbeSettingsEx(int32_t value, double real, CorvanBool flag) {
    GuardedVoid("SetProbeSettingsEx", [&] {
        LogSetter("SetProbeSettingsEx(%d, %.2f, %d)", {int64_t{value}, real, int64_t{flag}});
        SendRequest(67, value, real, "", flag);
    });
}

void SetIonizersEnabled(int32_t enabled) {
    GuardedVoid("SetIonizersEnabled", [&] {
        LogSetter("IonizersEnabled %d", {int64_t{enabled & 0x7F}});
        SendRequest(123, enabled & 0x7F);
    });
}

int32_t SetChuckPressure(int32_t pressure) {
    return Guarded<int32_t>("SetChuckPressure", -2, [&] { return SendRequest(66, pressure); });
}

int32_t ResetTraysSensedCounters(void) {
    return Guarded<int32_t>("ResetTraysSensedCounters", -2, [] { return SendRequest(125, 0); });
}

// ---------------------------------------------------------------- probe readings

double UpperProbeValue(void) {
    return Guarded<double>("UpperProbeValue", double{}, [&]() -> double {
        return ProbeConfiguration().AnalogToMMUpper(
            static_cast<int32_t>(std::floor(FreshAnalogIn(0))), AxisInfo(laZ).IstPos);
    });
}
double LowerProbeValue(void) {
    return Guarded<double>("LowerProbeValue", double{}, [&]() -> double {
        return ProbeConfiguration().AnalogToMMLower(
            static_cast<int32_t>(std::floor(FreshAnalogIn(1))), AxisInfo(laZ).IstPos);
    });
}
int32_t RawUpperProbeValue(void) {
    return static_cast<int32_t>(std::lround(FreshAnalogIn(0)));
}
int32_t RawLowerProbeValue(void) {
    return static_cast<int32_t>(std::lround(FreshAnalogIn(1)));
}

// ---------------------------------------------------------------- generic PLC access

CorvanBool SendPLCRequest(int32_t request, int32_t param1, double param2, const char* param3,
                          int32_t param4, double param5) {
    return Guarded<CorvanBool>("SendPLCRequest", 0, [&]() -> CorvanBool {
        const std::string name = param3 != nullptr ? std::string(param3).substr(0, 13) : "";
        const int32_t result = SendRequest(request, param1, param2, name, param4, param5);
        LogRaw(FormatText("SendPLCRequest(%d, %d, %.3f, %s, %d, %.3f) = %d",
                          {int64_t{request}, int64_t{param1}, param2, name, int64_t{param4}, param5,
                           int64_t{result}}),
               result);
        return result == 0 ? 1 : 0;
    });
}

int32_t GetPLCRequestStatus(int32_t code) {
    return Guarded<int32_t>("GetPLCRequestStatus", 0, [&] {
        if (code < 0 || code > 255)
            return LogRaw(FormatText("GetPLCRequestStatus(%d) = 0", {int64_t{code}}), 0);
        if (TBRStrg* plc = Plc())
            plc->ReadRequestStatus();
        const int32_t status = RequestStatus(code).Status;
        return LogRaw(FormatText("GetPLCRequestStatus(%d) = %d", {int64_t{code}, int64_t{status}}),
                      status);
    });
}

int32_t GetPLCRequestResult(int32_t code) {
    return Guarded<int32_t>("GetPLCRequestResult", 0, [&] {
        if (code < 0 || code > 255)
            return LogRaw(FormatText("GetPLCRequestResult(%d) = 0", {int64_t{code}}), 0);
        if (TBRStrg* plc = Plc())
            plc->ReadRequestStatus();
        const int32_t result = RequestStatus(code).Result;
        return LogRaw(FormatText("GetPLCRequestResult(%d) = %d", {int64_t{code}, int64_t{result}}),
                      result);
    });
}

int32_t GetPLCInfo(int32_t index) {
    return Guarded<int32_t>("GetPLCInfo", 0, [&] {
        if (index < 0 || index > 255)
            return LogRaw(FormatText("GetPLCInfo(%d) = 0", {int64_t{index}}), 0);
        if (TBRStrg* plc = Plc())
            plc->ReadInfo();
        const int32_t value = Info(index);
        return LogRaw(FormatText("GetPLCInfo(%d) = %d", {int64_t{index}, int64_t{value}}), value);
    });
}

}  // extern "C"
