/*
 * Builds, starts, stops and takes down the machine: its settings, the PLC link, the axes, the
 * parts and the optional automation cell. The constructor reads the settings first, because they
 * choose which parts are made. RequestStart() only sets a flag; the machine's own thread picks it
 * up in Run() and carries out Start(), whose steps in RunStart() give way to a stop at each
 * ContinueStart(). Parts report back through Update(), which ties spindle, front door and power
 * together. Flags shared between threads are atomic, and power changes go under mPowerLock.
 */
#include "src/machine/model/NMachine.h"

#include <functional>
#include <stdexcept>

#include "src/machine/BnrAxis.h"
#include "src/machine/BnrEventListener.h"
#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/NMachineFolders.h"
#include "src/materials/NListOfTools.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NFolders.h"
#include "src/utils/core/NMessageService.h"

namespace {

constexpr const char* kProbeAddress = "calibration.xml:/probe/";
constexpr const char* kHardwareAddress = "machine.xml:/hardware/";
constexpr const char* kAutomationAddress = "machine.xml:/automation/";
constexpr int32_t kLensClampSettleMs = 1500;
// The spindle stands in the tool store beyond this X and below this Y.
constexpr double kToolStoreX = 120.0;
constexpr double kToolStoreY = 50.0;
// The parts the machine observes, in the order of its construction.
constexpr int kObservedCount = 11;

}  // namespace

// ---------------------------------------------------------------------------- construction

NMachine::NMachine(const std::string& libraryPath, std::string racLibraryPath)
    : NThread(0, "Machine"),
      // The machine object is the program's one machine: its settings and every part's are the
      // program's setup, handed down to each part from here.
      mSettings(NSetupSystem::Instance()),
      mRacLibraryPath(std::move(racLibraryPath)) {
    NLog::Write(mLog, NLogCategory::Sys, 7, "Instantiate starting");
    // Set before RegisterSettings(), whose loads name their files without a folder.
    mSettings.GetSetupSystem().SetBaseFolder(std::string(NFolders::kSetup) + "/");
    RegisterSettings();

    mLink = std::make_unique<BnrInterface>(libraryPath);
    // A library or PLC program too old throws and ends the construction here; a missing library
    // or a refused connection leaves an inert link.
    mLink->Connect();

    mMotionBoard = std::make_unique<BnrMotionSystem>(mLink.get());
    // The position in this list is the axis index on the link: X is 0, which is why RecoverProbe()
    // reads the X position with GetAxisPosition(0).
    const char letters[] = {'X', 'Y', 'Z', 'B', 'C'};
    for (int32_t i = 0; i < 5; ++i) {
        mMotionBoard->AddAxis(std::make_unique<BnrAxis>(i, mLink.get(), Setup()), letters[i]);
    }
    // Needs the axes just added, since it looks each one up by its letter.
    SetAxisLimits();

    mCollision = std::make_unique<CDS::NCollisionDetection>();
    mCollision->SetEnabled(true);
    mCoordinateSystem =
        std::make_unique<NCoordinateSystem>(mMotionBoard.get(), mLink.get(), mCollision.get(),
                                            mUseProbePadCalibration.GetValue(), Setup());
    BuildAutomation();
    BuildParts();
    // Attached only when all the parts exist: React() answers a report of one part by acting on
    // another, for example a spindle report by disabling the front door.
    for (int i = 0; i < kObservedCount; ++i) {
        ObservedPart(i)->Attach(this);
    }

    mLink->SetIntValue(BnrInt::DefaultTool, -1);
    mLink->SetLogOptions(false, true, true, true, true, true, true);
    mLink->SendParameters();
    BuildAutomationLink();

    // Last, because the thread's loop may carry out a start, which uses everything built above.
    Resume();
    NLog::Write(mLog, NLogCategory::Sys, 7, "Instantiate done");
}

// Must run before anything is built: the axis system, the lens clamp, the spindle and the
// automation cell are made from these values. For each address the parameters get their defaults
// and ranges first, are then registered, and are loaded last, in one go.
void NMachine::RegisterSettings() {
    mProbeHeightOffset.Init(5.0, 0.0, 10.0, "probeHeightOffset");
    mSettings.Register(kProbeAddress, &mProbeHeightOffset);
    mSettings.Load(kProbeAddress);

    mAutomationInstalled.Init(false, "automationInstalled");
    mSpindleType.Init(0, 0, 2, "spindleType", true);
    mTopsideClampType.Init(0, 0, 100, "topsideClampType", true);
    mChuckType.Init(0, 0, 100, "chuckType", true);
    mChuckValveType.Init(0, 0, 100, "chuckValveType", true);
    mLoaderType.Init(99, 0, 100, "loaderType", true);
    mGripperType.Init(0, 0, 1, "gripperType", true);
    mClampArmType.Init(0, 0, 100, "clampArmType", true);
    mBAxisType.Init(0, 0, 100, "bAxisType", true);
    mTechnicianType.Init(0, 0, 10, "technicianType", true);
    mAllowFlatDiskCalibration.Init(0, 0, 1, "allowFlatDiskCalibration", true);
    mSerialNumber.Init("0000", "serialNumber");
    mWaterCollectionInstalled.Init(false, "waterCollectionInstalled");
    mUseProbePadCalibration.Init(false, "useProbePadCalibration");
    mOrientLensHorizontal.Init(false, "orientLensHorizontal");
    NParam* const hardware[] = {&mAutomationInstalled,
                                &mSpindleType,
                                &mTopsideClampType,
                                &mChuckType,
                                &mChuckValveType,
                                &mLoaderType,
                                &mGripperType,
                                &mClampArmType,
                                &mBAxisType,
                                &mTechnicianType,
                                &mAllowFlatDiskCalibration,
                                &mSerialNumber,
                                &mWaterCollectionInstalled,
                                &mUseProbePadCalibration,
                                &mOrientLensHorizontal};
    // A new hardware setting needs its Init above and its place in this list; without the second
    // it keeps its default, because the load does not know it.
    for (NParam* param : hardware) {
        mSettings.Register(kHardwareAddress, param);
    }
    mSettings.Load(kHardwareAddress);

    mControllerAddress.Init(NRacIoSettings::kDefaultControllerAddress, "controllerAddress");
    mControllerPort.Init(NRacIoSettings::kDefaultPort, "controllerPort");
    mCellResetTimeOut.Init(60000, 1000, 600000, "cellResetTimeOut", true);
    mBarcodeDevice.Init(NBarCodeReader::kDefaultDevice, "barcodeDevice");
    for (NParam* param :
         {static_cast<NParam*>(&mControllerAddress), static_cast<NParam*>(&mControllerPort),
          static_cast<NParam*>(&mCellResetTimeOut), static_cast<NParam*>(&mBarcodeDevice)}) {
        mSettings.Register(kAutomationAddress, param);
    }
    mSettings.Load(kAutomationAddress);
}

