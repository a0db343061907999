// A stand-in for the machine server library in the machine tests: every export of the server's
// interface, defined against the server's own header (so a signature that drifts does not
// compile), forwarding its arguments to the hooks of the test program. Built three times: whole,
// without the state IsProbeRaised and the setter SetZ0, and without GetPlcVersion.

#include <cstring>

#include "server/runtime/CorvanExports.h"
#include "support/FakeServerAbi.h"

using fakeserver::FakeAnswer;
using fakeserver::FakeCall;
using fakeserver::FakeKind;

namespace {

fakeserver::FakeServerHooks* gHooks = nullptr;

FakeAnswer Forward(const FakeCall& call) {
    return gHooks != nullptr ? gHooks->Call(call) : FakeAnswer();
}

FakeAnswer Named(const char* name) {
    FakeCall call;
    call.name = name;
    return Forward(call);
}

FakeAnswer NamedInt(const char* name, int32_t value) {
    FakeCall call;
    call.name = name;
    call.i[0] = value;
    return Forward(call);
}

FakeAnswer NamedDouble(const char* name, double value) {
    FakeCall call;
    call.name = name;
    call.d[0] = value;
    return Forward(call);
}

void Out4(const FakeAnswer& answer, int32_t* a, int32_t* b, int32_t* c, int32_t* d) {
    if (!answer.outValid) {
        return;
    }
    if (a != nullptr)
        *a = answer.out[0];
    if (b != nullptr)
        *b = answer.out[1];
    if (c != nullptr)
        *c = answer.out[2];
    if (d != nullptr)
        *d = answer.out[3];
}

}  // namespace

// clang-format off
#define INT_VOID(X) \
    X(OpenFrontDoor) X(CloseFrontDoor) X(OpenLensClamp) X(CloseLensClamp) X(PivotLensClampOverChuck) \
    X(PivotLensClampOpen) X(OpenToolStore) X(CloseToolStore) X(ExtendToolStore) X(RetractToolStore) \
    X(OpenSpindleClamp) X(CloseSpindleClamp) X(OpenProbes) X(CloseProbes) X(CloseUpperProbeOnly) \
    X(LowerProbe) X(RaiseProbe) X(RaiseProbeUnsafe) X(MistOn) X(MistOff) X(TurnMisterAirOn) \
    X(TurnMisterAirOff) X(VacuumOn) X(VacuumOff) X(SpindleOff) X(IonizerOn) X(IonizerOff) \
    X(AirBlowIonizerOn) X(AirBlowIonizerOff) X(EnableRemote) X(DisableRemote) X(AcknowledgeErrors) \
    X(OpenAutomationDoor) X(CloseAutomationDoor) X(MoveSlideIn) X(MoveSlideOut) X(MoveArmUp) \
    X(MoveArmDown) X(PivotArmIn) X(PivotArmOut) X(Cup1FaceDown) X(Cup2FaceDown) X(Vacuum1On) \
    X(Vacuum1Off) X(Vacuum2On) X(Vacuum2Off) X(Air1On) X(Air1Off) X(Air2On) X(Air2Off) X(BeltForward) \
    X(BeltReverse) X(BeltStop) X(LockTray) X(UnlockTray) X(TriggerBarcode) X(LoaderEnduranceTestStep) \
    X(IsLoaderEnduranceTestOn) X(IsLoaderEnduranceTestStepwiseOn) X(GetIonizersEnabled) \
    X(GetTestHomeSwitchResult) X(IsDrivesOn) X(GetFeedRate) X(IsToolInstalled) X(IsTopCoverOpen) \
    X(IsSideEstopPressed) X(IsHandEstopPressed) X(IsChillerOverheated) X(IsStartPressed) X(IsErrorState) \
    X(IsToolLengthSensorPressed) X(LoaderTestCycles) X(GetTraysSensedAtInlet) X(GetTraysSensedAtStopper1) \
    X(GetTraysSensedAtStopper2) X(GetTraysSensedAtStopper3) X(GetBarcode) X(GetLensAtChuck) \
    X(GetLensProbeReading) X(GetSpindleRPM) X(GetProbesClosedDifference) X(GetProbeType) \
    X(GetProbeCutOffFrequency) X(GetDefaultTool) X(GetValveType) X(GetLoaderType) X(GetAnalog0Lower) \
    X(GetAnalog0Upper) X(GetToolNumber) X(GetSpindleType) X(ResetTraysSensedCounters) \
    X(RawUpperProbeValue) X(RawLowerProbeValue) X(GetCommandQueueCount)

