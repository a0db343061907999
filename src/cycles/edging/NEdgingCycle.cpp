// The edging cycle's construction, start modes, preparation, ending, stops and small services;
// the phase loop and the runs of the phases are in NEdgingCyclePhases.cpp.

#include "src/cycles/edging/NEdgingCycle.h"

#include <string>
#include <utility>

#include "src/job/NEye.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/model/NToolPathCollisionCheckerConnector.h"
#include "src/machine/nc/NProbingProgramWriter.h"
#include "src/machine/nc/NToolPathGCodeGenerator.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/phases/NToolPathThread.h"
#include "src/toolpath/NPhaseToolPath.h"
#include "src/toolpath/NToolPath.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NUnset.h"

namespace {

constexpr double kRecutX = 100.0;
// Shared by the recut move and the drive to the automation home.
constexpr double kMoveSpeed = 250.0;

}  // namespace

// Builds the planning and generating objects but starts neither; Start does that. A null planner
// is replaced by an NToolPathThread.
NEdgingCycle::NEdgingCycle(NCycleMachine* machine, NEye* eye, NCycleParams params,
                           int32_t startMode, std::unique_ptr<NToolPathPlanner> planner)
    : NCycle(machine, this),
      mStartMode(startMode),
      mEye(eye),
      mParams(std::move(params)),
      mStatistics(machine != nullptr ? machine->GetMessageService() : nullptr) {
    if (planner == nullptr) {
        planner = std::make_unique<NToolPathThread>();
    }
    mProbeHeightOffset = machine->GetProbeHeightOffset();
    // May replace the lens's Z offset and sets the clamp height, so it runs before the tool path
    // and the generator are built for the same eye and machine.
    if (machine->UseProbePadCalibration()) {
        SetIndustrialAxisParameters();
    }
    // Keeps the address of mParams, and soon that of the collision checker, while the generator
    // gets a bare pointer to the tool path. The destructor therefore takes them down in the
    // opposite order.
    mToolPath = std::make_unique<NToolPath>(std::move(planner), mEye,
                                            machine->GetToolStore()->GetTools(), &mParams);
    mToolPathCollisionChecker = std::make_unique<NToolPathCollisionCheckerConnector>(machine);
    mToolPath->SetCollisionChecker(mToolPathCollisionChecker.get());
    // The phases write their tool paths and the final tool path into the job's document, where
    // the job screen reads the final tool path back for a recut.
    if (!mParams.mJobFile.empty()) {
        mToolPath->SetDataFile(mParams.mJobFile, mParams.mActiveEyeCode);
    }
    mGCodeGenerator =
        std::make_unique<NToolPathGCodeGenerator>(machine, mToolPath.get(), mProbeHeightOffset);
    mGCodeGenerator->SetProbingProgramWriter(NProbingProgram::WriteForGenerator);
    mStatistics.Clear();
}

// Starts the planner and the generator once, then the cycle itself. A cycle that was stopped
// before its start never starts.
void NEdgingCycle::Start() {
    {
        // The same lock guards NoteUserStop. A stop comes either before the check, and nothing
        // starts, or after both threads have been started, and Stop then reaches them.
        const std::lock_guard<std::mutex> lock(mStartLock);
        if (mUserStop.load()) {
            NLog::Write(mEdgingLog, NLogCategory::Cycle, 2, "can't start: cycle stopped");
            return;
        }
        if (!mThreadsStarted && GetState() == kReady) {
            mThreadsStarted = true;
            mToolPath->Start();
            mGCodeGenerator->Start();
        }
    }
    // Called with the lock released, so a stop that arrives meanwhile is not held up in
    // NoteUserStop.
    NCycle::Start();
}

NEdgingCycle::~NEdgingCycle() {
    // The frame uses everything below; it ends first.
    WaitForEnd();
    // The generator stops cooperatively and is joined before the tool path it reads goes; the
    // tool path joins its planning thread before the collision checker goes.
    mGCodeGenerator.reset();
    mToolPath.reset();
    mToolPathCollisionChecker.reset();
}

