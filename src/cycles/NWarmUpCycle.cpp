#include "src/cycles/NWarmUpCycle.h"

#include <string>

#include "src/cycles/NCycleException.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NClock.h"

namespace {
constexpr double kSpeed = 250.0;
// The lens clamp's force while it is exercised (pounds).
constexpr int32_t kClampForce = 80;
// The tool length the warm-up position is given for.
constexpr double kWarmUpToolLength = 93.0;
constexpr double kWarmUpX = 200.0;

bool IsMillingTool(const NTool* tool) {
    if (tool == nullptr) {
        return false;
    }
    const int32_t type = tool->GetType();
    return type != NToolType::Cutter && type != NToolType::Polish && type != 0;
}
}  // namespace

NWarmUpCycle::NWarmUpCycle(NCycleMachine* machine, int32_t kind) : NCycle(machine, this) {
    const int32_t first = static_cast<int32_t>(kTopSpeed * 0.5);
    const int32_t second = static_cast<int32_t>(kTopSpeed * 0.8);
    const int32_t speeds[3] = {first, second, kTopSpeed};
    const int32_t* minutes = nullptr;
    static constexpr int32_t kNone[3] = {0, 0, 0};
    static constexpr int32_t kTen[3] = {5, 3, 2};
    static constexpr int32_t kFifteen[3] = {5, 5, 5};
    static constexpr int32_t kNinety[3] = {30, 30, 30};
    static constexpr int32_t kFive[3] = {2, 2, 1};
    switch (kind) {
        case 0:
            minutes = kNone;
            break;
        case 2:
            minutes = kTen;
            break;
        case 3:
            minutes = kFifteen;
            break;
        case 4:
            minutes = kNinety;
            break;
        default:
            minutes = kFive;
            break;
    }
    for (int i = 0; i < 3; ++i) {
        mDurations[i] = minutes[i];
        mSpeeds[i] = kind == 0 ? 0 : speeds[i];
    }
    mProgressTime.store(GetMilliseconds());
}

NWarmUpCycle::~NWarmUpCycle() {
    // The frame reads this object's members: it must be over before they go.
    WaitForEnd();
}

int32_t NWarmUpCycle::GetTotalSeconds() const {
    return (mDurations[0] + mDurations[1] + mDurations[2]) * 60;
}

int32_t NWarmUpCycle::GetRemainingSeconds() const {
    const int64_t elapsed = GetElapsedMilliseconds(mProgressTime.load()) / 1000;
    const int64_t remaining = GetTotalSeconds() - elapsed;
    if (remaining < 0 || mStep.load() == kStepDone) {
        return 0;
    }
    return static_cast<int32_t>(remaining);
}

int32_t NWarmUpCycle::GetStepMinutes(int32_t step) const {
    return step >= 1 && step <= 3 ? mDurations[step - 1] : 0;
}

int32_t NWarmUpCycle::GetStepSpeed(int32_t step) const {
    return step >= 1 && step <= 3 ? mSpeeds[step - 1] : 0;
}

void NWarmUpCycle::NoteTime() {
    mProgressTime.store(GetMilliseconds());
}

void NWarmUpCycle::TurnSpindleOff() {
    // The server answers the command before the spindle has run down, and the front door stays
    // locked while it turns.
    NSpindlePart* spindle = GetParts()->GetSpindle();
    // A spindle started a moment ago may not yet read as turning (the link polls its state):
    // turning it off then would do nothing and leave it running.
    for (uint32_t waited = 0; mSpindleCommanded && spindle->IsOff() && waited < kSpindleSeenMs;
         waited += 10) {
        NUtils::NClock::Sleep(10);
    }
    mSpindleCommanded = false;
    spindle->TurnOff();
    spindle->WaitForOff();
    // The machine unlocks the door when the link's next poll shows the spindle stopped; that poll
    // may come later than the door's own short wait for its release.
    NFrontDoorPart* door = GetParts()->GetFrontDoor();
    for (uint32_t waited = 0; !door->IsEnabled() && waited < kDoorReleaseMs; waited += 10) {
        NUtils::NClock::Sleep(10);
    }
}

void NWarmUpCycle::Refuse() {
    mCompleted.store(false);
    mStep.store(kStepRefused);
    NUtils::NClock::Sleep(3000);
}

void NWarmUpCycle::GetCycleReadyToStart() {
    mStep.store(0);
    NCycle::GetCycleReadyToStart();
}

void NWarmUpCycle::RunCycle() {
    // The moves below wait for their own ends: there is no separate wait for the motion.
    NLog::Write(mWarmUpLog, NLogCategory::Cycle, 4, "Starting Warmup Cycle");
    NoteTime();
    if (GetTotalSeconds() <= 0) {
        mCompleted.store(true);
        return;
    }
    if (!Prepare() || !LoadMill() || !ExerciseLensClamp() || !MoveToWarmUpPosition()) {
        return;
    }
    Spin();
}

bool NWarmUpCycle::Prepare() {
    NCycleMachine* machine = GetParts();
    mStep.store(1);
    NFrontDoorPart* door = machine->GetFrontDoor();
    door->Close(true, false);
    if (!door->IsClosed()) {
        Refuse();
        return false;
    }
    mCurrentSpeed.store(0);
    TurnSpindleOff();
    if (machine->GetProbingSystem()->IsProbeLowered()) {
        Refuse();
        UnrecoverableError(kProbeLowered);
        return false;
    }
    if (IsStopping()) {
        return false;
    }
    NUtils::NClock::Sleep(3000);
    NoteTime();
    return true;
}

