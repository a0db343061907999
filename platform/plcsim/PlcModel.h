#pragma once
// The simulated PLC: one object that holds the whole machine (variables, request handshake,
// parts, axes, spindle, errors, watchdog, CPU, modules, CNC, probe, workpiece, tool store,
// trays, faults) behind one lock. The PVI link and the control port call into it from their own
// threads; the task thread runs one PLC task every 10 PLC ms. Nothing else touches the state.

#include <array>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/plcsim/AxisModel.h"
#include "platform/plcsim/CncModel.h"
#include "platform/plcsim/ErrorQueue.h"
#include "platform/plcsim/LoaderModel.h"
#include "platform/plcsim/PlcClock.h"
#include "platform/plcsim/PlcConfig.h"
#include "platform/plcsim/PlcVariables.h"
#include "platform/plcsim/ProbeModel.h"
#include "platform/plcsim/SwitchPart.h"
#include "platform/plcsim/Workpiece.h"
#include "platform/pvi/wire/ControlText.h"

namespace plcsim {

struct PlcOptions {
    std::string ncDir = "./mnt";
    double timeScale = 1.0;
    double ncTimeFactor = 1.0;
    int stopAt = 99;  // the runtime state reached after start-up: 99, 40 or 98
    bool testControl = false;
    std::string logPath;
    PlcConfig config;
};

// Runtime states reported on the control port.
enum RuntimeState {
    kRuntimeUnknown = 0,
    kRuntimeBooting = 20,
    kRuntimeLoading = 30,
    kRuntimeStarting = 40,
    kRuntimeShutdown = 96,
    kRuntimeDiagnose = 97,
    kRuntimeService = 98,
    kRuntimeRunning = 99,
};

class PlcModel : public CncMachine {
public:
    static constexpr double kTaskMs = 10.0;
    // The Result of a part whose end sensors see it at neither end.
    static constexpr int32_t kOnItsWay = -1;

    PlcModel(PlcOptions options, const PlcClock& clock);
    ~PlcModel() override;
    PlcModel(const PlcModel&) = delete;
    PlcModel& operator=(const PlcModel&) = delete;

    // --- The PVI link (any thread) ---
    // 0, or 19005 for an unknown name or another element count.
    int32_t CheckVariable(const std::string& name, int elementCount, Var& id) const;
    int32_t Read(Var id, std::vector<uint8_t>& data);
    int32_t Write(Var id, const std::vector<uint8_t>& data);
    int32_t ReadCpu(uint16_t access, std::vector<uint8_t>& data);
    int32_t WriteCpu(uint16_t access, const std::vector<uint8_t>& data);
    // Fault drop-answer: whether this request goes unanswered (counts the fault down).
    bool DropsAnswer(Var id, bool write);
    // Link faults: the real time until which the link is frozen, the number of link drops asked
    // so far, and whether the program is to end.
    // Whether an injected link freeze holds the PVI link now.
    bool LinkFrozen() const;
    // Fault slow-link: the real milliseconds the link waits before it answers an object's
    // creation (0: none).
    double CreateAnswerDelayRealMs() const;
    uint64_t LinkDrops() const;
    // Called at each link drop asked for, so the link's connections waiting for their next frame
    // notice it at once. Runs with the model locked: it must not call the model.
    void SetLinkDropNotice(std::function<void()> notice);
    bool ExitRequested() const;

    // --- The control port (any thread) ---
    // One reply element (or a list closed by <Ok/>).
    std::string Control(const wire::ControlElement& request);
    int Runtime() const;
    bool ShutdownComplete() const;

    // --- The task thread ---
    // Runs every task whose time has come by PLC time now. A program a select asks for is read
    // between two tasks without the lock, so the link is answered meanwhile.
    void RunTasks(double nowMs);
    // When the next task is due (PLC ms).
    double NextTaskMs() const;

