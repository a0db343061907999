#ifndef CORVAN_EXPORTS_H
#define CORVAN_EXPORTS_H
/*
 * The exported interface of CorvanServer (libCorvanServer.so).
 *
 * The host loads the library with dlopen by absolute path and binds each export by name with
 * dlsym; it never links the library. Every name below is exported with C linkage and nothing
 * else is: the library's own C++ symbols stay hidden. This header is plain C so that any host
 * can take the declarations (decltype(&OpenFrontDoor) gives the pointer type of a bound entry).
 *
 * Conventions
 * - Integers are 32-bit, reals 64-bit doubles. A boolean is one byte (CorvanBool, 0 or 1).
 *   Exports marked "value" answer the raw 32-bit PLC value unchanged.
 * - Texts cross as 8-bit, zero-terminated strings. Texts the host passes are read during the
 *   call only. Every text the library hands out (callbacks, GetVersionString, GetCommandQueue)
 *   is a copy the library owns: a callback text lives for the duration of the callback, and it
 *   is never a null pointer (an absent text is "").
 * - On this platform there is one calling convention; the Windows conventions of the original
 *   design (cdecl for the lifecycle exports and Execute, stdcall for the others) need nothing.
 * - Calling order: SetCallBackFunctions, OpenConnection, then any other export, CloseConnection
 *   (or ShutDownControl) last. Every export may be called from any thread.
 * - The outcome of a queued command (Execute) comes later through the exec-function callback:
 *   every command that Execute accepted ends with exactly one CMD_OK or CMD_ERROR (EXE_OK or
 *   EXE_ERROR for a job list), also when it fails to start, is dropped, or is aborted.
 * - The exec-function callback runs on the reporting thread of the library (the command thread,
 *   the status listener, a PLC-access thread, or the caller of an export) while that thread
 *   waits: it must be short and thread-safe, and must not call Execute on the same thread.
 *   The message-box callback runs only on the server monitor's display tick (a thread of the
 *   library, or the GUI thread where the server's windows live), one box at a time and never
 *   on a thread that works the queue; its answer (a Windows button number, 1 = OK) reaches
 *   only the library's continuation of that box.
 *
 * Settings the library reads from the host's data folder (the current folder when the library
 * is loaded; the common settings file is "<executable name>.ini"):
 *   [BR]       the PLC link (ConnectType, RemoteIP, RemotePort, ...)
 *   [Runtime]  PviLibrary (absolute path of libpvicom), NCFolder (the folder shared with the
 *              PLC, default "mnt/"), ClockSpeed (server clock milliseconds per real millisecond,
 *              default 1: tests that run the simulated PLC at a raised time scale set it to that
 *              scale before loading), ControlHost, ControlPort, LoaderProgram, EndProgram, ...
 *   "CorvanServer.ini" the server configuration (read at OpenConnection, written at unload).
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t CorvanBool;

/* The two host callbacks, message box first. */
typedef int32_t (*TCorvanMessageBoxCallBack)(int32_t code, const char* text, int32_t flags);
typedef int32_t (*TCorvanExecFunctionCallBack)(int32_t function, int32_t parameter,
                                               const char* text);
typedef struct TCorvanServerCallBacks {
    TCorvanMessageBoxCallBack MessageBox;
    TCorvanExecFunctionCallBack ExecFunction;
} TCorvanServerCallBacks;

/* Exec-function kinds (the "function" argument of the exec-function callback). */
enum {
    CORVAN_EXEC_READY = 0,         /* never sent */
    CORVAN_EXEC_EXE_OK = 1,        /* a job list has run to its end: (1, list ID, "Execute list") */
    CORVAN_EXEC_EXE_ERROR = 2,     /* a job list failed: (2, list ID or number, text) */
    CORVAN_EXEC_CMD_OK = 3,        /* a command finished: (3, command type, description) */
    CORVAN_EXEC_CMD_ERROR = 4,     /* a command failed: (4, command type, error text) */
    CORVAN_EXEC_UPDATE = 5,        /* status changed: (5, 0, "ERROR=%d;TOOL=%d;...") */
    CORVAN_EXEC_START = 6,         /* start button pressed: (6, 0, "") */
    CORVAN_EXEC_RUNTIME_ERROR = 7, /* PLC runtime error: (7, error number, text) */
    CORVAN_EXEC_PROBING_FINISHED = 8 /* an NC program finished its probing: (8, 0, "") */
};

