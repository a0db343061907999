/*
 * Loads the machine server's shared library at run time, finds its exports by name and keeps their
 * addresses in tables indexed by action, state, value and timer. Connect drives the way up: load,
 * library version check, binding, callbacks, connection, PLC version check, default settings and
 * then the polling thread. Close drives the way down: polling stops first, then Unload waits for
 * the calls in flight and frees the library. The unloading flag and the count of running calls let
 * Unload hold back while a call is still inside. The server reaches the link through two free
 * functions and one global pointer.
 */
#include "src/machine/BnrInterface.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "src/machine/BnrBinding.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"

using K = BnrEntryKind;

// The names stand in the order of the BnrLifecycle enum, because Load puts the address of name i
// into slot i: SetCallBackFunctions is index 3 in both. A swapped pair would still link and then
// be called through the wrong signature.
const char* const kBnrLifecycleNames[BnrLifecycle::kCount] = {
    "Execute",          "CloseConnection", "OpenConnection", "SetCallBackFunctions",
    "GetVersionString", "ShutDownControl"};

// The same rule holds against BnrSingle: GetCorvanServerDllVersion is index 8 in both, and Load
// looks it up ahead of the rest. The array is sized by kCount, so the compiler rejects a name too
// many but not one too few; a forgotten name shifts the later ones and leaves a null pointer at
// the end for dlsym.
const char* const kBnrSingleNames[BnrSingle::kCount] = {"GetFeedRate",
                                                        "AbsoluteMove",
                                                        "VelocityMove",
                                                        "GetVelocityMoveStatus",
                                                        "GetAxisPosition",
                                                        "GetSpindleRPM",
                                                        "GetToolLength",
                                                        "SetToolLength",
                                                        "GetCorvanServerDllVersion",
                                                        "GetCorvanBnRDllVersion",
                                                        "GetPlcVersion",
                                                        "GetBnRRunTimeVersion",
                                                        "SetChuckPressure",
                                                        "LoaderTestCycles",
                                                        "IsAxisHome",
                                                        "IsAxisAtHomeSwitch",
                                                        "SetSpindleType",
                                                        "IsAxisAtLimit",
                                                        "HomeAxis",
                                                        "SetProbeSettings",
                                                        "SetProbeSettingsEx",
                                                        "SetBacklashCompensation",
                                                        "SetLogOptions",
                                                        "GetTraysSensedAtInlet",
                                                        "GetTraysSensedAtStopper1",
                                                        "GetTraysSensedAtStopper2",
                                                        "GetTraysSensedAtStopper3",
                                                        "ResetTraysSensedCounters",
                                                        "GetBarcode",
                                                        "GetLensAtChuck",
                                                        "GetLensProbeReading",
                                                        "SetResetPos",
                                                        "GetResetPos",
                                                        "IsConveyorLocked",
                                                        "IsTraySensed",
                                                        "SetToolChangeCheckViceEmpty",
                                                        "GetToolChangeCheckViceEmpty",
                                                        "SendPLCRequest",
                                                        "GetPLCRequestStatus",
                                                        "GetPLCRequestResult",
                                                        "GetPLCInfo"};