// Gives each axis its travel and speed range. X, for example, may stand between -2 and 367 and run
// at up to 250. C has no end positions, so only its speed is limited and the two zeros in its row
// are never used.
void NMachine::SetAxisLimits() {
    const struct {
        char letter;
        bool positioned;
        double minimum;
        double maximum;
        double maximumSpeed;
    } limits[] = {{'X', true, -2.0, 367.0, 250.0},
                  {'Y', true, -1.0, 200.0, 250.0},
                  {'Z', true, -3.0, 105.0, 250.0},
                  {'B', true, -130.0, 33.5, 100.0},
                  {'C', false, 0.0, 0.0, 250.0}};
    for (const auto& limit : limits) {
        NAxis* axis = mMotionBoard->GetAxis(limit.letter);
        if (limit.positioned) {
            axis->GetPositionLimits().SetRange(limit.minimum, limit.maximum);
        }
        axis->GetSpeedLimits().SetRange(0.0, limit.maximumSpeed);
    }
}

// Makes the parts on the shared link. The types are read here once, so a changed spindle, valve or
// B axis type reaches these objects only when the machine is constructed again.
void NMachine::BuildParts() {
    BnrInterface* link = mLink.get();
    mFrontDoor = std::make_unique<NFrontDoor>(link);
    mHandController = std::make_unique<NHandController>(link);
    mIonizer = std::make_unique<NIonizer>(link);
    // B axis type 0 gets the plain lens clamp, any other value the industrial one. Both are held
    // in mLensClamp, so the rest of the code does not tell them apart.
    if (mBAxisType.GetValue() == 0) {
        mLensClamp = std::make_unique<NLensClamp>(link, mChuckValveType.GetValue(),
                                                  kLensClampSettleMs, Setup());
    } else {
        mLensClamp = std::make_unique<NIndustrialLensClamp>(link, mChuckValveType.GetValue(),
                                                            kLensClampSettleMs, Setup());
    }
    mMachineHealth = std::make_unique<NMachineHealth>(link);
    mMister = std::make_unique<NMister>(link);
    mProbingSystem = std::make_unique<NProbingSystem>(link, Setup());
    mToolStore = std::make_unique<NToolStore>(link, Setup());
    mSpindle = std::make_unique<NSpindle>(link, mSpindleType.GetValue(), Setup());
    mVacuum = std::make_unique<NVacuum>(link);
    mStartButton = std::make_unique<NStartButton>(link);
    mTowerLights = std::make_unique<NTowerLights>(link);
}

// The one list behind both Attach and Detach, so that the two always cover the same parts. i runs
// from 0 to kObservedCount - 1, and a part added here needs that count raised as well. The tower
// lights are not in it: the machine does not react to them.
NPart* NMachine::ObservedPart(int i) const {
    NPart* const parts[kObservedCount] = {
        mFrontDoor.get(),     mHandController.get(), mIonizer.get(),       mLensClamp.get(),
        mMachineHealth.get(), mMister.get(),         mProbingSystem.get(), mToolStore.get(),
        mSpindle.get(),       mStartButton.get(),    mVacuum.get()};
    return parts[i];
}

namespace {

// The machine's axes in the order the start homes them.
constexpr char kAxisLetters[] = {'Z', 'Y', 'X', 'B', 'C'};

}  // namespace

// Takes the machine down from its users to what they use: updates are shut out, the thread is
// joined, the parts are detached and destroyed, and the link goes last. Moving a step up would let
// a thread or a callback reach an object that is already gone.
NMachine::~NMachine() {
    mClosing.store(true);
    // An update that began before (on the polling thread or the probing system's) ends first.
    while (mUpdatesRunning.load() > 0) {
        NUtils::NClock::Sleep(1);
    }
    // A start in progress ends at its next bounded wait; the thread is joined before anything it
    // uses goes.
    mStartEnding.store(true);
    mMotionBoard->SetAbortRequest(true);
    for (const char letter : kAxisLetters) {
        if (NAxis* axis = mMotionBoard->GetAxis(letter)) {
            axis->Stop();
        }
    }
    // The request makes Run() leave its loop, the wake cuts short its wait for work, and only then
    // is the thread joined. Without the wake the join could last until that wait runs out.
    RequestStop();
    Wake();
    WaitForEnd();
    for (int i = 0; i < kObservedCount; ++i) {
        ObservedPart(i)->Detach(this);
    }
    // Stopped while the loader's parts still exist, since the link's callbacks drive them.
    StopAutomationLink();
    // The parts go while the link still works: they unregister from it, and the probing
    // system's own thread, which reads the link, has ended before the library is unloaded.
    DestroyAutomation();
    mMotionBoard.reset();
    mFrontDoor.reset();
    mHandController.reset();
    mIonizer.reset();
    mLensClamp.reset();
    mMachineHealth.reset();
    mMister.reset();
    mProbingSystem.reset();
    mSpindle.reset();
    mToolStore.reset();
    mVacuum.reset();
    mStartButton.reset();
    mTowerLights.reset();
    // Goes after the parts but before the collision model, to which it was given a plain pointer.
    mCoordinateSystem.reset();
    mCollision.reset();
    // The polling thread stops before the library goes.
    mLink->Close();
    mLink.reset();
}

// ---------------------------------------------------------------------------- configuration

double NMachine::GetProbeHeightOffset() const {
    // With pad calibration the offset counts as 0, whatever is stored; otherwise the stored value
    // applies, 5.0 by default. The setting is read on each call, so a change counts from the next
    // one.
    return mUseProbePadCalibration.GetValue() ? 0.0 : mProbeHeightOffset.GetValue();
}

// Maps the chuck type to its radius. Types without a case of their own, 0 among them, get 9.0, so
// a new chuck of another size needs its own case here.
double NMachine::GetChuckRadius() const {
    switch (mChuckType.GetValue()) {
        case 1:
        case 3:
            return 8.0;
        case 2:
            return 9.5;
        case 6:
            return 7.0;
        default:
            return 9.0;
    }
}

