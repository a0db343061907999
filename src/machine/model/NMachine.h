#pragma once
// The machine: the one object through which every cycle and screen reaches the hardware. It reads
// the machine's hardware configuration, builds and owns the server link, the motion board with its
// five axes, the collision model, the coordinate system and every machine part, and observes the
// parts whose changes it ties together (a running spindle locks the front door, the door's state
// reaches the spindle's interlock, an E-stop or a supply fault powers the parts off).
//
// Its own thread "Machine" carries out a requested start: the machine's reset (acknowledge the
// PLC, bring every part to its rest position, recover a probe left down, switch the drives on,
// home the axes Z, Y, X, B, C and run the homing program "Reset"). Cycles test its readiness and
// lock it for their run.
//
// The automation loader (when "automationInstalled") and the link to an automation cell's
// controller (loader type 2) are kept apart in the private steps named *Automation*.
//
// Threads: the start runs on "Machine"; the readiness test, the lock, power and enable run on the
// caller's thread; Update runs on whichever thread notified (mostly the server link's polling
// thread). The requests, the lock and the clamp height are atomics; the owned objects are built
// once in the constructor and only read afterwards; power and enable changes are serialised.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "src/machine/BnrInterface.h"
#include "src/machine/BnrMotionSystem.h"
#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NSetupRegistrations.h"
#include "src/machine/parts/NAutomationSystem.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/machine/parts/NFrontDoor.h"
#include "src/machine/parts/NHandController.h"
#include "src/machine/parts/NIonizer.h"
#include "src/machine/parts/NLensClamp.h"
#include "src/machine/parts/NMachineHealth.h"
#include "src/machine/parts/NPart.h"
#include "src/machine/parts/NProbingSystem.h"
#include "src/machine/parts/NRacIo.h"
#include "src/machine/parts/NSpindle.h"
#include "src/machine/parts/NStartButton.h"
#include "src/machine/parts/NToolStore.h"
#include "src/machine/parts/NVacuum.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"
#include "src/utils/core/NSemaphore.h"
#include "src/utils/core/NThread.h"
#include "src/utils/setup/NParam.h"

class NMessageService;
class NTool;

class NMachine : public NPart, public NThread, public NObserver, public NCycleMachine {
public:
    // Start's refusals and failures.
    static constexpr int32_t kLocked = 6012;
    static constexpr int32_t kDllTooOld = 40001;
    static constexpr int32_t kConnectRefused = 40102;
    static constexpr int32_t kPlcTooOld = 40101;
    static constexpr int32_t kNotConnected = 40000;
    static constexpr int32_t kSpindleInToolStore = 10326;
    static constexpr int32_t kToolSensorPressed = 10327;
    static constexpr int32_t kDrivesNotOn = 30004;
    static constexpr int32_t kHomingFailed = 30005;
    // "Low Disk Space": a program of the machine's could not be written into the NC folder.
    static constexpr int32_t kNcFolderFull = 6411;
    // How long a stop waits for a running start to end (program ms) before it goes on anyway.
    static constexpr uint32_t kStartEndLimitMs = 30000;
    // The readiness test's reasons.
    static constexpr int32_t kNotHomed = 6020;
    static constexpr int32_t kOnError = 6011;
    static constexpr int32_t kToolStoreOut = 6014;
    static constexpr int32_t kLensClampNotOpen = 6015;
    static constexpr int32_t kHandControllerOn = 6016;
    static constexpr int32_t kFeedRateTooLow = 6017;
    static constexpr int32_t kFrontDoorClosed = 6018;
    static constexpr int32_t kProbeNotRaised = 6019;
    static constexpr int32_t kWaterLevelLow = 11109;
    // The PLC did not complete a tool change asked of it.
    static constexpr int32_t kToolNotTaken = 6302;
    static constexpr uint32_t kToolChangeWaitSeconds = 25;
    // How often ExecuteAndWait looks for the end of its command, program milliseconds.
    static constexpr uint32_t kCommandPollMs = 100;
    // How often the operator is asked to pull the spindle out of the tool store before the start
    // gives up.
    static constexpr int32_t kToolStoreTries = 5;
    static constexpr const char* kToolStoreCaption = "Tool store.";
    static constexpr const char* kToolStoreText =
        "Pull spindle forward holding the tool to ensure it doesn't fall.\n"
        "Press OK to attempt carriage movement again.\n"
        "If problem persists, investigate spindle in the diagnostic screen.";