// Row i belongs to BnrAction value i, and its kind tells which signature the address is called
// through, so a new action needs its enum value and its row at the same place. A row too few
// leaves a zeroed row of kind kNone at the end, which BindTables skips without a log line.
const BnrTableEntry kBnrActions[BnrAction::kCount] = {
    {"OpenFrontDoor", K::kInt},
    {"CloseFrontDoor", K::kInt},
    {"OpenLensClamp", K::kInt},
    {"CloseLensClamp", K::kInt},
    {"PivotLensClampOverChuck", K::kInt},
    {"PivotLensClampOpen", K::kInt},
    {"OpenToolStore", K::kInt},
    {"CloseToolStore", K::kInt},
    {"ExtendToolStore", K::kInt},
    {"RetractToolStore", K::kInt},
    {"OpenSpindleClamp", K::kInt},
    {"CloseSpindleClamp", K::kInt},
    {"OpenProbes", K::kInt},
    {"CloseProbes", K::kInt},
    {"LowerProbe", K::kInt},
    {"RaiseProbe", K::kInt},
    {"MistOn", K::kInt},
    {"MistOff", K::kInt},
    {"OpenAutomationDoor", K::kInt},
    {"CloseAutomationDoor", K::kInt},
    {"MoveSlideIn", K::kInt},
    {"MoveSlideOut", K::kInt},
    {"MoveArmDown", K::kInt},
    {"MoveArmUp", K::kInt},
    {"PivotArmIn", K::kInt},
    {"PivotArmOut", K::kInt},
    {"VacuumOn", K::kInt},
    {"VacuumOff", K::kInt},
    {"SpindleOff", K::kInt},
    {"Cup1FaceDown", K::kInt},
    {"Cup2FaceDown", K::kInt},
    {"Vacuum1On", K::kInt},
    {"Vacuum1Off", K::kInt},
    {"Vacuum2On", K::kInt},
    {"Vacuum2Off", K::kInt},
    {"Air1On", K::kInt},
    {"Air1Off", K::kInt},
    {"Air2On", K::kInt},
    {"Air2Off", K::kInt},
    {"BeltForward", K::kInt},
    {"BeltReverse", K::kInt},
    {"BeltStop", K::kInt},
    {"LockTray", K::kInt},
    {"UnlockTray", K::kInt},
    {"TriggerBarcode", K::kInt},
    {"AcknowledgeErrors", K::kInt},
    {"ShutDownControl", K::kVoid},
    {"EnableRemote", K::kInt},
    {"IonizerOn", K::kInt},
    {"IonizerOff", K::kInt},
    {"AirBlowIonizerOn", K::kInt},
    {"AirBlowIonizerOff", K::kInt},
    {"LoaderEnduranceTest", K::kIntWithOn},
    {"LoaderEnduranceTestStepwise", K::kIntWithOn},
    {"LoaderEnduranceTestStep", K::kInt},
    {"LoaderTestCycles", K::kInt},
    {"DisableRemote", K::kInt},
    {"TurnOnDrives", K::kVoid},
    {"Stop", K::kVoid},
    {"TurnMisterAirOn", K::kInt},
    {"TurnMisterAirOff", K::kInt}};

// kBool and kValue differ in the width of the answer, a uint8 against an int32, so the kind must
// match the export: of a raw value of 256 the uint8 signature would keep the low byte, 0. Binding
// cannot notice a mismatch, because dlsym finds names and knows nothing of types.
const BnrTableEntry kBnrStates[BnrState::kCount] = {{"IsFrontDoorOpen", K::kBool},
                                                    {"IsFrontDoorClosed", K::kBool},
                                                    {"IsTopCoverOpen", K::kValue},
                                                    {"IsSideEstopPressed", K::kValue},
                                                    {"IsHandEstopPressed", K::kValue},
                                                    {"IsAirPressureLow", K::kBool},
                                                    {"IsChillerOverheated", K::kValue},
                                                    {"IsLensClampOpen", K::kBool},
                                                    {"IsLensClampClosed", K::kBool},
                                                    {"IsPivotLensClampOverChuck", K::kBool},
                                                    {"IsPivotLensClampOpen", K::kBool},
                                                    {"IsToolStoreOpen", K::kBool},
                                                    {"IsToolStoreClosed", K::kBool},
                                                    {"IsToolStoreExtended", K::kBool},
                                                    {"IsToolStoreRetracted", K::kBool},
                                                    {"IsSpindleClampOpen", K::kBool},
                                                    {"IsSpindleClampClosed", K::kBool},
                                                    {"IsUpperProbeOpen", K::kBool},
                                                    {"IsLowerProbeOpen", K::kBool},
                                                    {"IsUpperProbeClosed", K::kBool},
                                                    {"IsLowerProbeClosed", K::kBool},
                                                    {"IsProbeLowered", K::kBool},
                                                    {"IsProbeRaised", K::kBool},
                                                    {"IsStartPressed", K::kValue},
                                                    {"IsAutomationDoorOpen", K::kBool},
                                                    {"IsAutomationDoorClosed", K::kBool},
                                                    {"IsSlideIn", K::kBool},
                                                    {"IsSlideOut", K::kBool},
                                                    {"IsArmDown", K::kBool},
                                                    {"IsArmUp", K::kBool},
                                                    {"IsArmIn", K::kBool},
                                                    {"IsArmOut", K::kBool},
                                                    {"IsSpindleOn", K::kBool},
                                                    {"IsSpindleOff", K::kBool},
                                                    {"IsCup1FaceDown", K::kBool},
                                                    {"IsCup2FaceDown", K::kBool},
                                                    {"IsVacuum1Sensed", K::kBool},
                                                    {"IsVacuum2Sensed", K::kBool},
                                                    {"IsAir1On", K::kBool},
                                                    {"IsAir1Off", K::kBool},
                                                    {"IsAir2On", K::kBool},
                                                    {"IsAir2Off", K::kBool},
                                                    {"IsTrayLocked", K::kBool},
                                                    {"IsRemoteEnabled", K::kBool},
                                                    {"IsToolLengthSensorPressed", K::kValue},
                                                    {"IsVacuumOK", K::kBool},
                                                    {"IsWaterLevelOK", K::kBool},
                                                    {"IsLoaderEnduranceTestOn", K::kValue},
                                                    {"IsLoaderEnduranceTestStepwiseOn", K::kValue},
                                                    {"IsToolInstalled", K::kValue},
                                                    {"IsErrorState", K::kValue},
                                                    {"IsDrivesOn", K::kValue},
                                                    {"IsMoveAxisActive", K::kBool},
                                                    {"IsStopped", K::kBool},
                                                    {"IsAxesDataAvailable", K::kBool}};