// RunStart() sets this from the arm height offset at its end, and GetSettingsCollisionConfig()
// reads it back for the collision check. The store is atomic because the two may run on different
// threads.
void NMachine::SetIndustrialClampHeight(double height) {
    mIndustrialClampHeight.store(height);
    NLog::Write(mLog, NLogCategory::Cycle, 6, "Industrial Clamp Height: %f", height);
}

// ---------------------------------------------------------------------------- power and enable

template <typename F>
void NMachine::ForEachPoweredPart(F f) {
    // The parts that follow the machine's power and enabling. Machine health is left out: React()
    // relies on its reports to learn when power may come back. The automation cell is handled
    // separately, because it may not exist.
    NPart* const parts[] = {mFrontDoor.get(), mHandController.get(), mIonizer.get(),
                            mLensClamp.get(), mMister.get(),         mProbingSystem.get(),
                            mToolStore.get(), mSpindle.get(),        mVacuum.get()};
    for (NPart* part : parts) {
        f(*part);
    }
}

void NMachine::PowerOn() {
    // Held over the whole pass, so that a power-off from a health report cannot mix with a
    // power-on and leave some parts on and others off. The mutex is not recursive: nothing called
    // from here may come back into PowerOn(), PowerOff(), Enable() or Disable() on the same
    // thread.
    const std::lock_guard<std::mutex> guard(mPowerLock);
    PowerAutomation(true);
    ForEachPoweredPart([](NPart& part) { part.PowerOn(); });
    // Changed after the parts, so IsPowered() turns true only when each of them has been told.
    ChangePowered(true, false);
}

void NMachine::PowerOff() {
    const std::lock_guard<std::mutex> guard(mPowerLock);
    PowerAutomation(false);
    ForEachPoweredPart([](NPart& part) { part.PowerOff(); });
    ChangePowered(false, false);
}

// Passes enabling on to the cell and the parts under the same lock as power, but leaves the
// machine's own powered state as it is.
void NMachine::Enable() {
    const std::lock_guard<std::mutex> guard(mPowerLock);
    EnableAutomation(true);
    ForEachPoweredPart([](NPart& part) { part.Enable(); });
}

void NMachine::Disable() {
    const std::lock_guard<std::mutex> guard(mPowerLock);
    EnableAutomation(false);
    ForEachPoweredPart([](NPart& part) { part.Disable(); });
}

// ---------------------------------------------------------------------------- start

void NMachine::Throw(int32_t number, const char* text) {
    // The number is what counts: Start() catches the exception and hands the number to the
    // observers with PART_ERROR.
    throw NException(number, text);
}

namespace {

// Thrown at a step of the start when a stop asked the start to end.
struct TStartEnded {};

}  // namespace

// Wraps RunStart() and turns each way it can end into a state. Success sets PART_READY inside
// RunStart(); a failure sets PART_ERROR here, unless a stop was asked for, in which case the state
// is left to Stop().
void NMachine::Start() {
    mStartEnding.store(false);
    // Stored before the running flag: whoever sees the flag set must also find the right thread,
    // or Stop() could mistake its own start for one on another thread.
    mStartThread.store(std::this_thread::get_id());
    mStartRunning.store(true);
    // Clears the flag on every way out, the rethrow included. It does so after the handlers below
    // have set their state, so a Stop() waiting in EndRunningStart() sets PART_STOPPED after the
    // start's last state and is not overwritten by it.
    struct TRunning {
        std::atomic<bool>& running;
        ~TRunning() { running.store(false); }
    } running{mStartRunning};
    // A failure a stop caused (a homing cut short) is the stop's: the stop decides the state.
    const auto byStop = [this] {
        if (mStartEnding.load()) {
            NLog::Write(mLog, NLogCategory::Sys, 2, "The start was ended by a stop");
            return true;
        }
        return false;
    };
    try {
        RunStart();
    } catch (const TStartEnded&) {
        byStop();
    } catch (const NException& e) {
        // The parts' exceptions and the machine's own: the observers report the number.
        if (!byStop()) {
            SetState(PART_ERROR, e.GetNumber());
        }
    } catch (const std::exception& e) {
        if (byStop()) {
            return;
        }
        SetState(PART_ERROR);
        // Passed on with its text for Run() to log. Run() sets no state for a standard exception,
        // so the state has to be set before this throw.
        throw std::runtime_error(e.what());
    } catch (...) {
        if (!byStop()) {
            SetState(PART_ERROR);
        }
    }
}

// The point at which a start can be ended. It does not interrupt a step already under way; it only
// keeps the next one from beginning, so a new step in RunStart() needs a call of its own before
// it. TStartEnded is not a standard exception and thus is not reported as a failure.
void NMachine::ContinueStart() const {
    if (mStartEnding.load()) {
        throw TStartEnded{};
    }
}

void NMachine::EndRunningStart() {
    // On the start's own thread the wait could never succeed, because the flag is cleared only
    // when Start() returns; it would just use up the whole limit.
    if (!mStartRunning.load() || mStartThread.load() == std::this_thread::get_id()) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Sys, 2, "Stop: the running start is ended first");
    const uint32_t asked = GetMilliseconds();
    // The wait is bounded, so a start stuck in a long step delays the stop but cannot prevent it.
    while (mStartRunning.load() && GetElapsedMilliseconds(asked) < kStartEndLimitMs) {
        NUtils::NClock::Sleep(20);
    }
    if (mStartRunning.load()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Stop: the start has not ended; stopping anyway");
    }
    // What the start began on its way out stops too.
    mMotionBoard->Stop();
}

