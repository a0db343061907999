/*
 * Teaches machine positions by hand: each wizard drives to a start position, lets the operator jog
 * to a mechanical reference and stores the axis positions found there as offsets. The wizards
 * share one pattern: the hand controller is put in its remote mode, taken out of it again, and
 * only then is the position read, before any axis moves away. Where a retry step exists, it waits
 * for the operator and returns to the reading, and a successful reading jumps over it. The two
 * probe wizards share one step list and differ in an NReference and in StoreOffsets. The collision
 * checks are switched off for the work near the reference and on again at the end.
 */
#include "src/cycles/wizards/NXyzCalibrations.h"

#include <string>

#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NException.h"

namespace {

// The masks are bit flags, so combining them moves X and Y together while the other axes stay.
constexpr int32_t kMaskXY = NCoordinateSystem::kMaskX | NCoordinateSystem::kMaskY;
// The chuck pressure of the spindle calibration's lens raise and lower.
constexpr int32_t kChuckPressure = 100;
// The spindle calibration's start over the chuck, the probe's start P, the pad's start Q, the
// tool store's start T.
const NCS_AxisPosition kSpindleStart(55.0, 110.0, 0.0, -33.0, 0.0);
const NCS_AxisPosition kProbeStart(220.0, 5.0, 60.0, -33.0, 0.0);
const NCS_AxisPosition kPadStart(265.0, 90.0, 90.0, -33.0, 0.0);
// Its Y also serves as the limit in NToolStoreXYZCalibration::ParkAfterStop, so a change here
// moves that limit too.
const NCS_AxisPosition kToolStoreStart(151.0, 100.0, 100.0, -33.0, 0.0);
// The cutter touches the chuck 93 mm + 10 mm below the chuck's Z reference.
constexpr double kChuckZReference = 93.0 + 10.0;
// The probe tips touch the pad 5 mm past its X reference.
constexpr double kPadXReference = 5.0;

}  // namespace

// ---- spindle to chuck

NBasicSpindleXYCalibration::NBasicSpindleXYCalibration(NCycleMachine* machine)
    : NCalibrationWizard(machine, kWizardId) {
    NListOfTools* tools = machine->GetToolStore()->GetTools();
    const NTool* tool = tools->GetInstalledCutter();
    if (tool == nullptr) {
        tool = tools->GetInstalledCorvanTool();
    }
    // A missing tool does not throw here; the -1 is kept and step 0 reports it when the wizard
    // runs.
    mToolPosition = tool == nullptr ? -1 : tool->GetPosition();
    // It brings its own tool.
    SetNeedsTool(false);
    SetSteps({{0, "Calibrating Spindle To Chuck", 8,
               [this] {
                   if (mToolPosition < 1) {
                       // Without a cutter or a Corvan tool in the store there is nothing to touch
                       // with.
                       NLog::Write(mLog, NLogCategory::Cycle, 1, "No cutter installed");
                       throw NException(kToolNotPicked, std::string());
                   }
                   // With the right tool already in the spindle, the whole tool change of steps 1
                   // to 4 is left out.
                   if (mParts->GetSpindle()->GetInstalledToolIndex() == mToolPosition) {
                       SetNextStep(5);
                   } else {
                       mParts->GetToolStore()->OpenAndExtend();
                       mParts->GetFrontDoor()->Open(true, false);
                   }
               }},
              // Hold the present tool.
              {1, nullptr, 0, [this] { WaitForOperator(); }},
              {2, nullptr, 0, [this] { mParts->GetSpindle()->OpenClamp(true, false); }},
              // Load the 20 mm cutter.
              {3, nullptr, 0, [this] { WaitForOperator(); }},
              {4, nullptr, 0,
               [this] {
                   NSpindlePart* spindle = mParts->GetSpindle();
                   spindle->CloseClamp(true, false);
                   spindle->SetInstalledTool(
                       mParts->GetToolStore()->GetTools()->GetToolAtPosition(mToolPosition), true);
                   WaitForOperator();
               }},
              {5, nullptr, 0,
               [this] {
                   // Reached from the tool change and directly from step 0, so the door and the
                   // store are closed here whichever way was taken.
                   mParts->GetFrontDoor()->Close(true, false);
                   mParts->GetToolStore()->Retract(true, true);
                   mParts->GetToolStore()->RetractAndClose();
               }},
              {6, nullptr, 0,
               [this] {
                   // The cutter has to touch the chuck, which the checks are there to prevent.
                   // They stay off until ReadChuckOffsets has moved the spindle home.
                   SetCollisionDetection(false);
                   MoveHome();
                   if (mParts->GetBAxisType() == 0) {
                       mParts->GetLensClamp()->RaiseLens(kChuckPressure, true, false);
                   }
                   MoveAxes(kSpindleStart, NCoordinateSystem::kMaskAll);
                   mParts->GetFrontDoor()->Open(true, false);
               }},
              // The operator jogs the cutter onto the chuck.
              {7, nullptr, 72,
               [this] {
                   mParts->GetHandController()->EnableRemote(true);
                   WaitForOperator();
               }},
              {8, nullptr, 10,
               [this] {
                   // Nothing is stored unless the hand controller has left its remote mode.
                   // Otherwise step 9 waits for the operator and comes back here.
                   if (LeaveRemote(9)) {
                       ReadChuckOffsets();
                   }
               }},
              // The hand controller stayed in its remote mode: confirmed, the reading again.
              {9, nullptr, 0,
               [this] {
                   WaitForOperator();
                   SetNextStep(8);
               }},
              {kLastStep}});
}