    // Builds the machine over the server library at the absolute path (a missing library leaves
    // the machine offline). Throws the server link's 11202 or 11203 for a library or PLC program
    // too old.
    // The automation cell's client library is looked for at racLibraryPath (absolute; empty:
    // beside the program).
    explicit NMachine(const std::string& libraryPath = BnrInterface::DefaultLibraryPath(),
                      std::string racLibraryPath = {});
    ~NMachine() override;

    // ---- configuration
    bool IsAutomationInstalled() const { return mAutomationInstalled.GetValue(); }
    // The loader, or null when automation is not installed.
    NAutomationSystem* GetAutomationSystem() const { return mAutomation.get(); }
    // The automation I/O link, or null unless the loader is an automation cell (type 2).
    NRacIo* GetRacIo() const { return mRacIo.get(); }
    // The same link as the blockless loading reaches it.
    NCellLink* GetCellLink() const override { return mRacIo.get(); }
    int32_t GetSpindleType() const { return mSpindleType.GetValue(); }
    int32_t GetChuckType() const { return mChuckType.GetValue(); }
    void SetChuckType(int32_t type) { mChuckType.SetValue(type); }
    int32_t GetTopsideClampType() const { return mTopsideClampType.GetValue(); }
    void SetTopsideClampType(int32_t type) { mTopsideClampType.SetValue(type); }
    int32_t GetBAxisType() const override { return mBAxisType.GetValue(); }
    int32_t GetTechnicianType() const { return mTechnicianType.GetValue(); }
    void SetTechnicianType(int32_t type) { mTechnicianType.SetValue(type); }
    int32_t GetLoaderType() const override { return mLoaderType.GetValue(); }
    int32_t GetGripperType() const { return mGripperType.GetValue(); }
    int32_t GetClampArmType() const { return mClampArmType.GetValue(); }
    int32_t GetChuckValveType() const { return mChuckValveType.GetValue(); }
    std::string GetSerialNumber() const { return mSerialNumber.GetValue(); }
    bool IsFlatDiskCalibrationAllowed() const { return mAllowFlatDiskCalibration.GetValue() == 1; }
    bool IsWaterCollectionInstalled() const override {
        return mWaterCollectionInstalled.GetValue();
    }
    bool IsLensOrientedHorizontally() const { return mOrientLensHorizontal.GetValue(); }
    bool UseProbePadCalibration() const override { return mUseProbePadCalibration.GetValue(); }
    double GetProbeHeightOffset() const override;
    double GetChuckRadius() const override;
    double GetIndustrialClampHeight() const override { return mIndustrialClampHeight.load(); }
    void SetIndustrialClampHeight(double height) override;
    bool IsOffline() const override { return !mLink->IsLoaded(); }

    // ---- the machine's members (owned; built in the constructor)
    BnrInterface* GetLink() const { return mLink.get(); }
    BnrMotionSystem* GetMotionBoard() const override { return mMotionBoard.get(); }
    NAxis* GetAxis(char letter) const override { return mMotionBoard->GetAxis(letter); }
    NCoordinateSystem* GetCoordinateSystem() const override { return mCoordinateSystem.get(); }
    CDS::NCollisionDetection* GetCollisionDetection() const override { return mCollision.get(); }
    NFrontDoor* GetFrontDoor() const override { return mFrontDoor.get(); }
    NHandController* GetHandController() const override { return mHandController.get(); }
    NIonizer* GetIonizer() const { return mIonizer.get(); }
    NLensClamp* GetLensClamp() const override { return mLensClamp.get(); }
    NMachineHealth* GetMachineHealth() const { return mMachineHealth.get(); }
    NMister* GetMister() const override { return mMister.get(); }
    NProbingSystem* GetProbingSystem() const override { return mProbingSystem.get(); }
    NSpindle* GetSpindle() const override { return mSpindle.get(); }
    NToolStore* GetToolStore() const override { return mToolStore.get(); }
    NVacuum* GetVacuum() const override { return mVacuum.get(); }
    NStartButton* GetStartButton() const { return mStartButton.get(); }
    NTowerLights* GetTowerLights() const override { return mTowerLights.get(); }
    // The loader's arm and door, or null when automation is not installed.
    NAutomationArm* GetLoaderArm() const override {
        return mAutomation != nullptr ? &mAutomation->GetArm() : nullptr;
    }
    NAutomationDoor* GetLoaderDoor() const override {
        return mAutomation != nullptr ? &mAutomation->GetDoor() : nullptr;
    }
    NConveyor* GetConveyor() const override {
        return mAutomation != nullptr ? &mAutomation->GetConveyor() : nullptr;
    }
    void StartLoader() override {
        if (mAutomation != nullptr) {
            mAutomation->Start();
        }
    }
    void ResetLoader() override {
        if (mAutomation != nullptr) {
            mAutomation->Reset();
        }
    }

