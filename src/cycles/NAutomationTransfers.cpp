// The tray automation cycle's transfer sequences: the loader arm's fixed step sequences that move
// lenses between the tray under the arm and the chuck, and the two recoveries that bring the arm
// home and give held lenses back to the tray. A stop check returns at once and leaves the arm
// where it is; the cycle's ending parks the arm and returns held lenses.

#include "src/cycles/NAutomationCycle.h"
#include "src/cycles/NEdgingCycle.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NAutomationException.h"
#include "src/utils/core/NClock.h"

namespace {
// Loader kinds: 0 with a slide into the machine, 1 turning cup 1 face up and down.
constexpr int32_t kSlideLoader = 0;
constexpr int32_t kTurningLoader = 1;
// Pause in milliseconds between drawing the slide in and the next swing of the arm or turn of cup
// 1, so that neither begins while the slide may still be settling.
constexpr uint32_t kSlideSettleMs = 1000;
}  // namespace

// Logs the step's name before running it, so a step that throws is already named in the log. The
// step runs in place, and its exception goes straight up through the sequence.
template <typename F>
void NAutomationCycle::Step(const char* name, F step) {
    NLog::Write(mAutomationLog, NLogCategory::Automation, 6, "%s", name);
    step();
}

// Throws kLensLost unless the cup's vacuum is sensed. 1 reads vacuum 1, the raw lens; any other
// number reads vacuum 2, the finished lens. The sequences call it after moves that could lose a
// lens and before lowering one, so a lost lens ends the transfer by exception rather than by a
// quiet return.
void NAutomationCycle::CheckCup(int cup) const {
    const bool held = cup == 1 ? Arm().IsVacuum1Sensed() : Arm().IsVacuum2Sensed();
    if (!held) {
        throw NAutomationException(kLensLost);
    }
}

// Refuses to let the arm reach in while the lens clamp is over the chuck or the spindle is on. The
// sequences that enter the machine ask once, at their start, before the door opens; the condition
// has to hold until the arm is out again.
void NAutomationCycle::MachineCheck() const {
    NMachine* machine = GetMachine();
    if (machine->GetLensClamp()->IsOverChuck() || machine->GetSpindle()->IsOn()) {
        throw NAutomationException(kClampInTheWay);
    }
}

void NAutomationCycle::DoorOpen() {
    if (Door().IsClosed()) {
        Door().Open(false);
    }
}

void NAutomationCycle::DoorClose() {
    Door().Close(false);
}

void NAutomationCycle::MoveTray(int32_t position) {
    Conveyor().MoveTray(position);
}

// Brings the tray to the position and takes its raw lens with cup 1. Cup 1 is not turned here, so
// it must already face down, as the other sequences leave it. On true the arm is still down and
// the caller raises it. False means a stop, which may have come after the lens was taken.
bool NAutomationCycle::PickRawLens(int32_t position) {
    NAutomationArm& arm = Arm();
    MoveTray(position);
    if (Stopped()) {
        return false;
    }
    Step("TurnOnAir1", [&] { arm.Air1(true); });
    Step("MoveArmDown", [&] { arm.MoveAutomationArmDown(false); });
    // Air 1 goes off before the stop check, so a stop during the descent does not leave it
    // blowing.
    Step("TurnOffAir1", [&] { arm.Air1(false); });
    if (Stopped()) {
        return false;
    }
    Step("TapLens", [&] { arm.Tap(); });
    Step("HoldRawLens", [&] { arm.HoldRawLens(); });
    // Noted before the last stop check: if the stop came while the lens was being taken,
    // ReturnHeldLenses() still knows where it belongs.
    mRawLensPosition.store(position);
    return !Stopped();
}

