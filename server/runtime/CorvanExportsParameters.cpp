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

// Common log path of the setters. The arguments must fit the format in number and type: integers
// are widened to int64_t by the callers, and reals are passed as double.
void LogSetter(const char* format, const std::vector<TFormatArg>& args) {
    LogServerMessage(2, 0, FormatText(format, args));
}

// Sends the configuration to the PLC if a PLC view exists. With a null view nothing is sent, but
// the caller's value is already stored at that point.
void DownloadConfig(TCorvanRuntime& rt) {
    if (TBRStrg* plc = rt.PlcView.load())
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

// Writes one field through a pointer to member, inside the record's Change call. T is deduced from
// both the field and the value, so the two types must match exactly; passing an int for a double
// field does not compile.
template <typename Record, typename Values, typename T>
void StoreValue(Record& record, T Values::*field, T value) {
    record.Change([&](Values& v) { v.*field = value; });
}

// Common body of the timer setters. The index selects the timer, while the name serves the export
// wrapper and the log line, so a wrong index would change another timer under the right name.
void SetTimerExport(int index, const char* name, int32_t ms) {
    ExportedVoid(name, [&](TCorvanRuntime& rt) {
        // The timers are downloaded only when SetTimer answers true. The log line below is written
        // in both cases, so it records the call and not a transfer.
        if (rt.Timer.SetTimer(index, ms))
            rt.Timer.DownloadTimer();
        LogServerMessage(2, 0, FormatText("%s(%d)", {std::string(name), int64_t{ms}}));
    });
}

// A shared-probe real setter with its log line.
void SetShared(const char* format, double TCorvanSharedProbeValues::*field, double value) {
    // The format string doubles as the name given to ExportedVoid, so that name includes the
    // placeholder, as in "SetThinLensThreshold(%.2f)". The other helpers that take a format do the
    // same.
    ExportedVoid(format, [&](TCorvanRuntime& rt) {
        StoreValue(rt.SharedProbe, field, value);
        LogSetter(format, {value});
    });
}

void SetProbeReal(const char* format, double TCorvanProbeValues::*field, double value) {
    ExportedVoid(format, [&](TCorvanRuntime& rt) {
        StoreValue(rt.Probe, field, value);
        LogSetter(format, {value});
    });
}

// Offsets belong to the coordinate system object and are set through its own method instead of a
// Change call, one axis at a time.
void SetOffset(const char* format, int axis, double value) {
    ExportedVoid(format, [&](TCorvanRuntime& rt) {
        rt.CoordinateSystem.SetOffset(axis, value);
        LogSetter(format, {value});
    });
}

// Stores a reference point and has the points checked only if the value really changed, so a host
// that sends its whole parameter set again does not trigger the check each time.
void SetReferencePoint(const char* format, int axis, double value) {
    ExportedVoid(format, [&](TCorvanRuntime& rt) {
        bool changed = false;
        rt.Server.Change([&](TCorvanServerValues& v) {
            // The comparison has to come before the assignment and inside the same Change call,
            // because afterwards the old value is gone. SameValue is used rather than a plain
            // comparison of two doubles.
            changed = !SameValue(v.FAxesReferencePoints[axis], value);
            v.FAxesReferencePoints[axis] = value;
        });
        LogSetter(format, {value});
        if (changed)
            rt.Server.CheckReferencePoints(false);
    });
}

// The coordinate is chosen by a pointer to member, so one helper serves x, y and z. A changed
// value leads to a configuration download; repeating the current value is stored and logged but
// sends nothing. Setting all three to new values causes three downloads.
void SetTool1Position(const char* format, double TVec3Kar::*coordinate, double value) {
    ExportedVoid(format, [&](TCorvanRuntime& rt) {
        bool changed = false;
        rt.Tool.Change([&](TCorvanToolValues& v) {
            changed = !SameValue(v.FTool1AbsolutePosition.*coordinate, value);
            v.FTool1AbsolutePosition.*coordinate = value;
        });
        LogSetter(format, {value});
        if (changed)
            DownloadConfig(rt);
    });
}

// Returns the value it was given, so that callers can log and return in a single statement. It
// logs with 0 as first argument, where the ordinary setters use 2.
int32_t LogRaw(const std::string& line, int32_t value) {
    // The raw PLC access stays for service use; every use is on record.
    LogServerMessage(0, 0, line);
    return value;
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------- stored only

void SetZ0(double value) {
    // The setters of this section write no log line of their own, unlike those further down. The
    // value goes into the probe record, and no PLC request is made here.
    ExportedVoid("SetZ0", [&](TCorvanRuntime& rt) {
        StoreValue(rt.Probe, &TCorvanProbeValues::FZ0, value);
    });
}
double GetZ0(void) {
    return Exported<double>("GetZ0", double{},
                            [&](TCorvanRuntime& rt) -> double { return rt.Probe.Get().FZ0; });
}
void SetFactorZAnalogLower(double value) {
    ExportedVoid("SetFactorZAnalogLower", [&](TCorvanRuntime& rt) {
        StoreValue(rt.Probe, &TCorvanProbeValues::FFactorZAnalogLower, value);
    });
}
double GetFactorZAnalogLower(void) {
    return Exported<double>("GetFactorZAnalogLower", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.Probe.Get().FFactorZAnalogLower;
    });
}
void SetFactorZAnalogUpper(double value) {
    ExportedVoid("SetFactorZAnalogUpper", [&](TCorvanRuntime& rt) {
        StoreValue(rt.Probe, &TCorvanProbeValues::FFactorZAnalogUpper, value);
    });
}
double GetFactorZAnalogUpper(void) {
    return Exported<double>("GetFactorZAnalogUpper", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.Probe.Get().FFactorZAnalogUpper;
    });
}
void SetProbesClosedDifference(int32_t value) {
    ExportedVoid("SetProbesClosedDifference", [&](TCorvanRuntime& rt) {
        StoreValue(rt.Probe, &TCorvanProbeValues::FProbesClosedDifference, value);
    });
}
int32_t GetProbesClosedDifference(void) {
    return Exported<int32_t>("GetProbesClosedDifference", 0, [](TCorvanRuntime& rt) {
        // Asks the probe record's own method instead of reading FProbesClosedDifference directly,
        // as the neighbouring getters do with their fields. Keep that route if this getter is
        // changed.
        return rt.Probe.GetProbesClosedDifference();
    });
}
void SetProbeType(int32_t value) {
    ExportedVoid("SetProbeType", [&](TCorvanRuntime& rt) {
        StoreValue(rt.Probe, &TCorvanProbeValues::FProbeType, value);
    });
}
int32_t GetProbeType(void) {
    return Exported<int32_t>("GetProbeType", int32_t{}, [&](TCorvanRuntime& rt) -> int32_t {
        return rt.Probe.Get().FProbeType;
    });
}
void SetCalibrationSpeed(double value) {
    ExportedVoid("SetCalibrationSpeed", [&](TCorvanRuntime& rt) {
        StoreValue(rt.Probe, &TCorvanProbeValues::FCalibrationSpeed, value);
    });
}
double GetCalibrationSpeed(void) {
    return Exported<double>("GetCalibrationSpeed", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.Probe.Get().FCalibrationSpeed;
    });
}
void SetProbeCutOffFrequency(int32_t value) {
    ExportedVoid("SetProbeCutOffFrequency", [&](TCorvanRuntime& rt) {
        StoreValue(rt.Probe, &TCorvanProbeValues::FProbeCutOffFrequency, value);
    });
}
int32_t GetProbeCutOffFrequency(void) {
    return Exported<int32_t>(
        "GetProbeCutOffFrequency", int32_t{},
        [&](TCorvanRuntime& rt) -> int32_t { return rt.Probe.Get().FProbeCutOffFrequency; });
}