/* Command types of Execute. */
enum {
    CORVAN_CMD_RESET_HOME = 0,
    CORVAN_CMD_EXEC_LIST = 1, /* parameter: list ID; text: job-list file */
    CORVAN_CMD_SHOW = 2,      /* not queued */
    CORVAN_CMD_HIDE = 3,      /* not queued */
    CORVAN_CMD_STOP = 4,
    CORVAN_CMD_TOOL_STORAGE = 5,     /* 1 open, 0 close */
    CORVAN_CMD_TOOL_SET = 6,         /* tool number */
    CORVAN_CMD_TOOL_CHANGE = 7,      /* tool number */
    CORVAN_CMD_TOOL_CLAMP = 8,       /* 1 open, 0 close */
    CORVAN_CMD_TOOL_PRESET = 9,      /* tool number */
    CORVAN_CMD_TOOL_PRESET_ALL = 10, /* mask of tools (tool 1 = 64 ... tool 7 = 1; 0 = all) */
    CORVAN_CMD_SPINDLE = 11,         /* 1 on, 0 off */
    CORVAN_CMD_MIST = 12,            /* 1 on, 0 off */
    CORVAN_CMD_VACUUM = 13,          /* 0 off, 1 on, 2 clean position, 3 reset */
    CORVAN_CMD_LENS_CLAMP = 14,      /* 1 open, 0 close */
    CORVAN_CMD_LENS_CYCLE = 15,      /* 1 start ("CHUCK=<pressure>" text), 0 end */
    CORVAN_CMD_DEBUG = 16,           /* refused (100) */
    CORVAN_CMD_DOOR = 17,            /* 1 close, 0 open */
    CORVAN_CMD_PROBE_CAL = 18,
    CORVAN_CMD_AUTOM_COMMAND = 19,      /* loader command code */
    CORVAN_CMD_AUTOM_COMMAND_FAST = 20, /* loader command code, to the head of the queue */
    CORVAN_CMD_AUTOM_LOAD_POS = 21,
    CORVAN_CMD_AUTOM_LOAD_UNLOAD = 22,      /* text "LOAD=n;UNLOAD=n;FLUSH=n;TOOL=n" */
    CORVAN_CMD_AUTOM_LOAD_UNLOAD_FAST = 23, /* the same, to the head of the queue */
    CORVAN_CMD_AUTOM_LOAD_COMPLETE = 24,    /* refused (100) */
    CORVAN_CMD_READ_SETTINGS = 25,
    CORVAN_CMD_STORE_Z_REF = 26,
    CORVAN_CMD_RUN_NC_PROGRAM = 27,  /* parameter: 0 normal, 1 large file; text: program name */
    CORVAN_CMD_TEST_HOME_SWITCH = 28 /* axis 0 X, 1 Y, 2 Z, 3 A, 4 C */
};

/* Results of Execute, OpenConnection and CloseConnection. */
enum {
    CORVAN_OK = 0,
    CORVAN_CONNECT_REFUSED = 1,      /* OpenConnection */
    CORVAN_TYPE_NOT_SUPPORTED = 100, /* Execute */
    CORVAN_NOT_CONNECTED = 101,      /* Execute */
    CORVAN_CONNECT_TIMEOUT = 300,    /* OpenConnection */
    CORVAN_CLOSE_NOT_CONNECTED = 301 /* CloseConnection */
};