// Getters and setters share the BnrDouble index, so this table and the next must keep the same
// order: index 3 is GetXBias here and SetXBias there.
const BnrTableEntry kBnrDoubleGetters[BnrDouble::kCount] = {
    {"GetTool1PositionX", K::kDoubleGet},
    {"GetTool1PositionY", K::kDoubleGet},
    {"GetTool1PositionZ", K::kDoubleGet},
    {"GetXBias", K::kDoubleGet},
    {"GetYBias", K::kDoubleGet},
    {"GetZBias", K::kDoubleGet},
    {"GetCNCHomeABias", K::kDoubleGet},
    {"GetCNCHomeCBias", K::kDoubleGet},
    {"GetCAxisLoadPos", K::kDoubleGet},
    {"GetAxisBias", K::kDoubleGet},
    {"GetABiasVirel", K::kDoubleGet},
    {"GetProbeXBias", K::kDoubleGet},
    {"GetProbeYBias", K::kDoubleGet},
    {"GetThinLensThreshold", K::kDoubleGet},
    {"GetTipGradientThreshold", K::kDoubleGet},
    {"GetInitialProbingPosition", K::kDoubleGet},
    {"GetMinProbingPosition", K::kDoubleGet},
    {"GetMaxProbingPosition", K::kDoubleGet},
    {"GetUpperTipStartLevel", K::kDoubleGet},
    {"GetMinDistProbeTipsCAxis", K::kDoubleGet},
    {"GetCalibrationPlateThickness", K::kDoubleGet},
    {"GetFactorZAnalogLower", K::kDoubleGet},
    {"GetFactorZAnalogUpper", K::kDoubleGet},
    {"GetZ0", K::kDoubleGet},
    {"LowerProbeValue", K::kDoubleGet},
    {"UpperProbeValue", K::kDoubleGet},
    {"GetProbeCalibPosX", K::kDoubleGet},
    {"GetProbeCalibPosY", K::kDoubleGet},
    {"GetProbeCalibPosZ", K::kDoubleGet},
    {"GetSensorZPosition", K::kDoubleGet},
    {"GetCalibrationSpeed", K::kDoubleGet}};

// Indexes 24 and 25 are empty because LowerProbeValue and UpperProbeValue have no setter. The
// empty rows keep the later setters in step with their getters: without them SetProbeCalibPosX
// would land in slot 24 instead of 26.
const BnrTableEntry kBnrDoubleSetters[BnrDouble::kCount] = {
    {"SetTool1PositionX", K::kDoubleSet},
    {"SetTool1PositionY", K::kDoubleSet},
    {"SetTool1PositionZ", K::kDoubleSet},
    {"SetXBias", K::kDoubleSet},
    {"SetYBias", K::kDoubleSet},
    {"SetZBias", K::kDoubleSet},
    {"SetCNCHomeABias", K::kDoubleSet},
    {"SetCNCHomeCBias", K::kDoubleSet},
    {"SetCAxisLoadPos", K::kDoubleSet},
    {"SetAxisBias", K::kDoubleSet},
    {"SetABiasVirel", K::kDoubleSet},
    {"SetProbeXBias", K::kDoubleSet},
    {"SetProbeYBias", K::kDoubleSet},
    {"SetThinLensThreshold", K::kDoubleSet},
    {"SetTipGradientThreshold", K::kDoubleSet},
    {"SetInitialProbingPosition", K::kDoubleSet},
    {"SetMinProbingPosition", K::kDoubleSet},
    {"SetMaxProbingPosition", K::kDoubleSet},
    {"SetUpperTipStartLevel", K::kDoubleSet},
    {"SetMinDistProbeTipsCAxis", K::kDoubleSet},
    {"SetCalibrationPlateThickness", K::kDoubleSet},
    {"SetFactorZAnalogLower", K::kDoubleSet},
    {"SetFactorZAnalogUpper", K::kDoubleSet},
    {"SetZ0", K::kDoubleSet},
    {"", K::kNone},
    {"", K::kNone},
    {"SetProbeCalibPosX", K::kDoubleSet},
    {"SetProbeCalibPosY", K::kDoubleSet},
    {"SetProbeCalibPosZ", K::kDoubleSet},
    {"SetSensorZPosition", K::kDoubleSet},
    {"SetCalibrationSpeed", K::kDoubleSet}};