void SetBacklashCompensation(uint8_t axis, int32_t lowerLimit, int32_t distance, int32_t speed,
                             int32_t acceleration) {
    // The axis is unsigned, so an upper bound is enough to protect the array. An invalid axis is
    // dropped before the export wrapper is entered, with no log line.
    if (axis >= kAxisCount)
        return;
    ExportedVoid("SetBacklashCompensation", [&](TCorvanRuntime& rt) {
        rt.Server.Change([&](TCorvanServerValues& v) {
            // Replaces all four values of the axis in one assignment, in the order lower limit,
            // distance, speed, acceleration. The braces fill the structure by position, so
            // reordering its members would mix them up.
            v.FAxesBacklashParameters[axis] = {lowerLimit, distance, speed, acceleration};
        });
    });
}

// ---------------------------------------------------------------- stored and logged

void SetTool1PositionX(double value) {
    SetTool1Position("SetTool1PositionX(%.2f)", &TVec3Kar::x, value);
}
double GetTool1PositionX(void) {
    return Exported<double>("GetTool1PositionX", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.Tool.Get().FTool1AbsolutePosition.x;
    });
}
void SetTool1PositionY(double value) {
    SetTool1Position("SetTool1PositionY(%.2f)", &TVec3Kar::y, value);
}
double GetTool1PositionY(void) {
    return Exported<double>("GetTool1PositionY", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.Tool.Get().FTool1AbsolutePosition.y;
    });
}
void SetTool1PositionZ(double value) {
    SetTool1Position("SetTool1PositionZ(%.2f)", &TVec3Kar::z, value);
}
double GetTool1PositionZ(void) {
    return Exported<double>("GetTool1PositionZ", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.Tool.Get().FTool1AbsolutePosition.z;
    });
}