// Loads an empty chuck from the tray. A turning loader turns cup 1 up before swinging in and down
// again once outside; a slide loader leaves the cup alone and reaches the chuck with its slide.
void NAutomationCycle::PutLensInMachine(int32_t position) {
    NAutomationArm& arm = Arm();
    const int32_t kind = LoaderType();
    MachineCheck();
    if (Stopped()) {
        return;
    }
    NLog::Write(mAutomationLog, NLogCategory::Automation, 6, "PutLensInMachine");
    DoorOpen();
    if (Stopped()) {
        return;
    }
    if (!PickRawLens(position)) {
        return;
    }
    Step("MoveArmUp", [&] { arm.MoveAutomationArmUp(false); });
    CheckCup(1);
    if (Stopped()) {
        return;
    }
    if (kind == kTurningLoader) {
        Step("RotateCup1FaceUp", [&] { arm.Cup1FaceUp(false); });
        if (Stopped()) {
            return;
        }
    }
    Step("RotateArmInsideMachine", [&] { arm.RotateArmInsideMachine(false); });
    if (Stopped()) {
        return;
    }
    CheckCup(1);
    if (kind == kSlideLoader) {
        Step("MoveSlideOut", [&] { arm.MoveSlideOut(false); });
        if (Stopped()) {
            return;
        }
    }
    CheckCup(1);
    Step("MoveArmDown", [&] { arm.MoveAutomationArmDown(false); });
    if (Stopped()) {
        return;
    }
    Step("ReleaseRawLens", [&] { arm.ReleaseRawLens(); });
    // Both notes follow the release directly, ahead of the stop check, so a stop at this point
    // cannot leave the chuck recorded as empty while it holds the lens.
    mLensInMachine.store(true);
    mMachineLensPosition.store(position);
    if (Stopped()) {
        return;
    }
    if (kind == kSlideLoader) {
        Step("MoveSlideIn", [&] { arm.MoveSlideIn(false); });
        if (Stopped()) {
            return;
        }
        NUtils::NClock::Sleep(kSlideSettleMs);
    }
    Step("RotateArmOutsideMachine", [&] { arm.RotateArmOutsideMachine(false); });
    // The edging cycle may go on as soon as the arm is outside, so this comes before the stop
    // check and before the door is closed.
    ResumeEdgingCycle();
    if (Stopped()) {
        return;
    }
    if (kind == kTurningLoader) {
        Step("RotateCup1FaceDown", [&] { arm.Cup1FaceDown(false); });
    }
    if (!Stopped()) {
        DoorClose();
    }
}

// Takes the finished lens out with cup 2 and lays it on the tray. The tray is positioned first, so
// the lens can be put down right after the arm swings out. Once past the tray's abort check the
// sequence runs through to the end unless a step throws.
void NAutomationCycle::GetLensFromMachine(int32_t position) {
    NAutomationArm& arm = Arm();
    const int32_t kind = LoaderType();
    MachineCheck();
    NLog::Write(mAutomationLog, NLogCategory::Automation, 6, "GetLensFromMachine");
    DoorOpen();
    MoveTray(position);
    if (Conveyor().IsAborted()) {
        return;
    }
    Step("RotateArmInsideMachine", [&] { arm.RotateArmInsideMachine(false); });
    if (kind == kSlideLoader) {
        Step("RotateCup1FaceUp", [&] { arm.Cup1FaceUp(false); });
        Step("MoveSlideOut", [&] { arm.MoveSlideOut(false); });
    }
    Step("TurnOnAir2", [&] { arm.Air2(true); });
    Step("MoveArmDown", [&] { arm.MoveAutomationArmDown(false); });
    Step("TurnOffAir2", [&] { arm.Air2(false); });
    Step("HoldFinishedLens", [&] { arm.HoldFinishLens(); });
    mLensInMachine.store(false);
    Step("MoveArmUp", [&] { arm.MoveAutomationArmUp(false); });
    CheckCup(2);
    if (kind == kSlideLoader) {
        Step("MoveSlideIn", [&] { arm.MoveSlideIn(false); });
        NUtils::NClock::Sleep(kSlideSettleMs);
    }
    Step("RotateArmOutsideMachine", [&] { arm.RotateArmOutsideMachine(false); });
    CheckCup(2);
    // A slide loader turned cup 1 up before reaching in; a turning loader does it here. Either way
    // cup 1 faces up when cup 2 is lowered to the tray.
    if (kind == kTurningLoader) {
        Step("RotateCup1FaceUp", [&] { arm.Cup1FaceUp(false); });
    }
    CheckCup(2);
    Step("MoveArmDown", [&] { arm.MoveAutomationArmDown(false); });
    Step("ReleaseFinishLens", [&] { arm.ReleaseFinishLens(); });
    Step("RotateCup1FaceDown", [&] { arm.Cup1FaceDown(false); });
}