// Indexes 8 and 9 have no getter; in the setter table they are ConveyorLock and ConveyorUnlock.
const BnrTableEntry kBnrIntGetters[BnrInt::kCount] = {{"GetDefaultTool", K::kIntGet},
                                                      {"GetToolNumber", K::kIntGet},
                                                      {"GetSpindleType", K::kIntGet},
                                                      {"GetAnalog0Lower", K::kIntGet},
                                                      {"GetAnalog0Upper", K::kIntGet},
                                                      {"RawLowerProbeValue", K::kIntGet},
                                                      {"RawUpperProbeValue", K::kIntGet},
                                                      {"GetSpindleRPM", K::kIntGet},
                                                      {"", K::kNone},
                                                      {"", K::kNone},
                                                      {"GetValveType", K::kIntGet},
                                                      {"GetLoaderType", K::kIntGet},
                                                      {"GetProbesClosedDifference", K::kIntGet},
                                                      {"GetProbeType", K::kIntGet},
                                                      {"GetProbeCutOffFrequency", K::kIntGet},
                                                      {"GetTestHomeSwitchResult", K::kIntGet}};

// A pair need not be a get and a set of one name: index 7 is read by GetSpindleRPM and written by
// SpindleOn, the one setter here that answers an int32, hence its own kind. Indexes 2, 5, 6 and 15
// can be read but not set.
const BnrTableEntry kBnrIntSetters[BnrInt::kCount] = {{"SetDefaultTool", K::kIntSet},
                                                      {"SetToolNumber", K::kIntSet},
                                                      {"", K::kNone},
                                                      {"SetAnalog0Lower", K::kIntSet},
                                                      {"SetAnalog0Upper", K::kIntSet},
                                                      {"", K::kNone},
                                                      {"", K::kNone},
                                                      {"SpindleOn", K::kIntSetResult},
                                                      {"ConveyorLock", K::kIntSet},
                                                      {"ConveyorUnlock", K::kIntSet},
                                                      {"SetValveType", K::kIntSet},
                                                      {"SetLoaderType", K::kIntSet},
                                                      {"SetProbesClosedDifference", K::kIntSet},
                                                      {"SetProbeType", K::kIntSet},
                                                      {"SetProbeCutOffFrequency", K::kIntSet},
                                                      {"", K::kNone}};

// Plain names without a kind, since BindTables gives every timer the same one, void (int32). Name
// i must be that of BnrTimer value i.
const char* const kBnrTimerNames[BnrTimer::kCount] = {
    "SetSplashGuardTimeout",   "SetToolViceTimeout",         "SetScannerOnTime",
    "SetRequestTimeout",       "SetMoveProbesTimeout",       "SetStorageTimeout",
    "SetProbeTimeout",         "SetPivotLensClampTimeout",   "SetMoveToolStorageTimeout",
    "SetIonizerToolCalibTime", "SetLensClampTime",           "SetMisterTime",
    "SetProbeTipsCloseTime",   "SetProbeTipsCloseMFuncTime", "SetSpeedOkMFuncTimeout",
    "SetLoaderDownTime",       "SetVacuumOffBlowTime",       "SetVacuumOnTime",
    "SetVacuumOkTimeout",      "SetWaitForTrayTime",         "SetFlushTrayTime",
    "SetConveyorDelayTime",    "SetTrayClampDelayTime",      "SetTransOldTrayFromConveyorTime",
    "SetLoaderTapTime",        "SetLoaderTapDelayTime"};