bool NWarmUpCycle::LoadMill() {
    NCycleMachine* machine = GetParts();
    NSpindlePart* spindle = machine->GetSpindle();
    // A stop while the machine exchanges tools must not cut the exchange short.
    SetKeepMotionOnStop(true);
    try {
        const NTool* held = spindle->GetInstalledTool();
        if (held == nullptr || held->GetType() == NToolType::Cutter ||
            held->GetType() == NToolType::Polish) {
            mStep.store(6);
            const NTool* mill = machine->GetToolStore()->GetTools()->GetInstalledMill();
            machine->DeclareTool(mill);
            if (mill == nullptr || !IsMillingTool(spindle->GetInstalledTool())) {
                NLog::Write(mWarmUpLog, NLogCategory::Cycle, 1, "Unable to take the tool");
                throw NCycleException(kToolNotTaken);
            }
        }
    } catch (...) {
        SetKeepMotionOnStop(false);
        throw;
    }
    NUtils::NClock::Sleep(200);
    SetKeepMotionOnStop(false);
    NoteTime();
    mStep.store(7);
    NCoordinateSystem* coordinates = machine->GetCoordinateSystem();
    NCS_AxisPosition top = coordinates->GetAxisPosition();
    top.mZ = 0.0;
    coordinates->MoveTo(top, kSpeed, machine->GetCollisionConfig(), NCoordinateSystem::kMaskZ);
    NUtils::NClock::Sleep(200);
    NoteTime();
    return !IsStopping();
}

bool NWarmUpCycle::ExerciseLensClamp() {
    NLensClampPart* clamp = GetParts()->GetLensClamp();
    for (int32_t step = 2; step <= 5; ++step) {
        mStep.store(step);
        if (step % 2 == 0) {
            clamp->RaiseLens(kClampForce, true, false);
        } else {
            clamp->LowerLens(kClampForce, true, false);
        }
        if (IsStopping()) {
            return false;
        }
    }
    NUtils::NClock::Sleep(3000);
    return true;
}

bool NWarmUpCycle::MoveToWarmUpPosition() {
    NCycleMachine* machine = GetParts();
    NCoordinateSystem* coordinates = machine->GetCoordinateSystem();
    const NCS_SpindlePosition place(kWarmUpX, 0.0, 0.0, 0.0, 0.0);
    const auto move = [&](int32_t mask) {
        coordinates->MoveSpindleTo(place, kWarmUpToolLength, kSpeed, machine->GetCollisionConfig(),
                                   mask);
    };
    move(NCoordinateSystem::kMaskX);
    NoteTime();
    mStep.store(8);
    move(NCoordinateSystem::kMaskX);
    NUtils::NClock::Sleep(200);
    move(NCoordinateSystem::kMaskY);
    NUtils::NClock::Sleep(200);
    return !IsStopping();
}

void NWarmUpCycle::Spin() {
    NSpindlePart* spindle = GetParts()->GetSpindle();
    // Nothing moves while the spindle spins, and the server's stop would wait for a spindle
    // that only the ending turns off: a stop here only ends the body.
    struct KeepMotion {
        NWarmUpCycle& cycle;
        explicit KeepMotion(NWarmUpCycle& c) : cycle(c) { cycle.SetKeepMotionOnStop(true); }
        ~KeepMotion() { cycle.SetKeepMotionOnStop(false); }
    } keepMotion(*this);
    NoteTime();
    for (int32_t k = 1; k <= 3; ++k) {
        mStepDuration.store(mDurations[k - 1] * 60000);
        mStepStart.store(GetMilliseconds());
        mStep.store(8 + k);
        mCurrentSpeed.store(mSpeeds[k - 1]);
        spindle->TurnOn(mSpeeds[k - 1], false);
        mSpindleCommanded = true;
        while (GetElapsedMilliseconds(mStepStart.load()) <
               static_cast<uint32_t>(mStepDuration.load())) {
            if (IsStopping()) {
                return;
            }
            NUtils::NClock::Sleep(10);
        }
    }
    NUtils::NClock::Sleep(3000);
    mStep.store(12);
    mCurrentSpeed.store(0);
    TurnSpindleOff();
    NUtils::NClock::Sleep(5000);
    mCompleted.store(true);
}

void NWarmUpCycle::EndCycle() {
    NCycleMachine* machine = GetParts();
    NCycleMotion* motion = machine->GetMotionBoard();
    if (motion->IsStopping()) {
        NUtils::NClock::Sleep(100);
    }
    // A stopped warm-up counts as finished, unless an error stopped it.
    if (IsStopping()) {
        mCompleted.store(true);
    }
    if (IsInError()) {
        mCompleted.store(false);
    }
    mCurrentSpeed.store(0);
    TurnSpindleOff();
    NFrontDoorPart* door = machine->GetFrontDoor();
    if (!door->IsClosed()) {
        mStep.store(1);
        door->Close(true, false);
    }
    machine->GetVacuum()->TurnOff(false, false);
    machine->GetProbingSystem()->RaiseProbe(true, false);
    machine->GetCoordinateSystem()->MoveToPresetPosition(0, kSpeed, machine->GetCollisionConfig(),
                                                         NCoordinateSystem::kMaskAll);
    machine->GetLensClamp()->Open(false);
    mStep.store(13);
    door->Open(true, false);
    motion->SetAbortRequest(false);
    NUtils::NClock::Sleep(2);
    if (IsInError()) {
        mCompleted.store(false);
    }
    mStep.store(kStepDone);
}