// Takes the next raw lens ahead of time, to be exchanged later by PutAndGetLensFromMachine(). A
// slide loader ends with cup 1 face up, which that exchange starts from; a turning loader keeps it
// face down.
void NAutomationCycle::GetAndHoldLens(int32_t position) {
    NAutomationArm& arm = Arm();
    NLog::Write(mAutomationLog, NLogCategory::Automation, 6, "GetAndHoldLens");
    if (Stopped()) {
        return;
    }
    if (!PickRawLens(position)) {
        return;
    }
    Step("MoveArmUp", [&] { arm.MoveAutomationArmUp(false); });
    if (Stopped()) {
        return;
    }
    CheckCup(1);
    if (LoaderType() == kSlideLoader) {
        Step("RotateCup1FaceUp", [&] { arm.Cup1FaceUp(false); });
    }
}

// Lays down the finished lens that PutAndGetLensFromMachine() left in cup 2, and relies on cup 1
// still facing up from there. The machine lens position changes only after the release: with the
// finished lens from 3 and the raw one from 4, a recovery before that returns the finished lens to
// 3, and afterwards the lens in the machine belongs to 4.
void NAutomationCycle::PutFinishedLens(int32_t position) {
    NAutomationArm& arm = Arm();
    NLog::Write(mAutomationLog, NLogCategory::Automation, 6, "PutFinishedLens");
    MoveTray(position);
    if (Conveyor().IsAborted()) {
        return;
    }
    CheckCup(2);
    Step("MoveArmDown", [&] { arm.MoveAutomationArmDown(false); });
    Step("ReleaseFinishLens", [&] { arm.ReleaseFinishLens(); });
    // The lens now in the machine came from where the raw lens was taken.
    mMachineLensPosition.store(mRawLensPosition.load());
    Step("RotateCup1FaceDown", [&] { arm.Cup1FaceDown(false); });
}