// Brings the machine from any state to PART_READY. The order is one of clearances: the door closes
// before anything large moves, the probe is raised and the spindle is out of the tool store before
// the axes are homed, and the homing program runs only when the axes are homed. Any step that
// fails leaves by an exception, so the lines after it can rely on it.
void NMachine::RunStart() {
    if (IsLocked()) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Can't reset the machine: machine locked");
        Throw(kLocked, "Can't reset the machine: machine locked");
    }
    ResetAutomationCell();
    if (!mLink->IsConnected()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "DLL or PLC not READY");
        // The causes are tested from the library outwards to the PLC program, and the first that
        // applies gives the number. kNotConnected remains for a lost link whose versions and
        // connection were all in order.
        if (!mLink->IsDllVersionOk()) {
            Throw(kDllTooOld, "DLL or PLC not READY: the server library is too old");
        }
        if (!mLink->IsConnectOk()) {
            Throw(kConnectRefused, "DLL or PLC not READY: the connection was refused");
        }
        if (!mLink->IsPlcVersionOk()) {
            Throw(kPlcTooOld, "DLL or PLC not READY: the PLC program is too old");
        }
        Throw(kNotConnected, "DLL or PLC not READY");
    }
    SetState(PART_STARTING);
    AcknowledgeErrors();
    ContinueStart();

    NLog::Write(mLog, NLogCategory::Sys, 4, "START tower lights");
    mTowerLights->Start();
    mTowerLights->SetAll(true, true);
    // Motion left over from before is stopped, and the remote control switched off next, before
    // the start moves anything itself.
    mMotionBoard->Stop();
    mLink->CallAction(BnrAction::DisableRemote);
    mMachineHealth->Start();

    // The spindle reports only a position index; the tool list turns it into the tool.
    // CheckToolKnown() comes after SetInstalledTool() so that it judges this tool and not the one
    // remembered from before.
    const NTool* tool =
        mToolStore->GetTools()->GetToolAtPosition(mSpindle->GetInstalledToolIndex());
    mSpindle->SetInstalledTool(tool, true);
    mSpindle->CheckToolKnown();

    ContinueStart();
    NLog::Write(mLog, NLogCategory::Sys, 4, "START front door");
    mFrontDoor->Start();
    mFrontDoor->Close(true, false);
    NUtils::NClock::Sleep(2000);

    ContinueStart();
    CloseAndRaiseProbe();
    ContinueStart();
    StartAutomation();

    // Started one by one with a stop check before each. A part added here takes part in the start,
    // but it also needs a row in the table in Stop() to be stopped again.
    const struct {
        const char* line;
        NPart* part;
    } parts[] = {{"START hand controller", mHandController.get()},
                 {"START ionizer", mIonizer.get()},
                 {"START mister", mMister.get()},
                 {"START vacuum", mVacuum.get()},
                 {"START lens clamp", mLensClamp.get()},
                 {"START probing system", mProbingSystem.get()}};
    for (const auto& step : parts) {
        ContinueStart();
        NLog::Write(mLog, NLogCategory::Sys, 4, "%s", step.line);
        step.part->Start();
    }

    ContinueStart();
    // Before the store's own start, so that the store is not started with the spindle still
    // standing in it.
    LeaveToolStore();

    ContinueStart();
    NLog::Write(mLog, NLogCategory::Sys, 4, "START tool store");
    mToolStore->Start();
    // The door is opened before the throw, because the operator has to reach the sensor and the
    // failed start does nothing more for the door.
    if (mToolStore->IsToolLengthSensorPressed()) {
        mFrontDoor->Open(true, false);
        Throw(kToolSensorPressed,
              "Tool sensor is detected as being pressed without a tool on it. Repair tool sensor "
              "before attempting a restart or tool length calibration again.");
    }

    ContinueStart();
    NLog::Write(mLog, NLogCategory::Sys, 4, "START spindle");
    mSpindle->Start();
    StartAutomationLink();

    ContinueStart();
    NLog::Write(mLog, NLogCategory::Sys, 4, "START motion board");
    if (!mMotionBoard->Initialize()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Unable to turn drives ON");
        Throw(kDrivesNotOn, "Unable to turn on the drives.");
    }
    // The motion board's start clears an earlier abort: a stop since then ends the start here.
    ContinueStart();
    HomeAxes();
    ContinueStart();
    RunHomingProgram();
    ContinueStart();

    mMotionBoard->UseEdgingOrProbingPid();
    mFrontDoor->Open(true, false);
    // Cleared only now that the homing is done: an abort asked for during the start stays in force
    // until the last ContinueStart() has seen the stop.
    mMotionBoard->SetAbortRequest(false);
    mTowerLights->SetAll(false, false);
    mTowerLights->SetLight(1, true, false);
    // Taken over before PART_READY, so the first cycle's collision check already has the height.
    SetIndustrialClampHeight(mCoordinateSystem->GetArmHeightOffset());
    NLog::Write(mLog, NLogCategory::Sys, 6, "Machine READY to operate");
    // The last step: observers that act on PART_READY find the axes homed, the door open and the
    // lights set.
    SetState(PART_READY);
}

// Closes the tips and raises the probe with fixed waits instead of waiting for an answer. If the
// tips do not report closed, the raise is not commanded at all. The state read at the end decides
// alone: a probe that was already up needs no recovery even then.
void NMachine::CloseAndRaiseProbe() {
    NLog::Write(mLog, NLogCategory::Sys, 4, "Closing probe tips");
    mLink->CallAction(BnrAction::CloseProbes);
    NUtils::NClock::Sleep(2000);
    if (mProbingSystem->IsReallyClosed()) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Raising probe");
        mLink->CallAction(BnrAction::RaiseProbe);
        NUtils::NClock::Sleep(3000);
    }
    if (!mLink->ReadState(BnrState::IsProbeRaised)) {
        RecoverProbe();
    }
}

// Tries to free a probe that stayed down. The side of the spindle on which it hangs decides the
// way: on the left the tips need only be closed, on the right the probe is first moved out along
// X. Both ways end in one more raise, and a probe still down after it ends the start.
void NMachine::RecoverProbe() {
    NAxis* x = mMotionBoard->GetAxis('X');
    // Without a homed X axis its position says nothing about the side, and no move to a position
    // is possible. FailProbeRecovery() always throws, so the code below can count on a homed axis.
    if (!x->IsHomed()) {
        FailProbeRecovery();
    }
    NLog::Write(mLog, NLogCategory::Sys, 2, "Probe is not raised");
    NLog::Write(mLog, NLogCategory::Sys, 4, "Closing probe tips");
    mLink->CallAction(BnrAction::CloseProbes);
    NUtils::NClock::Sleep(2000);
    const double position = mLink->GetAxisPosition(0);
    if (position < mCoordinateSystem->GetProbeXOffset()) {
        NLog::Write(mLog, NLogCategory::Sys, 2,
                    "Probe is lowered on left side of spindle. Try to recover");
        if (!mProbingSystem->IsReallyClosed()) {
            FailProbeRecovery();
        }
    } else {
        NLog::Write(mLog, NLogCategory::Sys, 2,
                    "Probe is lowered on right side of spindle. Try to recover.");
        // The tips are opened before the move and closed after it, so that they do not grip or
        // drag along what may be between them.
        mLink->CallAction(BnrAction::OpenProbes);
        NUtils::NClock::Sleep(1000);
        NLog::Write(mLog, NLogCategory::Sys, 2, "X axis has been referenced. Try to move out.");
        // Only X moves (kMaskX); the zeros for the other axes are not targets.
        mCoordinateSystem->MoveProbeTo(NCS_ProbePosition(100.0, 0.0, 0.0, 0.0, 0.0), 20.0,
                                       GetCollisionConfig(), NCoordinateSystem::kMaskX);
        mLink->CallAction(BnrAction::CloseProbes);
        NUtils::NClock::Sleep(2000);
        if (!mProbingSystem->IsReallyClosed()) {
            FailProbeRecovery();
        }
    }
    NLog::Write(mLog, NLogCategory::Sys, 4, "Raising probe");
    mLink->CallAction(BnrAction::RaiseProbe);
    NUtils::NClock::Sleep(3000);
    // Checked against the PLC state, not assumed from the command. The door is opened first, so
    // that the operator can get at the probe when the error appears.
    if (!mLink->ReadState(BnrState::IsProbeRaised)) {
        mLink->CallAction(BnrAction::OpenFrontDoor);
        NUtils::NClock::Sleep(3000);
        NLog::Write(mLog, NLogCategory::Sys, 2, "Unable to raise probe.");
        Throw(NProbingSystem::kRaiseTimedOut, "Timeout raising probe.");
    }
}