/* ---- Library start, connection and callbacks ---- */
void SetCallBackFunctions(const TCorvanServerCallBacks* callBacks);
/* mode: 0 PLC, 1 simulation without PLC, 2 the host's variant (Tarvo). Answers 0, 1 or 300. */
int32_t OpenConnection(int32_t mode);
/* Answers 0, or 301 when no connection was complete. */
int32_t CloseConnection(void);
void ShutDownControl(void);
void GetVersionString(const char** version, const char** date, const char** time);
void GetCorvanServerDllVersion(int32_t* major, int32_t* minor, int32_t* release, int32_t* build);
void GetCorvanBnRDllVersion(int32_t* major, int32_t* minor, int32_t* release, int32_t* build);
void GetPlcVersion(int32_t* a, int32_t* b, int32_t* c, int32_t* d);
void GetBnRRunTimeVersion(int16_t* version, int32_t* a, int32_t* b);
void SetLogOptions(CorvanBool f1, CorvanBool f2, CorvanBool f3, CorvanBool f4, CorvanBool f5,
                   CorvanBool f6, CorvanBool f7);

/* ---- Command queue ---- */
/* Answers 0 queued (or done for Show and Hide), 100 type not supported, 101 not connected. */
int32_t Execute(uint8_t type, int32_t parameter, const char* text);

/* ---- Single actions: the request handshake's result (0 taken, 1 refused, -1 time-out,
 *      -2 PLC not available) unless "void" ---- */
int32_t OpenFrontDoor(void);
int32_t CloseFrontDoor(void);
int32_t OpenLensClamp(void);
int32_t CloseLensClamp(void);
int32_t PivotLensClampOverChuck(void);
int32_t PivotLensClampOpen(void);
int32_t OpenToolStore(void);
int32_t CloseToolStore(void);
int32_t ExtendToolStore(void);
int32_t RetractToolStore(void);
int32_t OpenSpindleClamp(void);
int32_t CloseSpindleClamp(void);
int32_t OpenProbes(void);
int32_t CloseProbes(void);
int32_t CloseUpperProbeOnly(void);
int32_t LowerProbe(void);
int32_t RaiseProbe(void);
int32_t RaiseProbeUnsafe(void);
int32_t MistOn(void);
int32_t MistOff(void);
int32_t TurnMisterAirOn(void);
int32_t TurnMisterAirOff(void);
int32_t VacuumOn(void);
int32_t VacuumOff(void);
int32_t SpindleOn(int32_t rpm);
int32_t SpindleOff(void);
int32_t IonizerOn(void);
int32_t IonizerOff(void);
int32_t AirBlowIonizerOn(void);
int32_t AirBlowIonizerOff(void);
int32_t EnableRemote(void);
int32_t DisableRemote(void);
int32_t AcknowledgeErrors(void);
void TurnOnDrives(void);
void Stop(void);
int32_t OpenAutomationDoor(void);
int32_t CloseAutomationDoor(void);
int32_t MoveSlideIn(void);
int32_t MoveSlideOut(void);
int32_t MoveArmUp(void);
int32_t MoveArmDown(void);
int32_t PivotArmIn(void);
int32_t PivotArmOut(void);
int32_t Cup1FaceDown(void);
int32_t Cup2FaceDown(void);
int32_t Vacuum1On(void);
int32_t Vacuum1Off(void);
int32_t Vacuum2On(void);
int32_t Vacuum2Off(void);
int32_t Air1On(void);
int32_t Air1Off(void);
int32_t Air2On(void);
int32_t Air2Off(void);
int32_t BeltForward(void);
int32_t BeltReverse(void);
int32_t BeltStop(void);
int32_t LockTray(void);
int32_t UnlockTray(void);
int32_t TriggerBarcode(void);            /* blocks about one second */
void ConveyorLock(int32_t stopper);      /* stopper 1-4; others send nothing */
void ConveyorUnlock(int32_t stopper);    /* stopper 1-4; others send nothing */
int32_t LoaderEnduranceTest(int32_t on); /* low byte: 0 off, else on */
int32_t LoaderEnduranceTestEOB(int32_t on, int32_t cycleCount, int32_t value);
int32_t LoaderEnduranceTestStepwise(int32_t on);
int32_t LoaderEnduranceTestStep(void);