// The position must be read before the lens is lowered and the axes go home, because it is the
// operator's touch that counts.
void NBasicSpindleXYCalibration::ReadChuckOffsets() {
    mParts->GetFrontDoor()->Close(true, false);
    const NCS_AxisPosition at = mParts->GetCoordinateSystem()->GetAxisPosition();
    SetOffset("chuckXoffset", at.mX);
    SetOffset("chuckYoffset", at.mY);
    // X and Y are stored as they stand; Z gets the 103 mm between the touch and the reference
    // added, so a touch at -60.0 is stored as 43.0.
    SetOffset("chuckZoffset", at.mZ + kChuckZReference);
    mParts->GetLensClamp()->LowerLens(kChuckPressure, true, false);
    MoveHome();
    SetCollisionDetection(true);
    // Skips step 9, which would otherwise wait for the operator and read again.
    SetNextStep(10);
}

// ---- probe to chuck or probe pad

NProbeXYZCalibration::NProbeXYZCalibration(NCycleMachine* machine, const NReference& reference)
    : NCalibrationWizard(machine, reference.wizardId), mReference(reference) {
    // One list for both references. What differs between chuck and pad, namely the texts, times,
    // start position, state of the probe and way back, comes from mReference.
    SetSteps({{0, mReference.logText, mReference.seconds[0],
               [this] {
                   NProbesPart* probe = mParts->GetProbingSystem();
                   NFrontDoorPart* door = mParts->GetFrontDoor();
                   SetCollisionDetection(false);
                   door->Close(true, false);
                   MoveHome();
                   // X and Y arrive first and the remaining axes follow, so the height changes
                   // only above the start position.
                   MoveAxes(mReference.start, kMaskXY);
                   MoveAxes(mReference.start, NCoordinateSystem::kMaskAll);
                   if (mReference.overChuck) {
                       mParts->GetLensClamp()->TurnOverChuck(true, false);
                   }
                   probe->LowerProbe(true, false);
                   // The chuck is touched with the probe open, the pad with it closed, and the
                   // stored offsets hold for that state.
                   if (mReference.overChuck) {
                       probe->OpenProbe(true, false);
                   } else {
                       probe->CloseProbe(true, false);
                   }
                   door->Open(true, false);
               }},
              // The operator jogs the probe tips to the reference.
              {1, nullptr, mReference.seconds[1],
               [this] {
                   mParts->GetHandController()->EnableRemote(true);
                   WaitForOperator();
               }},
              {2, nullptr, mReference.seconds[2],
               [this] {
                   if (LeaveRemote(3)) {
                       ReadOffsets();
                   }
               }},
              // The hand controller stayed in its remote mode: confirmed, the reading again.
              {3, nullptr, 0,
               [this] {
                   WaitForOperator();
                   SetNextStep(2);
               }},
              {kLastStep}});
}