    // --- CncMachine (called with the lock held, from the task) ---
    MachinePosition Position() const override;
    void SetPosition(const std::array<double, kNcAxes>& position) override;
    void TakeAxes(bool taken) override;
    void ReduceTurn() override;
    bool WithinLimits(int axis, double value) const override;
    bool SpindleSpeed(double rpm, double rampFactor) override;
    bool SpindleAtSpeed() const override;
    int32_t Timer(int index) const override;
    int32_t Override() const override;
    void Mister(bool on) override;
    ProbeModel& Probe() override { return mProbe; }
    void RecordRow() override;
    bool TipsReachSurfaces() override;
    double SampleRate() const override { return mSampleRate; }
    void RaiseError(int32_t number, int32_t source, const std::string& text) override;
    uint64_t ErrorsTaken() const override { return mErrors.Taken(); }
    void SetProbingFinished(bool finished) override { mProbingFinished = finished; }
    double RealMs() const override { return mClock.RealMs(); }
    const std::string& NcDir() const override { return mOptions.ncDir; }
    void LogBlock(const std::string& program, int line, double plcMs) override;

private:
    struct Request {
        int32_t seq = 0;
        RequestRecord record;
        int32_t sync = 0;
        double plcMs = 0.0;
    };
    struct SwitchSetup {
        std::string name;
        std::string onKey;
        std::string offKey;
        int timerIndex = -1;
    };
    struct CountedFault {
        std::optional<int> code;  // matches every code when absent
        int count = -1;           // -1: without end
        bool Matches(int requestCode) const {
            return count != 0 && (!code || *code == requestCode);
        }
        void Use() {
            if (count > 0)
                --count;
        }
    };
    struct DropFault {
        std::string var;  // empty: every variable
        std::string op;   // "read", "write" or empty for both
        int count = -1;
    };
    struct Sequence {
        // A request that runs in steps (tool change, tool length, probe calibration, unload and
        // load): the step it is in and when that step ends.
        int code = 0;
        int step = 0;
        double stepEndsAt = 0.0;
        RequestRecord record;
    };
    struct Deferred {
        int programsLeft = 0;
        wire::ControlElement element;
    };

    void ColdStartLocked();
    void TaskLocked(double nowMs);
    void TakeRequestLocked(double nowMs);
    bool RefusesLocked(const RequestRecord& r, std::string& why) const;
    void StartRequestLocked(const RequestRecord& r, double nowMs);
    // Parts of StartRequestLocked: true when the request was theirs.
    bool StartNcRequestLocked(const RequestRecord& r, double nowMs);
    bool StartAxisRequestLocked(const RequestRecord& r, double nowMs);
    void StepPartsLocked(double nowMs);
    void StepSequencesLocked(double nowMs);
    void StepStuckLocked(double nowMs);
    void PublishLocked(double nowMs);
    void StartSwitchLocked(int code, int value, double nowMs);
    // Results 63 and 65 from where the tips and the unit are.
    void PublishProbeEndsLocked();
    void PublishIndustrialClampLocked();
    void SwitchArrivedLocked(int code);
    // The demo workpiece, as an operator handles lenses: laid into the empty chuck when the
    // front door closes after it was open or the lens clamp closes on nothing; a workpiece a
    // program cut taken out when the front door next opens. Nothing without a demo workpiece.
    void DemoWorkpieceLocked(int code, int result);
    // The spindle's tool follows the vice at a holder: opened there, the tool stays in the
    // holder; closed there on an empty spindle, the spindle takes the holder's tool.
    void ViceArrivedLocked(bool open);
    // The holder (1..7) the spindle stands at, 0 for none.
    int HolderAtSpindleLocked() const;
    void LogRequestLocked(const Request& request);
    std::string ControlLocked(const wire::ControlElement& request, bool deferred);
    std::string GetLocked(const wire::ControlElement& request) const;
    // The test-control requests with more than a line or two of checks.
    std::string ToolLocked(const wire::ControlElement& request);
    std::string ToolSensorLocked(const wire::ControlElement& request);
    std::string ViceLocked(const wire::ControlElement& request);
    std::string TrayLocked(const wire::ControlElement& request);
    std::string JogLocked(const wire::ControlElement& request);
    std::string LogLocked(const wire::ControlElement& request);
    std::string SetLocked(const wire::ControlElement& request);
    std::string FaultLocked(const wire::ControlElement& request);
    // The faults with more than a line or two of checks.
    std::string DropAnswerFaultLocked(const wire::ControlElement& request);
    std::string CncAbortFaultLocked(const wire::ControlElement& request);
    std::string StuckFaultLocked(const wire::ControlElement& request);
    std::string LinkFreezeFaultLocked(const wire::ControlElement& request);
    // A fault counted over the requests (of one code, or all): armed until cleared or spent.
    std::string CountedFaultLocked(const wire::ControlElement& request,
                                   std::optional<CountedFault>& armed);
    // The probe's faults: noise, a drifting tip, a lens left between the tips.
    std::string ProbeFaultLocked(const std::string& kind, const wire::ControlElement& request);
    void ClearFaultsLocked();
    void ProgramSelectedLocked();
    void EStopLocked(bool on, double nowMs);
    // The front door pulled open or the top cover lifted by hand: the PLC's interlock stops the
    // spindle and the motion and raises its error when anything turned or moved.
    std::string OpenedByHandFaultLocked(const wire::ControlElement& request);
    void CoverLocked(bool open);
    void InterlockLocked(int32_t number, const std::string& text);
    // Homing dropped, every axis not run by the CNC halted, the motion requests (40, 42, 45)
    // answered as ended: what an E-stop and an interlock both do to the motion.
    void HaltMotionLocked();
    // The tray loader: trays move, cups and chuck follow the arm.
    void StepLoaderLocked(double nowMs);