// Ends a recovery that cannot go on: it opens the door, logs the measured thickness between the
// tips and throws. It never returns, which its callers depend on, since they have no return of
// their own after it.
void NMachine::FailProbeRecovery() {
    mLink->CallAction(BnrAction::OpenFrontDoor);
    NUtils::NClock::Sleep(2000);
    NLog::Write(mLog, NLogCategory::Sys, 2,
                "A lens is between probe tips. Please removed it and try again. Thickness = "
                "%0.3fmm",
                mProbingSystem->GetThickness());
    Throw(NProbingSystem::kSomethingBetweenTips,
          "The probe can't raise because the probe tip spacing is larger than the minimum lens "
          "thickness.  Use diagnostic screen to troubleshoot");
}

bool NMachine::IsSpindleInToolStore() const {
    const NCS_AxisPosition now = mCoordinateSystem->GetAxisPosition();
    // Both limits are strict and both must hold: X 200 with Y 30 is in the store, X 200 with Y 50
    // is not, and neither is X 120 with Y 30.
    return now.mX > kToolStoreX && now.mY < kToolStoreY;
}

// The spindle left in the tool store: the operator pulls it out while the door is open. Between
// tries the start waits for the operator's answer; Cancel, no operator to ask, or too many tries
// end the start with 10326 (the door stays open).
void NMachine::LeaveToolStore() {
    // With the store neither open nor extended there is nothing for the spindle to stand in, so
    // its position alone is no reason to stop the start.
    if (!mToolStore->IsOpen() && !mToolStore->IsExtended()) {
        return;
    }
    for (int32_t tries = 0; IsSpindleInToolStore(); ++tries) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "In Toolstore while trying to reset");
        mFrontDoor->Open(true, false);
        // The error is shown while the operator is being asked, so that observers know why the
        // start waits. PART_STARTING is set again once the door has closed.
        SetState(PART_ERROR, kSpindleInToolStore);
        // Read once into a local: the pointer that is tested is then the same one that is used,
        // even if another thread changes mMessages in between.
        NMessageService* messages = mMessages.load();
        // The last try throws without asking again, so with n tries allowed the operator is asked
        // at most n - 1 times.
        if (messages == nullptr || tries + 1 >= kToolStoreTries || IsStopRequested()) {
            Throw(kSpindleInToolStore, kToolStoreText);
        }
        const int answer = messages->Show(kToolStoreCaption, kToolStoreText,
                                          NMessageBox::kOkCancel | NMessageBox::kIconWarning);
        if (answer != NMessageBox::kAnswerOk) {
            NLog::Write(mLog, NLogCategory::Sys, 2,
                        "Spindle left in the tool store: reset given up");
            Throw(kSpindleInToolStore, kToolStoreText);
        }
        mFrontDoor->Close(true, false);
        SetState(PART_STARTING);
    }
}

// Homes only the axes that have no known position, so a repeated start is short. The stop check
// stands before each axis, because one homing run may take long. A run cut short by a stop may
// throw its own error, which Start() then puts down to the stop.
void NMachine::HomeAxes() {
    for (const char letter : kAxisLetters) {
        NAxis* axis = mMotionBoard->GetAxis(letter);
        ContinueStart();
        if (axis->IsHomed()) {
            NLog::Write(mLog, NLogCategory::Sys, 4, "%c axis HOME position known", letter);
        } else {
            NLog::Write(mLog, NLogCategory::Sys, 4, "FIND HOME %c axis", letter);
            axis->Home();
        }
    }
}

void NMachine::RunHomingProgram() {
    NLog::Write(mLog, NLogCategory::Sys, 4, "MOVE to home");
    NUtils::NClock::Sleep(2000);
    BnrGCodeGenerator program(mCoordinateSystem.get(), GetCollisionConfig(), "Reset");
    program.WriteSpeed(0.0);
    program.WriteSetPosition(NCS_AxisPosition(0.0, 0.0, 0.0, 0.0, 0.0));
    program.SetFeedRate(250.0);
    const NCS_AxisPosition home = mCoordinateSystem->GetPresetAxisPosition(0);
    // Z goes to its home position alone, and only then do all axes move together, so the sideways
    // travel takes place with Z already home.
    program.WriteMove(home, true, NCoordinateSystem::kMaskZ);
    program.WriteMove(home, true, NCoordinateSystem::kMaskAll);
    // Closed before it is tested and run: a full disk may show only when the buffered lines go
    // out, and the CNC must find the whole program in the file.
    program.Close();
    if (program.IsDiskFull()) {
        // Not run: the CNC would run what the file holds, nothing or a part.
        NLog::Write(mLog, NLogCategory::Sys, 1,
                    "The homing program could not be written: the "
                    "disk of the NC folder %s is full",
                    NMachineFolders::GetNcFolder().c_str());
        Throw(kNcFolderFull, "The NC folder's disk is full.");
    }
    // Every result but kReached counts as a failure, an abort by a stop included; in that case
    // Start() leaves the state to the stop.
    if (mMotionBoard->ExecuteGCodeFile(program) != NMotionResult::kReached) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "GCode HOMING execution didn't succeed");
        Throw(kHomingFailed, "Unable to reset.");
    }
}

