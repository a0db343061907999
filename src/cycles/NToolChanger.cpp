#include "src/cycles/NToolChanger.h"

#include <string>

#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"

namespace {
// What a tool changer is told about a holder: its axis position; a position below 1 (no tool)
// counts as the first holder.
NCS_AxisPosition HolderOf(const NCoordinateSystem& coordinates, int32_t position) {
    return coordinates.GetToolStoreAxisPosition(position - 1);
}

NCS_AxisPosition Shifted(NCS_AxisPosition position, double dy, double dz) {
    position.mY += dy;
    position.mZ += dz;
    return position;
}
}  // namespace

NToolChanger::NToolChanger(NCycleMachine* machine, const NTool* newTool, bool checkToolReleased,
                           NCycle* parent)
    : NCycle(machine, this),
      mParentCycle(parent),
      mNewTool(newTool),
      mCheckToolReleased(checkToolReleased) {
    const NTool* current = machine->GetSpindle()->GetInstalledTool();
    mCurrentPosition = current != nullptr ? current->GetPosition() : -1;
    mNewPosition = newTool != nullptr ? newTool->GetPosition() : -1;
    mSwapByMachine = mCurrentPosition >= 0 && mNewPosition >= 0;
    NLog::Write(mChangerLog, NLogCategory::Cycle, 4, "Changing from tool # %d to tool # %d",
                mCurrentPosition, mNewPosition);

    const NCoordinateSystem& coordinates = *machine->GetCoordinateSystem();
    mCurrentHolder = HolderOf(coordinates, mCurrentPosition);
    mNewHolder = HolderOf(coordinates, mNewPosition);
    mApproach = mCurrentPosition >= 0 ? mCurrentHolder : mNewHolder;
    mApproach.mY += kFrontDistance;
    mApproach.mZ = coordinates.GetPresetAxisPosition(0).mZ;
    mCurrentFront = Shifted(mCurrentHolder, kFrontDistance, 0.0);
    mNewFront = Shifted(mNewHolder, kFrontDistance, newTool != nullptr ? 0.0 : -kBelowDistance);
    mCurrentBelow = Shifted(mCurrentHolder, 0.0, -kBelowDistance);
    mNewBelow = Shifted(mNewHolder, 0.0, -kBelowDistance);

    machine->SetToolChangeCheckViceEmpty(checkToolReleased);
}

NToolChanger::~NToolChanger() {
    // The frame reads this object's members: it must be over before they go.
    WaitForEnd();
    mParentCycle = nullptr;
    mNewTool = nullptr;
}

void NToolChanger::UnrecoverableError(int32_t number) {
    NLog::Write(mChangerLog, NLogCategory::Cycle, 7, "UpdateToMachineErrorState");
    NCycle::UnrecoverableError(number);
    if (mParentCycle != nullptr) {
        mParentCycle->UnrecoverableError(number);
    }
}

void NToolChanger::Fail(int32_t level, const char* text, int32_t number) {
    NLog::Write(mChangerLog, NLogCategory::Sys, level, "%s", text);
    UnrecoverableError(number);
}

bool NToolChanger::MoveTo(const NCS_AxisPosition& position) {
    NCycleMachine* machine = GetParts();
    const bool arrived = machine->GetCoordinateSystem()->MoveTo(
        position, mSpeed, machine->GetCollisionConfig(), NCoordinateSystem::kMaskAll);
    return arrived && !IsStopping();
}

void NToolChanger::SetCollisionDetection(bool on) {
    GetParts()->GetCollisionDetection()->SetEnabled(on);
}

bool NToolChanger::OpenSpindleClamp() {
    NSpindlePart* spindle = GetParts()->GetSpindle();
    try {
        spindle->OpenClamp(true, false);
    } catch (const NException&) {
        // Reported below as the clamp that did not open.
    }
    return spindle->IsClampOpen();
}

bool NToolChanger::CloseSpindleClamp() {
    NSpindlePart* spindle = GetParts()->GetSpindle();
    try {
        spindle->CloseClamp(true, false);
    } catch (const NException&) {
        // Reported below as the clamp that did not close.
    }
    return spindle->IsClampClosed();
}

void NToolChanger::GetCycleReadyToStart() {
    if (mCurrentPosition == mNewPosition) {
        return;
    }
    NCycleMachine* machine = GetParts();
    machine->GetFrontDoor()->Close(true, false);
    if (mSwapByMachine) {
        return;
    }
    if (!MoveTo(mApproach)) {
        return;
    }
    NToolStorePart* store = machine->GetToolStore();
    try {
        store->OpenAndExtend();
    } catch (const NException&) {
        // Reported below as the store that did not open.
    }
    if (!store->IsExtendedAndOpen()) {
        Fail(2, "Unable to open the tool store", kStoreNotOpen);
    }
}