namespace {

// The program's one server link, through which the two static callbacks reach it, and the
// callbacks running on the server's threads: the destructor withdraws the link and waits until
// none is running.
std::atomic<BnrInterface*> gInstance{nullptr};
std::atomic<int32_t> gCallbacksInFlight{0};

// Counts a callback in for as long as it lives, also when the callback leaves by an exception. It
// cannot be copied, because a copy would count down without having counted up, and Drain could
// then end too early.
class NCallbackEntry {
public:
    NCallbackEntry() { gCallbacksInFlight.fetch_add(1); }
    ~NCallbackEntry() { gCallbacksInFlight.fetch_sub(1); }
    NCallbackEntry(const NCallbackEntry&) = delete;
    NCallbackEntry& operator=(const NCallbackEntry&) = delete;
};

int32_t MessageBoxCallBack(int32_t code, const char* text, int32_t flags) {
    // Counts before it reads the link. The destructor goes the other way round, withdrawing the
    // link and then waiting for the count, so a callback is either waited for or finds null and
    // answers 0.
    const NCallbackEntry entry;
    BnrInterface* link = gInstance.load();
    return link != nullptr ? link->OnMessage(code, text, flags) : 0;
}

int32_t ExecFunctionCallBack(int32_t function, int32_t parameter, const char* text) {
    const NCallbackEntry entry;
    BnrInterface* link = gInstance.load();
    return link != nullptr ? link->OnExecFunction(function, parameter, text) : 0;
}

// How long Unload and the destructor wait for calls and callbacks still running.
constexpr uint32_t kDrainTimeoutMs = 10000;

// Polls the counter every millisecond until it reads 0, and gives up with false once more than 10
// s have passed. After false the counted calls may still be running, so what they use must not be
// freed. A counter that is already 0 answers true without a sleep.
template <typename Counter>
bool Drain(const Counter& counter) {
    const uint32_t start = GetMilliseconds();
    while (counter.load() > 0) {
        if (GetElapsedMilliseconds(start) > kDrainTimeoutMs) {
            return false;
        }
        NUtils::NClock::Sleep(1);
    }
    return true;
}

// Gives the last part of the path for the log lines: /a/b/c.so becomes c.so.
std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace

BnrInterface::BnrInterface(std::string libraryPath)
    : NThread(0, "BnrIo"),
      mLibraryPath(std::move(libraryPath)),
      mBinding(std::make_unique<Binding>()) {
    // From here on the callbacks reach this object. There is one pointer for the process, so a
    // link constructed later takes them over.
    gInstance.store(this);
    ClearBindings();
}

BnrInterface::~BnrInterface() {
    // The order of the steps is the library first, the thread next and the callbacks last, because
    // each of them may use this object until its own step has ended.
    Close();
    // Ends "BnrIo" for good; it no longer calls into the library.
    if (Terminate(kDrainTimeoutMs) == 0) {
        // A pass held up (an observer still busy, or a thread the processor has not run yet)
        // outlasts the program's time-out; the link must not go while its thread still uses it.
        NLog::Write(mLog, NLogCategory::Sys, 1,
                    "BnrIo thread did not end in time; waiting for it to end");
        WaitForEnd();
    }
    // Withdraws the link only if the pointer is still this one; a link constructed since then
    // keeps its place. The wait that follows is for callbacks that had read the pointer before.
    BnrInterface* self = this;
    gInstance.compare_exchange_strong(self, nullptr);
    Drain(gCallbacksInFlight);
}

// Places the library beside the running program, so the answer does not depend on the working
// directory. /proc/self/exe is Linux's link to the running executable. If it cannot be read, the
// answer is an empty path, which Load refuses with a log line of its own.
std::string BnrInterface::DefaultLibraryPath() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return std::string();
    }
    return (program.parent_path() / kLibraryFileName).string();
}

// Turns false as soon as unloading starts, although the handle is still set. After an unload that
// timed out it stays false, because the flag is then left up.
bool BnrInterface::IsLoaded() const {
    return mLibrary.load() != nullptr && !mUnloading.load();
}

// Puts every slot back to null, so NCall::Entry gives null afterwards and not an address inside a
// library that is gone.
void BnrInterface::ClearBindings() {
    *mBinding = Binding();
}