// Stores first, because every later call moves an axis or the probe. The way back leaves the
// reference with the axes of retreatMask alone before the others join in, and the probe is closed
// and raised only when it is clear.
void NProbeXYZCalibration::ReadOffsets() {
    NProbesPart* probe = mParts->GetProbingSystem();
    mParts->GetFrontDoor()->Close(true, false);
    StoreOffsets(mParts->GetCoordinateSystem()->GetAxisPosition());
    MoveAxes(mReference.start, mReference.retreatMask);
    MoveAxes(mReference.start, NCoordinateSystem::kMaskAll);
    probe->CloseProbe(true, false);
    probe->RaiseProbe(true, false);
    MoveHome();
    SetCollisionDetection(true);
    // Goes past the retry step, which comes next by number.
    SetNextStep(kLastStep);
}

namespace {

// Stands below kProbeStart in the same file on purpose: constants of one file are constructed from
// top to bottom, so the start position already has its values here. The three times belong to
// steps 0 to 2.
const NProbeXYZCalibration::NReference kChuck{NBasicProbeXYZCalibration::kWizardId,
                                              "Calibrating Probe To Chuck",
                                              kProbeStart,
                                              kMaskXY,
                                              true,
                                              {10, 40, 10}};
// The way back from the pad uses X alone, so the tips leave the surface they touch in X without
// sliding along it in Y.
const NProbeXYZCalibration::NReference kPad{NProbePadXYZCalibration::kWizardId,
                                            "Calibrating Probe To Calibration Pad",
                                            kPadStart,
                                            NCoordinateSystem::kMaskX,
                                            false,
                                            {15, 30, 15}};

}  // namespace

NBasicProbeXYZCalibration::NBasicProbeXYZCalibration(NCycleMachine* machine)
    : NProbeXYZCalibration(machine, kChuck) {}

void NBasicProbeXYZCalibration::StoreOffsets(const NCS_AxisPosition& at) {
    // The tips touch the chuck at its edge, so the radius is taken off to get to the centre: a
    // touch at X 100.0 with a radius of 20.0 stores 80.0.
    SetOffset("probeXoffset", at.mX - mParts->GetChuckRadius());
    SetOffset("probeYoffset", at.mY);
    // On a machine with the probe pad, probeZoffset is written by the pad's wizard, so the height
    // found at the chuck goes into a setting of its own and does not overwrite it.
    SetOffset(mParts->UseProbePadCalibration() ? "probingHeight" : "probeZoffset", at.mZ);
    // This runs before ReadOffsets starts its way back, so the clamp is already opening when the
    // probe leaves the chuck.
    mParts->GetLensClamp()->Open(false);
}

NProbePadXYZCalibration::NProbePadXYZCalibration(NCycleMachine* machine)
    : NProbeXYZCalibration(machine, kPad) {}

void NProbePadXYZCalibration::StoreOffsets(const NCS_AxisPosition& at) {
    // Takes off the 5 mm by which the touch lies past the reference: 265.0 is stored as 260.0.
    SetOffset("probePadXoffset", at.mX - kPadXReference);
    SetOffset("probePadYoffset", at.mY);
    SetOffset("probePadZoffset", at.mZ);
    // With the pad in use, the same touch gives both the pad's height and the probe's Z offset.
    if (mParts->UseProbePadCalibration()) {
        SetOffset("probeZoffset", at.mZ);
    }
    // Comes last, so the parameters are sent with all the offsets above already set.
    mParts->SendParameters();
}

