/*
 * Two maintenance procedures empty the spindle, bring the machine to a place where the operator
 * can work, and put the tool back at the end. Both note the spindle's tool in mSpindleTool before
 * the nested change removes it, and their last working step reads it to fetch the same tool again.
 * The preparing routines shut the door and raise the probe before any axis moves, and open the
 * door only when the motion is over. They poll the stop flag between machine actions and simply
 * return when it is set.
 */
#include "src/cycles/wizards/NMaintenanceWizards.h"

#include <string>

#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NProbe.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"

namespace {

constexpr int32_t kMaintenanceToolPositions = 7;

// Tells a real store position from "no tool to take back": 1 to 7 pass, while -1 (an empty
// spindle) and 0 (the members' initial value) do not.
bool IsToolPosition(int32_t position) {
    return position >= 1 && position <= kMaintenanceToolPositions;
}

// A position with only the axis of the mask meant.
NCS_AxisPosition Axis(double x, double y, double z, double b) {
    return NCS_AxisPosition(x, y, z, b, 0.0);
}

}  // namespace

// ---- probe-tip change

NChangeProbeTips::NChangeProbeTips(NCycleMachine* machine) : NDiskCalibration(machine, kWizardId) {
    // The door must be shut before step 1, which runs a probing program on the disk. The angle
    // that program finds is not used.
    SetSteps({{0, nullptr, 0, [this] { mParts->GetFrontDoor()->Close(true, false); }},
              // Only to see that the disk is in the chuck; a missing disk throws.
              {1, nullptr, 0, [this] { FindDiskAngle(); }},
              // The operator takes the old tips off and puts the new ones on.
              {2, nullptr, 0,
               [this] {
                   PrepareTipChange();
                   WaitForOperator();
               }},
              // The operator looks at the new tips' spacing.
              {3, nullptr, 0,
               [this] {
                   // After a stop the zeros are left as they are and the tips do not move.
                   if (!IsStopped()) {
                       // The tips' zeros wide apart, so the operator sees the spacing of the new
                       // tips.
                       NProbesPart* probing = mParts->GetProbingSystem();
                       // GetAnalogZero answers a reference, so SetValue changes the probe's own
                       // parameter. Start has saved both values by now, and Cancel writes them
                       // back.
                       NDoubleParam& upper = probing->GetUpperProbe().GetAnalogZero();
                       upper.SetValue(upper.GetMax());
                       probing->GetLowerProbe().GetAnalogZero().SetValue(0.0);
                       // Closing comes after both zeros are set, because the tips have to close on
                       // the new values. The pause that follows lets them settle before the
                       // operator looks.
                       probing->CloseProbe(true, false);
                       NUtils::NClock::Sleep(kSettleMs);
                   }
                   WaitForOperator();
               }},
              {4, nullptr, 0, [this] { FinishTipChange(); }},
              {kLastStep}});
}

void NChangeProbeTips::FinishTipChange() {
    NProbesPart* probing = mParts->GetProbingSystem();
    // The operator has had the door open, so it is shut before anything moves. The tips are then
    // closed and raised, out of the way of the axis travel of the tool change and of MoveHome.
    mParts->GetFrontDoor()->Close(true, false);
    probing->CloseProbe(true, false);
    probing->RaiseProbe(true, false);
    // With no valid position noted the spindle was empty to begin with, and the routine goes
    // straight home.
    if (IsToolPosition(mSpindleTool)) {
        const NTool* tool = mParts->GetToolStore()->GetTools()->GetToolAtPosition(mSpindleTool);
        // ChangeToolNested answers the position of the tool now in the spindle. If tool 3 was
        // noted and the answer is -1, the exception is thrown and MoveHome is not reached.
        if (ChangeToolNested(tool) != mSpindleTool) {
            throw NException(kToolNotPicked, std::string());
        }
    }
    MoveHome();
}

void NChangeProbeTips::Start() {
    NProbesPart* probing = mParts->GetProbingSystem();
    // This has to happen before step 3 overwrites the zeros. The saved members start at 0.0, so a
    // Cancel without a preceding Start would write zeros to both probes.
    mSavedUpperAnalogZero = probing->GetUpperProbe().GetAnalogZero().GetValue();
    mSavedLowerAnalogZero = probing->GetLowerProbe().GetAnalogZero().GetValue();
}

void NChangeProbeTips::Cancel() {
    NProbesPart* probing = mParts->GetProbingSystem();
    probing->GetUpperProbe().GetAnalogZero().SetValue(mSavedUpperAnalogZero);
    probing->GetLowerProbe().GetAnalogZero().SetValue(mSavedLowerAnalogZero);
}