// Follows the pattern of SetTool1Position, with a plain comparison because the value is an
// integer. Going from tool 1 to tool 2 downloads the configuration; setting 2 again only logs.
void SetDefaultTool(int32_t value) {
    ExportedVoid("SetDefaultTool", [&](TCorvanRuntime& rt) {
        bool changed = false;
        rt.Tool.Change([&](TCorvanToolValues& v) {
            changed = v.FDefaultTool != value;
            v.FDefaultTool = value;
        });
        LogSetter("SetDefaultTool(%d)", {int64_t{value}});
        if (changed)
            DownloadConfig(rt);
    });
}
int32_t GetDefaultTool(void) {
    return Exported<int32_t>("GetDefaultTool", int32_t{}, [&](TCorvanRuntime& rt) -> int32_t {
        return rt.Tool.Get().FDefaultTool;
    });
}

// Stored in the tool record like the tool 1 position, but a change here does not start a
// configuration download.
void SetSensorZPosition(double value) {
    ExportedVoid("SetSensorZPosition", [&](TCorvanRuntime& rt) {
        StoreValue(rt.Tool, &TCorvanToolValues::FSensorZPosition, value);
        LogSetter("SetSensorZPosition(%.3f)", {value});
    });
}
double GetSensorZPosition(void) {
    return Exported<double>("GetSensorZPosition", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.Tool.Get().FSensorZPosition;
    });
}

void SetXBias(double value) {
    SetOffset("SetXBias(%.2f)", laX, value);
}
double GetXBias(void) {
    return Exported<double>("GetXBias", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.CoordinateSystem.GetOffset(laX);
    });
}
void SetYBias(double value) {
    SetOffset("SetYBias(%.2f)", laY, value);
}
double GetYBias(void) {
    return Exported<double>("GetYBias", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.CoordinateSystem.GetOffset(laY);
    });
}
void SetZBias(double value) {
    SetOffset("SetZBias(%.2f)", laZ, value);
}
double GetZBias(void) {
    return Exported<double>("GetZBias", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.CoordinateSystem.GetOffset(laZ);
    });
}
void SetABiasVirel(double value) {
    SetOffset("SetABiasVirel(%.2f)", laA, value);
}
double GetABiasVirel(void) {
    return Exported<double>("GetABiasVirel", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.CoordinateSystem.GetOffset(laA);
    });
}
// Despite its general name this is the offset of the C axis, next to those of X, Y, Z and A above.
void SetAxisBias(double value) {
    SetOffset("SetAxisBias(%.2f)", laC, value);
}
double GetAxisBias(void) {
    return Exported<double>("GetAxisBias", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.CoordinateSystem.GetOffset(laC);
    });
}