// ---- tool store, tool 1 in the spindle

NToolStoreXYZCalibration::NToolStoreXYZCalibration(NCycleMachine* machine)
    : NCalibrationWizard(machine, kWizardId) {
    SetNeedsTool(true);
    SetSteps({{0, "Calibrating Tool Storage", 10,
               [this] {
                   NFrontDoorPart* door = mParts->GetFrontDoor();
                   SetCollisionDetection(false);
                   door->Close(true, false);
                   MoveHome();
                   // As with the probe, X and Y are in place before the height changes, and the
                   // store comes out only after the spindle has arrived.
                   MoveAxes(kToolStoreStart, kMaskXY);
                   MoveAxes(kToolStoreStart, NCoordinateSystem::kMaskAll);
                   mParts->GetToolStore()->OpenAndExtend();
                   door->Open(true, false);
               }},
              // The operator jogs the spindle with its tool into the first holder.
              {1, nullptr, 90,
               [this] {
                   mParts->GetHandController()->EnableRemote(true);
                   WaitForOperator();
               }},
              {2, nullptr, 20,
               [this] {
                   // The hand controller leaves its remote mode only while the door is open.
                   mParts->GetHandController()->DisableRemote(true);
                   mParts->GetFrontDoor()->Close(true, false);
                   // Read while the tool still sits in the first holder; the moves below change
                   // the position.
                   const NCS_AxisPosition at = mParts->GetCoordinateSystem()->GetAxisPosition();
                   SetOffset("firstToolXposition", at.mX);
                   SetOffset("firstToolYposition", at.mY);
                   SetOffset("firstToolZposition", at.mZ);
                   // X and Z keep their values and only Y grows, so the tool leaves the holder in
                   // a straight line: from Y 12 to Y 112. The store must not retract before this.
                   MoveAxes(NCS_AxisPosition(at.mX, at.mY + 100.0, at.mZ, -33.0, 0.0),
                            NCoordinateSystem::kMaskAll);
                   mParts->GetToolStore()->RetractAndClose();
                   MoveHome();
                   SetCollisionDetection(true);
               }},
              {kLastStep}});
}

// Called after a stop, which can leave the tool in the holder. The spindle has to be clear before
// the store retracts; a store that is already closed needs none of this, and the base class parks
// in either case.
void NToolStoreXYZCalibration::ParkAfterStop() {
    NToolStorePart* store = mParts->GetToolStore();
    if (!store->IsRetractedAndClosed()) {
        NLog::Write(mLog, NLogCategory::Cycle, 4, "Closing toolstore...");
        NCS_AxisPosition out = mParts->GetCoordinateSystem()->GetAxisPosition();
        // At Y 30 the spindle first backs out to 100; at Y 140 it is clear already and the move is
        // left out.
        if (out.mY < kToolStoreStart.mY) {
            // The operator has jogged the spindle towards the holder: back out along Y first.
            out.mY = kToolStoreStart.mY;
            // With the Y mask, X and Z stay where the operator left them, so the tool does not
            // press sideways against the holder.
            MoveAxes(out, NCoordinateSystem::kMaskY);
        }
        store->RetractAndClose();
        // Home as the wizard itself leaves, the checks on.
        MoveAxes(mParts->GetCoordinateSystem()->GetPresetAxisPosition(0),
                 NCoordinateSystem::kMaskAll);
    }
    NCalibrationWizard::ParkAfterStop();
}

// ---- tool store, empty spindle