// ---------------------------------------------------------------------------- stop and update

void NMachine::Stop() {
    // Asked first: the start takes nothing new up while the motion stops.
    if (mStartRunning.load() && mStartThread.load() != std::this_thread::get_id()) {
        // Set only for a start on another thread. When Run() carries out the stop itself, the
        // start has already returned and there is nothing to end.
        mStartEnding.store(true);
    }
    SetState(PART_STOPPING);
    // Fences each step by itself: an exception is logged and the next step still runs. Without
    // this a failing mister, for example, would keep the vacuum and the tool store from being
    // stopped.
    const auto guarded = [this](const char* what, auto step) {
        try {
            step();
        } catch (const std::exception& e) {
            NLog::Write(mLog, NLogCategory::Sys, 2, "Stop: %s failed: %s", what, e.what());
        } catch (...) {
            NLog::Write(mLog, NLogCategory::Sys, 2, "Stop: %s failed", what);
        }
    };
    // The motion and the spindle stop before anything else, and the front door, whose rest
    // position is open, opens last: a stop that finds a program cutting (a shutdown during a
    // cycle) must never open the door under a turning spindle.
    guarded("motion", [this] { mMotionBoard->Stop(); });
    // After the motion has stopped, because a start waiting in a move gets out of it only then. It
    // comes before the parts, so that the start does not switch on again what is stopped below.
    guarded("start", [this] { EndRunningStart(); });
    guarded("spindle", [this] { mSpindle->Stop(); });
    guarded("probe raise", [this] { mProbingSystem->RaiseProbe(true, false); });
    guarded("automation", [this] { StopAutomation(); });
    const struct {
        const char* name;
        NPart* part;
    } parts[] = {{"hand controller", mHandController.get()},
                 {"ionizer", mIonizer.get()},
                 {"lens clamp", mLensClamp.get()},
                 {"mister", mMister.get()},
                 {"vacuum", mVacuum.get()},
                 {"probing system", mProbingSystem.get()},
                 {"tool store", mToolStore.get()},
                 {"tower lights", mTowerLights.get()}};
    for (const auto& step : parts) {
        guarded(step.name, [&step] { step.part->Stop(); });
    }
    // Asked of the spindle itself and not concluded from the stop above, whose failure would only
    // have been logged.
    if (mSpindle->IsOff()) {
        guarded("front door", [this] { mFrontDoor->Stop(); });
    } else {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Stop: the spindle still turns, the door stays");
    }
    guarded("automation link", [this] { StopAutomationLink(); });
    SetState(PART_STOPPED);
}

void NMachine::Update(NObservable* source, NHint /*hint*/) {
    // Counted before the test of closing, so that the destructor either sees this update running
    // or this update sees the destructor.
    ++mUpdatesRunning;
    if (mClosing.load()) {
        --mUpdatesRunning;
        return;
    }
    try {
        // An exception from here is passed on, but the count is lowered first; otherwise the
        // destructor would wait for this update forever.
        React(source);
    } catch (...) {
        --mUpdatesRunning;
        throw;
    }
    --mUpdatesRunning;
}

// Tells the sources apart by their address. Three of the observed parts have an effect here: the
// spindle and the front door, which keep each other informed, and the machine health, which
// switches the power. Reports of the others are passed over.
void NMachine::React(NObservable* source) {
    if (source == mSpindle.get()) {
        if (mSpindle->IsOn()) {
            // The door is disabled while the spindle is on and enabled again as soon as it reports
            // off.
            mFrontDoor->Disable();
        } else {
            mFrontDoor->Enable();
        }
    } else if (source == mFrontDoor.get()) {
        if (mFrontDoor->IsClosed()) {
            mSpindle->SetDoorClosed();
        } else {
            mSpindle->SetDoorOpen();
        }
    } else if (source == mMachineHealth.get()) {
        const bool eStop = mMachineHealth->IsHandEStopPressed();
        const bool airLow = mMachineHealth->IsAirPressureLow();
        const bool chillerHot = mMachineHealth->IsChillerOverheated();
        // One cause is enough to switch off, but all three must be gone to switch on. If the
        // emergency stop is released while the air pressure is still low, neither branch applies
        // and the machine stays without power. Testing IsPowered() keeps repeated reports from
        // switching again.
        if ((eStop || airLow || chillerHot) && IsPowered()) {
            if (eStop) {
                NLog::Write(mLog, NLogCategory::Sys, 2,
                            "EStop has been pressed: Machine UNPOWERED");
            }
            if (airLow) {
                NLog::Write(mLog, NLogCategory::Sys, 2, "Air pressure is low: Machine UNPOWERED");
            }
            if (chillerHot) {
                NLog::Write(mLog, NLogCategory::Sys, 2, "Chiller is overheated: Machine UNPOWERED");
            }
            PowerOff();
        } else if (!eStop && !airLow && !chillerHot && !IsPowered()) {
            NLog::Write(mLog, NLogCategory::Sys, 2, "Machine POWERED");
            PowerOn();
        }
    }
}

// ---------------------------------------------------------------------------- thread and lock

void NMachine::RequestStart() {
    // The flag comes before the release: a thread woken first could find no request and go back to
    // waiting.
    mStartRequest.store(true);
    mWake.Release();
}

// The requests start out clear (members); a request made between the constructor and the
// thread's first pass is kept. Each request is taken before it is carried out, so one made while
// the last start or stop runs, or the moment it ends, is carried out next and never cleared
// unseen.
void NMachine::Run() {
    while (!IsStopRequested()) {
        try {
            // The start is looked at first, so when both requests are pending the machine is
            // started and then stopped, and ends up stopped.
            if (mStartRequest.exchange(false)) {
                Start();
            }
            if (mStopRequest.exchange(false)) {
                Stop();
            }
        } catch (const NPartException& e) {
            // The handlers stand inside the loop: a failed start or stop is reported, and the
            // thread lives on to take the next request.
            NLog::Write(mLog, NLogCategory::Sys, 1, "ERROR: Caught NPartException. Error num = %d",
                        e.GetNumber());
            SetState(PART_ERROR, e.GetNumber());
        } catch (const NException& e) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "ERROR: Caught NException. Error num = %d",
                        e.GetNumber());
            SetState(PART_ERROR, e.GetNumber());
        } catch (const std::exception& e) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "ERROR: Caught standard exception: %s",
                        e.what());
        } catch (...) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Caught unknown exception");
        }
        if (!IsStopRequested()) {
            // The wait is bounded, so the flags are looked at again from time to time even without
            // a wake.
            mWake.WaitFor(1000);
        }
    }
}