#define BOOL_VOID_ALWAYS(X) \
    X(IsFrontDoorOpen) X(IsFrontDoorClosed) X(IsLensClampOpen) X(IsLensClampClosed) \
    X(IsPivotLensClampOverChuck) X(IsPivotLensClampOpen) X(IsToolStoreOpen) X(IsToolStoreClosed) \
    X(IsToolStoreExtended) X(IsToolStoreRetracted) X(IsSpindleClampOpen) X(IsSpindleClampClosed) \
    X(IsProbeLowered) X(IsSpindleOn) X(IsSpindleOff) X(IsAutomationDoorOpen) \
    X(IsAutomationDoorClosed) X(IsSlideIn) X(IsSlideOut) X(IsArmUp) X(IsArmDown) X(IsArmIn) X(IsArmOut) \
    X(IsCup1FaceDown) X(IsCup2FaceDown) X(IsVacuum1Sensed) X(IsVacuum2Sensed) X(IsAir1On) X(IsAir1Off) \
    X(IsAir2On) X(IsAir2Off) X(IsTrayLocked) X(IsRemoteEnabled) X(IsMoveAxisActive) X(IsStopped) \
    X(IsAirPressureLow) X(IsWaterLevelOK) X(IsVacuumOK) X(IsUpperProbeOpen) X(IsUpperProbeClosed) \
    X(IsLowerProbeOpen) X(IsLowerProbeClosed) X(IsAxesDataAvailable) X(GetToolChangeCheckViceEmpty)

#define DOUBLE_GET(X) \
    X(GetZ0) X(GetFactorZAnalogLower) X(GetFactorZAnalogUpper) X(GetCalibrationSpeed) \
    X(GetTool1PositionX) X(GetTool1PositionY) X(GetTool1PositionZ) X(GetSensorZPosition) X(GetXBias) \
    X(GetYBias) X(GetZBias) X(GetABiasVirel) X(GetAxisBias) X(GetCNCHomeABias) X(GetCNCHomeCBias) \
    X(GetCAxisLoadPos) X(GetProbeCalibPosX) X(GetProbeCalibPosY) X(GetProbeCalibPosZ) X(GetProbeXBias) \
    X(GetProbeYBias) X(GetThinLensThreshold) X(GetTipGradientThreshold) X(GetInitialProbingPosition) \
    X(GetMinProbingPosition) X(GetMaxProbingPosition) X(GetUpperTipStartLevel) \
    X(GetMinDistProbeTipsCAxis) X(GetCalibrationPlateThickness) X(UpperProbeValue) X(LowerProbeValue)

#define DOUBLE_SET_ALWAYS(X) \
    X(SetFactorZAnalogLower) X(SetFactorZAnalogUpper) X(SetCalibrationSpeed) \
    X(SetTool1PositionX) X(SetTool1PositionY) X(SetTool1PositionZ) X(SetSensorZPosition) X(SetXBias) \
    X(SetYBias) X(SetZBias) X(SetABiasVirel) X(SetAxisBias) X(SetCNCHomeABias) X(SetCNCHomeCBias) \
    X(SetCAxisLoadPos) X(SetProbeCalibPosX) X(SetProbeCalibPosY) X(SetProbeCalibPosZ) X(SetProbeXBias) \
    X(SetProbeYBias) X(SetThinLensThreshold) X(SetTipGradientThreshold) X(SetInitialProbingPosition) \
    X(SetMinProbingPosition) X(SetMaxProbingPosition) X(SetUpperTipStartLevel) \
    X(SetMinDistProbeTipsCAxis) X(SetCalibrationPlateThickness)