NToolStoreXYZAltCalibration::NToolStoreXYZAltCalibration(NCycleMachine* machine)
    : NCalibrationWizard(machine, kWizardId) {
    SetNeedsTool(false);
    SetSteps({{0, "Calibrating Tool Storage", 10,
               [this] {
                   NFrontDoorPart* door = mParts->GetFrontDoor();
                   if (mParts->GetBAxisType() == 0) {
                       door->Close(true, false);
                       mParts->GetLensClamp()->Close(
                           static_cast<int32_t>(mParts->GetIndustrialClampHeight()), false);
                   }
                   SetCollisionDetection(false);
                   MoveAxes(kToolStoreStart, kMaskXY);
                   mParts->GetToolStore()->OpenAndExtend();
                   door->Open(true, false);
                   // An empty spindle has no tool to give back, so the operator goes straight to
                   // jogging.
                   if (!mParts->GetSpindle()->IsToolInstalled()) {
                       SetNextStep(3);
                   }
               }},
              // The operator holds the tool in the spindle.
              {1, nullptr, 0, [this] { WaitForOperator(); }},
              // The operator puts the tool back into the first holder.
              {2, nullptr, 0,
               [this] {
                   // The clamp opened here is closed again in ReadToolStoreOffsets, when the
                   // spindle stands over the tool in the holder.
                   mParts->GetSpindle()->OpenClamp(true, false);
                   WaitForOperator();
               }},
              // The operator jogs the empty spindle over the tool in the first holder.
              {3, nullptr, 90,
               [this] {
                   mParts->GetHandController()->EnableRemote(true);
                   WaitForOperator();
               }},
              {4, nullptr, 20,
               [this] {
                   // As with the other readings, the clamp closes and the offsets are stored only
                   // after the remote mode has ended.
                   if (LeaveRemote(5)) {
                       ReadToolStoreOffsets();
                   }
               }},
              // The hand controller stayed in its remote mode: confirmed, the reading again.
              {5, nullptr, 0,
               [this] {
                   WaitForOperator();
                   SetNextStep(4);
               }},
              {kLastStep}});
}

// The clamp grips the tool in the holder before the position is read, so the offsets describe the
// spindle with the tool seated in it. The spindle then leaves the store with that tool.
void NToolStoreXYZAltCalibration::ReadToolStoreOffsets() {
    NSpindlePart* spindle = mParts->GetSpindle();
    mParts->GetFrontDoor()->Close(true, false);
    spindle->CloseClamp(true, false);
    const NCS_AxisPosition at = mParts->GetCoordinateSystem()->GetAxisPosition();
    SetOffset("firstToolXposition", at.mX);
    SetOffset("firstToolYposition", at.mY);
    SetOffset("firstToolZposition", at.mZ);
    // The way out has three parts: 50 mm along Y, Z home, then Y to 100 mm from the holder. From Y
    // 20 that is 70, then 120. The last target still names the old Z, but the Y mask keeps Z at
    // home.
    MoveAxes(NCS_AxisPosition(at.mX, at.mY + 50.0, at.mZ, -33.0, 0.0), NCoordinateSystem::kMaskY);
    MoveHome(NCoordinateSystem::kMaskZ);
    MoveAxes(NCS_AxisPosition(at.mX, at.mY + 100.0, at.mZ, -33.0, 0.0), NCoordinateSystem::kMaskY);
    mParts->GetToolStore()->RetractAndClose();
    MoveHome();
    // The tool from the first holder is now in the spindle, so tool 1 is recorded as installed; no
    // operator step does it here.
    spindle->SetInstalledTool(mParts->GetToolStore()->GetTools()->GetToolAtPosition(1), true);
    SetCollisionDetection(true);
    // Passes over step 5, which would wait and repeat the reading.
    SetNextStep(6);
}

void NToolStoreXYZAltCalibration::ParkAfterStop() {
    // Before step 3 the spindle has not been jogged to the holder, so the store can retract
    // without a move out of it first. From step 3 on, only the base class's parking runs.
    if (GetStep() < 3) {
        NLog::Write(mLog, NLogCategory::Cycle, 4, "Closing toolstore...");
        mParts->GetToolStore()->RetractAndClose();
        MoveAxes(mParts->GetCoordinateSystem()->GetPresetAxisPosition(0),
                 NCoordinateSystem::kMaskAll);
    }
    NCalibrationWizard::ParkAfterStop();
}