// Writes the reference point that HomeAxis compares with the one in the PLC. Unless the A motor is
// simulated, a change of more than 0.001 makes the next homing of A transfer the new point first.
void SetCNCHomeABias(double value) {
    SetReferencePoint("SetCNCHomeABias(%.2f)", laA, value);
}
double GetCNCHomeABias(void) {
    return Exported<double>("GetCNCHomeABias", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.Server.Get().FAxesReferencePoints[laA];
    });
}
void SetCNCHomeCBias(double value) {
    SetReferencePoint("SetCNCHomeCBias(%.2f)", laC, value);
}
double GetCNCHomeCBias(void) {
    return Exported<double>("GetCNCHomeCBias", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.Server.Get().FAxesReferencePoints[laC];
    });
}

// Uses FAutomationResetPositions, a different array from the one SetResetPos fills. Setting the
// reset position of the C axis there does not alter this load position.
void SetCAxisLoadPos(double value) {
    ExportedVoid("SetCAxisLoadPos", [&](TCorvanRuntime& rt) {
        rt.Server.Change([&](TCorvanServerValues& v) { v.FAutomationResetPositions[laC] = value; });
        LogSetter("SetCAxisLoadPos(%.2f)", {value});
    });
}
double GetCAxisLoadPos(void) {
    return Exported<double>("GetCAxisLoadPos", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.Server.Get().FAutomationResetPositions[laC];
    });
}

// Only the low byte of the axis counts, so 257 addresses axis 1. An axis at or above kAxisCount
// stores nothing, yet the call is still logged, with the masked number.
void SetResetPos(int32_t axis, double position) {
    ExportedVoid("SetResetPos", [&](TCorvanRuntime& rt) {
        const int a = axis & 0xFF;
        if (a < kAxisCount)
            rt.Server.Change([&](TCorvanServerValues& v) { v.FResetPositions[a] = position; });
        LogSetter("SetResetPos(%d, %.2f)", {int64_t{a}, position});
    });
}
double GetResetPos(int32_t axis) {
    return Exported<double>("GetResetPos", double{}, [&](TCorvanRuntime& rt) -> double {
        // The mask must match the one in SetResetPos, so that a value is read back under the same
        // axis argument that stored it. An axis out of range gives 0.0, which cannot be told from
        // a stored 0.0.
        const int a = axis & 0xFF;
        return a < kAxisCount ? rt.Server.Get().FResetPositions[a] : 0.0;
    });
}

void SetValveType(int32_t value) {
    ExportedVoid("SetValveType", [&](TCorvanRuntime& rt) {
        StoreValue(rt.Server, &TCorvanServerValues::FValveType, value);
        LogSetter("SetValveType(%d)", {int64_t{value}});
    });
}
int32_t GetValveType(void) {
    return Exported<int32_t>("GetValveType", int32_t{}, [&](TCorvanRuntime& rt) -> int32_t {
        return rt.Server.Get().FValveType;
    });
}
void SetLoaderType(int32_t value) {
    ExportedVoid("SetLoaderType", [&](TCorvanRuntime& rt) {
        StoreValue(rt.Server, &TCorvanServerValues::FLoaderType, value);
        LogSetter("SetLoaderType(%d)", {int64_t{value}});
    });
}
int32_t GetLoaderType(void) {
    return Exported<int32_t>("GetLoaderType", int32_t{}, [&](TCorvanRuntime& rt) -> int32_t {
        return rt.Server.Get().FLoaderType;
    });
}

void SetToolChangeCheckViceEmpty(CorvanBool value) {
    ExportedVoid("SetToolChangeCheckViceEmpty", [&](TCorvanRuntime& rt) {
        // Any non-zero argument becomes true before it is stored, so 5 is kept as true, logged as
        // 1 and read back as 1. The comparison also supplies the bool type that StoreValue needs
        // for this field.
        StoreValue(rt.Server, &TCorvanServerValues::FToolChangeCheckViceEmpty, value != 0);
        LogSetter("SetToolChangeCheckViceEmpty(%d)", {int64_t{value != 0}});
    });
}
CorvanBool GetToolChangeCheckViceEmpty(void) {
    return Exported<CorvanBool>("GetToolChangeCheckViceEmpty", CorvanBool{},
                                [&](TCorvanRuntime& rt) -> CorvanBool {
                                    return rt.Server.Get().FToolChangeCheckViceEmpty ? 1 : 0;
                                });
}

