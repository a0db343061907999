#pragma once
// Tarvo's one link to the machine server CorvanServer. The server library is never linked: the
// link loads it at run time from an absolute path, looks up every export it uses by name, checks
// the library's and the PLC's versions, registers its two callbacks, opens the connection, and
// then offers each export to the rest of Tarvo as a guarded call. A missing export leaves its
// operation inert (logged at each call); a missing library leaves the machine offline (silent).
//
// It also runs the polling thread "BnrIo": every 50 ms it reads the PLC states that an observer
// watches, the four conveyor stoppers and (every tenth pass) the feed rate, and tells the watching
// observer of each change. The parts, cycles and screens name states and actions by their index
// in the tables below (BnrAction, BnrState, BnrDouble, BnrInt, BnrTimer).
//
// Threads: the wrappers are called from many threads at once; the exports are callable from any
// thread. The callbacks arrive on the server's threads. Unload waits for calls in flight before
// it frees the library, and Close stops "BnrIo" first.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/machine/BnrServerApi.h"
#include "src/machine/NTimeOutData.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"
#include "src/utils/core/NSemaphore.h"
#include "src/utils/core/NThread.h"

class BnrEventListener;

// Action table (an action takes no argument; its result is not used).
namespace BnrAction {
enum : int32_t {
    OpenFrontDoor = 0,
    CloseFrontDoor,
    OpenLensClamp,
    CloseLensClamp,
    PivotLensClampOverChuck,
    PivotLensClampOpen,
    OpenToolStore,
    CloseToolStore,
    ExtendToolStore,
    RetractToolStore,
    OpenSpindleClamp,  // 10
    CloseSpindleClamp,
    OpenProbes,
    CloseProbes,
    LowerProbe,
    RaiseProbe,
    MistOn,
    MistOff,
    OpenAutomationDoor,
    CloseAutomationDoor,
    MoveSlideIn,  // 20
    MoveSlideOut,
    MoveArmDown,
    MoveArmUp,
    PivotArmIn,
    PivotArmOut,
    VacuumOn,
    VacuumOff,
    SpindleOff,
    Cup1FaceDown,
    Cup2FaceDown,  // 30
    Vacuum1On,
    Vacuum1Off,
    Vacuum2On,
    Vacuum2Off,
    Air1On,
    Air1Off,
    Air2On,
    Air2Off,
    BeltForward,
    BeltReverse,  // 40
    BeltStop,
    LockTray,
    UnlockTray,
    TriggerBarcode,
    AcknowledgeErrors,
    ShutDownControl,
    EnableRemote,
    IonizerOn,
    IonizerOff,
    AirBlowIonizerOn,  // 50
    AirBlowIonizerOff,
    LoaderEnduranceTest,
    LoaderEnduranceTestStepwise,
    LoaderEnduranceTestStep,
    LoaderTestCycles,
    DisableRemote,
    TurnOnDrives,
    Stop,
    TurnMisterAirOn,
    TurnMisterAirOff,  // 60
    kCount
};
}  // namespace BnrAction

// State table (a state takes no argument and answers a bool).
namespace BnrState {
enum : int32_t {
    IsFrontDoorOpen = 0,
    IsFrontDoorClosed,
    IsTopCoverOpen,
    IsSideEstopPressed,
    IsHandEstopPressed,
    IsAirPressureLow,
    IsChillerOverheated,
    IsLensClampOpen,
    IsLensClampClosed,
    IsPivotLensClampOverChuck,
    IsPivotLensClampOpen,  // 10
    IsToolStoreOpen,
    IsToolStoreClosed,
    IsToolStoreExtended,
    IsToolStoreRetracted,
    IsSpindleClampOpen,
    IsSpindleClampClosed,
    IsUpperProbeOpen,
    IsLowerProbeOpen,
    IsUpperProbeClosed,
    IsLowerProbeClosed,  // 20
    IsProbeLowered,
    IsProbeRaised,
    IsStartPressed,
    IsAutomationDoorOpen,
    IsAutomationDoorClosed,
    IsSlideIn,
    IsSlideOut,
    IsArmDown,
    IsArmUp,
    IsArmIn,  // 30
    IsArmOut,
    IsSpindleOn,
    IsSpindleOff,
    IsCup1FaceDown,
    IsCup2FaceDown,
    IsVacuum1Sensed,
    IsVacuum2Sensed,
    IsAir1On,
    IsAir1Off,
    IsAir2On,  // 40
    IsAir2Off,
    IsTrayLocked,
    IsRemoteEnabled,
    IsToolLengthSensorPressed,
    IsVacuumOK,
    IsWaterLevelOK,
    IsLoaderEnduranceTestOn,
    IsLoaderEnduranceTestStepwiseOn,
    IsToolInstalled,
    IsErrorState,  // 50
    IsDrivesOn,
    IsMoveAxisActive,
    IsStopped,
    IsAxesDataAvailable,
    kCount
};
}  // namespace BnrState