    // ---- operation
    void PowerOn() override;
    void PowerOff() override;
    void Enable() override;
    void Disable() override;
    // The machine's reset and homing; failures put the machine in PART_ERROR with their number.
    void Start() override;
    // A start in progress on another thread is ended first (at its next step; its homing waits
    // end on the axes' stop) and the stop waits for that end, bounded, so that nothing the start
    // does follows the stop: the front door still opens last.
    void Stop() override;
    void Reset() override { Start(); }
    // Whether a start (reset and homing) is in progress.
    bool IsStartRunning() const { return mStartRunning.load(); }
    void Update(NObservable* source, NHint hint) override;

    // Asks the thread "Machine" to run Start.
    void RequestStart();
    void Lock() override;
    void Unlock() override;
    // Has the PLC exchange the spindle's tool for this one (its holder position) and records it
    // as the spindle's tool; nothing when the spindle's recorded tool is already at that
    // position. Throws NException 6302 when the PLC does not complete the change in 25 s.
    void DeclareTool(const NTool* tool) override;
    bool IsLocked() const override { return mLocked.load(); }
    // The checks a cycle needs before it starts; the first that fails decides (its reason logged
    // when asked, an NException with its number and text thrown when asked, else false).
    bool IsReadyToStartACycle(bool throwOnFailure, bool logReason) override;
    void AcknowledgeErrors() override;
    // Brings the automation cell back to its start state (nothing without the cell).
    void ResetAutomationCell();
    CDS::NCollisionConfig GetCollisionConfig() const override;
    void SetToolChangeCheckViceEmpty(bool check) override;
    // The command goes out with its listener registered first (a quick answer is not lost); the
    // wait polls every 100 ms.
    bool ExecuteAndWait(int32_t command, int32_t parameter, uint32_t timeoutMs) override;
    double GetPlcToolLength(int32_t position) const override;
    int32_t GetPlcToolNumber() const override;
    void SendParameters() override;
    // The part of the snapshot that comes from the settings (offsets, clamp height, machine
    // types); every state flag false and no tool.
    CDS::NCollisionConfig GetSettingsCollisionConfig() const override;
    // Over the server link.
    void AddEventListener(BnrEventListener* listener) override;
    void RemoveEventListener(BnrEventListener* listener) override;
    int32_t ExecuteCommand(int32_t command, int32_t parameter, const char* text) override;
    // The machine health's water level.
    bool IsWaterLevelOK() const override;
    bool IsAutomationDoorOpen() const override;

    // The service through which the start asks the operator to pull the spindle out of the tool
    // store (not owned; none: the start ends at once with 10326 when the spindle stands there).
    void SetMessageService(NMessageService* service) { mMessages.store(service); }
    // The same service, for the cycles that put boxes in front of the operator (may be null).
    NMessageService* GetMessageService() const override { return mMessages.load(); }

protected:
    void Run() override;
    void Wake() override { mWake.Release(); }

private:
    void RegisterSettings();
    // The reaction to a change of an observed part.
    void React(NObservable* source);
    void SetAxisLimits();
    void BuildParts();
    // The steps of Start, run inside its guard.
    void RunStart();
    void CloseAndRaiseProbe();
    void RecoverProbe();
    [[noreturn]] void FailProbeRecovery();
    void LeaveToolStore();
    bool IsSpindleInToolStore() const;
    void HomeAxes();
    void RunHomingProgram();
    // Ends the start (quietly: the stop decides the state) when a stop asked it to end.
    void ContinueStart() const;
    // The stop's part: a running start asked to end and waited for, bounded.
    void EndRunningStart();
    // Applies the operation to the parts that power, enable, start and stop with the machine.
    template <typename F>
    void ForEachPoweredPart(F f);
    // The parts the machine observes.
    NPart* ObservedPart(int i) const;
    [[noreturn]] void Throw(int32_t number, const char* text);