void NToolChanger::RunCycle() {
    if (mCurrentPosition != mNewPosition) {
        Exchange();
    }
}

void NToolChanger::Exchange() {
    if (mSwapByMachine) {
        GetParts()->DeclareTool(mNewTool);
        return;
    }
    if (mCurrentPosition >= 0) {
        SetCollisionDetection(false);
        PutTool();
        SetCollisionDetection(true);
    }
    // A failed or stopped put leaves the spindle as it is: taking a tool now would only hide
    // the first error behind a refusal.
    if (mNewTool != nullptr && !IsInError() && !IsStopping()) {
        SetCollisionDetection(false);
        GetTool();
        SetCollisionDetection(true);
    }
}

void NToolChanger::PutTool() {
    SetCollisionDetection(false);
    if (GetState() != kRunning) {
        Fail(2, "PutTool() not executed because cycle not ready", kNotReady);
        return;
    }
    if (!MoveTo(mCurrentFront) || !MoveTo(mCurrentHolder)) {
        return;
    }
    if (!OpenSpindleClamp()) {
        Fail(1, "Unable to open the spindle clamp", kClampNotOpen);
        return;
    }
    if (!MoveTo(mCurrentBelow)) {
        return;
    }
    NSpindlePart* spindle = GetParts()->GetSpindle();
    if (mCheckToolReleased) {
        if (!CloseSpindleClamp()) {
            Fail(1, "Unable to close the spindle clamp", kClampNotClosed);
            return;
        }
        NUtils::NClock::Sleep(500);
        if (spindle->IsToolInstalled()) {
            Fail(1, "Tool is still in the clamp", kToolStillInClamp);
            return;
        }
    }
    spindle->SetInstalledTool(nullptr, true);
}

void NToolChanger::GetTool() {
    SetCollisionDetection(false);
    if (GetState() != kRunning) {
        Fail(2, "GetTool() not executed because cycle not ready", kNotReady);
        return;
    }
    NSpindlePart* spindle = GetParts()->GetSpindle();
    if (spindle->IsClampClosed()) {
        spindle->OpenClamp(true, false);
    }
    if (!MoveTo(mNewBelow) || !MoveTo(mNewHolder)) {
        return;
    }
    spindle->CloseClamp(true, false);
    SetCollisionDetection(true);
    NUtils::NClock::Sleep(500);
    if (spindle->IsToolInstalled()) {
        spindle->SetInstalledTool(mNewTool, true);
    } else {
        Fail(1, "No tool detected", kNoToolDetected);
    }
}

void NToolChanger::EndCycle() {
    if (mCurrentPosition == mNewPosition) {
        return;
    }
    NCycleMachine* machine = GetParts();
    if (!CloseSpindleClamp()) {
        Fail(1, "Unable to close the spindle clamp", kClampNotClosed);
        return;
    }
    NCycleMotion* motion = machine->GetMotionBoard();
    if (!mSwapByMachine) {
        // A stop that came in mid-move is still being carried out by the server: its end would
        // cut this last move short.
        while (motion->IsStopping()) {
            NUtils::NClock::Sleep(10);
        }
        SetCollisionDetection(false);
        machine->GetCoordinateSystem()->MoveTo(mNewFront, mSpeed, machine->GetCollisionConfig(),
                                               NCoordinateSystem::kMaskAll);
        SetCollisionDetection(true);
    }
    bool closed = false;
    try {
        closed = machine->GetToolStore()->RetractAndClose();
    } catch (const NException&) {
        closed = false;
    }
    // A store that did not close is as much a failure as one that threw.
    if (!closed) {
        Fail(2, "Unable to close the tool store", kStoreNotClosed);
        return;
    }
    // The cycle's own ending (home, clamp, vacuum, door) comes last, once the spindle has left
    // the store: the next cycle needs the axes at home. The way home starts in front of the
    // holder at the home height, where the change itself began.
    if (!IsWithoutMachine()) {
        if (!mSwapByMachine) {
            NCS_AxisPosition away = mNewFront;
            away.mZ = machine->GetCoordinateSystem()->GetPresetAxisPosition(0).mZ;
            machine->GetCoordinateSystem()->MoveTo(away, mSpeed, machine->GetCollisionConfig(),
                                                   NCoordinateSystem::kMaskAll);
        }
        NCycle::EndCycle();
        if (HasMachineError()) {
            return;
        }
    }
    motion->SetAbortRequest(false);
    NLog::Write(mChangerLog, NLogCategory::Cycle, 6, "End of tool change");
}