// Real-value table (get and set pairs; 24 and 25 have no setter).
namespace BnrDouble {
enum : int32_t {
    Tool1PositionX = 0,
    Tool1PositionY,
    Tool1PositionZ,
    XBias,
    YBias,
    ZBias,
    CNCHomeABias,
    CNCHomeCBias,
    CAxisLoadPos,
    AxisBias,
    ABiasVirel,  // 10
    ProbeXBias,
    ProbeYBias,
    ThinLensThreshold,
    TipGradientThreshold,
    InitialProbingPosition,
    MinProbingPosition,
    MaxProbingPosition,
    UpperTipStartLevel,
    MinDistProbeTipsCAxis,
    CalibrationPlateThickness,  // 20
    FactorZAnalogLower,
    FactorZAnalogUpper,
    Z0,
    LowerProbeValue,
    UpperProbeValue,
    ProbeCalibPosX,
    ProbeCalibPosY,
    ProbeCalibPosZ,
    SensorZPosition,
    CalibrationSpeed,  // 30
    kCount
};
}  // namespace BnrDouble

// Integer table (get and set pairs; some have one side only).
namespace BnrInt {
enum : int32_t {
    DefaultTool = 0,
    ToolNumber,
    SpindleType,
    Analog0Lower,
    Analog0Upper,
    RawLowerProbeValue,
    RawUpperProbeValue,
    SpindleRPM,  // the setter is SpindleOn (speed)
    ConveyorLock,
    ConveyorUnlock,
    ValveType,  // 10
    LoaderType,
    ProbesClosedDifference,
    ProbeType,
    ProbeCutOffFrequency,
    TestHomeSwitchResult,
    kCount
};
}  // namespace BnrInt

// Timer table (setters of PLC timers, milliseconds).
namespace BnrTimer {
enum : int32_t {
    SplashGuardTimeout = 0,
    ToolViceTimeout,
    ScannerOnTime,
    RequestTimeout,
    MoveProbesTimeout,
    StorageTimeout,
    ProbeTimeout,
    PivotLensClampTimeout,
    MoveToolStorageTimeout,
    IonizerToolCalibTime,
    LensClampTime,  // 10
    MisterTime,
    ProbeTipsCloseTime,
    ProbeTipsCloseMFuncTime,
    SpeedOkMFuncTimeout,
    LoaderDownTime,
    VacuumOffBlowTime,
    VacuumOnTime,
    VacuumOkTimeout,
    WaitForTrayTime,
    FlushTrayTime,  // 20
    ConveyorDelayTime,
    TrayClampDelayTime,
    TransOldTrayFromConveyorTime,
    LoaderTapTime,
    LoaderTapDelayTime,
    kCount
};
}  // namespace BnrTimer

class BnrInterface : public NThread, public NObservable {
public:
    // Versions as composed numbers (below): the oldest library and PLC program Tarvo accepts.
    static constexpr uint32_t kMinimumDllVersion = 2228224;
    static constexpr uint32_t kMinimumPlcVersion = 274432;
    static constexpr int32_t kDllTooOld = 11202;
    static constexpr int32_t kPlcTooOld = 11203;
    // The connection mode Tarvo opens.
    static constexpr int32_t kConnectionMode = 2;
    static constexpr uint32_t kPollPeriodMs = 50;
    static constexpr int kStopperCount = 4;
    // The file name of the server library.
    static constexpr const char* kLibraryFileName = "libCorvanServer.so";

    // The library is loaded by Connect from this absolute path; a relative path is refused (the
    // machine stays offline), so no search path can put another library in its place.
    explicit BnrInterface(std::string libraryPath);
    ~BnrInterface() override;

    // The server library beside the running program.
    static std::string DefaultLibraryPath();