#define INT_SET(X) \
    X(SetProbesClosedDifference) X(SetProbeType) X(SetProbeCutOffFrequency) X(SetDefaultTool) \
    X(SetValveType) X(SetLoaderType) X(SetAnalog0Lower) X(SetAnalog0Upper) X(SetToolNumber) \
    X(SetIonizersEnabled) X(ConveyorLock) X(ConveyorUnlock) \
    X(SetSplashGuardTimeout) X(SetToolViceTimeout) X(SetScannerOnTime) X(SetRequestTimeout) \
    X(SetMoveProbesTimeout) X(SetStorageTimeout) X(SetProbeTimeout) X(SetPivotLensClampTimeout) \
    X(SetMoveToolStorageTimeout) X(SetIonizerToolCalibTime) X(SetLensClampTime) X(SetMisterTime) \
    X(SetProbeTipsCloseTime) X(SetProbeTipsCloseMFuncTime) X(SetSpeedOkMFuncTimeout) \
    X(SetLoaderDownTime) X(SetVacuumOffBlowTime) X(SetVacuumOnTime) X(SetVacuumOkTimeout) \
    X(SetWaitForTrayTime) X(SetFlushTrayTime) X(SetConveyorDelayTime) X(SetTrayClampDelayTime) \
    X(SetTransOldTrayFromConveyorTime) X(SetLoaderTapTime) X(SetLoaderTapDelayTime)

#define INT_INT(X) \
    X(SpindleOn) X(LoaderEnduranceTest) X(LoaderEnduranceTestStepwise) X(IsTraySensed) \
    X(SetChuckPressure) X(GetPLCRequestStatus) X(GetPLCRequestResult) X(GetPLCInfo)

#define BOOL_INT(X) \
    X(HomeAxis) X(IsAxisHome) X(IsAxisAtHomeSwitch) X(IsAxisAtLimit) X(IsConveyorLocked) \
    X(IsConveyorUnlocked)

#define VOID_VOID(X) X(TurnOnDrives) X(Stop) X(ShutDownControl)
// clang-format on

#ifdef FAKE_WITHOUT_PROBE_RAISED
#define BOOL_VOID(X) BOOL_VOID_ALWAYS(X)
#define DOUBLE_SET(X) DOUBLE_SET_ALWAYS(X)
#else
#define BOOL_VOID(X) BOOL_VOID_ALWAYS(X) X(IsProbeRaised)
#define DOUBLE_SET(X) DOUBLE_SET_ALWAYS(X) X(SetZ0)
#endif