void SetAnalog0Lower(int32_t value) {
    ExportedVoid("SetAnalog0Lower", [&](TCorvanRuntime& rt) {
        StoreValue(rt.Probe, &TCorvanProbeValues::FAnalog0Lower, value);
        LogSetter("SetAnalog0Lower(%d)", {int64_t{value}});
    });
}
int32_t GetAnalog0Lower(void) {
    return Exported<int32_t>("GetAnalog0Lower", int32_t{}, [&](TCorvanRuntime& rt) -> int32_t {
        return rt.Probe.Get().FAnalog0Lower;
    });
}
void SetAnalog0Upper(int32_t value) {
    ExportedVoid("SetAnalog0Upper", [&](TCorvanRuntime& rt) {
        StoreValue(rt.Probe, &TCorvanProbeValues::FAnalog0Upper, value);
        LogSetter("SetAnalog0Upper(%d)", {int64_t{value}});
    });
}
int32_t GetAnalog0Upper(void) {
    return Exported<int32_t>("GetAnalog0Upper", int32_t{}, [&](TCorvanRuntime& rt) -> int32_t {
        return rt.Probe.Get().FAnalog0Upper;
    });
}

// The calibration position is logged with three decimals, whereas the offsets and probing limits
// show two. The stored value keeps its full precision either way.
void SetProbeCalibPosX(double value) {
    SetProbeReal("SetProbeCalibPosX(%.3f)", &TCorvanProbeValues::FCalibPosX, value);
}
double GetProbeCalibPosX(void) {
    return Exported<double>("GetProbeCalibPosX", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.Probe.Get().FCalibPosX;
    });
}
void SetProbeCalibPosY(double value) {
    SetProbeReal("SetProbeCalibPosY(%.3f)", &TCorvanProbeValues::FCalibPosY, value);
}
double GetProbeCalibPosY(void) {
    return Exported<double>("GetProbeCalibPosY", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.Probe.Get().FCalibPosY;
    });
}
void SetProbeCalibPosZ(double value) {
    SetProbeReal("SetProbeCalibPosZ(%.3f)", &TCorvanProbeValues::FCalibPosZ, value);
}
double GetProbeCalibPosZ(void) {
    return Exported<double>("GetProbeCalibPosZ", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.Probe.Get().FCalibPosZ;
    });
}

void SetProbeXBias(double value) {
    ExportedVoid("SetProbeXBias", [&](TCorvanRuntime& rt) {
        // The offset is a vector inside the shared probe record. SetShared takes a pointer to a
        // direct double member and cannot reach its x, so the change is written out here and again
        // for y.
        rt.SharedProbe.Change(
            [&](TCorvanSharedProbeValues& v) { v.fProbeSpindleOffset.x = value; });
        LogSetter("SetProbeXBias(%.2f)", {value});
    });
}
double GetProbeXBias(void) {
    return Exported<double>("GetProbeXBias", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.SharedProbe.Get().fProbeSpindleOffset.x;
    });
}
void SetProbeYBias(double value) {
    ExportedVoid("SetProbeYBias", [&](TCorvanRuntime& rt) {
        rt.SharedProbe.Change(
            [&](TCorvanSharedProbeValues& v) { v.fProbeSpindleOffset.y = value; });
        LogSetter("SetProbeYBias(%.2f)", {value});
    });
}
double GetProbeYBias(void) {
    return Exported<double>("GetProbeYBias", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.SharedProbe.Get().fProbeSpindleOffset.y;
    });
}