    // ---- lifecycle
    // Loads, binds, checks the versions, registers the callbacks, opens the connection, sends the
    // defaults and resumes "BnrIo". Throws NException 11202 (library too old) or 11203 (PLC too
    // old); a missing library or a refused connection throw nothing.
    void Connect();
    bool Load();
    bool IsLoaded() const;
    bool IsConnected() const { return mConnected.load(); }
    // The server told that the PLC does not answer (its PVI errors and "PLC not available",
    // 410000, 410001, 410005, 410012), and no command has succeeded since.
    bool IsPlcLinkLost() const { return mPlcLinkLost.load(); }
    bool IsDllVersionOk() const { return mDllVersionGood.load(); }
    bool IsPlcVersionOk() const { return mPlcVersionGood.load(); }
    bool IsConnectOk() const { return mConnectGood.load(); }
    // Stops the polling of "BnrIo" (a pass in flight ends first), then unloads. A later Connect
    // loads the library again and polling resumes.
    void Close();
    void Unload();
    // ((major x 100 + minor) x 100 + release) x 1000 + build of the library; 0 when unknown.
    uint32_t GetDllVersionNumber();
    // ((a x 100 + b) x 100 + c) x 100 + d of the PLC program.
    uint32_t GetPlcVersionNumber();
    const std::string& GetLibraryPath() const { return mLibraryPath; }

    // ---- guarded wrappers: the export's answer, or the default when it cannot be called
    int32_t Execute(int32_t commandType, int32_t parameter, const char* text);
    int32_t OpenConnection(int32_t mode);
    int32_t CloseConnection();
    void SetCallBackFunctions(const BnrApi::CallBacks& callBacks);
    void ShutDownControl();
    void GetPlcVersion(int32_t& a, int32_t& b, int32_t& c, int32_t& d);
    void GetCorvanServerDllVersion(int32_t& major, int32_t& minor, int32_t& release,
                                   int32_t& build);
    void GetBnRRunTimeVersion(int16_t& version, int32_t& a, int32_t& b);
    void CallAction(int32_t action);
    bool ReadState(int32_t state);
    // The value of a watched state as the polling thread's pass read it. Only for an observer
    // during its update (on "BnrIo"): reading afresh there could tell a different value than the
    // one the pass acts on, and the pass would tell the change once more, or a press and release
    // between the two reads would be told as two releases.
    bool PolledState(int32_t state) const {
        return state >= 0 && state < BnrState::kCount && mStateCache[state] != 0;
    }
    double GetDoubleValue(int32_t index);
    void SetDoubleValue(int32_t index, double value);
    // The integer, widened to a real.
    double GetIntValue(int32_t index);
    void SetIntValue(int32_t index, int32_t value);
    void SetTimer(int32_t index, int32_t milliseconds);
    int32_t GetFeedRate();
    void AbsoluteMove(int32_t axis, double position, double feed, double third);
    double GetAxisPosition(int32_t axis);
    bool IsAxisAtLimit(int32_t axis);
    int32_t HomeAxis(int32_t axis);
    bool IsAxisHome(int32_t axis);
    bool IsAxisAtHomeSwitch(int32_t axis);
    double GetToolLength(int32_t tool);
    void SetChuckPressure(int32_t pressure);
    // True when the export answers false (the export reports the stopper unlocked).
    bool IsConveyorLocked(int32_t stopper);
    bool IsTraySensed(int32_t stopper);
    void SetProbeSettings(int32_t kind, double value);
    void SetProbeSettingsEx(int32_t kind, double value, bool flag);
    void SetSpindleType(int32_t type, double deceleration);
    void SetBacklashCompensation(int32_t axis, int32_t lowerLimit, int32_t distance, int32_t speed,
                                 int32_t acceleration);
    void SetLogOptions(bool o1, bool o2, bool o3, bool o4, bool o5, bool o6, bool o7);
    int32_t GetTraysSensedAtInlet();
    int32_t GetTraysSensedAtStopper1();
    int32_t GetTraysSensedAtStopper2();
    int32_t GetTraysSensedAtStopper3();
    void ResetTraysSensedCounters();
    int32_t GetBarcode();
    int32_t GetLensAtChuck();
    void SetToolChangeCheckViceEmpty(bool check);
    bool SendPLCRequest(int32_t request, int32_t param1, double param2, const char* param3,
                        int32_t param4, double param5);
    int32_t GetPLCRequestResult(int32_t request);

    // ---- observers of the polling thread (one per slot; a later one replaces the earlier)
    void SetStateObserver(int32_t state, NObserver* observer);
    // Returns once no update of the slot's observer is running.
    void ClearStateObserver(int32_t state);
    // The same, only while the slot still holds that observer: a part that goes leaves a later
    // registration of another part in place.
    void ClearStateObserver(int32_t state, NObserver* observer);
    void SetStopperObserver(int32_t stopper, NObserver* observer);
    void ClearStopperObserver(int32_t stopper);
    void SetFeedRateObserver(NObserver* observer);
    void ClearFeedRateObserver();