/* ---- Machine-state predicates (cached PLC values; no PLC traffic) ---- */
CorvanBool IsFrontDoorOpen(void);
CorvanBool IsFrontDoorClosed(void);
CorvanBool IsLensClampOpen(void);
CorvanBool IsLensClampClosed(void);
CorvanBool IsPivotLensClampOverChuck(void);
CorvanBool IsPivotLensClampOpen(void);
CorvanBool IsToolStoreOpen(void);
CorvanBool IsToolStoreClosed(void);
CorvanBool IsToolStoreExtended(void);
CorvanBool IsToolStoreRetracted(void);
CorvanBool IsSpindleClampOpen(void);
CorvanBool IsSpindleClampClosed(void);
CorvanBool IsProbeLowered(void);
CorvanBool IsProbeRaised(void);
CorvanBool IsSpindleOn(void);
CorvanBool IsSpindleOff(void);
CorvanBool IsAutomationDoorOpen(void);
CorvanBool IsAutomationDoorClosed(void);
CorvanBool IsSlideIn(void);
CorvanBool IsSlideOut(void);
CorvanBool IsArmUp(void);
CorvanBool IsArmDown(void);
CorvanBool IsArmIn(void);
CorvanBool IsArmOut(void);
CorvanBool IsCup1FaceDown(void);
CorvanBool IsCup2FaceDown(void);
CorvanBool IsVacuum1Sensed(void);
CorvanBool IsVacuum2Sensed(void);
CorvanBool IsAir1On(void);
CorvanBool IsAir1Off(void);
CorvanBool IsAir2On(void);
CorvanBool IsAir2Off(void);
CorvanBool IsTrayLocked(void);
CorvanBool IsConveyorLocked(int32_t stopper);
CorvanBool IsConveyorUnlocked(int32_t stopper);
CorvanBool IsRemoteEnabled(void);
CorvanBool IsMoveAxisActive(void);
CorvanBool IsStopped(void);
CorvanBool IsAirPressureLow(void);
CorvanBool IsWaterLevelOK(void);
CorvanBool IsVacuumOK(void);
CorvanBool IsUpperProbeOpen(void);
CorvanBool IsUpperProbeClosed(void);
CorvanBool IsLowerProbeOpen(void);
CorvanBool IsLowerProbeClosed(void);
CorvanBool IsAxesDataAvailable(void);
/* value: the 32-bit PLC value */
int32_t IsLoaderEnduranceTestOn(void);
int32_t IsLoaderEnduranceTestStepwiseOn(void);
int32_t GetIonizersEnabled(void);
int32_t GetTestHomeSwitchResult(void);
int32_t IsDrivesOn(void);
int32_t GetFeedRate(void);
int32_t IsToolInstalled(void);
int32_t IsTopCoverOpen(void);
int32_t IsSideEstopPressed(void);
int32_t IsHandEstopPressed(void);
int32_t IsChillerOverheated(void);
int32_t IsStartPressed(void);
int32_t IsErrorState(void);
int32_t IsToolLengthSensorPressed(void);
int32_t LoaderTestCycles(void);
int32_t GetTraysSensedAtInlet(void);
int32_t GetTraysSensedAtStopper1(void);
int32_t GetTraysSensedAtStopper2(void);
int32_t GetTraysSensedAtStopper3(void);
int32_t GetBarcode(void);
int32_t IsTraySensed(int32_t stopper);
int32_t GetLensAtChuck(void);
int32_t GetLensProbeReading(void);

/* ---- Motion (axis 0 X, 1 Y, 2 Z, 3 A, 4 C) ---- */
void VelocityMove(int32_t axis, double speed, double unused);
void GetVelocityMoveStatus(int32_t* axis, int32_t* mode);
void AbsoluteMove(int32_t axis, double position, double feed, double unused);
double GetAxisPosition(int32_t axis);
CorvanBool HomeAxis(int32_t axis);
CorvanBool IsAxisHome(int32_t axis);
CorvanBool IsAxisAtHomeSwitch(int32_t axis);
CorvanBool IsAxisAtLimit(int32_t axis);
int32_t GetSpindleRPM(void);