extern "C" {

#define DEFINE_INT_VOID(name)  \
    int32_t name(void) {       \
        return Named(#name).i; \
    }
INT_VOID(DEFINE_INT_VOID)

#define DEFINE_BOOL_VOID(name)                                       \
    CorvanBool name(void) {                                          \
        return static_cast<CorvanBool>(Named(#name).i != 0 ? 1 : 0); \
    }
BOOL_VOID(DEFINE_BOOL_VOID)

#define DEFINE_DOUBLE_GET(name) \
    double name(void) {         \
        return Named(#name).d;  \
    }
DOUBLE_GET(DEFINE_DOUBLE_GET)

#define DEFINE_DOUBLE_SET(name)    \
    void name(double value) {      \
        NamedDouble(#name, value); \
    }
DOUBLE_SET(DEFINE_DOUBLE_SET)

#define DEFINE_INT_SET(name)    \
    void name(int32_t value) {  \
        NamedInt(#name, value); \
    }
INT_SET(DEFINE_INT_SET)

#define DEFINE_INT_INT(name)             \
    int32_t name(int32_t value) {        \
        return NamedInt(#name, value).i; \
    }
INT_INT(DEFINE_INT_INT)

#define DEFINE_BOOL_INT(name)                                                  \
    CorvanBool name(int32_t value) {                                           \
        return static_cast<CorvanBool>(NamedInt(#name, value).i != 0 ? 1 : 0); \
    }
BOOL_INT(DEFINE_BOOL_INT)

#define DEFINE_VOID_VOID(name) \
    void name(void) {          \
        Named(#name);          \
    }
VOID_VOID(DEFINE_VOID_VOID)

void SetCallBackFunctions(const TCorvanServerCallBacks* callBacks) {
    FakeCall call;
    call.name = "SetCallBackFunctions";
    call.pointer = callBacks;
    Forward(call);
}

int32_t OpenConnection(int32_t mode) {
    return NamedInt("OpenConnection", mode).i;
}

int32_t CloseConnection(void) {
    return Named("CloseConnection").i;
}

void GetVersionString(const char** version, const char** date, const char** time) {
    static const char kVersion[] = "1.0.0.0";
    static const char kDate[] = "";
    if (version != nullptr)
        *version = kVersion;
    if (date != nullptr)
        *date = kDate;
    if (time != nullptr)
        *time = kDate;
}

void GetCorvanServerDllVersion(int32_t* major, int32_t* minor, int32_t* release, int32_t* build) {
    Out4(Named("GetCorvanServerDllVersion"), major, minor, release, build);
}

void GetCorvanBnRDllVersion(int32_t* major, int32_t* minor, int32_t* release, int32_t* build) {
    Out4(Named("GetCorvanBnRDllVersion"), major, minor, release, build);
}

#ifndef FAKE_WITHOUT_PLC_VERSION
void GetPlcVersion(int32_t* a, int32_t* b, int32_t* c, int32_t* d) {
    Out4(Named("GetPlcVersion"), a, b, c, d);
}
#endif

void GetBnRRunTimeVersion(int16_t* version, int32_t* a, int32_t* b) {
    if (version != nullptr)
        *version = 71;
    if (a != nullptr)
        *a = 3;
    if (b != nullptr)
        *b = 1;
}

void SetLogOptions(CorvanBool f1, CorvanBool f2, CorvanBool f3, CorvanBool f4, CorvanBool f5,
                   CorvanBool f6, CorvanBool f7) {
    FakeCall call;
    call.name = "SetLogOptions";
    call.i[0] = f1 | f2 << 1 | f3 << 2 | f4 << 3 | f5 << 4;
    call.i[1] = f6 | f7 << 1;
    Forward(call);
}

int32_t Execute(uint8_t type, int32_t parameter, const char* text) {
    FakeCall call;
    call.name = "Execute";
    call.i[0] = type;
    call.i[1] = parameter;
    call.text = text;
    return Forward(call).i;
}

int32_t LoaderEnduranceTestEOB(int32_t on, int32_t cycleCount, int32_t value) {
    FakeCall call;
    call.name = "LoaderEnduranceTestEOB";
    call.i[0] = on;
    call.i[1] = cycleCount;
    call.i[2] = value;
    return Forward(call).i;
}

void VelocityMove(int32_t axis, double speed, double unused) {
    FakeCall call;
    call.name = "VelocityMove";
    call.i[0] = axis;
    call.d[0] = speed;
    call.d[1] = unused;
    Forward(call);
}

void GetVelocityMoveStatus(int32_t* axis, int32_t* mode) {
    const FakeAnswer answer = Named("GetVelocityMoveStatus");
    if (axis != nullptr)
        *axis = answer.out[0];
    if (mode != nullptr)
        *mode = answer.out[1];
}

void AbsoluteMove(int32_t axis, double position, double feed, double unused) {
    FakeCall call;
    call.name = "AbsoluteMove";
    call.i[0] = axis;
    call.d[0] = position;
    call.d[1] = feed;
    call.d[2] = unused;
    Forward(call);
}

double GetAxisPosition(int32_t axis) {
    return NamedInt("GetAxisPosition", axis).d;
}

void SetBacklashCompensation(uint8_t axis, int32_t lowerLimit, int32_t distance, int32_t speed,
                             int32_t acceleration) {
    FakeCall call;
    call.name = "SetBacklashCompensation";
    call.i[0] = axis;
    call.i[1] = lowerLimit;
    call.i[2] = distance;
    call.i[3] = speed;
    call.i[4] = acceleration;
    Forward(call);
}

void SetResetPos(int32_t axis, double position) {
    FakeCall call;
    call.name = "SetResetPos";
    call.i[0] = axis;
    call.d[0] = position;
    Forward(call);
}

double GetResetPos(int32_t axis) {
    return NamedInt("GetResetPos", axis).d;
}

void SetToolChangeCheckViceEmpty(CorvanBool value) {
    NamedInt("SetToolChangeCheckViceEmpty", value);
}

double GetToolLength(int32_t tool) {
    return NamedInt("GetToolLength", tool).d;
}

void SetToolLength(int32_t tool, double length) {
    FakeCall call;
    call.name = "SetToolLength";
    call.i[0] = tool;
    call.d[0] = length;
    Forward(call);
}

void SetSpindleType(int32_t type, double deceleration) {
    FakeCall call;
    call.name = "SetSpindleType";
    call.i[0] = type;
    call.d[0] = deceleration;
    Forward(call);
}

void SetProbeSettings(int32_t value, double real) {
    FakeCall call;
    call.name = "SetProbeSettings";
    call.i[0] = value;
    call.d[0] = real;
    Forward(call);
}

void SetProbeSettingsEx(int32_t value, double real, CorvanBool flag) {
    FakeCall call;
    call.name = "SetProbeSettingsEx";
    call.i[0] = value;
    call.i[1] = flag;
    call.d[0] = real;
    Forward(call);
}

CorvanBool SendPLCRequest(int32_t request, int32_t param1, double param2, const char* param3,
                          int32_t param4, double param5) {
    FakeCall call;
    call.name = "SendPLCRequest";
    call.i[0] = request;
    call.i[1] = param1;
    call.i[2] = param4;
    call.d[0] = param2;
    call.d[1] = param5;
    call.text = param3;
    return static_cast<CorvanBool>(Forward(call).i != 0 ? 1 : 0);
}

void GetCommandQueue(const char** text) {
    static const char kEmpty[] = "";
    if (text != nullptr)
        *text = kEmpty;
}

uint32_t GetCommandThreadCount(void) {
    return 0;
}
uint32_t GetStatusListenerThreadCount(void) {
    return 0;
}
uint32_t GetPVIAnswerThreadCount(void) {
    return 0;
}
uint32_t GetConnectionStatusListenerThreadCount(void) {
    return 0;
}

// ---- the test's side

void FakeCorvan_SetHooks(fakeserver::FakeServerHooks* hooks) {
    gHooks = hooks;
}

// The calling kind of an exported name, kMissing for a name this build does not export.
int32_t FakeCorvan_KindOf(const char* name) {
    struct Entry {
        const char* name;
        FakeKind kind;
    };
    static const Entry kEntries[] = {
#define E_INT_VOID(n) {#n, FakeKind::kInt},
        INT_VOID(E_INT_VOID)
#define E_BOOL_VOID(n) {#n, FakeKind::kBool},
            BOOL_VOID(E_BOOL_VOID)
#define E_DOUBLE_GET(n) {#n, FakeKind::kDoubleGet},
                DOUBLE_GET(E_DOUBLE_GET)
#define E_DOUBLE_SET(n) {#n, FakeKind::kDoubleSet},
                    DOUBLE_SET(E_DOUBLE_SET)
#define E_INT_SET(n) {#n, FakeKind::kIntSet},
                        INT_SET(E_INT_SET)
#define E_INT_INT(n) {#n, FakeKind::kIntInt},
                            INT_INT(E_INT_INT)
#define E_BOOL_INT(n) {#n, FakeKind::kBoolInt},
                                BOOL_INT(E_BOOL_INT)
#define E_VOID_VOID(n) {#n, FakeKind::kVoid},
                                    VOID_VOID(E_VOID_VOID)};
    for (const Entry& entry : kEntries) {
        if (std::strcmp(entry.name, name) == 0) {
            return static_cast<int32_t>(entry.kind);
        }
    }
    return static_cast<int32_t>(FakeKind::kMissing);
}

}  // extern "C"