// ---------------------------------------------------------------------------- lens height

void NEdgingCycle::SetIndustrialAxisParameters() {
    NCycleMachine* machine = GetParts();
    NLens* lens = mEye->GetFinishedLens();
    const NCoordinateSystem* cs = machine->GetCoordinateSystem();
    const double armHeight = cs->GetArmHeightOffset();
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 1, "Start job with mZOffset: %f",
                lens->GetZOffset());
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 1, "***SetIndustrialAxisParameters***");
    const NLensCurve* front = lens->GetFrontCurve();
    const bool frontUnset = front == nullptr || NUtils::IsUnset(front->GetBaseCurve());
    // Three cases, shown with an arm height of 50. A recut keeps the lens's offset: with 2 the
    // clamp goes to 52. A lens whose front curve or centre thickness is unset, or whose back curve
    // has been probed, gets the bare 50 and keeps its offset. Otherwise the offset is replaced by
    // the pad's: with 3 the clamp goes to 53.
    if (mEye->IsRecut()) {
        NLog::Write(mEdgingLog, NLogCategory::Cycle, 1, "Recut mode");
        machine->SetIndustrialClampHeight(armHeight + lens->GetZOffset());
    } else if (frontUnset || NUtils::IsUnset(lens->GetCenterThickness()) ||
               lens->GetProbedBackCurve() != nullptr) {
        NLog::Write(mEdgingLog, NLogCategory::Cycle, 1, "Normal mode");
        machine->SetIndustrialClampHeight(armHeight);
    } else {
        // Cleared before the shift, so that an offset from an earlier run is not added to: a pad
        // offset of 1.5 ends as 1.5, not 3.0.
        lens->SetZOffset(0.0);
        NLog::Write(mEdgingLog, NLogCategory::Cycle, 1, "Generator mode");
        const double padZ = cs->GetProbePadChuckZOffset();
        NLog::Write(mEdgingLog, NLogCategory::Cycle, 1, "mProbePadChuckZOffset: %f", padZ);
        lens->ShiftZOffset(padZ);
        machine->SetIndustrialClampHeight(armHeight + lens->GetZOffset());
    }
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 1, "Adjusted mZOffset: %f", lens->GetZOffset());
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 1, "**********");
}

// Sets the clamp height from the lens's present Z offset without choosing a case: 50 and 1.5 give
// 51.5.
void NEdgingCycle::SetClampHeightForLens() {
    GetParts()->SetIndustrialClampHeight(GetParts()->GetCoordinateSystem()->GetArmHeightOffset() +
                                         mEye->GetFinishedLens()->GetZOffset());
}

// ---------------------------------------------------------------------------- preparation

void NEdgingCycle::GetCycleReadyToStart() {
    Prepare("Getting cycle ready to start", true);
}

// Zero point of the duration that EndCycle stores. Prepare calls it first, so the waits for the
// first tool and the loader count as part of the job.
void NEdgingCycle::NoteJobStart() {
    mJobStart = GetMilliseconds();
}

// A start from the screen or by blockless takes the plain preparation; any other mode waits for
// the plan and the loader. The text and the water check matter only to the second way. Both ways
// then need a tool in the spindle.
void NEdgingCycle::Prepare(const char* automationText, bool checkWaterLevel) {
    NoteJobStart();
    NCycleMachine* machine = GetParts();
    if (mStartMode == kFromScreen || mStartMode == kByBlockless) {
        PrepareFromScreen();
    } else {
        PrepareForAutomation(automationText, checkWaterLevel);
        // PrepareForAutomation returns nothing, even when a stop cut it short. Without this check
        // a stopped cycle would go on to fetch a tool.
        if (IsStopping()) {
            return;
        }
    }
    // Tool 1 is taken only when the spindle is empty; a tool already there is left as it is.
    if (!machine->GetSpindle()->IsToolInstalled() && !TakeTool(1)) {
        NLog::Write(mEdgingLog, NLogCategory::Cycle, 1, "Unable to take the tool");
        UnrecoverableError(kNoToolTaken);
        return;
    }
    if (mToolPathCollisionChecker == nullptr) {
        NLog::Write(mEdgingLog, NLogCategory::Sys, 1,
                    "GetCycleReadyToStart()::mToolPathCollisionChecker is NULL");
        RecoverableError(kNoCollisionChecker);
    }
}

