/*
 * Cycles a tray through the loader again and again, moving lenses between tray and machine without
 * any edging, so that the arm, door, locker and conveyor can be exercised. RunCycle drives the
 * loop: it waits for a tray, then calls TestPut, TestExchange and TestGet, which move the arm step
 * by step. With the cell loader only the conveyor runs. In step mode StepPause holds the cycle's
 * thread before a step until NextStep or Stop releases it from another thread; the flag, the state
 * and the semaphore change under one lock. A stop makes the transfers return early, and RunCycle
 * leaves on the spot.
 */
#include "src/cycles/loaders/NAutomationTest.h"

#include "src/cycles/loaders/NLoaderConstants.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NAutomationException.h"
#include "src/machine/parts/NConveyor.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/utils/core/NClock.h"

namespace {
// These values select the branches below: 1 turns cup 1 between two swings of the arm, 2 never
// reaches the arm transfers at all.
constexpr int32_t kTurningLoader = 1;
constexpr int32_t kCellLoader = 2;
constexpr double kTestSpeed = 250.0;
}  // namespace

NAutomationTest::NAutomationTest(NCycleMachine* machine) : NCycle(machine, this) {
    NLog::Write(mTestLog, NLogCategory::Automation, 6, "NAutomationTest()");
    // From here on the arm's notices arrive in Update, which passes them on to this object's
    // observers.
    Arm().GetNotices().Attach(this);
}

NAutomationTest::~NAutomationTest() {
    // The frame uses the arm and the pause; it ends first.
    WaitForEnd();
    // Undone only after the thread has ended, since the arm may still send notices during the last
    // steps; Update must not be called on an object whose members are gone.
    Arm().GetNotices().Detach(this);
}

NLoaderArmPart& NAutomationTest::Arm() const {
    return *GetParts()->GetLoaderArm();
}

NConveyorPart& NAutomationTest::Conveyor() const {
    return *GetParts()->GetConveyor();
}

int32_t NAutomationTest::LoaderType() const {
    return GetParts()->GetLoaderType();
}

bool NAutomationTest::IsWaitingForStep() const {
    const std::lock_guard<std::mutex> lock(mPauseLock);
    return mPaused;
}

// Lets the cycle do exactly one more step. Without a pending pause it does nothing, so a surplus
// call leaves no permit behind that would let a later pause fall through.
void NAutomationTest::NextStep() {
    const std::lock_guard<std::mutex> lock(mPauseLock);
    if (!mPaused) {
        return;
    }
    mPaused = false;
    // Set before the release, so that the woken thread does not run its step under the waiting
    // state.
    SetState(kRunning);
    mPauseSemaphore.Release();
}

void NAutomationTest::Stop() {
    NLog::Write(mTestLog, NLogCategory::Automation, 7, "SmoothStop()");
    // Before the pause is looked at: a step pause begun after this sees the stop (StepPause).
    SetStopFlag(true);
    {
        const std::lock_guard<std::mutex> lock(mPauseLock);
        // Clearing the flag together with the release keeps it to one release per pause: a
        // NextStep that comes afterwards finds no pause and returns.
        if (mPaused) {
            mPaused = false;
            mPauseSemaphore.Release();
        }
    }
    NCycle::Stop();
}

// Every notice is reported with hint 0, the same as a finished loop; observers have to read the
// loop count to tell the two apart.
void NAutomationTest::Update(NObservable* /*source*/, NHint /*hint*/) {
    PostLoop();
}

void NAutomationTest::PostLoop() {
    SetChanged(true, 0);
    NotifyObservers(this, 0);
}

// Returns true when the next step may run, false when the cycle is to stop. Without step mode it
// is a plain look at the stop, so the transfers use it as their stop check in both modes. The mode
// is read on entry only.
bool NAutomationTest::StepPause() {
    if (!mStepMode.load()) {
        return !IsStopping();
    }
    {
        // The flag and the state change together, as NextStep changes them back: a NextStep
        // between the two would otherwise run the step and leave the state at waiting. The stop
        // is checked under the same lock: a Stop sets it before it looks for a pause to release,
        // so a pause is either released by it or never begun.
        const std::lock_guard<std::mutex> lock(mPauseLock);
        if (IsStopping()) {
            return false;
        }
        mPaused = true;
        SetState(kWaitingForStep);
    }
    mPauseSemaphore.Wait();
    // Both NextStep and Stop wake the wait; only the stop flag tells which of them it was.
    return !IsStopping();
}

