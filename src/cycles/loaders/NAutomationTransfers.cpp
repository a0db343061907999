// The tray automation cycle's transfer sequences: the runner of the loader kinds' transfer tables
// (NTrayTransfers.h) that move lenses between the tray under the arm and the chuck, and the two
// recoveries that bring the arm home and give held lenses back to the tray. A stop point returns
// at once and leaves the arm where it is; the cycle's ending parks the arm and returns held
// lenses.

#include "src/cycles/edging/NEdgingCycle.h"
#include "src/cycles/loaders/NAutomationCycle.h"
#include "src/cycles/loaders/NLoaderConstants.h"
#include "src/cycles/loaders/NTrayTransfers.h"
#include "src/machine/parts/NAutomationException.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/utils/core/NClock.h"

// A cup number other than 1 reads the second vacuum sensor, so callers pass 1 or 2. Both cups
// throw the same kLensLost code, which therefore does not tell which cup is empty.
void NAutomationCycle::CheckCup(int cup) const {
    const bool held = cup == 1 ? Arm().IsVacuum1Sensed() : Arm().IsVacuum2Sensed();
    if (!held) {
        throw NAutomationException(kLensLost);
    }
}

// Passes only while the clamp is away from the chuck and the spindle is off. A clear clamp with
// the spindle still on throws kClampInTheWay too, so the code stands for either condition.
void NAutomationCycle::MachineCheck() const {
    NCycleMachine* machine = GetParts();
    if (machine->GetLensClamp()->IsOverChuck() || machine->GetSpindle()->IsOn()) {
        throw NAutomationException(kClampInTheWay);
    }
}

// Commands the door only when it reports closed, while DoorClose sends its command whatever the
// door reports.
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

// Runs the table's steps strictly in order. The position matters only to the tray move and to the
// two steps that record where a lens belongs. An exception from a check also ends the run, with no
// cleanup here.
void NAutomationCycle::RunTransfer(NTrayTransfers::Transfer transfer, int32_t position) {
    using NTrayTransfers::Op;
    for (const NTrayTransfers::Step& step : transfer) {
        switch (step.op) {
            case Op::kArm:
                NLog::Write(mAutomationLog, NLogCategory::Automation, 6, "%s",
                            NTrayTransfers::NameOf(step.arm));
                NTrayTransfers::Move(Arm(), step.arm);
                break;
            case Op::kLog:
                NLog::Write(mAutomationLog, NLogCategory::Automation, 6, "%s", step.text);
                break;
            case Op::kStopPoint:
                // Returning here also skips the bookkeeping steps further down the table, so the
                // recorded positions and mLensInMachine reflect only the steps that were reached.
                if (Stopped()) {
                    return;
                }
                break;
            case Op::kAbortPoint:
                if (Conveyor().IsAborted()) {
                    return;
                }
                break;
            case Op::kCheckCup1:
            case Op::kCheckCup2:
                CheckCup(step.op == Op::kCheckCup1 ? 1 : 2);
                break;
            case Op::kMachineCheck:
                MachineCheck();
                break;
            case Op::kDoorOpen:
                DoorOpen();
                break;
            case Op::kDoorClose:
                DoorClose();
                break;
            case Op::kMoveTray:
                MoveTray(position);
                break;
            case Op::kSettle:
                NUtils::NClock::Sleep(kSlideSettleMs);
                break;
            case Op::kResumeEdging:
                ResumeEdgingCycle();
                break;
            // ReturnHeldLenses later sends the tray to this position if cup 1 still holds a lens.
            case Op::kRawLensHere:
                mRawLensPosition.store(position);
                break;
            case Op::kLensInMachine:
            case Op::kLensOutOfMachine:
                mLensInMachine.store(step.op == Op::kLensInMachine);
                break;
            case Op::kMachineLensHere:
                mMachineLensPosition.store(position);
                break;
            case Op::kMachineLensFromRaw:
                // The raw lens's place becomes the machine lens's place. With the raw position at
                // 3 this stores 3, and a later kRawLensHere with 4 leaves that 3 alone. The copy
                // has to run before the raw position is overwritten.
                mMachineLensPosition.store(mRawLensPosition.load());
                break;
        }
    }
}

void NAutomationCycle::PutLensInMachine(int32_t position) {
    RunTransfer(NTrayTransfers::Of(LoaderType()).putLensInMachine, position);
}

void NAutomationCycle::GetLensFromMachine(int32_t position) {
    RunTransfer(NTrayTransfers::Of(LoaderType()).getLensFromMachine, position);
}

void NAutomationCycle::GetAndHoldLens(int32_t position) {
    RunTransfer(NTrayTransfers::Of(LoaderType()).getAndHoldLens, position);
}

void NAutomationCycle::PutFinishedLens(int32_t position) {
    RunTransfer(NTrayTransfers::Of(LoaderType()).putFinishedLens, position);
}

void NAutomationCycle::PutAndGetLensFromMachine() {
    // The 0 is handed to every step of the table that uses a position.
    RunTransfer(NTrayTransfers::Of(LoaderType()).putAndGetLensFromMachine, 0);
}

// The arm goes up before anything else moves. Then the slide comes in (slide loader only), the arm
// turns out after a settling pause, and cup 1 ends face down. Apart from the upward move, each
// command is skipped when its part already reports the wanted position.
void NAutomationCycle::ParkArm() {
    NLoaderArmPart& arm = Arm();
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

void NAutomationCycle::ReturnHeldLenses() {
    NLoaderArmPart& arm = Arm();
    // With the conveyor aborted the tray cannot be brought to the right place, so held lenses stay
    // on the cups.
    if (Conveyor().IsAborted()) {
        return;
    }
    if (arm.IsVacuum1Sensed()) {
        MoveTray(mRawLensPosition.load());
        arm.Cup1FaceDown(false);
        arm.MoveAutomationArmDown(false);
        arm.ReleaseRawLens();
    }
    // Cup 2 is handled after cup 1, each with its own tray position. With raw position 3 and
    // machine position 1, the tray goes to 3 for the first lens and then to 1 for the second. Cup
    // 1 is turned up for this release and back down afterwards.
    if (arm.IsVacuum2Sensed()) {
        MoveTray(mMachineLensPosition.load());
        arm.Cup1FaceUp(false);
        arm.MoveAutomationArmDown(false);
        arm.ReleaseFinishLens();
        arm.Cup1FaceDown(false);
    }
}