// Answers true when the library is ready, also when it already was, in which case nothing is bound
// again. It answers false when the library cannot be opened, and throws when the library is too
// old.
bool BnrInterface::Load() {
    if (IsLoaded()) {
        return true;
    }
    NLog::Write(mLog, NLogCategory::Sys, 4, "Loading CorvanBnr");
    void* handle = nullptr;
    // Only an absolute path is tried. dlopen would search the system's library directories for a
    // bare name and resolve a relative path against the working directory, so either could pick up
    // a different file.
    if (!mLibraryPath.empty() && std::filesystem::path(mLibraryPath).is_absolute()) {
        // RTLD_NOW resolves the library's own references here, so a missing dependency fails the
        // load and not some later call. RTLD_LOCAL keeps its symbols from being used to resolve
        // libraries loaded afterwards.
        handle = ::dlopen(mLibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (handle == nullptr) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Unable to load CorvanBnR.dll");
        // dlerror is asked only when dlopen was really tried; for a path refused above there would
        // be no matching error to report.
        const char* reason = mLibraryPath.empty() ? "no library path is set"
                             : !std::filesystem::path(mLibraryPath).is_absolute()
                                 ? "the library path is not absolute"
                                 : ::dlerror();
        NLog::Write(mLog, NLogCategory::Sys, 1, "Server library <%s>: %s", mLibraryPath.c_str(),
                    reason != nullptr ? reason : "");
        return false;
    }
    ClearBindings();
    for (int32_t i = 0; i < BnrLifecycle::kCount; ++i) {
        mBinding->lifecycle[i] = ::dlsym(handle, kBnrLifecycleNames[i]);
    }
    // The version is asked before anything else is bound.
    mBinding->single[BnrSingle::GetCorvanServerDllVersion] =
        ::dlsym(handle, kBnrSingleNames[BnrSingle::GetCorvanServerDllVersion]);
    // The handle must be stored before the version is asked, because NCall gives out no entry
    // while mLibrary is null.
    mLibrary.store(handle);

    const uint32_t version = GetDllVersionNumber();
    // A version that could not be read comes back as 0, below any nonzero minimum, and so ends
    // here too. Connect does not catch the exception, so it goes on to Connect's caller.
    if (version < kMinimumDllVersion) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "DLL is too old <%u> instead of <%u>", version,
                    kMinimumDllVersion);
        mDllVersionGood.store(false);
        mConnected.store(false);
        throw NException(kDllTooOld, std::string());
    }
    // A missing export is not logged here. Its slot is null, and NCall::Entry then answers null
    // when somebody wants to call it. The version entry is simply looked up a second time.
    for (int32_t i = 0; i < BnrSingle::kCount; ++i) {
        mBinding->single[i] = ::dlsym(handle, kBnrSingleNames[i]);
    }
    BindTables();
    return true;
}

// Fills the indexed tables from the library that Load has just stored. A missing export costs a
// log line and leaves its slot null but does not fail the load, so a server without IonizerOn, for
// example, still serves the other actions.
void BnrInterface::BindTables() {
    void* handle = mLibrary.load();
    const std::string file = FileNameOf(mLibraryPath);
    // The slot comes in by reference so that one lambda can fill every table; the format tells in
    // the log which table the missing name belongs to.
    auto bind = [&](const BnrTableEntry& entry, void*& slot, const char* format) {
        // A row without an export keeps the null that ClearBindings gave its slot, and is not
        // reported as missing.
        if (entry.kind == BnrEntryKind::kNone) {
            return;
        }
        slot = ::dlsym(handle, entry.name);
        if (slot == nullptr) {
            NLog::Write(mLog, NLogCategory::Sys, 1, format, file.c_str(), entry.name);
        }
    };
    for (int32_t i = 0; i < BnrAction::kCount; ++i) {
        bind(kBnrActions[i], mBinding->actions[i], "Unable to link %s with action <%s>");
    }
    for (int32_t i = 0; i < BnrState::kCount; ++i) {
        bind(kBnrStates[i], mBinding->states[i], "Unable to link %s with state <%s>");
    }
    for (int32_t i = 0; i < BnrDouble::kCount; ++i) {
        bind(kBnrDoubleGetters[i], mBinding->doubleGetters[i],
             "Unable to link %s with get double function <%s>");
        bind(kBnrDoubleSetters[i], mBinding->doubleSetters[i],
             "Unable to link %s with set double function <%s>");
    }
    for (int32_t i = 0; i < BnrInt::kCount; ++i) {
        bind(kBnrIntGetters[i], mBinding->intGetters[i],
             "Unable to link %s with get int function <%s>");
        bind(kBnrIntSetters[i], mBinding->intSetters[i],
             "Unable to link %s with set int function <%s>");
    }
    for (int32_t i = 0; i < BnrTimer::kCount; ++i) {
        // The timer table has no kinds, so a full entry is made on the spot. Any kind but kNone
        // would bind here, as bind does not look at the signature.
        bind({kBnrTimerNames[i], BnrEntryKind::kIntSet}, mBinding->timers[i],
             "Unable to link %s with timer function <%s>");
    }
}

uint32_t BnrInterface::GetDllVersionNumber() {
    // The parts start at -1, which no real version has, so a part that was not filled in is
    // noticed. One such part is enough to make the whole answer 0.
    int32_t major = -1;
    int32_t minor = -1;
    int32_t release = -1;
    int32_t build = -1;
    GetCorvanServerDllVersion(major, minor, release, build);
    if (major < 0 || minor < 0 || release < 0 || build < 0) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Unable to get DLL version");
        return 0;
    }
    NLog::Write(mLog, NLogCategory::Sys, 6, "DLL Version = %d.%02d.%02d.%02d", major, minor,
                release, build);
    // Four int32 parts cannot overflow 64 bits here. A major of 430 gives 4300000000, more than a
    // uint32 holds, and is cut to UINT32_MAX; plain conversion would wrap it to a small number
    // that looks like an old version.
    const uint64_t number =
        ((static_cast<uint64_t>(major) * 100 + static_cast<uint64_t>(minor)) * 100 +
         static_cast<uint64_t>(release)) *
            1000 +
        static_cast<uint64_t>(build);
    return number > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(number);
}