template <typename F>
void NAutomationTest::Step(const char* name, F step) {
    // Logged after the step has returned, so the last name in the log is the last step that was
    // completed. A step that throws leaves no line.
    step();
    NLog::Write(mTestLog, NLogCategory::Automation, 6, "%s", name);
}

// Reports a lost lens by exception instead of a false result. Neither the transfers nor RunCycle
// catch it, so it ends the whole run, not just the current loop.
void NAutomationTest::CheckCup1() const {
    if (!Arm().IsVacuum1Sensed()) {
        throw NAutomationException(kLensLost);
    }
}

void NAutomationTest::DoorOpen() {
    NLoaderDoorPart& door = *GetParts()->GetLoaderDoor();
    if (door.IsClosed()) {
        door.Open(false);
    }
}

void NAutomationTest::DoorClose() {
    GetParts()->GetLoaderDoor()->Close(false);
}

// The front door is closed for as long as the axes move and opened only at the loading position. X
// goes to the preset alone first; the second call then brings all axes there.
void NAutomationTest::GetCycleReadyToStart() {
    NCycleMachine* machine = GetParts();
    machine->GetFrontDoor()->Close(true, false);
    machine->StartLoader();
    NCoordinateSystem* cs = machine->GetCoordinateSystem();
    cs->MoveToPresetPosition(kLoadingPreset, kTestSpeed, machine->GetCollisionConfig(), kXAxis);
    cs->MoveToPresetPosition(kLoadingPreset, kTestSpeed, machine->GetCollisionConfig(), kAllAxes);
    machine->GetFrontDoor()->Open(true, false);
    mLoopCount.store(0);
}

void NAutomationTest::EndCycle() {
    NCycleMachine* machine = GetParts();
    machine->GetFrontDoor()->Close(true, false);
    NLog::Write(mTestLog, NLogCategory::Automation, 6, "EndCycle()");
    machine->StartLoader();
    // The axes go to the home preset only when the arm is reported out of the machine. After a
    // stop in the middle of a transfer the arm may still be inside, and the axes then stay where
    // they are.
    if (Arm().IsArmOut()) {
        machine->GetCoordinateSystem()->MoveToPresetPosition(
            kHomePreset, kTestSpeed, machine->GetCollisionConfig(), kAllAxes);
    }
    machine->GetFrontDoor()->Open(true, false);
    NStopperPart& inlet = Conveyor().GetStopper(kInletStopper);
    inlet.SetKeepLowered(false);
    inlet.SetMaxTrays(0);
}

// Polls without a time limit, so only a tray or a stop ends it. A stop wins even if a tray is
// sensed at the same moment, and it is noticed up to one poll interval late.
bool NAutomationTest::WaitForTrayAtFirstStopper() {
    while (!Conveyor().GetStopper(0).IsSensed() && !IsStopping()) {
        NUtils::NClock::Sleep(kTrayPollMs);
    }
    return !IsStopping();
}

// One loop brings both lenses back to where they came from. The lens at A goes into the machine;
// the exchange takes the one at B, lifts A's lens out, sets B's in and puts A's lens back at A;
// TestGet finally returns B's lens to B. The move to C in between only exercises the conveyor.
void NAutomationTest::RunCycle() {
    if (LoaderType() == kCellLoader) {
        RunConveyorOnly();
        return;
    }
    NConveyorPart& conveyor = Conveyor();
    while (!IsStopping()) {
        conveyor.WriteIOConveyor(NConveyor::kForward, false);
        DoorOpen();
        if (!WaitForTrayAtFirstStopper()) {
            return;
        }
        conveyor.SetPosition(NConveyor::kPositionA);
        NUtils::NClock::Sleep(1000);
        NTrayLockerPart& locker = conveyor.GetTrayLocker();
        if (locker.IsReleased()) {
            locker.Lock(false);
            NLog::Write(mTestLog, NLogCategory::Automation, 6, "Lock Tray");
            NUtils::NClock::Sleep(500);
        }
        // The stop is looked at again after a true result, because TestPut does its last steps
        // without checking and still returns true.
        if (IsStopping() || !TestPut(NConveyor::kPositionA) || IsStopping()) {
            return;
        }
        if (!TestExchange(NConveyor::kPositionB, NConveyor::kPositionA) || IsStopping()) {
            return;
        }
        conveyor.MoveTray(NConveyor::kPositionC);
        if (IsStopping()) {
            return;
        }
        conveyor.MoveTray(NConveyor::kPositionB);
        if (IsStopping()) {
            return;
        }
        if (!TestGet(NConveyor::kPositionB) || IsStopping()) {
            return;
        }
        // Set while the tray is still locked, so the limit already holds when the tray starts to
        // move.
        conveyor.GetStopper(0).SetMaxTrays(1);
        if (locker.IsLocked()) {
            NLog::Write(mTestLog, NLogCategory::Automation, 6, "Release Tray");
            locker.Release(false);
            NUtils::NClock::Sleep(100);
        }
        conveyor.WriteIOConveyor(NConveyor::kReverse, false);
        if (IsStopping()) {
            return;
        }
        // The belt runs in reverse during this wait, and the head of the loop turns it forward
        // again. The wait is not cut short: a stop during it takes effect only after the loop has
        // been counted and posted.
        NUtils::NClock::Sleep(5500);
        mLoopCount.fetch_add(1);
        PostLoop();
    }
}