void NChangeProbeTips::PrepareTipChange() {
    NProbesPart* probing = mParts->GetProbingSystem();
    // Read before the nested change below empties the spindle; afterwards the tool to take back
    // would no longer be known.
    mSpindleTool = mParts->GetSpindle()->GetInstalledToolIndex();
    mParts->GetFrontDoor()->Close(true, false);
    if (IsStopped()) {
        return;
    }
    probing->CloseProbe(true, false);
    if (IsStopped()) {
        return;
    }
    probing->RaiseProbe(true, false);
    // The result of raising is checked by the probe's state, since the axis moves and the tool
    // change that follow need it out of the way. If it is still down, the routine logs this and
    // moves no axis.
    if (probing->IsProbeLowered()) {
        NLog::Write(mTipsLog, NLogCategory::Sys, 1, "Can't change tips: the probe is lowered");
        return;
    }
    if (IsStopped()) {
        return;
    }
    // Z goes to 0 alone, ahead of the tool change and the travel in X and Y.
    MoveAxes(Axis(0.0, 0.0, 0.0, 0.0), NCoordinateSystem::kMaskZ);
    if (IsStopped()) {
        return;
    }
    // The spindle is emptied; whether it then is does not matter for the tips.
    ChangeToolNested(nullptr);
    if (IsStopped()) {
        return;
    }
    // The tool change is a nested run with machine actions of its own, so the probe is closed and
    // raised again instead of relying on its earlier state.
    probing->CloseProbe(true, false);
    if (IsStopped()) {
        return;
    }
    probing->RaiseProbe(true, false);
    // One axis moves at a time, as its mask says: Z to 0, X to 325, Y to 90, and last Z to 15. The
    // zeros given for the other axes are not targets. When the sequence does not complete, the
    // probe stays raised and the door shut.
    if (!MoveThroughServicePositions({{Axis(0.0, 0.0, 0.0, 0.0), NCoordinateSystem::kMaskZ},
                                      {Axis(325.0, 0.0, 0.0, 0.0), NCoordinateSystem::kMaskX},
                                      {Axis(0.0, 90.0, 0.0, 0.0), NCoordinateSystem::kMaskY},
                                      {Axis(0.0, 0.0, 15.0, 0.0), NCoordinateSystem::kMaskZ}})) {
        return;
    }
    // The probe is lowered and its tips opened only at the service position, and the door is the
    // last to open, so the operator reaches in after all motion has ended.
    probing->LowerProbe(true, false);
    if (IsStopped()) {
        return;
    }
    probing->OpenProbe(true, false);
    if (IsStopped()) {
        return;
    }
    mParts->GetFrontDoor()->Open(true, false);
}

// ---- machine cleaning

NMachineCleaning::NMachineCleaning(NCycleMachine* machine)
    : NCalibrationWizard(machine, kWizardId) {
    // Every step, the last one too, logs the cleaning's line.
    constexpr const char* kText = "Machine Cleaning";
    SetSteps({{0, kText, 0, [this] { mParts->GetFrontDoor()->Close(true, false); }},
              // The operator cleans the working space.
              {1, kText, 0,
               [this] {
                   PrepareCleaning();
                   WaitForOperator();
               }},
              // The operator cleans the tool store.
              {2, kText, 0,
               [this] {
                   NFrontDoorPart* door = mParts->GetFrontDoor();
                   NLog::Write(mCleaningLog, NLogCategory::Cycle, 6, "Closing front door");
                   // The door is shut before the store moves. A stop in between leaves the store
                   // as it is and skips the wait for the operator.
                   door->Close(true, false);
                   if (IsStopped()) {
                       return;
                   }
                   CloseToolStore();
                   NLog::Write(mCleaningLog, NLogCategory::Cycle, 6, "Opening front door.");
                   door->Open(true, false);
                   WaitForOperator();
               }},
              // The operator cleans the chuck with the B axis turned down.
              {3, kText, 0,
               [this] {
                   NFrontDoorPart* door = mParts->GetFrontDoor();
                   door->Close(true, false);
                   if (IsStopped()) {
                       return;
                   }
                   // Step 2 has normally closed the store already, and the call then does nothing.
                   // It is repeated so that B does not turn with the store open.
                   CloseToolStore();
                   if (IsStopped()) {
                       return;
                   }
                   // Only B moves, to -90, and the door opens after the move.
                   MoveAxes(Axis(0.0, 0.0, 0.0, -90.0), NCoordinateSystem::kMaskB, 100.0);
                   door->Open(true, false);
                   WaitForOperator();
               }},
              {4, kText, 0, [this] { FinishCleaning(); }},
              {kLastStep, kText}},
             &mCleaningLog);
}

void NMachineCleaning::CloseToolStore() {
    NToolStorePart* store = mParts->GetToolStore();
    // A store that does not report open is left alone, so the routine can be called repeatedly.
    // RetractAndClose is followed by a wait because callers go on to open the door or move an
    // axis.
    if (store->IsOpen()) {
        NLog::Write(mCleaningLog, NLogCategory::Cycle, 6, "Closing toolstore.");
        store->RetractAndClose();
        store->WaitForClosed();
    }
}