// A plain flag and not a count: one Unlock() releases it however often Lock() was called. While it
// is set, RunStart() refuses to start and IsReadyToStartACycle() reports a running cycle.
void NMachine::Lock() {
    mLocked.store(true);
    NLog::Write(mLog, NLogCategory::Sys, 6, "Machine locked");
}

void NMachine::Unlock() {
    mLocked.store(false);
    NLog::Write(mLog, NLogCategory::Sys, 6, "Machine unlocked");
}

// Makes the given tool the spindle's tool on the PLC side first and in the program second. If the
// spindle already holds that position, nothing is sent. A null tool and a change that is not
// confirmed both throw kToolNotTaken.
void NMachine::DeclareTool(const NTool* tool) {
    if (tool == nullptr) {
        throw NException(kToolNotTaken, std::string());
    }
    const int32_t position = tool->GetPosition();
    if (mSpindle->GetInstalledToolIndex() == position) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Sys, 4, "Changing the spindle's tool to tool # %d", position);
    // Listening before the command goes out: a quick confirmation is not lost.
    BnrEventListener listener(BnrCommand::kToolChange);
    mLink->AddEventListener(&listener);
    mLink->Execute(BnrCommand::kToolChange, position, nullptr);
    listener.WaitForEnd(kToolChangeWaitSeconds);
    // The listener lives on this method's stack, so the link must let go of it before the method
    // is left, by the throw below as well.
    mLink->RemoveEventListener(&listener);
    if (!listener.HasSucceeded()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Tool change to tool # %d failed", position);
        throw NException(kToolNotTaken, std::string());
    }
    // Reached only after a confirmed change, so a failed one leaves the spindle's recorded tool as
    // it was.
    mSpindle->SetInstalledTool(tool, true);
}

// Sends a command and waits for its end in the same order as DeclareTool(): listen, send, wait,
// unregister. A failure or a time-out comes back as false and not as an exception.
bool NMachine::ExecuteAndWait(int32_t command, int32_t parameter, uint32_t timeoutMs) {
    BnrEventListener listener(command);
    mLink->AddEventListener(&listener);
    mLink->Execute(command, parameter, nullptr);
    // Adds up the sleeps and does not read a clock, so the time-out is rounded up to a whole
    // number of polls. With a time-out of 0 the result is taken at once.
    for (uint32_t waited = 0; waited < timeoutMs && !listener.IsFinished();
         waited += kCommandPollMs) {
        NUtils::NClock::Sleep(kCommandPollMs);
    }
    mLink->RemoveEventListener(&listener);
    return listener.HasSucceeded();
}

double NMachine::GetPlcToolLength(int32_t position) const {
    return mLink->GetToolLength(position);
}

void NMachine::SendParameters() {
    mLink->SendParameters();
}

int32_t NMachine::GetPlcToolNumber() const {
    return static_cast<int32_t>(mLink->GetIntValue(BnrInt::ToolNumber));
}

// ---------------------------------------------------------------------------- readiness

bool NMachine::IsReadyToStartACycle(bool throwOnFailure, bool logReason) {
    // Fetched once for the whole table; the position check holds a reference to it, which is good
    // because the table does not outlive this call.
    const NCS_AxisPosition home = mCoordinateSystem->GetPresetAxisPosition(0);
    // The order of the rows is the order of the answers: only the first condition that fails is
    // reported, so the basic ones, homed axes and no error, come first. The limits are easy to
    // misread: a feed rate of 10 passes and 9 does not, and the front door must be open, not
    // closed.
    const struct {
        std::function<bool()> holds;
        const char* reason;
        int32_t number;
        const char* text;
    } checks[] = {
        {[this] { return mMotionBoard->AreAllAxesHomed(); },
         "IsReadyToStartACycle(): Axes have not been homed", kNotHomed,
         "Can't start a cycle: Axis are not in home position."},
        {[this] { return GetState() != PART_ERROR; }, "IsReadyToStartACycle(): Machine is on error",
         kOnError, "Can't start the cycle: Machine on error."},
        {[this] { return !IsLocked(); }, "IsReadyToStartACycle(): Machine is locked", kLocked,
         "Can't start a cycle: A cycle is already running."},
        {[this] { return mToolStore->IsRetractedAndClosed() && mToolStore->IsRetracted(); },
         "IsReadyToStartACycle(): Tool store not closed or not retracted", kToolStoreOut,
         "Can't start a cycle: The tool store is not closed and retracted."},
        {[this] { return mLensClamp->IsOpen(); }, "IsReadyToStartACycle(): Lens clamp not open",
         kLensClampNotOpen, "Can't start a cycle: The lens clamp is not open."},
        {[this] { return mHandController->IsRemoteOff(); },
         "IsReadyToStartACycle(): Hand controller not off", kHandControllerOn,
         "Can't start a cycle: The hand controller is still on."},
        {[this] { return mHandController->GetFeedRate() > 9; },
         "IsReadyToStartACycle(): Feed rate too low", kFeedRateTooLow,
         "Can't start a cycle:The feed rate is too low."},
        {[this] { return !mFrontDoor->IsClosed(); }, "IsReadyToStartACycle(): Front door closed",
         kFrontDoorClosed, "Can't start a cycle: The front door is not open."},
        {[this] { return mProbingSystem->IsProbeRaised(); },
         "IsReadyToStartACycle(): Probe system not raised", kProbeNotRaised,
         "Can't start a cycle: Probing system not raised."},
        {[this, &home] { return mCoordinateSystem->IsAtPosition(home, 5.0, 2.0, false); },
         "IsReadyToStartACycle(): Axis not in Home position", kNotHomed,
         "Can't start a cycle: Axis are not in home position."},
        {[this] { return mMachineHealth->IsWaterLevelOK(); },
         "IsReadyToStartACycle(): Water level is low", kWaterLevelLow, "Water level low."},
    };
    for (const auto& check : checks) {
        if (check.holds()) {
            continue;
        }
        if (logReason) {
            NLog::Write(mLog, NLogCategory::Sys, 2, "%s", check.reason);
        }
        // The log line is written before the throw, so asking for both gives both. With neither
        // flag set, the caller just gets false.
        if (throwOnFailure) {
            throw NException(check.number, check.text);
        }
        return false;
    }
    return true;
}