    int32_t& InfoAt(int index);
    int32_t Info(int index) const;
    void SetInfo(int index, int32_t value);
    void SetInput(int index, bool value);
    void SetStatus(int code, std::optional<int32_t> status, std::optional<int32_t> result);
    int32_t StatusOf(int code) const;
    int32_t ResultOf(int code) const;
    int Count(Var id) const;

    const PlcOptions mOptions;
    const PlcClock& mClock;

    // guards every member below
    mutable std::mutex mLock;
    PlcConfig mConfig;
    double mTaskTime = 0.0;
    double mStartedAt = 0.0;
    std::optional<double> mShutdownAt;
    int mRuntime = kRuntimeBooting;
    std::string mCpuText;

    // Variables the server writes.
    int32_t mRequestSync = 0;
    std::array<uint8_t, kRequestSize> mRequestBytes{};
    std::vector<int32_t> mConfigData;
    std::vector<int32_t> mTimerData;
    uint8_t mWatchDog = 0;
    std::optional<double> mWatchDogSetAt;
    std::vector<double> mProbeConfig;
    std::vector<int32_t> mAxesConfig;
    std::vector<double> mToolConfig;
    // Variables the PLC writes.
    std::vector<std::pair<int32_t, int32_t>> mStatus;
    std::vector<int32_t> mInfo;
    std::vector<uint8_t> mInput;
    std::vector<uint8_t> mOutput;
    std::vector<double> mAnalogIn;
    std::vector<double> mAnalogOut;
    ErrorQueue mErrors;

    // The handshake.
    std::optional<RequestRecord> mPending;
    std::optional<double> mHeldSince;
    int32_t mRequestSeq = 0;
    std::deque<Request> mRequestLog;
    std::ofstream mLogFile;

    // The machine.
    std::array<AxisModel, 5> mAxes;
    bool mAxesMissing = false;
    bool mDrivesOn = false;
    std::optional<double> mDrivesOnAt;
    bool mEStop = false;
    // The top cover is open (BRInfo[52]).
    bool mCoverOpen = false;
    int32_t mOverride = 100;
    std::map<int, SwitchPart> mSwitches;
    std::map<int, SwitchSetup> mSwitchSetups;
    double mSpindleRpm = 0.0;
    double mSpindleTarget = 0.0;
    double mSpindleRate = 0.0;  // rpm per ms of the current ramp
    bool mSpindleStuck = false;
    // Fault "stuck" of part "tool-sensor": BRInfo[67] reads pressed whatever the sensor does.
    bool mToolSensorStuck = false;
    // Faults "water-low" and "air-low": BRInput[4] set, BRInput[1] cleared.
    bool mWaterLow = false;
    bool mAirLow = false;
    std::vector<int> mHomingQueue;
    std::map<int, std::pair<double, std::optional<int32_t>>> mTimedRequests;  // code -> end, result
    std::vector<Sequence> mSequences;
    std::array<bool, 8> mToolPresent{};
    std::array<double, 8> mToolLength{};
    double mToolSensorZ = 103.0;
    int32_t mToolOnSpindle = -1;
    bool mToolSensorPressed = false;
    // The operator holds the tool-length sensor down (test control).
    bool mToolSensorHeld = false;
    // Trays, the lenses in them, the loader's cups and the chuck.
    LoaderModel mLoader;
    // The lens on the chuck the workpiece was last made from.
    int mChuckLensSeen = 0;
    double mLoaderTestNext = 0.0;
    bool mProbingFinished = false;
    double mSampleRate = 100.0;
    bool mYColumn = false;
    std::set<std::string> mModules;
    std::optional<int32_t> mClosedDifferenceCounts;
    std::optional<int32_t> mClosedDifferenceMicrons;

    ProbeModel mProbe;
    Workpiece mWorkpiece;
    // The demo workpiece: a program turned the spindle while the workpiece lay in the chuck; the
    // front door was open since the last close.
    bool mWorkpieceCut = false;
    bool mDoorWasOpen = true;
    std::unique_ptr<CncModel> mCnc;
    std::vector<Deferred> mDeferred;

    // Faults.
    std::optional<CountedFault> mHandshakeTimeout;
    std::optional<CountedFault> mRefuse;
    std::optional<DropFault> mDropAnswer;
    bool mSelectFails = false;
    std::optional<int> mFellOffAfterRows;
    bool mCpuOffline = false;
    bool mWatchDogStuck = false;
    double mLinkFrozenUntil = 0.0;
    double mSlowLinkRealMs = 0.0;
    uint64_t mLinkDrops = 0;
    std::function<void()> mLinkDropNotice;
    std::optional<double> mExitAtRealMs;
};

}  // namespace plcsim
