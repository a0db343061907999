/*
 * Loads, holds and saves the machine settings as separate groups of values, reached through the
 * accessors at the end, which hand out the instances kept in Runtime(). Code reads a group as a
 * copy from Get and alters it through Change, while file access goes under the shared
 * SettingsFileLock. With a connection mode below 2 the host's own files supply many of the values;
 * from mode 2 on fixed defaults or the values already held take their place. WriteConfiguration
 * saves three of the groups to CorvanServer.ini, and some groups also copy values into
 * optoparams.ini. BRConfigFromConfiguration and DownloadTimer carry the loaded values towards the
 * PLC, so the groups have to be read before either is used.
 */
#include "server/runtime/CorvanConfiguration.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "server/base/CommonData.h"
#include "server/base/ServerClock.h"
#include "server/base/vdl_IniFiles.h"
#include "server/runtime/CorvanMessages.h"
#include "server/runtime/CorvanRuntime.h"
#include "server/runtime/CorvanRuntimeState.h"

namespace Corvan {

namespace {

// A host file that cannot be read or written is tried this often, this far apart.
constexpr int kHostFileTries = 5;
// Five tries have four pauses between them, so a file that stays blocked costs about 2000 ms. The
// callers in this file hold SettingsFileLock during that time, and other users of the settings
// files wait as long.
constexpr uint32_t kHostFileRetryMs = 500;

// Tests for existence only (F_OK). A file that exists but cannot be opened or written still
// answers true and is left to WithRetries.
bool FileExists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// Decides between the host's files and built-in values: modes 0 and 1 use the files, mode 2 and
// above do not. The mode is asked for anew on each call, so the answer follows a change of
// connection.
bool HostFilesUsed() {
    return ConnectionMode() < 2;
}

// Runs `body` until it completes without an exception, at most kHostFileTries times with a
// pause between; the last failure is logged. Answers whether it completed.
bool WithRetries(const std::string& what, const std::function<void()>& body) {
    // The loop has no end condition of its own; it ends by the return after success or by the one
    // after the last failure. The body can run several times, so it must be repeatable from its
    // start. Exceptions not derived from std::exception pass through to the caller.
    for (int attempt = 1;; ++attempt) {
        try {
            body();
            return true;
        } catch (const std::exception& e) {
            // Earlier failures leave no trace in the log. The fifth one is logged and returns at
            // once, without a further pause.
            if (attempt >= kHostFileTries) {
                LogServerMessage(0, 0, what + " failed: " + e.what());
                return false;
            }
        }
        TServerClock::Sleep(kHostFileRetryMs);
    }
}

// Builds numbered key and section names, for example "ToolLength" and 3 give "ToolLength3". The
// number is not padded.
std::string Indexed(const char* key, int index) {
    return key + std::to_string(index);
}

// The position of a row is the index used by SetTimer, CorvanTimerInfo and TCorvanTimerValues; the
// last column is the timer's index in the PLC, which is a different number. For example row 3 has
// the key "RequestTimeOut", a default of 10000 ms and the PLC index 5. Moving a row therefore
// changes what an index means to callers, even though the file keys stay the same.
const TCorvanTimerInfo kTimers[kCorvanTimerCount] = {
    {"FSplashGuardTimeOut", "SplashGuardTimeout", 2000, 0},
    {"FToolViceTimeOut", "ToolViceTimeout", 2000, 1},
    {"FScannerOn", "ScannerOn", 500, 4},
    {"FRequestTimeOut", "RequestTimeOut", 10000, 5},
    {"FMoveProbesTimeOut", "MoveProbesTimeOut", 2000, 6},
    {"FStorageDoorTimeOut", "StorageDoorTimeOut", 2000, 7},
    {"FProbeTipsClose", "ProbeTipsClose", 2000, 8},
    {"FProbeTipsCloseMFunc", "ProbeTipsCloseMFunc", 500, 16},
    {"FSpeedOkMFuncTimeOut", "SpeedOkMFuncTimeOut", 5000, 17},
    {"FPivotLensClampTimeOut", "PivotLensClampTimeOut", 2000, 9},
    {"FMoveToolStorageTimeOut", "MoveToolStorageTimeOut", 2000, 10},
    {"FIonizerToolCalib", "IonizerToolCalib", 1000, 11},
    {"FLensClamp", "LensClamp", 1000, 12},
    {"FMister", "Mister", 500, 13},
    {"FProbeTimeout", "ProbeTimeOut", 500, 14},
    {"FLoaderDown", "LoaderDown", 2000, 20},
    {"FVacuumOffBlow", "VacuumOffBlow", 500, 21},
    {"FVacuumOn", "VacuumOn", 1000, 22},
    {"FVacuumOKTimeOut", "VacuumOKTimeOut", 1500, 23},
    {"FWaitForTray", "WaitForTray", 10000, 24},
    {"FFlushTray", "FlushTray", 5000, 25},
    {"FConveyorDelay", "ConveyorDelay", 500, 26},
    {"FTrayClampDelay", "TrayClampDelay", 200, 27},
    {"FTransOldTrayFromConveyor", "TransOldTrayFromConveyor", 7000, 28},
    {"FLoaderTap", "LoaderTap", 200, 29},
    {"FLoaderTapDelay", "LoaderTapDelay", 500, 30},
};

// Each entry serves twice: as a bit of the "Logging" mask in the ini file and as the number of the
// log option itself. Both ReadIni and WriteIni walk this list, so an option missing here is
// neither loaded nor saved.
constexpr int kLogOptionValues[] = {1, 2, 4, 8, 16, 32};

}  // namespace

// The file name is appended without a separator, so DataFolder() has to end with one.
std::string CorvanServerIniPath() {
    return DataFolder() + "CorvanServer.ini";
}
std::string OptoParamsPath() {
    return ExeDrivePath("veliwin/zek/optoparams.ini");
}
std::string DatiLentiPath() {
    return ExeDrivePath("veliwin/velicam/datilenti.txt");
}
std::string Virel2ZekPath() {
    return ExeDrivePath("veliwin/zek/Virel2Zek.ini");
}

// One lock covers all the settings files, not one per file. It has to span the whole load, change
// and write-back of a file, otherwise two writers could each save an older copy over the other's
// keys.
TSettingsFileMutex& SettingsFileLock() {
    return Runtime().SettingsFilesLock;
}

// ---------------------------------------------------------------- server

void TCorvanServerConfiguration::ReadIni() {
    std::lock_guard<TSettingsFileMutex> files(SettingsFileLock());
    TVdlMemIniFile ini(CorvanServerIniPath());
    // Starts from the values already held, because not every field is read below. The version
    // fields, and the loader, valve and spindle fields when the host files are not used, would
    // otherwise fall back to their initial values.
    TCorvanServerValues v = Get();
    for (int a = 0; a < kAxisCount; ++a) {
        v.FSimulateMotors[a] = ini.ReadBool("Axes", Indexed("SimulateMotor", a), false);
        // The fallback comes from a freshly constructed value set and not from v, so a key that is
        // missing gives the built-in position even if another one was held before.
        v.FResetPositions[a] = ini.ReadDouble("Axes", Indexed("AxisResetPosition", a),
                                              TCorvanServerValues{}.FResetPositions[a]);
        v.FAutomationResetPositions[a] =
            ini.ReadDouble("Axes", Indexed("AxisAutomationResetPosition", a),
                           TCorvanServerValues{}.FAutomationResetPositions[a]);
        TLogAxisBacklashParameterSet& b = v.FAxesBacklashParameters[a];
        b.LowerLimit = ini.ReadInteger("Axes", Indexed("AxisBacklashLimit", a), 0);
        b.Distance = ini.ReadInteger("Axes", Indexed("AxisBacklashDistance", a), 0);
        b.Speed = ini.ReadInteger("Axes", Indexed("AxisBacklashSpeed", a), 0);
        b.Acceleration = ini.ReadInteger("Axes", Indexed("AxisBacklashAcceleration", a), 0);
    }
    v.FAxesWarmupFeedrate = ini.ReadInteger("Axes", "AxesWarmupFeedrate", 50000);
    v.FEnableSpline = ini.ReadBool("Process", "EnableSpline", false);
    v.FCalcFeedRate = ini.ReadBool("Process", "CalcFeedRate", false);
    v.FAllwaysShowCorvanServer = ini.ReadBool("Options", "AllwaysShowCorvanServer", false);
    int bits = 0;
    // The mask names options by their value. With "Logging" equal to 5, the entries 1 and 4 match,
    // and bits 1 and 4 of the option set are raised, giving 2 + 16 = 18. Entry 32 needs bit 32,
    // which is why the set is 64 bits wide and the shift starts from a uint64_t.
    const int32_t logging = ini.ReadBinaer("Options", "Logging", 1, bits);
    uint64_t options = 0;
    for (int value : kLogOptionValues) {
        if (logging & value)
            options |= uint64_t{1} << value;
    }
    SetLogOptionSet(options);
    // Negative sleeps would mean no pause at all; they are taken as 0.
    v.FStatusListenerThreadSleep =
        std::max(0, ini.ReadInteger("Options", "StatusListenerThreadSleep", 10));
    v.FCommandThreadSleep = std::max(0, ini.ReadInteger("Options", "CommandThreadSleep", 10));
    v.FNCStatusListenerThreadSleep =
        std::max(0, ini.ReadInteger("Options", "NCStatusListenerThreadSleep", 100));
    // The reference points of X, Y and Z are fixed at 0; only those of A and C can come from the
    // host's file.
    v.FAxesReferencePoints[laX] = 0.0;
    v.FAxesReferencePoints[laY] = 0.0;
    v.FAxesReferencePoints[laZ] = 0.0;
    // Without host files A also becomes 0.0. That differs from a host file lacking "CNCHomeABias",
    // where A becomes 33.018. The radius offset is 41.01 in both cases.
    if (!HostFilesUsed()) {
        v.FAxesReferencePoints[laA] = 0.0;
        v.FAxesReferencePoints[laC] = 0.0;
        v.FRadiusOffset = 41.01;
    } else {
        TVdlMemIniFile opto(OptoParamsPath());
        v.FLoaderType = opto.ReadInteger("Setup", "LoaderType", 0);
        v.FEOB = opto.ReadBool("Setup", "EOB", false);
        v.FValveType = opto.ReadInteger("Setup", "ValveType", 0);
        v.FSpindleType = opto.ReadInteger("Setup", "SpindleType", 0);
        v.FSpindleDeceleration = opto.ReadDouble("Setup", "SpindleDeceleration", 1.0);
        v.FAxesReferencePoints[laA] = opto.ReadDouble("Setup", "CNCHomeABias", 33.018);
        v.FAxesReferencePoints[laC] = opto.ReadDouble("Setup", "CNCHomeCBias", 0.0);
        v.FRadiusOffset = opto.ReadDouble("Setup", "RadiusBias", 41.01);
        v.FToolChangeCheckViceEmpty = opto.ReadBool("Setup", "ToolChangeCheckViceEmpty", false);
        // For the C axis the host's "CAxisLoadPos" overrides the automation reset position read
        // from CorvanServer.ini above. If the key is missing but the file exists, the key is
        // created with the position now held, so later reads find it. The existence test keeps
        // this step from creating a host file that was not there.
        if (opto.ValueExists("Setup", "CAxisLoadPos")) {
            v.FAutomationResetPositions[laC] = opto.ReadDouble("Setup", "CAxisLoadPos", 0.0);
        } else if (FileExists(OptoParamsPath())) {
            opto.WriteDouble("Setup", "CAxisLoadPos", v.FAutomationResetPositions[laC]);
            WithRetries("Writing " + OptoParamsPath(), [&] { opto.UpdateFile(); });
        }
    }
    // Everything is collected in v and stored in one step, so readers using Get do not meet a
    // half-loaded set.
    Change([&](TCorvanServerValues& stored) { stored = v; });
}

// Saves what belongs to CorvanServer.ini. The values that ReadIni takes from optoparams.ini, such
// as the loader type or the radius offset, are not written here. The file is loaded first and then
// altered, so the sections of the other groups are carried over.
void TCorvanServerConfiguration::WriteIni() {
    std::lock_guard<TSettingsFileMutex> files(SettingsFileLock());
    TVdlMemIniFile ini(CorvanServerIniPath());
    const TCorvanServerValues v = Get();
    for (int a = 0; a < kAxisCount; ++a) {
        ini.WriteDouble("Axes", Indexed("AxisResetPosition", a), v.FResetPositions[a]);
        ini.WriteBool("Axes", Indexed("SimulateMotor", a), v.FSimulateMotors[a]);
        ini.WriteDouble("Axes", Indexed("AxisAutomationResetPosition", a),
                        v.FAutomationResetPositions[a]);
        const TLogAxisBacklashParameterSet& b = v.FAxesBacklashParameters[a];
        ini.WriteInteger("Axes", Indexed("AxisBacklashLimit", a), b.LowerLimit);
        ini.WriteInteger("Axes", Indexed("AxisBacklashDistance", a), b.Distance);
        ini.WriteInteger("Axes", Indexed("AxisBacklashSpeed", a), b.Speed);
        ini.WriteInteger("Axes", Indexed("AxisBacklashAcceleration", a), b.Acceleration);
    }
    ini.WriteInteger("Axes", "AxesWarmupFeedrate", v.FAxesWarmupFeedrate);
    ini.WriteBool("Process", "EnableSpline", v.FEnableSpline);
    ini.WriteBool("Process", "CalcFeedRate", v.FCalcFeedRate);
    ini.WriteBool("Options", "AllwaysShowCorvanServer", v.FAllwaysShowCorvanServer);
    // Reverses the translation of ReadIni: each enabled option adds its own value. Options 1 and 4
    // give 5 again. The state comes from the live log options, not from v, so a change made at run
    // time is saved.
    int32_t logging = 0;
    for (int value : kLogOptionValues) {
        if (LogOptionEnabled(value))
            logging += value;
    }
    ini.WriteBinaer("Options", "Logging", logging, 6);
    ini.WriteInteger("Options", "StatusListenerThreadSleep", v.FStatusListenerThreadSleep);
    ini.WriteInteger("Options", "CommandThreadSleep", v.FCommandThreadSleep);
    ini.WriteInteger("Options", "NCStatusListenerThreadSleep", v.FNCStatusListenerThreadSleep);
    // The two versions are written for information; ReadIni does not read them back.
    ini.WriteString("Info", "CorvanServerVersion", VersionText(v.FCorvanServerVersion));
    ini.WriteString("Info", "PLCVersion", VersionText(v.FPLCVersion));
    // Only the write to disk is repeated here. The changed contents stay in memory between the
    // tries, and the file is not loaded again.
    WithRetries("Writing " + CorvanServerIniPath(), [&] { ini.UpdateFile(); });
}

// Waits until the PLC delivers a name for every axis, which serves as the sign that the axis data
// has arrived. It looks up to 21 times with 20 pauses of 500 ms, so it can block the caller for
// about 10 seconds before answering false. The parameter is ignored.
bool TCorvanServerConfiguration::CheckReferencePoints(bool) {
    for (int look = 0;; ++look) {
        // The PLC object is fetched again on each look, so one that is created during the wait is
        // still noticed.
        TBRStrg* plc = Plc();
        if (plc != nullptr) {
            plc->ReadAxesInfo();
            bool named = true;
            for (int a = 0; a < kAxisCount; ++a)
                named = named && !plc->BRAchsenInfoItem()->Record(a).Name.empty();
            if (named)
                return true;
        }
        if (look >= 20)
            return false;
        TServerClock::Sleep(500);
    }
}

// ---------------------------------------------------------------- tools

void TCorvanToolConfiguration::ReadIni() {
    if (!HostFilesUsed())
        return;
    {
        // The inner block ends the file lock before the copying below, where
        // WriteToolLengthToOptoParams takes it again for each tool.
        std::lock_guard<TSettingsFileMutex> files(SettingsFileLock());
        TVdlMemIniFile ini(CorvanServerIniPath());
        TVdlMemIniFile opto(OptoParamsPath());
        Change([&](TCorvanToolValues& v) {
            for (int t = 1; t <= 7; ++t)
                v.FToolLengths[t - 1] = ini.ReadDouble("Tools", Indexed("ToolLength", t), 0.0);
            v.FSensorZPosition = ini.ReadDouble("Tools", "SensorZPosition", 0.0);
            v.FTool1AbsolutePosition.x =
                opto.ReadDouble("Setup", "Tool1PositionX", v.FTool1AbsolutePosition.x);
            v.FTool1AbsolutePosition.y =
                opto.ReadDouble("Setup", "Tool1PositionY", v.FTool1AbsolutePosition.y);
            v.FTool1AbsolutePosition.z =
                opto.ReadDouble("Setup", "Tool1PositionZ", v.FTool1AbsolutePosition.z);
            v.FDefaultTool = opto.ReadInteger("Setup", "DefaultTool", v.FDefaultTool);
        });
    }
    // Runs after Change has stored the new lengths, because WriteToolLengthToOptoParams takes each
    // length from the stored values and not from a parameter.
    for (int t = 1; t <= 7; ++t)
        WriteToolLengthToOptoParams(t);
}

void TCorvanToolConfiguration::WriteIni() {
    std::lock_guard<TSettingsFileMutex> files(SettingsFileLock());
    TVdlMemIniFile ini(CorvanServerIniPath());
    const TCorvanToolValues v = Get();
    for (int t = 1; t <= 7; ++t)
        ini.WriteDouble("Tools", Indexed("ToolLength", t), v.FToolLengths[t - 1]);
    ini.WriteDouble("Tools", "SensorZPosition", v.FSensorZPosition);
    WithRetries("Writing " + CorvanServerIniPath(), [&] { ini.UpdateFile(); });
}

// Refreshes only the part that the host's file owns. Unlike ReadIni it leaves the tool lengths
// alone and writes nothing.
void TCorvanToolConfiguration::ReadTool1PositionFromOptoParams() {
    if (!HostFilesUsed())
        return;
    std::lock_guard<TSettingsFileMutex> files(SettingsFileLock());
    TVdlMemIniFile opto(OptoParamsPath());
    Change([&](TCorvanToolValues& v) {
        v.FTool1AbsolutePosition.x =
            opto.ReadDouble("Setup", "Tool1PositionX", v.FTool1AbsolutePosition.x);
        v.FTool1AbsolutePosition.y =
            opto.ReadDouble("Setup", "Tool1PositionY", v.FTool1AbsolutePosition.y);
        v.FTool1AbsolutePosition.z =
            opto.ReadDouble("Setup", "Tool1PositionZ", v.FTool1AbsolutePosition.z);
        v.FDefaultTool = opto.ReadInteger("Setup", "DefaultTool", v.FDefaultTool);
    });
}

// Copies one stored length into the host's file, which describes its tools in sections "Tool0" to
// "Tool255" that are not ordered by position. Tool numbers outside 1 to 7 and a missing file are
// ignored, so the file is never created here.
void TCorvanToolConfiguration::WriteToolLengthToOptoParams(int tool) {
    if (!HostFilesUsed() || tool < 1 || tool > 7 || !FileExists(OptoParamsPath()))
        return;
    std::lock_guard<TSettingsFileMutex> files(SettingsFileLock());
    const double length = StoredToolLength(tool);
    WithRetries("Writing the tool length to " + OptoParamsPath(), [&] {
        // The file is loaded inside the repeated body, so each try works on its present contents
        // and not on a copy from before the pause.
        TVdlMemIniFile opto(OptoParamsPath());
        for (int section = 0; section <= 255; ++section) {
            const std::string name = Indexed("Tool", section);
            // The section is found by its "Position" entry, not by its own number: for tool 3 the
            // section could be "Tool12". A section without the entry reads as -1 and cannot match.
            // The search ends at the first match; if there is none, no length is written to a tool
            // section.
            if (opto.ExistSection(name) && opto.ReadInteger(name, "Position", -1) == tool) {
                opto.WriteDouble(name, "Length", length);
                break;
            }
        }
        // The length of tool 1 is also kept as "ZDepthBias" in the "Setup" section, so the two
        // entries have to be changed together.
        if (tool == 1)
            opto.WriteDouble("Setup", "ZDepthBias", length);
        opto.UpdateFile();
    });
}

// Records the tool number reported by the PLC in element 51. Without a PLC object or without an
// existing file nothing is done.
void TCorvanToolConfiguration::StoreCurrentTool() {
    TBRStrg* plc = Plc();
    if (plc == nullptr || !FileExists(Virel2ZekPath()))
        return;
    // Read once before the tries, so every repetition writes the same tool number.
    const int32_t tool = plc->BRInfoItem()->Element(51);
    std::lock_guard<TSettingsFileMutex> files(SettingsFileLock());
    WithRetries("Writing the current tool to " + Virel2ZekPath(), [&] {
        TVdlMemIniFile ini(Virel2ZekPath());
        ini.WriteInteger("Settings", "Tool_number", tool);
        ini.UpdateFile();
    });
}

// Reads the files again before answering, so with host files it also has the side effects of
// ReadIni: all tool values are replaced by those of the files and the seven lengths are copied to
// optoparams.ini. A length given to SetToolLength must be saved with WriteIni first to survive
// this call. Use StoredToolLength for the value in memory. An invalid tool gives 0.0.
double TCorvanToolConfiguration::GetToolLength(int tool) {
    if (tool < 1 || tool > 7)
        return 0.0;
    ReadIni();
    return StoredToolLength(tool);
}

// Changes the value in memory only; WriteIni and WriteToolLengthToOptoParams carry it to the
// files. Tools count from 1 and the array from 0, so tool 7 is stored at index 6. Other numbers
// are ignored.
void TCorvanToolConfiguration::SetToolLength(int tool, double length) {
    if (tool < 1 || tool > 7)
        return;
    Change([&](TCorvanToolValues& v) { v.FToolLengths[tool - 1] = length; });
}

double TCorvanToolConfiguration::StoredToolLength(int tool) const {
    if (tool < 1 || tool > 7)
        return 0.0;
    return Get().FToolLengths[tool - 1];
}

// ---------------------------------------------------------------- coordinate system

void TCorvanCoordinateSystemConfiguration::ReadIni() {
    // Defaults and keys are matched by position, in the order of the axis numbers: index 0 pairs
    // 55.15 with "XBias", index 4 pairs 0.6 with "AxisBias". Both lists have to be changed
    // together.
    static constexpr TLogAxisValues kDefaults{55.15, 109.86, 0.0, 0.0, 0.6};
    static const char* const kKeys[kAxisCount] = {"XBias", "YBias", "ZBias", "ABiasVirel",
                                                  "AxisBias"};
    // Here the defaults replace what was held, including an offset given to SetOffset earlier.
    if (!HostFilesUsed()) {
        Change([&](TCorvanCoordinateSystemValues& v) { v.FAbsoluteToGCodeOffsets = kDefaults; });
        return;
    }
    std::lock_guard<TSettingsFileMutex> files(SettingsFileLock());
    TVdlMemIniFile opto(OptoParamsPath());
    Change([&](TCorvanCoordinateSystemValues& v) {
        for (int a = 0; a < kAxisCount; ++a)
            v.FAbsoluteToGCodeOffsets[a] = opto.ReadDouble("Setup", kKeys[a], kDefaults[a]);
    });
}

// An axis number outside the range reads as 0.0, which cannot be told from a real offset of zero.
double TCorvanCoordinateSystemConfiguration::GetOffset(int axis) const {
    if (axis < 0 || axis >= kAxisCount)
        return 0.0;
    return Get().FAbsoluteToGCodeOffsets[axis];
}

void TCorvanCoordinateSystemConfiguration::SetOffset(int axis, double value) {
    if (axis < 0 || axis >= kAxisCount)
        return;
    Change([&](TCorvanCoordinateSystemValues& v) { v.FAbsoluteToGCodeOffsets[axis] = value; });
}

// ---------------------------------------------------------------- probe

void TCorvanProbeConfiguration::ReadIni() {
    std::lock_guard<TSettingsFileMutex> files(SettingsFileLock());
    TVdlMemIniFile ini(CorvanServerIniPath());
    // The calibration position is read from the file only when host files are used; otherwise the
    // position held in memory stays. The other probe settings are read in every mode.
    const bool calibPositions = HostFilesUsed();
    Change([&](TCorvanProbeValues& v) {
        v.FAnalog0Lower = ini.ReadInteger("Probe", "Analog0Lower", 0);
        v.FAnalog0Upper = ini.ReadInteger("Probe", "Analog0Upper", 0);
        v.FProbesClosedDifference = ini.ReadInteger("Probe", "ProbesClosedDifference", 0);
        v.FProbesClosedDifferenceMM = ini.ReadDouble("Probe", "ProbesClosedDiffMM", 0.0);
        v.FZ0 = ini.ReadDouble("Probe", "Z0", 76.0);
        // Without an entry both factors become 1.0. That is below the usable range, so the
        // conversions answer -1.0 and Validate reports 408 until real factors are stored.
        v.FFactorZAnalogLower = ini.ReadDouble("Probe", "FactorZAnalogLower", 1.0);
        v.FFactorZAnalogUpper = ini.ReadDouble("Probe", "FactorZAnalogUpper", 1.0);
        v.FProbeResolutionCurvature = ini.ReadDouble("Probe", "ProbeResolutionCurvature", 1.0);
        v.FProbeResolutionLens = ini.ReadDouble("Probe", "ProbeResolutionLens", 1.0);
        v.FProbeResolutionCalibration = ini.ReadDouble("Probe", "ProbeResolutionCalibration", 1.0);
        v.FProbeType = ini.ReadInteger("Probe", "ProbeType", 1);
        if (calibPositions) {
            v.FCalibPosX = ini.ReadDouble("Probe", "CalibPosX", v.FCalibPosX);
            v.FCalibPosY = ini.ReadDouble("Probe", "CalibPosY", v.FCalibPosY);
            v.FCalibPosZ = ini.ReadDouble("Probe", "CalibPosZ", v.FCalibPosZ);
        }
        v.FCalibrationSpeed = ini.ReadDouble("Probe", "CalibrationSpeed", 2.0);
        v.FProbeCutOffFrequency = ini.ReadInteger("Probe", "ProbeCutOffFrequency", 10);
    });
}

void TCorvanProbeConfiguration::WriteIni() {
    // Both calls can fetch a newer value from the PLC and store it, so they come before Get below.
    // They also come before the file lock, so that the PLC is not asked while other users of the
    // files wait.
    const int32_t closedDifference = GetProbesClosedDifference();
    const double closedDifferenceMM = GetProbesClosedDifferenceMM();
    std::lock_guard<TSettingsFileMutex> files(SettingsFileLock());
    TVdlMemIniFile ini(CorvanServerIniPath());
    const TCorvanProbeValues v = Get();
    ini.WriteInteger("Probe", "Analog0Lower", v.FAnalog0Lower);
    ini.WriteInteger("Probe", "Analog0Upper", v.FAnalog0Upper);
    ini.WriteInteger("Probe", "ProbesClosedDifference", closedDifference);
    ini.WriteDouble("Probe", "ProbesClosedDiffMM", closedDifferenceMM);
    ini.WriteDouble("Probe", "Z0", v.FZ0);
    ini.WriteDouble("Probe", "FactorZAnalogLower", v.FFactorZAnalogLower);
    ini.WriteDouble("Probe", "FactorZAnalogUpper", v.FFactorZAnalogUpper);
    ini.WriteDouble("Probe", "ProbeResolutionCurvature", v.FProbeResolutionCurvature);
    ini.WriteDouble("Probe", "ProbeResolutionLens", v.FProbeResolutionLens);
    ini.WriteDouble("Probe", "ProbeResolutionCalibration", v.FProbeResolutionCalibration);
    ini.WriteInteger("Probe", "ProbeType", v.FProbeType);
    ini.WriteDouble("Probe", "CalibPosX", v.FCalibPosX);
    ini.WriteDouble("Probe", "CalibPosY", v.FCalibPosY);
    ini.WriteDouble("Probe", "CalibPosZ", v.FCalibPosZ);
    ini.WriteDouble("Probe", "CalibrationSpeed", v.FCalibrationSpeed);
    ini.WriteInteger("Probe", "ProbeCutOffFrequency", v.FProbeCutOffFrequency);
    WithRetries("Writing " + CorvanServerIniPath(), [&] { ini.UpdateFile(); });
}

// Takes over the host's view of the probe. Each entry that is missing keeps the value held, and
// nothing is written to CorvanServer.ini until WriteIni is called.
void TCorvanProbeConfiguration::ReadFromOptoParams() {
    if (!HostFilesUsed())
        return;
    std::lock_guard<TSettingsFileMutex> files(SettingsFileLock());
    WithRetries("Reading the probe settings of " + OptoParamsPath(), [&] {
        TVdlMemIniFile opto(OptoParamsPath());
        Change([&](TCorvanProbeValues& v) {
            // The host's file counts the probe type one higher than this class: 2 in the file
            // becomes 1 here. The fallback is raised by one first, so a missing entry leaves a
            // held type of 1 at 2 - 1 = 1. WriteToOptoParams adds the one again.
            v.FProbeType = opto.ReadInteger("Setup", "ProbeType", v.FProbeType + 1) - 1;
            v.FCalibPosX = opto.ReadDouble("Probe", "CalibPosX", v.FCalibPosX);
            v.FCalibPosY = opto.ReadDouble("Probe", "CalibPosY", v.FCalibPosY);
            v.FCalibPosZ = opto.ReadDouble("Probe", "CalibPosZ", v.FCalibPosZ);
            v.FMinimumInitialValue =
                opto.ReadDouble("Probe", "ProbeMinimumInitial", v.FMinimumInitialValue);
            v.FMaximumInitialValue =
                opto.ReadDouble("Probe", "ProbeMaximumInitial", v.FMaximumInitialValue);
        });
    });
}

void TCorvanProbeConfiguration::WriteToOptoParams() {
    if (!HostFilesUsed() || !FileExists(OptoParamsPath()))
        return;
    // As in WriteIni, the PLC values are fetched before the lock is taken and before the copy in v
    // is made.
    const int32_t closedDifference = GetProbesClosedDifference();
    const double closedDifferenceMM = GetProbesClosedDifferenceMM();
    const TCorvanProbeValues v = Get();
    std::lock_guard<TSettingsFileMutex> files(SettingsFileLock());
    WithRetries("Writing the probe settings to " + OptoParamsPath(), [&] {
        TVdlMemIniFile opto(OptoParamsPath());
        opto.WriteInteger("Probe", "Analog0Lower", v.FAnalog0Lower);
        opto.WriteInteger("Probe", "Analog0Upper", v.FAnalog0Upper);
        opto.WriteInteger("Probe", "ProbesClosedDifference", closedDifference);
        opto.WriteDouble("Probe", "ProbesClosedDiffMM", closedDifferenceMM);
        opto.WriteDouble("Probe", "Z0", v.FZ0);
        opto.WriteDouble("Probe", "FactorZAnalogLower", v.FFactorZAnalogLower);
        opto.WriteDouble("Probe", "FactorZAnalogUpper", v.FFactorZAnalogUpper);
        opto.WriteDouble("Probe", "ProbeResolutionCurvature", v.FProbeResolutionCurvature);
        opto.WriteDouble("Probe", "ProbeResolutionLens", v.FProbeResolutionLens);
        opto.WriteDouble("Probe", "ProbeResolutionCalibration", v.FProbeResolutionCalibration);
        opto.WriteInteger("Probe", "ProbeType", v.FProbeType + 1);
        opto.WriteDouble("Probe", "CalibPosX", v.FCalibPosX);
        opto.WriteDouble("Probe", "CalibPosY", v.FCalibPosY);
        opto.WriteDouble("Probe", "CalibPosZ", v.FCalibPosZ);
        opto.UpdateFile();
    });
}

// Turns an analog reading into millimetres: the distance from the zero reading divided by the
// factor, plus the height of the probe below Z0. With a zero reading of 1000, a factor of 500, Z0
// of 76 and z of 56, a reading of 2000 gives 1000 / 500 + 20 = 22.0.
double TCorvanProbeConfiguration::AnalogToMMUpper(int32_t analogValue, double z) const {
    const TCorvanProbeValues v = Get();
    // The comparison is negated so that a factor that is not a number is refused as well. A factor
    // of exactly kMinUsableFactor is refused too.
    if (!(v.FFactorZAnalogUpper > kMinUsableFactor))
        return -1.0;
    return (analogValue - v.FAnalog0Upper) / v.FFactorZAnalogUpper + (v.FZ0 - z);
}

// The same calculation as AnalogToMMUpper with the lower tip's own zero reading and factor; Z0 is
// shared by both.
double TCorvanProbeConfiguration::AnalogToMMLower(int32_t analogValue, double z) const {
    const TCorvanProbeValues v = Get();
    if (!(v.FFactorZAnalogLower > kMinUsableFactor))
        return -1.0;
    return (analogValue - v.FAnalog0Lower) / v.FFactorZAnalogLower + (v.FZ0 - z);
}

int32_t TCorvanProbeConfiguration::MMToAnalogUpper(double mm, double z) const {
    const TCorvanProbeValues v = Get();
    // The Corvan:: prefix is needed: the member of the same name hides the free function, and
    // without the prefix the call would not compile with six arguments.
    return Corvan::MMToAnalogUpper(mm, z, v.FZ0, v.FFactorZAnalogUpper, v.FAnalog0Upper);
}

// Both factors have to be usable; one bad factor is enough for error 408. On success the text is
// cleared, so a message from an earlier call does not remain. Stored values are not changed.
int32_t TCorvanProbeConfiguration::Validate(std::string& errorString) const {
    // Only factors the conversions can use are valid: above 400 (below that they answer -1.0)
    // and at most 900.
    const TCorvanProbeValues v = Get();
    const auto usable = [](double f) { return f > kMinUsableFactor && f <= kMaxFactor; };
    if (usable(v.FFactorZAnalogLower) && usable(v.FFactorZAnalogUpper)) {
        errorString.clear();
        return 0;
    }
    errorString = GetErrorText(408);
    return 408;
}

// Prefers the PLC's value and remembers it, so a reading changes the stored configuration. Without
// a connection, or while element 69 holds INT32_MIN as the mark for no value, the last stored
// value is returned.
int32_t TCorvanProbeConfiguration::GetProbesClosedDifference() {
    constexpr int32_t kNoValue = INT32_MIN;
    TBRStrg* plc = Plc();
    if (plc != nullptr && plc->Connected()) {
        const int32_t plcValue = plc->BRInfoItem()->Element(69);
        if (plcValue != kNoValue)
            Change([&](TCorvanProbeValues& v) { v.FProbesClosedDifference = plcValue; });
    }
    return Get().FProbesClosedDifference;
}

// Works like GetProbesClosedDifference with element 71, which holds thousandths: 1250 is stored as
// 1.25. The test for the mark has to come before the division.
double TCorvanProbeConfiguration::GetProbesClosedDifferenceMM() {
    constexpr int32_t kNoValue = INT32_MIN;
    TBRStrg* plc = Plc();
    if (plc != nullptr && plc->Connected()) {
        const int32_t plcValue = plc->BRInfoItem()->Element(71);
        if (plcValue != kNoValue)
            Change([&](TCorvanProbeValues& v) { v.FProbesClosedDifferenceMM = plcValue / 1000.0; });
    }
    return Get().FProbesClosedDifferenceMM;
}

// ---------------------------------------------------------------- shared probe

namespace {

// Serves both as the complete set without host files and as the fallback for each missing entry in
// Read, so the two cases agree on every default.
TCorvanSharedProbeValues SharedProbeDefaults() {
    TCorvanSharedProbeValues d;
    d.fZInitialPosition = 56.0;
    d.fZMinimumPosition = 40.0;
    d.fZMaximumPosition = 72.0;
    d.fUpperTipStartLevel = 13.0;
    d.fMinimumDistProbeTipCAxis = 11.4;
    d.fCalibrationPlateThickness = 4.0;
    d.fProbeSpindleOffset = {-130.6749, 105.55};
    d.fThinLensThreshold = 1.0;
    d.fTipGradientThreshold = 100.0;
    return d;
}

}  // namespace

// Gathers the values from two host files: offsets and alarm thresholds from optoparams.ini, scan
// positions and tip measures from datilenti.txt. Answers 0 or 1000 with a text naming the missing
// file. Without host files the defaults are stored and the answer is 0.
int32_t TCorvanSharedProbeConfiguration::Read(std::string& errorString) {
    errorString.clear();
    if (!HostFilesUsed()) {
        Change([](TCorvanSharedProbeValues& v) { v = SharedProbeDefaults(); });
        return 0;
    }
    // Only optoparams.ini is tested. When it is missing, the function returns before Change and
    // the values held stay as they were.
    if (!FileExists(OptoParamsPath())) {
        errorString = FormatErrorText(1000, {OptoParamsPath()});
        return 1000;
    }
    std::lock_guard<TSettingsFileMutex> files(SettingsFileLock());
    TVdlMemIniFile opto(OptoParamsPath());
    TVdlMemIniFile dati(DatiLentiPath());
    const TCorvanSharedProbeValues d = SharedProbeDefaults();
    Change([&](TCorvanSharedProbeValues& v) {
        v.fProbeSpindleOffset.x = opto.ReadDouble("Setup", "ProbeXBias", d.fProbeSpindleOffset.x);
        v.fProbeSpindleOffset.y = opto.ReadDouble("Setup", "ProbeYBias", d.fProbeSpindleOffset.y);
        v.fThinLensThreshold =
            opto.ReadDouble("ProbeAlarms", "ThinLensThreshold", d.fThinLensThreshold);
        v.fTipGradientThreshold =
            opto.ReadDouble("ProbeAlarms", "TipGradientThreshold", d.fTipGradientThreshold);
        v.fZInitialPosition = dati.ReadDouble("DatiGenerali", "ZINI_SCAN", d.fZInitialPosition);
        v.fZMinimumPosition = dati.ReadDouble("DatiGenerali", "ZMIN_SCAN", d.fZMinimumPosition);
        v.fZMaximumPosition = dati.ReadDouble("DatiGenerali", "ZMAX_SCAN", d.fZMaximumPosition);
        v.fUpperTipStartLevel =
            dati.ReadDouble("DatiGenerali", "TLAV_SCANUP", d.fUpperTipStartLevel);
        v.fMinimumDistProbeTipCAxis =
            dati.ReadDouble("DatiGenerali", "DISTMIN_TASTA", d.fMinimumDistProbeTipCAxis);
        v.fCalibrationPlateThickness =
            dati.ReadDouble("DatiGenerali", "FORCELLA_SCAN", d.fCalibrationPlateThickness);
    });
    return 0;
}

// Copies the scan positions and tip measures into the "Probe" section of optoparams.ini under the
// names they have in datilenti.txt. Read does not use these copies; it takes the values from
// datilenti.txt. The spindle offset and the two thresholds are not written.
void TCorvanSharedProbeConfiguration::WriteToOptoParams() {
    if (!HostFilesUsed() || !FileExists(OptoParamsPath()))
        return;
    const TCorvanSharedProbeValues v = Get();
    std::lock_guard<TSettingsFileMutex> files(SettingsFileLock());
    WithRetries("Writing the shared probe settings to " + OptoParamsPath(), [&] {
        TVdlMemIniFile opto(OptoParamsPath());
        opto.WriteDouble("Probe", "ZINI_SCAN", v.fZInitialPosition);
        opto.WriteDouble("Probe", "ZMIN_SCAN", v.fZMinimumPosition);
        opto.WriteDouble("Probe", "ZMAX_SCAN", v.fZMaximumPosition);
        opto.WriteDouble("Probe", "TLAV_SCANUP", v.fUpperTipStartLevel);
        opto.WriteDouble("Probe", "DISTMIN_TASTA", v.fMinimumDistProbeTipCAxis);
        opto.WriteDouble("Probe", "FORCELLA_SCAN", v.fCalibrationPlateThickness);
        opto.UpdateFile();
    });
}

// ---------------------------------------------------------------- timers

const TCorvanTimerInfo& CorvanTimerInfo(int index) {
    return kTimers[index];
}

void TCorvanTimer::ReadIni() {
    ReadIniFor(ConnectionMode());
}

// Takes the mode as a parameter, so timers can be loaded for a mode other than the current one.
// The complete set is built first and then stored at once, replacing values given to SetTimer
// before.
void TCorvanTimer::ReadIniFor(int connectionMode) {
    TCorvanTimerValues v;
    if (connectionMode >= 2) {
        for (int i = 0; i < kCorvanTimerCount; ++i)
            v.values[i] = kTimers[i].defaultMs;
    } else {
        std::lock_guard<TSettingsFileMutex> files(SettingsFileLock());
        TVdlMemIniFile opto(OptoParamsPath());
        for (int i = 0; i < kCorvanTimerCount; ++i)
            v.values[i] = opto.ReadInteger("Timer", kTimers[i].key, kTimers[i].defaultMs);
    }
    Change([&](TCorvanTimerValues& stored) { stored = v; });
}

// Hands all timer values to the PLC object under their PLC indexes and then starts one download
// for the whole set. Without a PLC object nothing happens, and the call has to be made again once
// there is one.
void TCorvanTimer::DownloadTimer() {
    TBRStrg* plc = Plc();
    if (plc == nullptr)
        return;
    const TCorvanTimerValues v = Get();
    for (int i = 0; i < kCorvanTimerCount; ++i)
        plc->SetBRTimerValue(kTimers[i].brTimerIndex, v.values[i]);
    plc->DownloadBRTimer();
}

// Answers whether the value differs from the one held, so a caller can tell if a download is
// needed. Neither the PLC nor a file is touched here. An index out of range changes nothing and
// also answers false.
bool TCorvanTimer::SetTimer(int index, int32_t ms) {
    if (index < 0 || index >= kCorvanTimerCount)
        return false;
    bool changed = false;
    Change([&](TCorvanTimerValues& v) {
        changed = v.values[index] != ms;
        v.values[index] = ms;
    });
    return changed;
}

// ---------------------------------------------------------------- instances

TCorvanServerConfiguration& ServerConfiguration() {
    return Runtime().Server;
}
TCorvanToolConfiguration& ToolConfiguration() {
    return Runtime().Tool;
}
TCorvanCoordinateSystemConfiguration& CoordinateSystemConfiguration() {
    return Runtime().CoordinateSystem;
}
TCorvanProbeConfiguration& ProbeConfiguration() {
    return Runtime().Probe;
}
TCorvanSharedProbeConfiguration& SharedProbeConfiguration() {
    return Runtime().SharedProbe;
}
TCorvanTimer& CorvanTimer() {
    return Runtime().Timer;
}

// Each call loads CorvanServer.ini afresh, changes its own entries and writes the file before the
// next one starts, so the later groups keep what the earlier ones saved. A write that fails after
// all tries is logged and does not stop the following groups. The coordinate offsets, shared probe
// values and timers are not saved here.
void WriteConfiguration() {
    ServerConfiguration().WriteIni();
    ToolConfiguration().WriteIni();
    ProbeConfiguration().WriteIni();
}

// Collects the settings of several groups into the single structure meant for the PLC. It only
// reads the files' values already in memory, so the groups must have been loaded before.
TBRConfigValues BRConfigFromConfiguration() {
    const TCorvanServerValues server = ServerConfiguration().Get();
    const TCorvanToolValues tool = ToolConfiguration().Get();
    const TCorvanSharedProbeValues shared = SharedProbeConfiguration().Get();
    TCorvanProbeConfiguration& probeConfiguration = ProbeConfiguration();
    // Fetched before the copy of the probe values, since the call may store a newer value from the
    // PLC. The copy then holds that value too.
    const int32_t closedDifference = probeConfiguration.GetProbesClosedDifference();
    const TCorvanProbeValues probe = probeConfiguration.Get();
    TBRConfigValues c;
    c.Tool1AbsolutePosition = tool.FTool1AbsolutePosition;
    for (int t = 0; t < 7; ++t)
        c.ToolLengths[t] = tool.FToolLengths[t];
    c.SensorZPosition = tool.FSensorZPosition;
    c.DefaultTool = tool.FDefaultTool;
    for (int a = 0; a < kAxisCount; ++a) {
        // Each axis takes four neighbouring places, in the order limit, distance, speed,
        // acceleration. Axis 2 fills the indexes 8 to 11, so its speed is at index 10.
        const TLogAxisBacklashParameterSet& b = server.FAxesBacklashParameters[a];
        c.AxesBacklashParameters[4 * a + 0] = b.LowerLimit;
        c.AxesBacklashParameters[4 * a + 1] = b.Distance;
        c.AxesBacklashParameters[4 * a + 2] = b.Speed;
        c.AxesBacklashParameters[4 * a + 3] = b.Acceleration;
    }
    c.LoaderType = server.FLoaderType;
    c.EOB = server.FEOB;
    c.AutomationResetPositionC = server.FAutomationResetPositions[laC];
    c.ValveType = server.FValveType;
    c.ToolChangeCheckViceEmpty = server.FToolChangeCheckViceEmpty;
    // The start level of the upper tip is held in millimetres, but is passed on as an analog
    // value, converted for the initial Z position. With the defaults this is the reading for 13.0
    // mm at Z 56.0. The result depends on the probe's zero reading, factor and Z0, so it has to be
    // built again after a calibration.
    c.ProbeElement0 =
        probeConfiguration.MMToAnalogUpper(shared.fUpperTipStartLevel, shared.fZInitialPosition);
    c.ZMinimumPosition = shared.fZMinimumPosition;
    c.ZMaximumPosition = shared.fZMaximumPosition;
    c.ProbesClosedDifference = closedDifference;
    c.OffsetX = CoordinateSystemConfiguration().GetOffset(laX);
    c.ProbeSpindleOffsetX = shared.fProbeSpindleOffset.x;
    c.ThinLensThreshold = shared.fThinLensThreshold;
    c.TipGradientThreshold = shared.fTipGradientThreshold;
    c.ProbeType = probe.FProbeType;
    c.CalibPosX = probe.FCalibPosX;
    c.CalibPosY = probe.FCalibPosY;
    c.CalibPosZ = probe.FCalibPosZ;
    c.Z0 = probe.FZ0;
    c.Analog0Lower = probe.FAnalog0Lower;
    c.Analog0Upper = probe.FAnalog0Upper;
    c.FactorZAnalogLower = probe.FFactorZAnalogLower;
    c.FactorZAnalogUpper = probe.FFactorZAnalogUpper;
    return c;
}

}  // namespace Corvan