uint32_t BnrInterface::GetPlcVersionNumber() {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    int32_t d = 0;
    GetPlcVersion(a, b, c, d);
    NLog::Write(mLog, NLogCategory::Sys, 6, "PLC Version = %d.%d.%d.%d", a, b, c, d);
    const int64_t number = ((static_cast<int64_t>(a) * 100 + b) * 100 + c) * 100 + d;
    return number < 0 ? 0 : number > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(number);
}

// Fails in two ways that a caller must tell apart: a library that cannot be loaded or a connection
// that cannot be opened ends in a plain return with mConnected false, while a library or a PLC
// that is too old ends in an exception.
void BnrInterface::Connect() {
    if (IsLoaded()) {
        return;
    }
    if (!Load()) {
        mConnected.store(false);
        ClearBindings();
        return;
    }
    // Registered before the connection is opened, so that what the server reports while opening it
    // already reaches the link.
    SetCallBackFunctions({MessageBoxCallBack, ExecFunctionCallBack});
    const int32_t answer = OpenConnection(kConnectionMode);
    NLog::Write(mLog, NLogCategory::Sys, 3, "Connect = %d", answer);
    if (answer != 0) {
        mConnectGood.store(false);
        mConnected.store(false);
        NLog::Write(mLog, NLogCategory::Sys, 1, "Unable to connect with PLC");
        return;
    }
    // mConnected is still false at this point, so entries that need the connection stay refused
    // until the PLC's version has passed.
    if (GetPlcVersionNumber() < kMinimumPlcVersion) {
        mPlcVersionGood.store(false);
        mConnected.store(false);
        NLog::Write(mLog, NLogCategory::Sys, 1, "PLC is too old <%u> instead of <%u>",
                    GetPlcVersionNumber(), kMinimumPlcVersion);
        throw NException(kPlcTooOld, std::string());
    }
    // Must come before SendDefaults: NCall::Entry gives out no entry that needs the connection
    // until this flag is up.
    mConnected.store(true);
    SendDefaults();
    // The flag goes up before the thread is resumed, so the thread does not start by finding
    // polling switched off.
    mPolling.store(true);
    Resume();
}

// Sends the start values of some timers and probing settings after a connect. When the axes' data
// do not become available it logs that and sends none of them; Connect carries on and starts
// polling all the same.
void BnrInterface::SendDefaults() {
    NLog::Write(mLog, NLogCategory::Sys, 6, "Wait for axes data to be ready");
    // Ten tries with 500 ms after each make a wait of about 5 s at most. The state is read once
    // more below, because it may have changed during the last sleep.
    for (int i = 0; i < 10 && !ReadState(BnrState::IsAxesDataAvailable); ++i) {
        NUtils::NClock::Sleep(500);
    }
    if (!ReadState(BnrState::IsAxesDataAvailable)) {
        NLog::Write(mLog, NLogCategory::Sys, 1,
                    "Axes data are not ready. Can't set default values");
        return;
    }
    // Times in milliseconds. Each row carries its own index, so the rows may stand in any order,
    // and a timer that is not listed is not touched here.
    const struct {
        int32_t index;
        int32_t ms;
    } timers[] = {{BnrTimer::RequestTimeout, 2000},
                  {BnrTimer::IonizerToolCalibTime, 1000},
                  {BnrTimer::LoaderDownTime, 2000},
                  {BnrTimer::VacuumOffBlowTime, 500},
                  {BnrTimer::VacuumOnTime, 1000},
                  {BnrTimer::VacuumOkTimeout, 1500},
                  {BnrTimer::WaitForTrayTime, 10000},
                  {BnrTimer::FlushTrayTime, 5000},
                  {BnrTimer::ConveyorDelayTime, 5000},
                  {BnrTimer::TrayClampDelayTime, 200},
                  {BnrTimer::TransOldTrayFromConveyorTime, 7000},
                  {BnrTimer::LoaderTapTime, 200},
                  {BnrTimer::LoaderTapDelayTime, 500}};
    for (const auto& timer : timers) {
        SetTimer(timer.index, timer.ms);
    }
    // Works like the timers, by index and not by place. The initial probing position lies midway
    // between the two limits, (40 + 72) / 2 = 56, so moving one limit alone takes it out of the
    // middle.
    const struct {
        int32_t index;
        double value;
    } values[] = {
        {BnrDouble::ProbeXBias, -132.0},           {BnrDouble::ProbeYBias, 104.0},
        {BnrDouble::ThinLensThreshold, -1.0},      {BnrDouble::TipGradientThreshold, 100.0},
        {BnrDouble::InitialProbingPosition, 56.0}, {BnrDouble::MinProbingPosition, 40.0},
        {BnrDouble::MaxProbingPosition, 72.0},     {BnrDouble::UpperTipStartLevel, 13.0},
        {BnrDouble::MinDistProbeTipsCAxis, 30.0},  {BnrDouble::CalibrationPlateThickness, 4.0}};
    for (const auto& value : values) {
        SetDoubleValue(value.index, value.value);
    }
}