// This setter and the ones that follow up to the plate thickness write to the shared probe record,
// not to the probe record used by the calibration setters above. Getter and setter must name the
// same record.
void SetThinLensThreshold(double value) {
    SetShared("SetThinLensThreshold(%.2f)", &TCorvanSharedProbeValues::fThinLensThreshold, value);
}
double GetThinLensThreshold(void) {
    return Exported<double>("GetThinLensThreshold", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.SharedProbe.Get().fThinLensThreshold;
    });
}
void SetTipGradientThreshold(double value) {
    SetShared("SetTipGradientThreshold(%.2f)", &TCorvanSharedProbeValues::fTipGradientThreshold,
              value);
}
double GetTipGradientThreshold(void) {
    return Exported<double>("GetTipGradientThreshold", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.SharedProbe.Get().fTipGradientThreshold;
    });
}
void SetInitialProbingPosition(double value) {
    SetShared("SetInitialProbingPosition(%.2f)", &TCorvanSharedProbeValues::fZInitialPosition,
              value);
}
double GetInitialProbingPosition(void) {
    return Exported<double>(
        "GetInitialProbingPosition", double{},
        [&](TCorvanRuntime& rt) -> double { return rt.SharedProbe.Get().fZInitialPosition; });
}
void SetMinProbingPosition(double value) {
    SetShared("SetMinProbingPosition(%.2f)", &TCorvanSharedProbeValues::fZMinimumPosition, value);
}
double GetMinProbingPosition(void) {
    return Exported<double>("GetMinProbingPosition", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.SharedProbe.Get().fZMinimumPosition;
    });
}
void SetMaxProbingPosition(double value) {
    SetShared("SetMaxProbingPosition(%.2f)", &TCorvanSharedProbeValues::fZMaximumPosition, value);
}
double GetMaxProbingPosition(void) {
    return Exported<double>("GetMaxProbingPosition", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.SharedProbe.Get().fZMaximumPosition;
    });
}
void SetUpperTipStartLevel(double value) {
    SetShared("SetUpperTipStartLevel(%.2f)", &TCorvanSharedProbeValues::fUpperTipStartLevel, value);
}
double GetUpperTipStartLevel(void) {
    return Exported<double>("GetUpperTipStartLevel", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.SharedProbe.Get().fUpperTipStartLevel;
    });
}
void SetMinDistProbeTipsCAxis(double value) {
    SetShared("SetMinDistProbeTipsCAxis(%.2f)",
              &TCorvanSharedProbeValues::fMinimumDistProbeTipCAxis, value);
}
double GetMinDistProbeTipsCAxis(void) {
    return Exported<double>("GetMinDistProbeTipsCAxis", double{},
                            [&](TCorvanRuntime& rt) -> double {
                                return rt.SharedProbe.Get().fMinimumDistProbeTipCAxis;
                            });
}
void SetCalibrationPlateThickness(double value) {
    SetShared("SetCalibrationPlateThickness(%.2f)",
              &TCorvanSharedProbeValues::fCalibrationPlateThickness, value);
}
double GetCalibrationPlateThickness(void) {
    return Exported<double>("GetCalibrationPlateThickness", double{},
                            [&](TCorvanRuntime& rt) -> double {
                                return rt.SharedProbe.Get().fCalibrationPlateThickness;
                            });
}

// ---------------------------------------------------------------- timers

void SetSplashGuardTimeout(int32_t ms) {
    // The indices of the timer setters run from 0 to 25 without gaps, each used once. They are
    // positions in the timer set, so inserting or reordering one here without the same change
    // there would shift values to other timers.
    SetTimerExport(0, "SetSplashGuardTimeout", ms);
}
void SetToolViceTimeout(int32_t ms) {
    SetTimerExport(1, "SetToolViceTimeout", ms);
}
void SetScannerOnTime(int32_t ms) {
    SetTimerExport(2, "SetScannerOnTime", ms);
}
// As with the other timers, the argument is passed on in the unit the caller gives and without a
// range check in this file; whether it counts as a change is decided by SetTimer.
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
    return Exported<double>("GetToolLength", 0.0,
                            [&](TCorvanRuntime& rt) { return rt.Tool.GetToolLength(tool); });
}

// Writes the length and then the settings file at once, so the new length is on disk when the call
// ends. No log line is written and no PLC request is sent from here.
void SetToolLength(int32_t tool, double length) {
    ExportedVoid("SetToolLength", [&](TCorvanRuntime& rt) {
        // Tools 1 to 7 are accepted. For 0 or 8 the return leaves the lambda before anything is
        // stored or written, and the caller gets no sign of it.
        if (tool < 1 || tool > 7)
            return;
        rt.Tool.SetToolLength(tool, length);
        rt.Tool.WriteIni();
    });
}