void NEdgingCycle::PrepareFromScreen() {
    NCycle::GetCycleReadyToStart();
    if (mEye->IsRecut()) {
        NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Moving to recut position");
        // Mask 1 moves X alone, to 100; the other axes keep their place.
        MoveAxis(1, kRecutX, kMoveSpeed);
    }
}

// Polls until the plan names its first tool. The result is still -1 when a stop or a planning
// error ended the wait, so the caller has to cope with that value.
int32_t NEdgingCycle::WaitForFirstTool() {
    // The wait ends on a planning error too: a plan that failed never names its first tool.
    while (mToolPath->GetFirstTool() == -1 && !IsStopping() && !mToolPath->HasError()) {
        NUtils::NClock::Sleep(kFirstToolPollMs);
    }
    NLog::Write(mEdgingLog, NLogCategory::Automation, 4, "Done waiting for 1st Tool");
    return mToolPath->GetFirstTool();
}

// Throws when the water is low, then waits for the first tool and for the loader. A stop during
// either wait makes it return early with the vacuum not yet turned on.
void NEdgingCycle::PrepareForAutomation(const char* automationText, bool checkWaterLevel) {
    NCycleMachine* machine = GetParts();
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "%s", automationText);
    if (checkWaterLevel && !machine->IsWaterLevelOK()) {
        throw NException(kWaterLevelLow, std::string());
    }
    const int32_t firstTool = WaitForFirstTool();
    if (IsStopping()) {
        return;
    }
    // Waiting from here on: the loader may finish (and resume the cycle) while the tool changes.
    const bool armed = ArmWait();
    // Exchanged only when both numbers are above 4: with 5 in the spindle and 6 wanted it happens,
    // with 3 in the spindle it does not. A first tool of -1 after a planning error fails the test
    // as well.
    if (machine->GetSpindle()->GetInstalledToolIndex() > 4 && firstTool > 4) {
        // Exchanged while the loader works.
        ExecuteToolChangePhase(firstTool, 0, true);
    }
    if (!AwaitLoaderAndCloseClamp(armed)) {
        return;
    }
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Turning on vacuum");
    machine->GetVacuum()->TurnOn(true, false);
}

// The flag must be the result of an ArmWait made earlier. A Resume that came between the two has
// already released the semaphore, so the wait then returns at once. Returns false after a stop,
// with the clamp untouched.
bool NEdgingCycle::AwaitLoaderAndCloseClamp(bool armed) {
    NCycleMachine* machine = GetParts();
    NLog::Write(mEdgingLog, NLogCategory::Automation, 4, "Waiting for Loader To Finishing Loading");
    // Unarmed means that a stop came first. Waiting would then hang, because ReleasePause releases
    // the semaphore only while mWaiting is set.
    if (armed) {
        WaitArmed();
    }
    NLog::Write(mEdgingLog, NLogCategory::Automation, 4, "AutomationCycle Done Resuming");
    if (IsStopping()) {
        return false;
    }
    machine->GetSpindle()->CheckToolKnown();
    NLensClampPart* clamp = machine->GetLensClamp();
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Closing lens clamp");
    clamp->Close(clamp->GetInitialPressure(), false);
    return true;
}

// ---------------------------------------------------------------------------- ending