void NMachineCleaning::PrepareCleaning() {
    NProbesPart* probing = mParts->GetProbingSystem();
    // Noted before UnloadTool empties the spindle, for FinishCleaning to reload.
    mSpindleTool = mParts->GetSpindle()->GetInstalledToolIndex();
    NLog::Write(mCleaningLog, NLogCategory::Cycle, 6, "Closing front door");
    mParts->GetFrontDoor()->Close(true, false);
    if (IsStopped()) {
        return;
    }
    NLog::Write(mCleaningLog, NLogCategory::Cycle, 6, "Closing probe.");
    probing->CloseProbe(true, false);
    if (IsStopped()) {
        return;
    }
    NLog::Write(mCleaningLog, NLogCategory::Cycle, 6, "Raising probe.");
    probing->RaiseProbe(true, false);
    if (IsStopped()) {
        return;
    }
    // With the probe still lowered, neither the axes nor the tool change may start, so the routine
    // ends here.
    if (probing->IsProbeLowered()) {
        NLog::Write(mCleaningLog, NLogCategory::Cycle, 1, "Can't clean tool: the probe is lowered");
        return;
    }
    MoveAxes(Axis(0.0, 0.0, 0.0, 0.0), NCoordinateSystem::kMaskZ);
    if (IsStopped()) {
        return;
    }
    MoveHome();
    if (IsStopped()) {
        return;
    }
    // Unlike the tip change, the cleaning insists on an empty spindle. A tool left in it throws
    // here, before the store opens and the vacuum starts.
    if (!UnloadTool()) {
        throw NException(kToolNotPicked, std::string());
    }
    NLog::Write(mCleaningLog, NLogCategory::Cycle, 6, "Moving to cleaning position.");
    // X travels to 210 first, then Y and Z go to 0, one axis at a time. The store is opened only
    // after this travel is complete.
    if (!MoveThroughServicePositions({{Axis(210.0, 0.0, 0.0, 0.0), NCoordinateSystem::kMaskX},
                                      {Axis(0.0, 0.0, 0.0, 0.0), NCoordinateSystem::kMaskY},
                                      {Axis(0.0, 0.0, 0.0, 0.0), NCoordinateSystem::kMaskZ}})) {
        return;
    }
    NToolStorePart* store = mParts->GetToolStore();
    if (store->IsClosed()) {
        NLog::Write(mCleaningLog, NLogCategory::Cycle, 6, "Opening toolstore.");
        store->OpenAndExtend();
        store->WaitForOpen();
    }
    if (IsStopped()) {
        return;
    }
    NLog::Write(mCleaningLog, NLogCategory::Cycle, 6, "Turning on vacuum.");
    // The vacuum is already running when the door opens. A stop at an earlier check leaves it off
    // and the door shut.
    mParts->GetVacuum()->TurnOn(true, false);
    mParts->GetFrontDoor()->Open(true, false);
}

void NMachineCleaning::FinishCleaning() {
    NLog::Write(mCleaningLog, NLogCategory::Cycle, 6, "Turning vacuum off.");
    mParts->GetVacuum()->TurnOff(true, false);
    // The door is shut again before the tool change moves the machine.
    mParts->GetFrontDoor()->Close(true, false);
    NLog::Write(mCleaningLog, NLogCategory::Cycle, 6, "Reloading original tool #%d", mSpindleTool);
    // A spindle that was empty at the start, noted as -1, needs no reload, and the step ends
    // without an error.
    if (!IsToolPosition(mSpindleTool)) {
        return;
    }
    NLog::Write(mCleaningLog, NLogCategory::Cycle, 6, "Reload tool #%d", mSpindleTool);
    if (!ReloadTool()) {
        NLog::Write(mCleaningLog, NLogCategory::Cycle, 1, "Unable to take the tool");
        throw NException(kToolNotPicked, std::string());
    }
    NLog::Write(mCleaningLog, NLogCategory::Cycle, 6, "Tool changed OK.");
}

bool NMachineCleaning::UnloadTool() {
    NLog::Write(mCleaningLog, NLogCategory::Cycle, 6, "Removing tool #%d", mSpindleTool);
    // A null tool asks for an empty spindle, which the answer -1 confirms. mSpindleTool is left
    // unchanged, as ReloadTool still needs it.
    const int32_t now = ChangeToolNested(nullptr);
    NLog::Write(mCleaningLog, NLogCategory::Cycle, 6, "Original tool was #%d", mSpindleTool);
    NLog::Write(mCleaningLog, NLogCategory::Cycle, 6, "Tool now in spindle #%d", now);
    return now == -1;
}

bool NMachineCleaning::ReloadTool() {
    NLog::Write(mCleaningLog, NLogCategory::Cycle, 6, "Getting tool #%d", mSpindleTool);
    // A noted value outside 1 to 7 becomes a null tool, so nothing is looked up in the store for
    // it. For -1 the spindle stays empty and the comparison below still holds.
    const NTool* tool = IsToolPosition(mSpindleTool)
                            ? mParts->GetToolStore()->GetTools()->GetToolAtPosition(mSpindleTool)
                            : nullptr;
    const int32_t now = ChangeToolNested(tool);
    NLog::Write(mCleaningLog, NLogCategory::Cycle, 6, "Tool now in spindle #%d", now);
    return now == mSpindleTool;
}