/* ---- Parameters (stored in the server configuration) ---- */
void SetZ0(double value);
double GetZ0(void);
void SetFactorZAnalogLower(double value);
double GetFactorZAnalogLower(void);
void SetFactorZAnalogUpper(double value);
double GetFactorZAnalogUpper(void);
void SetProbesClosedDifference(int32_t value);
int32_t GetProbesClosedDifference(void);
void SetProbeType(int32_t value);
int32_t GetProbeType(void);
void SetCalibrationSpeed(double value);
double GetCalibrationSpeed(void);
void SetProbeCutOffFrequency(int32_t value);
int32_t GetProbeCutOffFrequency(void);
void SetBacklashCompensation(uint8_t axis, int32_t lowerLimit, int32_t distance, int32_t speed,
                             int32_t acceleration);
void SetTool1PositionX(double value);
double GetTool1PositionX(void);
void SetTool1PositionY(double value);
double GetTool1PositionY(void);
void SetTool1PositionZ(double value);
double GetTool1PositionZ(void);
void SetDefaultTool(int32_t value);
int32_t GetDefaultTool(void);
void SetSensorZPosition(double value);
double GetSensorZPosition(void);
void SetXBias(double value);
double GetXBias(void);
void SetYBias(double value);
double GetYBias(void);
void SetZBias(double value);
double GetZBias(void);
void SetABiasVirel(double value);
double GetABiasVirel(void);
void SetAxisBias(double value);
double GetAxisBias(void);
void SetCNCHomeABias(double value);
double GetCNCHomeABias(void);
void SetCNCHomeCBias(double value);
double GetCNCHomeCBias(void);
void SetCAxisLoadPos(double value);
double GetCAxisLoadPos(void);
void SetResetPos(int32_t axis, double position);
double GetResetPos(int32_t axis);
void SetValveType(int32_t value);
int32_t GetValveType(void);
void SetLoaderType(int32_t value);
int32_t GetLoaderType(void);
void SetToolChangeCheckViceEmpty(CorvanBool value);
CorvanBool GetToolChangeCheckViceEmpty(void);
void SetAnalog0Lower(int32_t value);
int32_t GetAnalog0Lower(void);
void SetAnalog0Upper(int32_t value);
int32_t GetAnalog0Upper(void);
void SetProbeCalibPosX(double value);
double GetProbeCalibPosX(void);
void SetProbeCalibPosY(double value);
double GetProbeCalibPosY(void);
void SetProbeCalibPosZ(double value);
double GetProbeCalibPosZ(void);
void SetProbeXBias(double value);
double GetProbeXBias(void);
void SetProbeYBias(double value);
double GetProbeYBias(void);
void SetThinLensThreshold(double value);
double GetThinLensThreshold(void);
void SetTipGradientThreshold(double value);
double GetTipGradientThreshold(void);
void SetInitialProbingPosition(double value);
double GetInitialProbingPosition(void);
void SetMinProbingPosition(double value);
double GetMinProbingPosition(void);
void SetMaxProbingPosition(double value);
double GetMaxProbingPosition(void);
void SetUpperTipStartLevel(double value);
double GetUpperTipStartLevel(void);
void SetMinDistProbeTipsCAxis(double value);
double GetMinDistProbeTipsCAxis(void);
void SetCalibrationPlateThickness(double value);
double GetCalibrationPlateThickness(void);

/* ---- PLC timers (milliseconds; a changed value is downloaded at once) ---- */
void SetSplashGuardTimeout(int32_t ms);
void SetToolViceTimeout(int32_t ms);
void SetScannerOnTime(int32_t ms);
void SetRequestTimeout(int32_t ms);
void SetMoveProbesTimeout(int32_t ms);
void SetStorageTimeout(int32_t ms);
void SetProbeTimeout(int32_t ms);
void SetPivotLensClampTimeout(int32_t ms);
void SetMoveToolStorageTimeout(int32_t ms);
void SetIonizerToolCalibTime(int32_t ms);
void SetLensClampTime(int32_t ms);
void SetMisterTime(int32_t ms);
void SetProbeTipsCloseTime(int32_t ms);
void SetProbeTipsCloseMFuncTime(int32_t ms);
void SetSpeedOkMFuncTimeout(int32_t ms);
void SetLoaderDownTime(int32_t ms);
void SetVacuumOffBlowTime(int32_t ms);
void SetVacuumOnTime(int32_t ms);
void SetVacuumOkTimeout(int32_t ms);
void SetWaitForTrayTime(int32_t ms);
void SetFlushTrayTime(int32_t ms);
void SetConveyorDelayTime(int32_t ms);
void SetTrayClampDelayTime(int32_t ms);
void SetTransOldTrayFromConveyorTime(int32_t ms);
void SetLoaderTapTime(int32_t ms);
void SetLoaderTapDelayTime(int32_t ms);