// Tells the PLC which tool is in use. The log line comes before the request, so it appears even if
// sending fails, and the result of the request is not passed on.
void SetToolNumber(int32_t tool) {
    ExportedVoid("SetToolNumber", [&](TCorvanRuntime& rt) {
        LogSetter("SetToolNumber(%d)", {int64_t{tool}});
        SendRequest(rt, 51, tool);
    });
}
int32_t GetToolNumber(void) {
    // The 51 here is an index into the info values, not the request code 51 that SetToolNumber
    // sends. The answer is what the PLC last reported, so it can still be the old tool right after
    // a set.
    return Info(51);
}

// Type and deceleration are stored in one Change call, so a reader of the record never gets the
// new type with the old deceleration. Both are then sent to the PLC in a single request.
void SetSpindleType(int32_t type, double deceleration) {
    ExportedVoid("SetSpindleType", [&](TCorvanRuntime& rt) {
        rt.Server.Change([&](TCorvanServerValues& v) {
            v.FSpindleType = type;
            v.FSpindleDeceleration = deceleration;
        });
        LogSetter("SetSpindleType(%d, %.2f)", {int64_t{type}, deceleration});
        SendRequest(rt, 121, type, deceleration);
    });
}
int32_t GetSpindleType(void) {
    // Answers from the PLC's result for request 121, not from the stored FSpindleType. The two can
    // differ, for example when the request did not get through.
    return RequestStatus(121).Result;
}

// Nothing is kept in the configuration: the values are logged and sent, and there is no stored
// copy in this function to send again later.
void SetProbeSettings(int32_t value, double real) {
    ExportedVoid("SetProbeSettings", [&](TCorvanRuntime& rt) {
        LogSetter("SetProbeSettings(%d, %.2f)", {int64_t{value}, real});
        SendRequest(rt, 67, value, real);
    });
}

void SetProbeSettingsEx(int32_t value, double real, CorvanBool flag) {
    ExportedVoid("SetProbeSettingsEx", [&](TCorvanRuntime& rt) {
        LogSetter("SetProbeSettingsEx(%d, %.2f, %d)", {int64_t{value}, real, int64_t{flag}});
        // Same request 67 as SetProbeSettings, with the flag added as fourth parameter. The flag
        // is passed on as given and is not reduced to 0 or 1.
        SendRequest(rt, 67, value, real, "", flag);
    });
}

void SetIonizersEnabled(int32_t enabled) {
    ExportedVoid("SetIonizersEnabled", [&](TCorvanRuntime& rt) {
        // Only the low seven bits are used: 255 becomes 127 and 128 becomes 0. The log shows the
        // masked number, the same one the PLC receives.
        LogSetter("IonizersEnabled %d", {int64_t{enabled & 0x7F}});
        SendRequest(rt, 123, enabled & 0x7F);
    });
}

// Unlike the setters above, this one hands the result of the request back to the caller. It
// neither stores nor logs the pressure.
int32_t SetChuckPressure(int32_t pressure) {
    return Exported<int32_t>("SetChuckPressure", -2,
                             [&](TCorvanRuntime& rt) { return SendRequest(rt, 66, pressure); });
}

int32_t ResetTraysSensedCounters(void) {
    return Exported<int32_t>("ResetTraysSensedCounters", -2,
                             [](TCorvanRuntime& rt) { return SendRequest(rt, 125, 0); });
}

// ---------------------------------------------------------------- probe readings

double UpperProbeValue(void) {
    // Takes a fresh analog reading from channel 0 and converts it together with the current Z
    // position, since the conversion needs both. The lower probe works the same way on channel 1
    // with its own conversion.
    return Exported<double>("UpperProbeValue", double{}, [&](TCorvanRuntime& rt) -> double {
        // floor rounds towards minus infinity, so 1234.7 becomes 1234 and -0.5 becomes -1; a bare
        // cast would turn the latter into 0. The raw getters round to the nearest number instead,
        // so they may show one count more for the same reading.
        return rt.Probe.AnalogToMMUpper(static_cast<int32_t>(std::floor(FreshAnalogIn(0))),
                                        AxisInfo(laZ).IstPos);
    });
}
double LowerProbeValue(void) {
    return Exported<double>("LowerProbeValue", double{}, [&](TCorvanRuntime& rt) -> double {
        return rt.Probe.AnalogToMMLower(static_cast<int32_t>(std::floor(FreshAnalogIn(1))),
                                        AxisInfo(laZ).IstPos);
    });
}
int32_t RawUpperProbeValue(void) {
    // Rounds to the nearest integer, with halves away from zero: 1234.7 gives 1235. No conversion
    // and no Z position are involved.
    return static_cast<int32_t>(std::lround(FreshAnalogIn(0)));
}
int32_t RawLowerProbeValue(void) {
    return static_cast<int32_t>(std::lround(FreshAnalogIn(1)));
}