void NEdgingCycle::EndCycle() {
    // Comes before either ending: with water collection it may turn the vacuum on again, and
    // EndForLoader turns it off at its end.
    SetCoolant(nullptr);
    // A blockless start is prepared like one from the screen but ends like an automated one, at
    // the automation home.
    if (mStartMode == kFromScreen) {
        NCycle::EndCycle();
    } else {
        EndForLoader();
    }
    // Taken after the ending, so the stored milliseconds include the drive home.
    mJobDuration.store(static_cast<int32_t>(GetElapsedMilliseconds(mJobStart)));
    NLog::Write(mEdgingLog, NLogCategory::Throughput, 4, "Job duration = %d",
                static_cast<int>(mJobDuration.load()));
}

// Leaves the machine ready for the loader. The spindle must be still, the door closed and the
// probe raised before the axes move, and the lens clamp opens only once they have reached the
// automation home.
void NEdgingCycle::EndForLoader() {
    WaitForStopDelivered();
    NCycleMachine* machine = GetParts();
    NCycleMotion* motion = machine->GetMotionBoard();
    if (motion->IsStopping()) {
        NUtils::NClock::Sleep(100);
    }
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Ending cycle");
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Turning spindle off");
    SpindleOff();
    // The command alone does not mean the spindle is still, so the ending waits here before it
    // goes on to the door and the axes.
    machine->GetSpindle()->WaitForOff();
    NFrontDoorPart* door = machine->GetFrontDoor();
    if (!door->IsClosed()) {
        NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Closing front door");
        door->Close(true, false);
    }
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Make sure probe is raised");
    machine->GetProbingSystem()->RaiseProbe(true, false);
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Moving to automation home");
    NCoordinateSystem* cs = machine->GetCoordinateSystem();
    const NCS_AxisPosition home = cs->GetPresetAxisPosition(2);
    // X goes first on its own with mask 1; mask 31, which is 1 + 2 + 4 + 8 + 16, then brings all
    // five axes to the same position.
    cs->MoveTo(home, kMoveSpeed, machine->GetCollisionConfig(), 1);
    cs->MoveTo(home, kMoveSpeed, machine->GetCollisionConfig(), 31);
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Opening lens clamp");
    machine->GetLensClamp()->Open(false);
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Turning off vacuum");
    machine->GetVacuum()->TurnOff(true, false);
    motion->SetAbortRequest(false);
}

// ---------------------------------------------------------------------------- stops, pauses

void NEdgingCycle::Stop() {
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Stopping cycle");
    // Set before anything else is stopped: from here on Start refuses and ArmWait arms no new
    // wait, so the ReleasePause at the end cannot miss one.
    NoteUserStop();
    NCycle::Stop();
    mGCodeGenerator->Stop();
    mToolPath->Abort();
    // Frees the cycle's thread if it is waiting for the operator or the loader; WaitArmed then
    // returns false because the stop flag is set.
    ReleasePause();
}

// Keeps the order of Stop and differs only in the base class call, so a change to one usually
// belongs in the other.
void NEdgingCycle::AbruptStop() {
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Abruptly Stopping cycle");
    NoteUserStop();
    NCycle::AbruptStop();
    mGCodeGenerator->Stop();
    mToolPath->Abort();
    ReleasePause();
}

void NEdgingCycle::NoteUserStop() {
    const std::lock_guard<std::mutex> lock(mStartLock);
    mUserStop.store(true);
}

// Releases once for each armed wait, since the flag is cleared together with the release. A second
// Resume, or a Stop after a Resume, adds no extra count that would let the next wait fall straight
// through.
void NEdgingCycle::ReleasePause() {
    const std::lock_guard<std::mutex> lock(mWaitLock);
    if (mWaiting) {
        mWaiting = false;
        mPauseSemaphore.Release();
    }
}

void NEdgingCycle::Resume() {
    ReleasePause();
}

bool NEdgingCycle::IsWaiting() const {
    const std::lock_guard<std::mutex> lock(mWaitLock);
    return mWaiting;
}