void NAutomationTest::RunConveyorOnly() {
    NConveyorPart& conveyor = Conveyor();
    conveyor.WriteIOConveyor(NConveyor::kForward, false);
    DoorOpen();
    if (!WaitForTrayAtFirstStopper()) {
        return;
    }
    conveyor.SetPosition(NConveyor::kPositionA);
    while (!IsStopping()) {
        conveyor.MoveTray(NConveyor::kPositionB);
        conveyor.MoveTray(NConveyor::kPositionA);
        conveyor.WriteIOConveyor(NConveyor::kReverse, false);
        NUtils::NClock::Sleep(3000);
        conveyor.WriteIOConveyor(NConveyor::kForward, false);
        // A round counts only once a tray stands at the first stopper again; a stop during this
        // wait leaves the count unchanged.
        if (!WaitForTrayAtFirstStopper()) {
            return;
        }
        mLoopCount.fetch_add(1);
        PostLoop();
    }
}

// Carries the raw lens from the tray position to the chuck with cup 1. False means stopped: the
// arm stays where it is, possibly with the lens on the cup, and the loader door stays open. It
// expects cup 1 face down, as each completed transfer leaves it.
bool NAutomationTest::TestPut(int position) {
    NLoaderArmPart& arm = Arm();
    const int32_t kind = LoaderType();
    if (IsStopping()) {
        return false;
    }
    NLog::Write(mTestLog, NLogCategory::Automation, 6, "PutLensInMachine");
    DoorOpen();
    if (IsStopping()) {
        return false;
    }
    Conveyor().MoveTray(position);
    if (!StepPause()) {
        return false;
    }
    // No step pause stands between these three, so neither a wait for NextStep nor a stop can
    // leave the air switched on.
    Step("TurnOnAir1", [&] { arm.Air1(true); });
    Step("MoveArmDown", [&] { arm.MoveAutomationArmDown(false); });
    Step("TurnOffAir1", [&] { arm.Air1(false); });
    if (!StepPause()) {
        return false;
    }
    Step("TapLens", [&] { arm.Tap(); });
    if (!StepPause()) {
        return false;
    }
    Step("HoldRawLens", [&] { arm.HoldRawLens(); });
    if (!StepPause()) {
        return false;
    }
    Step("MoveArmUp", [&] { arm.MoveAutomationArmUp(false); });
    // The turning loader sets the raw lens down with cup 1 face up, the slide loader with cup 1
    // face down, so only the former has to turn it here and back again afterwards.
    if (kind == kTurningLoader) {
        if (!StepPause()) {
            return false;
        }
        Step("RotateCup1FaceUp", [&] { arm.Cup1FaceUp(false); });
    }
    if (!StepPause()) {
        return false;
    }
    Step("RotateArmInsideMachine", [&] { arm.RotateArmInsideMachine(false); });
    if (kind == kSlideLoader) {
        if (!StepPause()) {
            return false;
        }
        Step("MoveSlideOut", [&] { arm.MoveSlideOut(false); });
    }
    if (!StepPause()) {
        return false;
    }
    // Checked after the swing and right before lowering, so that a lens dropped on the way raises
    // the error instead of an empty cup going down.
    CheckCup1();
    Step("MoveArmDown", [&] { arm.MoveAutomationArmDown(false); });
    if (!StepPause()) {
        return false;
    }
    Step("ReleaseRawLens", [&] { arm.ReleaseRawLens(); });
    if (kind == kSlideLoader) {
        if (!StepPause()) {
            return false;
        }
        // The slide has to be in, and settled, before the arm swings out.
        Step("MoveSlideIn", [&] { arm.MoveSlideIn(false); });
        NUtils::NClock::Sleep(kSlideSettleMs);
    }
    if (!StepPause()) {
        return false;
    }
    Step("RotateArmOutsideMachine", [&] { arm.RotateArmOutsideMachine(false); });
    if (kind == kTurningLoader) {
        if (!StepPause()) {
            return false;
        }
        Step("RotateCup1FaceDown", [&] { arm.Cup1FaceDown(false); });
    }
    DoorClose();
    return true;
}