// ---------------------------------------------------------------- generic PLC access

CorvanBool SendPLCRequest(int32_t request, int32_t param1, double param2, const char* param3,
                          int32_t param4, double param5) {
    return Exported<CorvanBool>("SendPLCRequest", 0, [&](TCorvanRuntime& rt) -> CorvanBool {
        // A null text becomes an empty one, and longer texts are cut to 13 characters:
        // "ABCDEFGHIJKLMNOP" is sent as "ABCDEFGHIJKLM". The cut text is also the one that appears
        // in the log.
        const std::string name = param3 != nullptr ? std::string(param3).substr(0, 13) : "";
        const int32_t result = SendRequest(rt, request, param1, param2, name, param4, param5);
        LogRaw(FormatText("SendPLCRequest(%d, %d, %.3f, %s, %d, %.3f) = %d",
                          {int64_t{request}, int64_t{param1}, param2, name, int64_t{param4}, param5,
                           int64_t{result}}),
               result);
        // Turns the result code into a yes or no, with 0 from SendRequest meaning success. The
        // code itself is not returned, but the log line above keeps it.
        return result == 0 ? 1 : 0;
    });
}

int32_t GetPLCRequestStatus(int32_t code) {
    return Exported<int32_t>("GetPLCRequestStatus", 0, [&](TCorvanRuntime& rt) {
        // Codes outside 0 to 255 are answered with 0 without touching the PLC, but they are logged
        // like any other use.
        if (code < 0 || code > 255)
            return LogRaw(FormatText("GetPLCRequestStatus(%d) = 0", {int64_t{code}}), 0);
        // The status table is read from the PLC first, so the answer is not limited to the last
        // cached state as in the predicates. With no PLC view this read is skipped and the lookup
        // below goes ahead all the same.
        if (TBRStrg* plc = rt.PlcView.load())
            plc->ReadRequestStatus();
        const int32_t status = RequestStatus(code).Status;
        return LogRaw(FormatText("GetPLCRequestStatus(%d) = %d", {int64_t{code}, int64_t{status}}),
                      status);
    });
}

int32_t GetPLCRequestResult(int32_t code) {
    return Exported<int32_t>("GetPLCRequestResult", 0, [&](TCorvanRuntime& rt) {
        if (code < 0 || code > 255)
            return LogRaw(FormatText("GetPLCRequestResult(%d) = 0", {int64_t{code}}), 0);
        if (TBRStrg* plc = rt.PlcView.load())
            plc->ReadRequestStatus();
        // Differs from GetPLCRequestStatus only in the field it returns: Status tells how far the
        // request has got, as the waiting loop in HomeAxis uses it, while Result holds the value
        // the position predicates compare.
        const int32_t result = RequestStatus(code).Result;
        return LogRaw(FormatText("GetPLCRequestResult(%d) = %d", {int64_t{code}, int64_t{result}}),
                      result);
    });
}

int32_t GetPLCInfo(int32_t index) {
    return Exported<int32_t>("GetPLCInfo", 0, [&](TCorvanRuntime& rt) {
        // The same range and logging rules as for the request codes. A returned 0 can therefore
        // mean an index out of range as well as a true value of 0.
        if (index < 0 || index > 255)
            return LogRaw(FormatText("GetPLCInfo(%d) = 0", {int64_t{index}}), 0);
        // Refreshes the info values, a separate table from the request status, so the matching
        // read call is needed here. It must come before Info, which otherwise returns what was
        // read earlier.
        if (TBRStrg* plc = rt.PlcView.load())
            plc->ReadInfo();
        const int32_t value = Info(index);
        return LogRaw(FormatText("GetPLCInfo(%d) = %d", {int64_t{index}, int64_t{value}}), value);
    });
}

}  // extern "C"