bool NEdgingCycle::ArmWait() {
    // Decided under the lock a stop releases through: a stop either comes first and the cycle
    // does not wait, or finds the flag set and releases the wait.
    const std::lock_guard<std::mutex> lock(mWaitLock);
    if (mUserStop.load()) {
        return false;
    }
    mWaiting = true;
    return true;
}

// To be called only after ArmWait returned true. The releasing side clears mWaiting, not this one;
// false means that a stop, not a Resume, is to be obeyed.
bool NEdgingCycle::WaitArmed() {
    mPauseSemaphore.Wait();
    return !mUserStop.load();
}

bool NEdgingCycle::WaitForOperator(NHint event) {
    if (!ArmWait()) {
        return false;
    }
    // Sent after arming, so an observer that answers at once with Resume finds the flag set. The
    // other way round, that Resume would be lost and the cycle would wait on. Event 0 waits
    // without telling anyone.
    if (event != 0) {
        NotifyEvent(event);
    }
    return WaitArmed();
}

void NEdgingCycle::NotifyEvent(NHint event) {
    SetChanged(true, event);
    NotifyObservers(this, event);
}

// ---------------------------------------------------------------------------- getters

std::shared_ptr<const NPhaseToolPath> NEdgingCycle::GetCurrentPhase() const {
    // The lock covers only the copying of the pointer. The caller's share keeps the phase alive
    // even if SetCurrentPhase replaces it meanwhile.
    const std::lock_guard<std::mutex> lock(mPhaseLock);
    return mCurrentPhase;
}

void NEdgingCycle::SetCurrentPhase(std::shared_ptr<const NPhaseToolPath> phase) {
    const std::lock_guard<std::mutex> lock(mPhaseLock);
    mCurrentPhase = std::move(phase);
    mCurrentPhaseStarted = false;
}

void NEdgingCycle::NotePhaseStarted(const NPhaseToolPath& phase) {
    const std::lock_guard<std::mutex> lock(mPhaseLock);
    mPhaseRuns.push_back({phase.GetPhaseType(), phase.GetTool(), false});
    mCurrentPhaseStarted = true;
}

void NEdgingCycle::NotePhaseEnded() {
    const std::lock_guard<std::mutex> lock(mPhaseLock);
    // A phase that was set but never started has no run of its own. Without the flag, ending it
    // would mark the run of the phase before it as ended, even if that one had been broken off.
    if (mCurrentPhaseStarted && !mPhaseRuns.empty()) {
        mPhaseRuns.back().ended = true;
    }
}

std::vector<NPhaseRun> NEdgingCycle::GetPhaseRuns() const {
    const std::lock_guard<std::mutex> lock(mPhaseLock);
    return mPhaseRuns;
}

int32_t NEdgingCycle::GetCurrentPhaseKind() const {
    const std::shared_ptr<const NPhaseToolPath> phase = GetCurrentPhase();
    return phase != nullptr ? phase->GetSubIndex() : kNoPhaseKind;
}

double NEdgingCycle::GetCollisionTiltReduction() const {
    return mToolPath != nullptr ? mToolPath->GetCollisionTiltReduction() : 0.0;
}

double NEdgingCycle::GetLimitTiltReduction() const {
    return mToolPath != nullptr ? mToolPath->GetLimitTiltReduction() : 0.0;
}

double NEdgingCycle::GetMaxEdgeThinning() const {
    return mToolPath != nullptr ? mToolPath->GetMaxEdgeThinning() : 0.0;
}

int32_t NEdgingCycle::GetToolPathErrorCode() const {
    return mToolPath != nullptr ? mToolPath->GetErrorCode() : 0;
}

void NEdgingCycle::ResetFollowingPhases() {
    if (mToolPath != nullptr) {
        mToolPath->ResetFollowingPhases();
    }
}

// ---------------------------------------------------------------------------- tools, coolant