// Swaps lenses at the chuck: cup 1 brings the raw lens from takePosition, cup 2 takes the finished
// one to putPosition. RunCycle calls it with B and A, so the lens picked at B replaces the one
// that came from A.
bool NAutomationTest::TestExchange(int takePosition, int putPosition) {
    NLoaderArmPart& arm = Arm();
    const int32_t kind = LoaderType();
    if (IsStopping()) {
        return false;
    }
    Conveyor().MoveTray(takePosition);
    if (!StepPause()) {
        return false;
    }
    Step("TurnOnAir1", [&] { arm.Air1(true); });
    Step("MoveArmDown", [&] { arm.MoveAutomationArmDown(false); });
    Step("TurnOffAir1", [&] { arm.Air1(false); });
    if (!StepPause()) {
        return false;
    }
    Step("TapLens", [&] { arm.Tap(); });
    if (!StepPause()) {
        return false;
    }
    Step("HoldRawLens", [&] { arm.HoldRawLens(); });
    if (!StepPause()) {
        return false;
    }
    Step("MoveArmUp", [&] { arm.MoveAutomationArmUp(false); });
    // The slide loader lifts the finished lens with cup 1 face up, the turning loader with cup 1
    // face down, as it already is after the pick-up.
    if (kind == kSlideLoader) {
        if (!StepPause()) {
            return false;
        }
        Step("RotateCup1FaceUp", [&] { arm.Cup1FaceUp(false); });
    }
    if (IsStopping()) {
        return false;
    }
    DoorOpen();
    if (IsStopping()) {
        return false;
    }
    // One arm step after a step pause: false once stopped.
    const auto paused = [this](const char* name, auto step) {
        if (!StepPause()) {
            return false;
        }
        Step(name, step);
        return true;
    };
    // The turning loader needs two swings, because it leaves the machine to turn cup 1 between
    // lifting the finished lens and setting down the raw one. The other branch keeps the arm
    // inside and only draws the slide in for the turn.
    if (kind == kTurningLoader) {
        // These chains rely on the order of evaluation: the steps run as written, and the first
        // false result keeps all later ones from starting.
        if (!paused("RotateArmInsideMachine", [&] { arm.RotateArmInsideMachine(false); }) ||
            !StepPause()) {
            return false;
        }
        Step("TurnOnAir2", [&] { arm.Air2(true); });
        Step("MoveArmDown", [&] { arm.MoveAutomationArmDown(false); });
        Step("TurnOffAir2", [&] { arm.Air2(false); });
        if (!paused("HoldFinishedLens", [&] { arm.HoldFinishLens(); }) ||
            !paused("MoveArmUp", [&] { arm.MoveAutomationArmUp(false); }) ||
            !paused("RotateArmOutsideMachine", [&] { arm.RotateArmOutsideMachine(false); }) ||
            !paused("RotateCup1FaceUp", [&] { arm.Cup1FaceUp(false); }) ||
            !paused("RotateArmInsideMachine", [&] { arm.RotateArmInsideMachine(false); }) ||
            !StepPause()) {
            return false;
        }
        CheckCup1();
        if (!paused("MoveArmDown", [&] { arm.MoveAutomationArmDown(false); }) ||
            !paused("ReleaseRawLens", [&] { arm.ReleaseRawLens(); }) || !StepPause()) {
            return false;
        }
        Step("RotateArmOutsideMachine", [&] { arm.RotateArmOutsideMachine(false); });
    } else {
        if (!paused("RotateArmInsideMachine", [&] { arm.RotateArmInsideMachine(false); }) ||
            !paused("MoveSlideOut", [&] { arm.MoveSlideOut(false); }) || !StepPause()) {
            return false;
        }
        Step("TurnOnAir2", [&] { arm.Air2(true); });
        Step("MoveArmDown", [&] { arm.MoveAutomationArmDown(false); });
        Step("TurnOffAir2", [&] { arm.Air2(false); });
        if (!paused("HoldFinishedLens", [&] { arm.HoldFinishLens(); }) ||
            !paused("MoveArmUp", [&] { arm.MoveAutomationArmUp(false); }) ||
            !paused("MoveSlideIn", [&] { arm.MoveSlideIn(false); }) || !StepPause()) {
            return false;
        }
        // Cup 1 is turned only with the slide drawn in and settled; then the slide goes out again
        // to set the raw lens down.
        NUtils::NClock::Sleep(kSlideSettleMs);
        if (!paused("RotateCup1FaceDown", [&] { arm.Cup1FaceDown(false); }) ||
            !paused("MoveSlideOut", [&] { arm.MoveSlideOut(false); }) || !StepPause()) {
            return false;
        }
        CheckCup1();
        if (!paused("MoveArmDown", [&] { arm.MoveAutomationArmDown(false); }) ||
            !paused("ReleaseRawLens", [&] { arm.ReleaseRawLens(); }) ||
            !paused("MoveSlideIn", [&] { arm.MoveSlideIn(false); })) {
            return false;
        }
        NUtils::NClock::Sleep(kSlideSettleMs);
        if (!paused("RotateArmOutsideMachine", [&] { arm.RotateArmOutsideMachine(false); }) ||
            !StepPause()) {
            return false;
        }
        // Brings the slide loader to the same position as the other branch, cup 1 face up, which
        // the release of the finished lens into the tray below needs.
        Step("RotateCup1FaceUp", [&] { arm.Cup1FaceUp(false); });
    }
    if (IsStopping()) {
        return false;
    }
    DoorClose();
    if (IsStopping()) {
        return false;
    }
    // The tray has stood at takePosition until now; it moves only after the arm is out and the
    // door is closed.
    Conveyor().MoveTray(putPosition);
    if (IsStopping() || !StepPause()) {
        return false;
    }
    if (!paused("MoveArmDown", [&] { arm.MoveAutomationArmDown(false); }) ||
        !paused("ReleaseFinishLens", [&] { arm.ReleaseFinishLens(); })) {
        return false;
    }
    // The result can be dropped, as the stop is looked at right after it.
    StepPause();
    if (!IsStopping()) {
        // Leaves cup 1 face down for the next pick-up from a tray.
        Step("RotateCup1FaceDown", [&] { arm.Cup1FaceDown(false); });
    }
    return !IsStopping();
}