/* ---- Tools, values sent to the PLC, probe readings ---- */
double GetToolLength(int32_t tool);              /* tool 1-7; 0.0 for others */
void SetToolLength(int32_t tool, double length); /* tool 1-7; others change nothing */
void SetToolNumber(int32_t tool);
int32_t GetToolNumber(void);
void SetSpindleType(int32_t type, double deceleration);
int32_t GetSpindleType(void);
void SetProbeSettings(int32_t value, double real);
void SetProbeSettingsEx(int32_t value, double real, CorvanBool flag);
void SetIonizersEnabled(int32_t enabled);
int32_t SetChuckPressure(int32_t pressure);
int32_t ResetTraysSensedCounters(void);
double UpperProbeValue(void);
double LowerProbeValue(void);
int32_t RawUpperProbeValue(void);
int32_t RawLowerProbeValue(void);

/* ---- Generic PLC access (each call is written to the server log) ---- */
CorvanBool SendPLCRequest(int32_t request, int32_t param1, double param2, const char* param3,
                          int32_t param4, double param5);
int32_t GetPLCRequestStatus(int32_t code); /* code 0-255; 0 for others */
int32_t GetPLCRequestResult(int32_t code); /* code 0-255; 0 for others */
int32_t GetPLCInfo(int32_t index);         /* index 0-255; 0 for others */

/* ---- Diagnostics ---- */
int32_t GetCommandQueueCount(void);
/* The descriptions of the queued commands joined by ";"; the text stays valid until the
 * calling thread calls GetCommandQueue again. */
void GetCommandQueue(const char** text);
uint32_t GetCommandThreadCount(void);
uint32_t GetStatusListenerThreadCount(void);
uint32_t GetPVIAnswerThreadCount(void);
uint32_t GetConnectionStatusListenerThreadCount(void);

#ifdef __cplusplus
}
#endif

/*
 * Every export name, for hosts and tests that bind in a loop:
 *   #define BIND(name) bind(#name);
 *   CORVAN_SERVER_EXPORTS(BIND)
 */