bool NEdgingCycle::TakeTool(int32_t toolNumber) {
    NCycleMachine* machine = GetParts();
    // Held for the whole tool change. The local guard below resets it on each way out, an
    // exception included.
    SetKeepMotionOnStop(true);
    struct KeepMotionOff {
        NEdgingCycle* cycle;
        ~KeepMotionOff() { cycle->SetKeepMotionOnStop(false); }
    } keepMotionOff{this};
    // Numbers 1 to 7 go to the machine's DeclareTool; any other number runs a tool changer as a
    // cycle of its own, which is waited for here.
    if (toolNumber >= 1 && toolNumber <= 7) {
        machine->DeclareTool(machine->GetToolStore()->GetTools()->GetToolAtPosition(toolNumber));
    } else {
        std::unique_ptr<NCycle> changer = MakeToolChanger();
        if (changer == nullptr) {
            NLog::Write(mEdgingLog, NLogCategory::Cycle, 1, "No tool changer for tool %d",
                        static_cast<int>(toolNumber));
            return false;
        }
        changer->StartWithoutMachine();
        changer->WaitUntilFinished(kToolChangeSeconds);
        if (changer->GetState() != kFinished) {
            // Never left running over a deleted object: stopped, joined, and the take fails.
            NLog::Write(mEdgingLog, NLogCategory::Cycle, 1,
                        "The tool change did not end within %d s", kToolChangeSeconds);
            changer->Stop();
            changer->WaitForEnd();
            UnrecoverableError(kNoToolTaken);
            return false;
        }
    }
    // Judged by what the spindle reports, not by the changer having finished: with 9 asked for and
    // 8 in the spindle the result is false.
    return machine->GetSpindle()->GetInstalledToolIndex() == toolNumber;
}

// With a phase, sets the chuck pressure and the mister or air it needs; with null, turns off
// whichever of the two is running.
void NEdgingCycle::SetCoolant(const NPhaseToolPath* phase) {
    NCycleMachine* machine = GetParts();
    NMisterPart* mister = machine->GetMister();
    if (phase != nullptr) {
        machine->GetLensClamp()->SetChuckPressure(phase->GetSpeedSetting());
        // The mister has precedence, so a phase that asks for both mister and air gets the mister
        // only.
        if (phase->NeedsMister()) {
            NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Turning on mister");
            mister->TurnOnMister(false);
            if (machine->IsWaterCollectionInstalled()) {
                machine->GetVacuum()->TurnOff(true, false);
            }
        } else if (phase->NeedsAir()) {
            NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Turning on air");
            mister->TurnOnAir(false);
        } else if (mister->IsMisterOn()) {
            NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Turning off mister");
            mister->TurnOffMister(false);
        }
        return;
    }
    if (mister->IsMisterOn()) {
        NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Turning off mister");
        mister->TurnOffMister(false);
        // Undoes the switching off done when the mister was turned on for a phase; without water
        // collection the vacuum was never touched here.
        if (machine->IsWaterCollectionInstalled()) {
            machine->GetVacuum()->TurnOn(true, false);
        }
    } else if (mister->IsAirOn()) {
        NLog::Write(mEdgingLog, NLogCategory::Cycle, 4, "Turning off air");
        mister->TurnOffAir(false);
    }
}

// Bit 1 sets X and bit 4 sets Z. The target starts from the present position: mask 1 with value
// 100 from X 40, Z 12 aims at X 100, Z 12. Mask 5 would give both axes the same value.
void NEdgingCycle::MoveAxis(int32_t mask, double value, double speed) {
    NCycleMachine* machine = GetParts();
    NCoordinateSystem* cs = machine->GetCoordinateSystem();
    NCS_AxisPosition target = cs->GetAxisPosition();
    if ((mask & 1) != 0) {
        target.mX = value;
    }
    if ((mask & 4) != 0) {
        target.mZ = value;
    }
    cs->MoveTo(target, speed, machine->GetCollisionConfig(), mask);
}