// Takes the finished lens from the chuck with cup 2 and lays it into the tray at the given
// position. The tray is moved there first, so it is in place when the arm comes out with the lens.
bool NAutomationTest::TestGet(int position) {
    NLoaderArmPart& arm = Arm();
    const int32_t kind = LoaderType();
    NLog::Write(mTestLog, NLogCategory::Automation, 6, "GetLensFromMachine");
    if (IsStopping()) {
        return false;
    }
    DoorOpen();
    if (IsStopping()) {
        return false;
    }
    Conveyor().MoveTray(position);
    if (IsStopping()) {
        return false;
    }
    const auto paused = [this](const char* name, auto step) {
        if (!StepPause()) {
            return false;
        }
        Step(name, step);
        return true;
    };
    if (!paused("RotateArmInsideMachine", [&] { arm.RotateArmInsideMachine(false); })) {
        return false;
    }
    if (kind == kSlideLoader && (!paused("RotateCup1FaceUp", [&] { arm.Cup1FaceUp(false); }) ||
                                 !paused("MoveSlideOut", [&] { arm.MoveSlideOut(false); }))) {
        return false;
    }
    if (!StepPause()) {
        return false;
    }
    Step("TurnOnAir2", [&] { arm.Air2(true); });
    Step("MoveArmDown", [&] { arm.MoveAutomationArmDown(false); });
    Step("TurnOffAir2", [&] { arm.Air2(false); });
    if (!paused("HoldFinishedLens", [&] { arm.HoldFinishLens(); }) ||
        !paused("MoveArmUp", [&] { arm.MoveAutomationArmUp(false); })) {
        return false;
    }
    if (kind == kSlideLoader) {
        if (!paused("MoveSlideIn", [&] { arm.MoveSlideIn(false); })) {
            return false;
        }
        NUtils::NClock::Sleep(kSlideSettleMs);
    }
    if (!paused("RotateArmOutsideMachine", [&] { arm.RotateArmOutsideMachine(false); })) {
        return false;
    }
    if (kind == kTurningLoader && !paused("RotateCup1FaceUp", [&] { arm.Cup1FaceUp(false); })) {
        return false;
    }
    if (!paused("MoveArmDown", [&] { arm.MoveAutomationArmDown(false); }) ||
        !paused("ReleaseFinishLens", [&] { arm.ReleaseFinishLens(); }) ||
        !paused("RotateCup1FaceDown", [&] { arm.Cup1FaceDown(false); })) {
        return false;
    }
    // A stop after the last step leaves the door open, yet the result is still true; the caller
    // has to look at the stop itself, as RunCycle does.
    if (!IsStopping()) {
        DoorClose();
    }
    return true;
}