/* clang-format off */
#define CORVAN_SERVER_EXPORTS(X) \
    X(SetCallBackFunctions) X(OpenConnection) X(CloseConnection) X(ShutDownControl)               \
    X(GetVersionString) X(GetCorvanServerDllVersion) X(GetCorvanBnRDllVersion) X(GetPlcVersion)   \
    X(GetBnRRunTimeVersion) X(SetLogOptions) X(Execute) X(OpenFrontDoor) X(CloseFrontDoor)        \
    X(OpenLensClamp) X(CloseLensClamp) X(PivotLensClampOverChuck) X(PivotLensClampOpen)           \
    X(OpenToolStore) X(CloseToolStore) X(ExtendToolStore) X(RetractToolStore)                     \
    X(OpenSpindleClamp) X(CloseSpindleClamp) X(OpenProbes) X(CloseProbes) X(CloseUpperProbeOnly)  \
    X(LowerProbe) X(RaiseProbe) X(RaiseProbeUnsafe) X(MistOn) X(MistOff) X(TurnMisterAirOn)       \
    X(TurnMisterAirOff) X(VacuumOn) X(VacuumOff) X(SpindleOn) X(SpindleOff) X(IonizerOn)          \
    X(IonizerOff) X(AirBlowIonizerOn) X(AirBlowIonizerOff) X(EnableRemote) X(DisableRemote)       \
    X(AcknowledgeErrors) X(TurnOnDrives) X(Stop) X(OpenAutomationDoor) X(CloseAutomationDoor)     \
    X(MoveSlideIn) X(MoveSlideOut) X(MoveArmUp) X(MoveArmDown) X(PivotArmIn) X(PivotArmOut)       \
    X(Cup1FaceDown) X(Cup2FaceDown) X(Vacuum1On) X(Vacuum1Off) X(Vacuum2On) X(Vacuum2Off)         \
    X(Air1On) X(Air1Off) X(Air2On) X(Air2Off) X(BeltForward) X(BeltReverse) X(BeltStop)           \
    X(LockTray) X(UnlockTray) X(TriggerBarcode) X(ConveyorLock) X(ConveyorUnlock)                 \
    X(LoaderEnduranceTest) X(LoaderEnduranceTestEOB) X(LoaderEnduranceTestStepwise)               \
    X(LoaderEnduranceTestStep) X(IsFrontDoorOpen) X(IsFrontDoorClosed) X(IsLensClampOpen)         \
    X(IsLensClampClosed) X(IsPivotLensClampOverChuck) X(IsPivotLensClampOpen) X(IsToolStoreOpen)  \
    X(IsToolStoreClosed) X(IsToolStoreExtended) X(IsToolStoreRetracted) X(IsSpindleClampOpen)     \
    X(IsSpindleClampClosed) X(IsProbeLowered) X(IsProbeRaised) X(IsSpindleOn) X(IsSpindleOff)     \
    X(IsAutomationDoorOpen) X(IsAutomationDoorClosed) X(IsSlideIn) X(IsSlideOut) X(IsArmUp)       \
    X(IsArmDown) X(IsArmIn) X(IsArmOut) X(IsCup1FaceDown) X(IsCup2FaceDown) X(IsVacuum1Sensed)    \
    X(IsVacuum2Sensed) X(IsAir1On) X(IsAir1Off) X(IsAir2On) X(IsAir2Off) X(IsTrayLocked)          \
    X(IsConveyorLocked) X(IsConveyorUnlocked) X(IsRemoteEnabled) X(IsMoveAxisActive)              \
    X(IsStopped) X(IsAirPressureLow) X(IsWaterLevelOK) X(IsVacuumOK) X(IsUpperProbeOpen)          \
    X(IsUpperProbeClosed) X(IsLowerProbeOpen) X(IsLowerProbeClosed) X(IsAxesDataAvailable)        \
    X(IsLoaderEnduranceTestOn) X(IsLoaderEnduranceTestStepwiseOn) X(GetIonizersEnabled)           \
    X(GetTestHomeSwitchResult) X(IsDrivesOn) X(GetFeedRate) X(IsToolInstalled) X(IsTopCoverOpen)  \
    X(IsSideEstopPressed) X(IsHandEstopPressed) X(IsChillerOverheated) X(IsStartPressed)          \
    X(IsErrorState) X(IsToolLengthSensorPressed) X(LoaderTestCycles) X(GetTraysSensedAtInlet)     \
    X(GetTraysSensedAtStopper1) X(GetTraysSensedAtStopper2) X(GetTraysSensedAtStopper3)           \
    X(GetBarcode) X(IsTraySensed) X(GetLensAtChuck) X(GetLensProbeReading) X(VelocityMove)        \
    X(GetVelocityMoveStatus) X(AbsoluteMove) X(GetAxisPosition) X(HomeAxis) X(IsAxisHome)         \
    X(IsAxisAtHomeSwitch) X(IsAxisAtLimit) X(GetSpindleRPM) X(SetZ0) X(GetZ0)                     \
    X(SetFactorZAnalogLower) X(GetFactorZAnalogLower) X(SetFactorZAnalogUpper)                    \
    X(GetFactorZAnalogUpper) X(SetProbesClosedDifference) X(GetProbesClosedDifference)            \
    X(SetProbeType) X(GetProbeType) X(SetCalibrationSpeed) X(GetCalibrationSpeed)                 \
    X(SetProbeCutOffFrequency) X(GetProbeCutOffFrequency) X(SetBacklashCompensation)              \
    X(SetTool1PositionX) X(GetTool1PositionX) X(SetTool1PositionY) X(GetTool1PositionY)           \
    X(SetTool1PositionZ) X(GetTool1PositionZ) X(SetDefaultTool) X(GetDefaultTool)                 \
    X(SetSensorZPosition) X(GetSensorZPosition) X(SetXBias) X(GetXBias) X(SetYBias) X(GetYBias)   \
    X(SetZBias) X(GetZBias) X(SetABiasVirel) X(GetABiasVirel) X(SetAxisBias) X(GetAxisBias)       \
    X(SetCNCHomeABias) X(GetCNCHomeABias) X(SetCNCHomeCBias) X(GetCNCHomeCBias)                   \
    X(SetCAxisLoadPos) X(GetCAxisLoadPos) X(SetResetPos) X(GetResetPos) X(SetValveType)           \
    X(GetValveType) X(SetLoaderType) X(GetLoaderType) X(SetToolChangeCheckViceEmpty)              \
    X(GetToolChangeCheckViceEmpty) X(SetAnalog0Lower) X(GetAnalog0Lower) X(SetAnalog0Upper)       \
    X(GetAnalog0Upper) X(SetProbeCalibPosX) X(GetProbeCalibPosX) X(SetProbeCalibPosY)             \
    X(GetProbeCalibPosY) X(SetProbeCalibPosZ) X(GetProbeCalibPosZ) X(SetProbeXBias)               \
    X(GetProbeXBias) X(SetProbeYBias) X(GetProbeYBias) X(SetThinLensThreshold)                    \
    X(GetThinLensThreshold) X(SetTipGradientThreshold) X(GetTipGradientThreshold)                 \
    X(SetInitialProbingPosition) X(GetInitialProbingPosition) X(SetMinProbingPosition)            \
    X(GetMinProbingPosition) X(SetMaxProbingPosition) X(GetMaxProbingPosition)                    \
    X(SetUpperTipStartLevel) X(GetUpperTipStartLevel) X(SetMinDistProbeTipsCAxis)                 \
    X(GetMinDistProbeTipsCAxis) X(SetCalibrationPlateThickness) X(GetCalibrationPlateThickness)   \
    X(SetSplashGuardTimeout) X(SetToolViceTimeout) X(SetScannerOnTime) X(SetRequestTimeout)       \
    X(SetMoveProbesTimeout) X(SetStorageTimeout) X(SetProbeTimeout) X(SetPivotLensClampTimeout)   \
    X(SetMoveToolStorageTimeout) X(SetIonizerToolCalibTime) X(SetLensClampTime) X(SetMisterTime)  \
    X(SetProbeTipsCloseTime) X(SetProbeTipsCloseMFuncTime) X(SetSpeedOkMFuncTimeout)              \
    X(SetLoaderDownTime) X(SetVacuumOffBlowTime) X(SetVacuumOnTime) X(SetVacuumOkTimeout)         \
    X(SetWaitForTrayTime) X(SetFlushTrayTime) X(SetConveyorDelayTime) X(SetTrayClampDelayTime)    \
    X(SetTransOldTrayFromConveyorTime) X(SetLoaderTapTime) X(SetLoaderTapDelayTime)               \
    X(GetToolLength) X(SetToolLength) X(SetToolNumber) X(GetToolNumber) X(SetSpindleType)         \
    X(GetSpindleType) X(SetProbeSettings) X(SetProbeSettingsEx) X(SetIonizersEnabled)             \
    X(SetChuckPressure) X(ResetTraysSensedCounters) X(UpperProbeValue) X(LowerProbeValue)         \
    X(RawUpperProbeValue) X(RawLowerProbeValue) X(SendPLCRequest) X(GetPLCRequestStatus)          \
    X(GetPLCRequestResult) X(GetPLCInfo) X(GetCommandQueueCount) X(GetCommandQueue)               \
    X(GetCommandThreadCount) X(GetStatusListenerThreadCount) X(GetPVIAnswerThreadCount)           \
    X(GetConnectionStatusListenerThreadCount)
/* clang-format on */

#endif /* CORVAN_EXPORTS_H */