    // ---- callbacks of the server (on the server's threads)
    int32_t OnExecFunction(int32_t function, int32_t parameter, const char* text);
    // Follows the PLC link through the server's reports (IsPlcLinkLost).
    void NotePlcLink(int32_t function, int32_t parameter);
    int32_t OnMessage(int32_t code, const char* text, int32_t flags);

    // ---- execution listeners (BnrEventListener)
    void AddEventListener(BnrEventListener* listener);
    // Returns once the listener is no longer being called.
    void RemoveEventListener(BnrEventListener* listener);
    // Makes the PLC take the parameters: Execute ReadSettings and a wait of up to 10 s.
    void SendParameters();

    // ---- action and wait (reading the state exports directly every 100 ms)
    bool WaitForState(int32_t state, uint32_t timeoutMs);
    bool WaitForStateCleared(int32_t state, uint32_t timeoutMs);
    // Acts when the state is not yet true, then waits for it. Answers true when it timed out.
    bool ActionAndWait(int32_t action, int32_t state, uint32_t timeoutMs, const char* name);
    void ActionAndWaitCleared(int32_t action, int32_t state, uint32_t timeoutMs, const char* name);
    NTimeOutData MeasureAction(const NTimeOutData& record, int32_t action, int32_t state,
                               const char* name);

    // The export names of the tables.
    static const char* GetActionName(int32_t action);
    static const char* GetStateName(int32_t state);

protected:
    void Run() override;
    void Wake() override;

private:
    struct Binding;
    class NCall;

    void ClearBindings();
    // A single entry as a function of type F, or null (logged) when it cannot be called.
    template <typename F>
    F SingleEntry(const NCall& call, int32_t slot, const char* name) const;
    void BindTables();
    void SendDefaults();
    // Logs "<slot> NOT LINKED" while the library is loaded.
    void NotLinked(const char* slot) const;
    void NotLinked(const char* slot, int32_t index) const;
    bool IsPolling() const { return mPolling.load() && !IsStopRequested(); }
    // Turns polling off and waits (bounded) until no pass runs; false when one still runs.
    bool StopPolling();
    void PollStates();
    void PollStoppers();
    void PollFeedRate();

    NLogSource mLog{"BnrInterface"};
    const std::string mLibraryPath;

    // Single bytes written by one thread and read by all.
    std::atomic<bool> mThreadEnded{true};
    // "BnrIo" polls only while the switch is on (from Connect to Close); it marks each pass it
    // runs, so that Close can wait for the pass in flight. The thread itself lives until the
    // destructor, so that a Connect after Close polls again.
    std::atomic<bool> mPolling{false};
    std::atomic<bool> mPassRunning{false};
    std::atomic<bool> mDllVersionGood{true};
    std::atomic<bool> mPlcVersionGood{true};
    std::atomic<bool> mConnectGood{true};
    std::atomic<bool> mConnected{false};
    std::atomic<bool> mPlcLinkLost{false};
    std::atomic<bool> mUnloading{false};
    // Calls into the library in flight; Unload waits for them before it frees the library.
    mutable std::atomic<int32_t> mCallsInFlight{0};

    // guards the observer slots; held by "BnrIo" while it calls an observer, so that clearing a
    // slot waits for an update in progress (recursive: an observer may clear its own slot).
    std::recursive_mutex mObserverLock;
    NObserver* mStateObservers[BnrState::kCount] = {};
    NObserver* mStopperObservers[kStopperCount] = {};
    NObserver* mFeedRateObserver = nullptr;
    // Set for a slot whose observer has not yet been told; under mObserverLock.
    bool mStateFresh[BnrState::kCount] = {};
    // Caches of the polling thread, touched by "BnrIo" only.
    uint8_t mStateCache[BnrState::kCount] = {};
    uint8_t mStopperLocked[kStopperCount] = {};
    uint8_t mStopperTray[kStopperCount] = {};
    int32_t mLastFeedRate = 0;
    NSemaphore mPollWake{"BnrIo wake", 0, 1};

    // guards mListeners; held during a dispatch so that removing waits for it.
    std::recursive_mutex mListenerLock;
    std::vector<BnrEventListener*> mListeners;

    // The library and its bound entries: written by Load before "BnrIo" runs and cleared by
    // Unload once no call is in flight; read by every wrapper.
    std::atomic<void*> mLibrary{nullptr};
    std::unique_ptr<Binding> mBinding;
};