// Switches polling off and waits up to 10 s for the pass that is running. The flag is cleared
// before the wake-up, so a thread woken from its sleep already sees it down. False means that a
// pass is still running and may be inside the library.
bool BnrInterface::StopPolling() {
    mPolling.store(false);
    Wake();
    const uint32_t start = GetMilliseconds();
    while (mPassRunning.load()) {
        if (GetElapsedMilliseconds(start) > kDrainTimeoutMs) {
            return false;
        }
        NUtils::NClock::Sleep(1);
    }
    return true;
}

void BnrInterface::Close() {
    // "BnrIo" must have stopped calling into the library before the library is freed. A pass
    // that hangs in an export keeps the library loaded rather than free code under it.
    if (!StopPolling()) {
        NLog::Write(mLog, NLogCategory::Sys, 1,
                    "The polling thread did not stop: the server library stays loaded");
        // On this path the flag is not lowered again: NCall refuses new calls and Unload returns
        // at once, while the library's code stays in memory for the pass that hangs in it.
        mUnloading.store(true);
        return;
    }
    Unload();
}

// Does nothing when no library is loaded, or when an earlier unload is still waiting or has timed
// out, so calling Close again, as the destructor may, changes nothing here.
void BnrInterface::Unload() {
    void* handle = mLibrary.load();
    if (handle == nullptr || mUnloading.load()) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Sys, 3, "Unloading CorvanBnr");
    // Has to be raised before the drain: later NCall objects still count themselves for a moment
    // but get no entry, so the wait is for calls that were let in earlier.
    mUnloading.store(true);
    // After a time-out the flag stays up and the bindings stay as they are. The calls inside can
    // finish in code that is still loaded, and new ones are refused.
    if (!Drain(mCallsInFlight)) {
        NLog::Write(mLog, NLogCategory::Sys, 1,
                    "Calls into the server library still run: it stays loaded");
        return;
    }
    // The address is taken out before the bindings are cleared and is called directly, since NCall
    // would refuse it while the unloading flag is up.
    auto closeConnection = reinterpret_cast<BnrApi::CloseConnection>(
        mBinding->lifecycle[BnrLifecycle::CloseConnection]);
    ClearBindings();
    // The connection is closed while the library is still in memory and after the calls in flight
    // have ended. A library without this export is freed without the call.
    if (closeConnection != nullptr) {
        closeConnection();
    }
    ::dlclose(handle);
    // Cleared before the unloading flag goes down. In the other order IsLoaded would answer true
    // for a moment, and NCall would give out calls for a handle that is already closed.
    mLibrary.store(nullptr);
    // Unloaded for good: a later Connect may load the library again.
    mUnloading.store(false);
}

// Logs that an entry without an address was wanted. It keeps quiet while no library is loaded,
// because every slot is null then and the log would fill with lines that say nothing about a
// missing export.
void BnrInterface::NotLinked(const char* slot) const {
    if (IsLoaded()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "%s NOT LINKED", slot);
    }
}

// The same for a slot in an indexed table, with the index in the line: slot "states" and index 12
// give "states[12] NOT LINKED".
void BnrInterface::NotLinked(const char* slot, int32_t index) const {
    if (IsLoaded()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "%s[%d] NOT LINKED", slot, index);
    }
}

// An index outside the table gives an empty string and does not read past the end, so a caller can
// pass any number: 0 gives OpenFrontDoor, -1 gives "". The bounds are tested before the table is
// touched.
const char* BnrInterface::GetActionName(int32_t action) {
    return action >= 0 && action < BnrAction::kCount ? kBnrActions[action].name : "";
}

// Follows the same bounds rule as GetActionName; 0 gives IsFrontDoorOpen. The pointer refers to a
// string literal, so it stays valid for the whole run and the caller must not free it.
const char* BnrInterface::GetStateName(int32_t state) {
    return state >= 0 && state < BnrState::kCount ? kBnrStates[state].name : "";
}