// The PLC is asked to acknowledge only when it reports an error state, but the program's own list
// of PLC errors is cleared either way, so that the start does not carry old entries along.
void NMachine::AcknowledgeErrors() {
    if (mLink->ReadState(BnrState::IsErrorState)) {
        mLink->CallAction(BnrAction::AcknowledgeErrors);
    }
    mMachineHealth->GetEventListener()->GetErrors()->ClearPlcErrors();
}

// Fills in the part of the collision model that comes from settings and calibration.
// GetCollisionConfig() starts from it and adds what the parts are doing at the moment.
CDS::NCollisionConfig NMachine::GetSettingsCollisionConfig() const {
    const NCoordinateSystem& cs = *mCoordinateSystem;
    CDS::NCollisionConfig config;
    // Tool positions are taken relative to the chuck: a first tool at X 300 and a chuck offset of
    // 100 give 200. The probe offsets below are subtracted the other way round, chuck less probe,
    // so the signs must not be made alike.
    config.mFirstToolX = cs.GetFirstToolXPosition() - cs.GetChuckXOffset();
    config.mFirstToolY = cs.GetFirstToolYPosition() - cs.GetChuckYOffset();
    // Z is counted down from the arm height: with an arm height of 100, a first tool at 30 and a
    // chuck offset of 20 the result is 50.
    config.mFirstToolZ =
        cs.GetArmHeightOffset() - cs.GetFirstToolZPosition() - cs.GetChuckZOffset();
    config.mClampHeight = GetIndustrialClampHeight();
    config.mSpare = false;
    config.mProbeOffsetX = cs.GetChuckXOffset() - cs.GetProbeXOffset();
    config.mProbeOffsetY = cs.GetChuckYOffset() - cs.GetProbeYOffset();
    config.mProbeOffsetZ = cs.GetChuckZOffset() - cs.GetProbeZOffset();
    config.mChuckType = GetChuckType();
    config.mTopsideClampType = GetTopsideClampType();
    config.mBAxisType = GetBAxisType();
    return config;
}

void NMachine::AddEventListener(BnrEventListener* listener) {
    mLink->AddEventListener(listener);
}

void NMachine::RemoveEventListener(BnrEventListener* listener) {
    mLink->RemoveEventListener(listener);
}

int32_t NMachine::ExecuteCommand(int32_t command, int32_t parameter, const char* text) {
    return mLink->Execute(command, parameter, text);
}

bool NMachine::IsWaterLevelOK() const {
    return mMachineHealth->IsWaterLevelOK();
}

bool NMachine::IsAutomationDoorOpen() const {
    // Without an automation cell there is no such door, and the answer is false.
    return mAutomation != nullptr && mAutomation->GetDoor().IsOpen();
}

// A snapshot: the clamp, store, arm and probe states are read at the time of the call. The start
// therefore fetches a new one for the probe move and for the homing program; one kept from before
// would describe parts that have since moved.
CDS::NCollisionConfig NMachine::GetCollisionConfig() const {
    CDS::NCollisionConfig config = GetSettingsCollisionConfig();
    config.mLensClampOpen = mLensClamp->IsOutsideChuck();
    config.mToolStoreOpen = mToolStore->IsOpen();
    config.mToolStoreExtended = mToolStore->IsExtended();
    config.mArmIn = IsAutomationArmIn();
    config.mProbesOpen = mProbingSystem->IsProbeOpen();
    config.mProbeLowered = mProbingSystem->IsProbeLowered();
    config.mToolShape = mSpindle->GetCollisionTool();
    return config;
}

// ---------------------------------------------------------------------------- automation cell

void NMachine::BuildAutomation() {
    // When the setting is off, mAutomation stays null for the life of the machine. That is a
    // normal state, and the methods below test for it before they use the cell.
    if (mAutomationInstalled.GetValue()) {
        mAutomation = std::make_unique<NAutomationSystem>(mLink.get(), mLoaderType.GetValue(),
                                                          mBarcodeDevice.GetValue());
    }
}

// The link to the cell is made only for the one loader type that needs it; for the others mRacIo
// stays null. It comes after BuildAutomation() because it is given the cell's pointer.
void NMachine::BuildAutomationLink() {
    if (mLoaderType.GetValue() != NAutomationSystem::kCellLoader) {
        return;
    }
    NRacIoSettings settings;
    settings.controllerAddress = mControllerAddress.GetValue();
    settings.port = mControllerPort.GetValue();
    settings.libraryPath = mRacLibraryPath;
    mRacIo = std::make_unique<NRacIo>(mLink.get(), mAutomation.get(), settings);
}

// Called late in the start, after the cell, the lens clamp and the spindle have been started.
void NMachine::StartAutomationLink() {
    if (mRacIo) {
        mRacIo->Start();
    }
}

void NMachine::StopAutomationLink() {
    if (mRacIo) {
        mRacIo->Stop();
    }
}

void NMachine::DestroyAutomation() {
    // The link first: its callbacks drive the loader's parts.
    mRacIo.reset();
    mAutomation.reset();
}

// Does nothing without a cell, so PowerOn() and PowerOff() can call it in any configuration.
void NMachine::PowerAutomation(bool on) {
    if (mAutomation) {
        on ? mAutomation->PowerOn() : mAutomation->PowerOff();
    }
}

void NMachine::EnableAutomation(bool on) {
    if (mAutomation) {
        on ? mAutomation->Enable() : mAutomation->Disable();
    }
}

void NMachine::StartAutomation() {
    if (mAutomation) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "START automation");
        mAutomation->Start();
    }
}

void NMachine::StopAutomation() {
    if (mAutomation) {
        mAutomation->Stop();
    }
}

void NMachine::ResetAutomationCell() {
    // The cell's reset is bounded: a cell that does not answer is reported and the machine's own
    // reset goes on (the automation cycles check the cell's state before they use it).
    if (mRacIo &&
        !mRacIo->ResetAutomationCell(static_cast<uint32_t>(mCellResetTimeOut.GetValue()))) {
        NLog::Write(mLog, NLogCategory::Sys, 1,
                    "The automation cell did not answer its reset; the machine's reset goes on");
    }
}

// False without a cell, which the collision check then takes as no arm in the working space.
bool NMachine::IsAutomationArmIn() const {
    return mAutomation && mAutomation->GetArm().IsArmIn();
}

void NMachine::SetToolChangeCheckViceEmpty(bool check) {
    mLink->SetToolChangeCheckViceEmpty(check);
}