    // ---- the automation loader and the automation I/O link; without them each does nothing
    // (the arm is never in).
    void BuildAutomation();
    void BuildAutomationLink();
    void StopAutomationLink();
    void DestroyAutomation();
    void PowerAutomation(bool on);
    void EnableAutomation(bool on);
    void StartAutomation();
    void StartAutomationLink();
    void StopAutomation();
    bool IsAutomationArmIn() const;

    NLogSource mLog{"Machine"};
    std::atomic<bool> mStartRequest{false};
    std::atomic<bool> mStopRequest{false};
    // Set while Start runs, and by a stop (or the destructor) that asks it to end.
    std::atomic<bool> mStartRunning{false};
    std::atomic<bool> mStartEnding{false};
    std::atomic<std::thread::id> mStartThread{};
    std::atomic<bool> mLocked{false};
    std::atomic<double> mIndustrialClampHeight{0.0};
    // Set while the machine is being destroyed: updates of the parts are ignored from then on.
    std::atomic<bool> mClosing{false};
    // Updates of the parts in progress.
    std::atomic<int32_t> mUpdatesRunning{0};
    std::atomic<NMessageService*> mMessages{nullptr};
    NSemaphore mWake{"Machine wake", 0, 1};
    // guards the sequences of power and enable changes (UI thread and the polling thread)
    std::mutex mPowerLock;

    NDoubleParam mProbeHeightOffset;
    NIntParam mAllowFlatDiskCalibration;
    NBoolParam mUseProbePadCalibration;
    NBoolParam mAutomationInstalled;
    NIntParam mSpindleType;
    NIntParam mTopsideClampType;
    NIntParam mChuckType;
    NIntParam mChuckValveType;
    NIntParam mLoaderType;
    NIntParam mGripperType;
    NIntParam mClampArmType;
    NIntParam mTechnicianType;
    NIntParam mBAxisType;
    NStringParam mSerialNumber;
    NBoolParam mWaterCollectionInstalled;
    NBoolParam mOrientLensHorizontal;
    // Where the automation cell's controller is found and how long the machine's start waits for
    // the cell to finish its reset.
    NStringParam mControllerAddress;
    NStringParam mControllerPort;
    // The serial device of the loader's bar-code reader.
    NStringParam mBarcodeDevice;
    NIntParam mCellResetTimeOut;
    NSetupRegistrations mSettings;
    // The setup system the machine's and its parts' settings register with.
    NSetupSystem& Setup() { return mSettings.GetSetupSystem(); }

    std::unique_ptr<BnrInterface> mLink;
    std::unique_ptr<BnrMotionSystem> mMotionBoard;
    std::unique_ptr<CDS::NCollisionDetection> mCollision;
    std::unique_ptr<NCoordinateSystem> mCoordinateSystem;
    std::unique_ptr<NFrontDoor> mFrontDoor;
    std::unique_ptr<NHandController> mHandController;
    std::unique_ptr<NIonizer> mIonizer;
    std::unique_ptr<NLensClamp> mLensClamp;
    std::unique_ptr<NMachineHealth> mMachineHealth;
    std::unique_ptr<NMister> mMister;
    std::unique_ptr<NProbingSystem> mProbingSystem;
    std::unique_ptr<NToolStore> mToolStore;
    std::unique_ptr<NSpindle> mSpindle;
    std::unique_ptr<NVacuum> mVacuum;
    std::unique_ptr<NStartButton> mStartButton;
    std::unique_ptr<NTowerLights> mTowerLights;
    // The loader (null unless installed) and the automation I/O link (null unless loader type 2).
    std::unique_ptr<NAutomationSystem> mAutomation;
    std::unique_ptr<NRacIo> mRacIo;
    const std::string mRacLibraryPath;
};