// Exchanges lenses in one visit: cup 2 takes the finished lens, then cup 1 sets down the raw lens
// it already holds. A turning loader swings out to turn the cups and swings in again; a slide
// loader stays inside and turns them with the slide drawn in. The finished lens is still in cup 2
// at the end.
void NAutomationCycle::PutAndGetLensFromMachine() {
    if (Stopped()) {
        return;
    }
    NAutomationArm& arm = Arm();
    MachineCheck();
    DoorOpen();
    if (Stopped()) {
        return;
    }
    NLog::Write(mAutomationLog, NLogCategory::Automation, 6, "PutAndGetLensFromMachine");
    if (LoaderType() == kTurningLoader) {
        Step("RotateArmInsideMachine", [&] { arm.RotateArmInsideMachine(false); });
        if (Stopped()) {
            return;
        }
        Step("TurnOnAir2", [&] { arm.Air2(true); });
        Step("MoveArmDown", [&] { arm.MoveAutomationArmDown(false); });
        Step("TurnOffAir2", [&] { arm.Air2(false); });
        if (Stopped()) {
            return;
        }
        Step("HoldFinishedLens", [&] { arm.HoldFinishLens(); });
        // From here until the raw lens is released the chuck counts as empty, so a stop in between
        // does not report a lens there.
        mLensInMachine.store(false);
        if (Stopped()) {
            return;
        }
        Step("MoveArmUp", [&] { arm.MoveAutomationArmUp(false); });
        CheckCup(2);
        if (Stopped()) {
            return;
        }
        Step("RotateArmOutsideMachine", [&] { arm.RotateArmOutsideMachine(false); });
        CheckCup(2);
        if (Stopped()) {
            return;
        }
        Step("RotateCup1FaceUp", [&] { arm.Cup1FaceUp(false); });
        if (Stopped()) {
            return;
        }
        Step("RotateArmInsideMachine", [&] { arm.RotateArmInsideMachine(false); });
        if (Stopped()) {
            return;
        }
        CheckCup(1);
        Step("MoveArmDown", [&] { arm.MoveAutomationArmDown(false); });
        if (Stopped()) {
            return;
        }
        Step("ReleaseRawLens", [&] { arm.ReleaseRawLens(); });
        mLensInMachine.store(true);
        if (Stopped()) {
            return;
        }
        Step("RotateArmOutsideMachine", [&] { arm.RotateArmOutsideMachine(false); });
        CheckCup(2);
        ResumeEdgingCycle();
        if (!Stopped()) {
            DoorClose();
        }
        return;
    }
    Step("RotateArmInsideMachine", [&] { arm.RotateArmInsideMachine(false); });
    if (Stopped()) {
        return;
    }
    Step("MoveSlideOut", [&] { arm.MoveSlideOut(false); });
    if (Stopped()) {
        return;
    }
    Step("TurnOnAir2", [&] { arm.Air2(true); });
    Step("MoveArmDown", [&] { arm.MoveAutomationArmDown(false); });
    Step("TurnOffAir2", [&] { arm.Air2(false); });
    if (Stopped()) {
        return;
    }
    Step("HoldFinishedLens", [&] { arm.HoldFinishLens(); });
    mLensInMachine.store(false);
    if (Stopped()) {
        return;
    }
    Step("MoveArmUp", [&] { arm.MoveAutomationArmUp(false); });
    CheckCup(2);
    if (Stopped()) {
        return;
    }
    Step("MoveSlideIn", [&] { arm.MoveSlideIn(false); });
    CheckCup(2);
    if (Stopped()) {
        return;
    }
    NUtils::NClock::Sleep(kSlideSettleMs);
    // The cups are turned with the slide in; the slide then goes out again to bring the raw lens
    // over the chuck.
    Step("RotateCup1FaceDown", [&] { arm.Cup1FaceDown(false); });
    if (Stopped()) {
        return;
    }
    Step("MoveSlideOut", [&] { arm.MoveSlideOut(false); });
    if (Stopped()) {
        return;
    }
    CheckCup(1);
    Step("MoveArmDown", [&] { arm.MoveAutomationArmDown(false); });
    if (Stopped()) {
        return;
    }
    Step("ReleaseRawLens", [&] { arm.ReleaseRawLens(); });
    mLensInMachine.store(true);
    if (Stopped()) {
        return;
    }
    Step("MoveSlideIn", [&] { arm.MoveSlideIn(false); });
    if (Stopped()) {
        return;
    }
    NUtils::NClock::Sleep(kSlideSettleMs);
    Step("RotateArmOutsideMachine", [&] { arm.RotateArmOutsideMachine(false); });
    CheckCup(2);
    ResumeEdgingCycle();
    if (Stopped()) {
        return;
    }
    Step("RotateCup1FaceUp", [&] { arm.Cup1FaceUp(false); });
    if (!Stopped()) {
        DoorClose();
    }
}

// Undoes a reach into the machine from wherever it broke off: up, slide in, swing out, cup 1 down.
// It goes by the arm's sensors rather than by the step reached, and does not touch the vacuums, so
// held lenses stay held.
void NAutomationCycle::ParkArm() {
    NAutomationArm& arm = Arm();
    arm.MoveAutomationArmUp(false);
    if (arm.IsSlideOut() && LoaderType() == kSlideLoader) {
        arm.MoveSlideIn(false);
    }
    if (arm.IsArmIn()) {
        NUtils::NClock::Sleep(kSlideSettleMs);
        arm.RotateArmOutsideMachine(false);
    }
    if (!arm.IsCup1FaceDown()) {
        arm.Cup1FaceDown(false);
    }
}

// Expects the arm to be outside the machine already. What is held is decided by the sensed
// vacuums: cup 1 goes back to where its raw lens was taken, cup 2 to the position recorded for the
// machine's lens. An aborted conveyor leaves the lenses in the cups.
void NAutomationCycle::ReturnHeldLenses() {
    NAutomationArm& arm = Arm();
    if (Conveyor().IsAborted()) {
        return;
    }
    if (arm.IsVacuum1Sensed()) {
        MoveTray(mRawLensPosition.load());
        arm.Cup1FaceDown(false);
        arm.MoveAutomationArmDown(false);
        arm.ReleaseRawLens();
    }
    if (arm.IsVacuum2Sensed()) {
        MoveTray(mMachineLensPosition.load());
        arm.Cup1FaceUp(false);
        arm.MoveAutomationArmDown(false);
        arm.ReleaseFinishLens();
        arm.Cup1FaceDown(false);
    }
}
