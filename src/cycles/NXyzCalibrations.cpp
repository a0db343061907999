/*
 * Finds machine offsets by touch: the operator jogs the cutter, the probe or the spindle to a
 * reference, and the axis position read there, in some cases corrected by a fixed distance, is
 * stored as the new offset. Each wizard is a switch over step numbers with the same core: one step
 * drives to a start position and opens the door, one enables the hand controller and waits, one
 * reads the position and takes the axes home. Collision detection is off from the first of these
 * until the end of the last.
 */
#include "src/cycles/NXyzCalibrations.h"

#include <string>

#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NException.h"

namespace {

constexpr int32_t kMaskXY = NCoordinateSystem::kMaskX | NCoordinateSystem::kMaskY;
// The chuck pressure of the spindle calibration's lens raise and lower.
constexpr int32_t kChuckPressure = 100;
// The spindle calibration's start over the chuck, the probe's start P, the pad's start Q, the
// tool store's start T.
const NCS_AxisPosition kSpindleStart(55.0, 110.0, 0.0, -33.0, 0.0);
const NCS_AxisPosition kProbeStart(220.0, 5.0, 60.0, -33.0, 0.0);
const NCS_AxisPosition kPadStart(265.0, 90.0, 90.0, -33.0, 0.0);
const NCS_AxisPosition kToolStoreStart(151.0, 100.0, 100.0, -33.0, 0.0);
// The cutter touches the chuck 93 mm + 10 mm below the chuck's Z reference.
constexpr double kChuckZReference = 93.0 + 10.0;
// The probe tips touch the pad 5 mm past its X reference.
constexpr double kPadXReference = 5.0;

// The durations of the steps, seconds; steps past the table take 0.
template <size_t N>
int32_t Duration(const int32_t (&table)[N], int32_t step) {
    // With a five-entry table, steps 0 to 4 read their entry, while step 5 or step -1 gives 0.
    return step >= 0 && static_cast<size_t>(step) < N ? table[step] : 0;
}

}  // namespace

// ---- spindle to chuck

NBasicSpindleXYCalibration::NBasicSpindleXYCalibration(NMachine* machine)
    : NCalibrationWizard(machine, kWizardId, kLastStep) {
    NListOfTools* tools = machine->GetToolStore()->GetTools();
    const NTool* tool = tools->GetInstalledCutter();
    if (tool == nullptr) {
        tool = tools->GetInstalledCorvanTool();
    }
    // -1 stands for no usable tool. Step 0 turns it into an exception, so the constructor itself
    // does not fail.
    mToolPosition = tool == nullptr ? -1 : tool->GetPosition();
    // It brings its own tool.
    SetNeedsTool(false);
}

// Steps 1 to 4 exchange the tool by hand, 5 puts the tool store away, 6 drives to the start, 7 is
// the operator's jog, 8 reads the offsets and 9 is the wait before another try at 8.
void NBasicSpindleXYCalibration::RunStep(int32_t step) {
    NSpindle* spindle = mMachine->GetSpindle();
    NFrontDoor* door = mMachine->GetFrontDoor();
    NLensClamp* clamp = mMachine->GetLensClamp();
    switch (step) {
        case 0:
            NLog::Write(mLog, NLogCategory::Cycle, 4, "Calibrating Spindle To Chuck");
            if (mToolPosition < 1) {
                // Without a cutter or a Corvan tool in the store there is nothing to touch with.
                NLog::Write(mLog, NLogCategory::Cycle, 1, "No cutter installed");
                // Thrown before this step has opened the tool store or the door.
                throw NException(kToolNotPicked, std::string());
            }
            // With the wanted tool already in the spindle the exchange is skipped. Step 5 still
            // runs, so both ways reach step 6 with the door closed and the store retracted.
            if (spindle->GetInstalledToolIndex() == mToolPosition) {
                SetNextStep(5);
            } else {
                mMachine->GetToolStore()->OpenAndExtend();
                door->Open(true, false);
            }
            break;
        case 1:
        case 3:
            // Hold the present tool; then load the 20 mm cutter.
            WaitForOperator();
            break;
        case 2:
            // The clamp lets go of the present tool here, which is why step 1 waits first until
            // the operator holds it.
            spindle->OpenClamp(true, false);
            break;
        case 4:
            spindle->CloseClamp(true, false);
            // The tool was put in by hand, so the spindle has to be told which one it holds. The
            // wait after it gives the operator time to leave the work space before step 5 closes
            // the door and moves the store.
            spindle->SetInstalledTool(
                mMachine->GetToolStore()->GetTools()->GetToolAtPosition(mToolPosition), true);
            WaitForOperator();
            break;
        case 5:
            door->Close(true, false);
            mMachine->GetToolStore()->Retract(true, true);
            mMachine->GetToolStore()->RetractAndClose();
            break;
        case 6:
            // Stays off until ReadChuckOffsets has finished its moves, because the cutter is meant
            // to be brought into contact with the chuck.
            SetCollisionDetection(false);
            MoveHome();
            if (mMachine->GetBAxisType() == 0) {
                clamp->RaiseLens(kChuckPressure, true, false);
            }
            MoveAxes(kSpindleStart, NCoordinateSystem::kMaskAll);
            door->Open(true, false);
            break;
        case 7:
            // The operator jogs the cutter onto the chuck.
            mMachine->GetHandController()->EnableRemote(true);
            // Where the axes stand when the operator continues is the measurement that step 8
            // reads.
            WaitForOperator();
            break;
        case 8:
            // No offset is written unless the remote mode has been left. Step 9 is the wait that
            // belongs to a failed attempt.
            if (LeaveRemote(9)) {
                ReadChuckOffsets();
            }
            break;
        case 9:
            WaitForOperator();
            // Jumps backwards, so steps 8 and 9 can repeat as often as needed.
            SetNextStep(8);
            break;
        default:
            break;
    }
}

// Turns the touching position into the chuck's offsets and then clears the machine: the lens clamp
// is lowered, the axes go home, and only then is collision detection switched on again.
void NBasicSpindleXYCalibration::ReadChuckOffsets() {
    mMachine->GetFrontDoor()->Close(true, false);
    // Read before anything below moves an axis; after MoveHome the touching position would be
    // lost.
    const NCS_AxisPosition at = mMachine->GetCoordinateSystem()->GetAxisPosition();
    SetOffset("chuckXoffset", at.mX);
    SetOffset("chuckYoffset", at.mY);
    // The touch lies 103 mm below the reference, so a touch at Z 12 is stored as 115.
    SetOffset("chuckZoffset", at.mZ + kChuckZReference);
    mMachine->GetLensClamp()->LowerLens(kChuckPressure, true, false);
    MoveHome();
    SetCollisionDetection(true);
    // Leaps over step 9, which would otherwise send a finished calibration back to step 8.
    SetNextStep(10);
}

// Indexed by step number: the jog in step 7 counts 72 s and the reading in step 8 counts 10 s,
// while the tool exchange counts nothing. A new step needs its entry at the matching place.
int32_t NBasicSpindleXYCalibration::GetStepDuration(int32_t step) const {
    static constexpr int32_t kSeconds[] = {8, 0, 0, 0, 0, 0, 0, 72, 10, 0, 0};
    return Duration(kSeconds, step);
}

// ---- probe to chuck

NBasicProbeXYZCalibration::NBasicProbeXYZCalibration(NCycleMachine* machine)
    : NCalibrationWizard(machine, kWizardId, kLastStep) {}

// Step 0 prepares, 1 is the operator's jog, 2 reads the offsets and 3 is the wait that returns to
// 2 when the remote mode could not be left.
void NBasicProbeXYZCalibration::RunStep(int32_t step) {
    NProbesPart* probe = mParts->GetProbingSystem();
    NFrontDoorPart* door = mParts->GetFrontDoor();
    switch (step) {
        case 0:
            NLog::Write(mLog, NLogCategory::Cycle, 4, "Calibrating Probe To Chuck");
            SetCollisionDetection(false);
            door->Close(true, false);
            MoveHome();
            // Two stages: X and Y reach 220 and 5 first, then the full mask brings in Z and the
            // remaining axes.
            MoveAxes(kProbeStart, kMaskXY);
            MoveAxes(kProbeStart, NCoordinateSystem::kMaskAll);
            mParts->GetLensClamp()->TurnOverChuck(true, false);
            // The probe comes down only after the axes have arrived and the chuck has been turned
            // over. The door opens last, when the step's driven moves are done.
            probe->LowerProbe(true, false);
            probe->OpenProbe(true, false);
            door->Open(true, false);
            break;
        case 1:
            // The operator jogs the probe tips to the chuck.
            mParts->GetHandController()->EnableRemote(true);
            WaitForOperator();
            break;
        case 2:
            if (LeaveRemote(3)) {
                ReadProbeOffsets();
            }
            break;
        case 3:
            WaitForOperator();
            SetNextStep(2);
            break;
        default:
            break;
    }
}

// Stores the touching position as the probe's offsets, then retreats in the reverse sense of step
// 0: back to the start position, probe closed and raised, and home.
void NBasicProbeXYZCalibration::ReadProbeOffsets() {
    NProbesPart* probe = mParts->GetProbingSystem();
    mParts->GetFrontDoor()->Close(true, false);
    const NCS_AxisPosition at = mParts->GetCoordinateSystem()->GetAxisPosition();
    // The tips touch the chuck one radius away from its axis, so the radius is taken off: a touch
    // at X 230 with a radius of 9 stores 221.
    SetOffset("probeXoffset", at.mX - mParts->GetChuckRadius());
    SetOffset("probeYoffset", at.mY);
    // With pad calibration in use this Z goes to probingHeight, and probeZoffset is left to
    // ReadPadOffsets, which writes it under the same condition. The two tests must stay in step,
    // or one of the values is never set or is set twice.
    SetOffset(mParts->UseProbePadCalibration() ? "probingHeight" : "probeZoffset", at.mZ);
    mParts->GetLensClamp()->Open(false);
    MoveAxes(kProbeStart, kMaskXY);
    MoveAxes(kProbeStart, NCoordinateSystem::kMaskAll);
    // Closed and raised while still at the start position, so that the way home is not travelled
    // with the probe down.
    probe->CloseProbe(true, false);
    probe->RaiseProbe(true, false);
    MoveHome();
    SetCollisionDetection(true);
    // Passes over the retry wait in step 3.
    SetNextStep(4);
}

int32_t NBasicProbeXYZCalibration::GetStepDuration(int32_t step) const {
    static constexpr int32_t kSeconds[] = {10, 40, 10, 0, 0};
    return Duration(kSeconds, step);
}

// ---- probe to probe pad

NProbePadXYZCalibration::NProbePadXYZCalibration(NMachine* machine)
    : NCalibrationWizard(machine, kWizardId, kLastStep) {}

// Has the steps of the probe to chuck wizard, but goes to the pad, leaves the chuck alone and
// touches with the probe closed instead of open.
void NProbePadXYZCalibration::RunStep(int32_t step) {
    NProbingSystem* probe = mMachine->GetProbingSystem();
    NFrontDoor* door = mMachine->GetFrontDoor();
    switch (step) {
        case 0:
            NLog::Write(mLog, NLogCategory::Cycle, 4, "Calibrating Probe To Calibration Pad");
            SetCollisionDetection(false);
            door->Close(true, false);
            MoveHome();
            MoveAxes(kPadStart, kMaskXY);
            MoveAxes(kPadStart, NCoordinateSystem::kMaskAll);
            probe->LowerProbe(true, false);
            probe->CloseProbe(true, false);
            door->Open(true, false);
            break;
        case 1:
            // The operator jogs the probe tips to the pad.
            mMachine->GetHandController()->EnableRemote(true);
            WaitForOperator();
            break;
        case 2:
            if (LeaveRemote(3)) {
                ReadPadOffsets();
            }
            break;
        case 3:
            WaitForOperator();
            SetNextStep(2);
            break;
        default:
            break;
    }
}

// Stores the touching position as the pad's offsets and sends the parameters before the axes leave
// the pad.
void NProbePadXYZCalibration::ReadPadOffsets() {
    NProbingSystem* probe = mMachine->GetProbingSystem();
    mMachine->GetFrontDoor()->Close(true, false);
    const NCS_AxisPosition at = mMachine->GetCoordinateSystem()->GetAxisPosition();
    // A touch at X 270 stores 265.
    SetOffset("probePadXoffset", at.mX - kPadXReference);
    SetOffset("probePadYoffset", at.mY);
    SetOffset("probePadZoffset", at.mZ);
    // Counterpart of the choice in ReadProbeOffsets, which in this mode stores its Z as
    // probingHeight.
    if (mMachine->UseProbePadCalibration()) {
        SetOffset("probeZoffset", at.mZ);
    }
    // Follows the last SetOffset of this method; a send placed earlier could not carry the later
    // values.
    mMachine->GetLink()->SendParameters();
    // Moves X alone first, so the tips come away from the pad before the other axes start; moving
    // all at once could drag them along it.
    MoveAxes(kPadStart, NCoordinateSystem::kMaskX);
    MoveAxes(kPadStart, NCoordinateSystem::kMaskAll);
    probe->CloseProbe(true, false);
    probe->RaiseProbe(true, false);
    MoveHome();
    SetCollisionDetection(true);
    SetNextStep(4);
}

int32_t NProbePadXYZCalibration::GetStepDuration(int32_t step) const {
    static constexpr int32_t kSeconds[] = {15, 30, 15, 0, 0};
    return Duration(kSeconds, step);
}

// ---- tool store, tool 1 in the spindle

NToolStoreXYZCalibration::NToolStoreXYZCalibration(NMachine* machine)
    : NCalibrationWizard(machine, kWizardId, kLastStep) {
    SetNeedsTool(true);
}

// Step 0 extends the store, 1 is the jog into the first holder and 2 reads the holder's position.
// There is no retry step, so step 2 simply runs on to the end.
void NToolStoreXYZCalibration::RunStep(int32_t step) {
    NFrontDoor* door = mMachine->GetFrontDoor();
    switch (step) {
        case 0:
            NLog::Write(mLog, NLogCategory::Cycle, 4, "Calibrating Tool Storage");
            SetCollisionDetection(false);
            door->Close(true, false);
            MoveHome();
            MoveAxes(kToolStoreStart, kMaskXY);
            MoveAxes(kToolStoreStart, NCoordinateSystem::kMaskAll);
            // The store comes out only once the spindle stands at the start position, clear of the
            // holders.
            mMachine->GetToolStore()->OpenAndExtend();
            door->Open(true, false);
            break;
        case 1:
            // The operator jogs the spindle with its tool into the first holder.
            mMachine->GetHandController()->EnableRemote(true);
            WaitForOperator();
            break;
        case 2: {
            // The hand controller leaves its remote mode only while the door is open.
            mMachine->GetHandController()->DisableRemote(true);
            door->Close(true, false);
            const NCS_AxisPosition at = mMachine->GetCoordinateSystem()->GetAxisPosition();
            SetOffset("firstToolXposition", at.mX);
            SetOffset("firstToolYposition", at.mY);
            SetOffset("firstToolZposition", at.mZ);
            // Backs out 100 mm along Y with X and Z held, so from Y 12 to 112. The store may
            // retract only after this, as the spindle's tool still sits in the holder until then.
            MoveAxes(NCS_AxisPosition(at.mX, at.mY + 100.0, at.mZ, -33.0, 0.0),
                     NCoordinateSystem::kMaskAll);
            mMachine->GetToolStore()->RetractAndClose();
            MoveHome();
            SetCollisionDetection(true);
            break;
        }
        default:
            break;
    }
}

int32_t NToolStoreXYZCalibration::GetStepDuration(int32_t step) const {
    static constexpr int32_t kSeconds[] = {10, 90, 20, 0};
    return Duration(kSeconds, step);
}

// Gets the spindle out of the extended store and the store closed before the common parking runs.
// When the store is already away, only the common parking is done.
void NToolStoreXYZCalibration::ParkAfterStop() {
    NToolStore* store = mMachine->GetToolStore();
    if (!store->IsRetractedAndClosed()) {
        NLog::Write(mLog, NLogCategory::Cycle, 4, "Closing toolstore...");
        NCS_AxisPosition out = mMachine->GetCoordinateSystem()->GetAxisPosition();
        // A spindle stopped at Y 40 is first driven to Y 100; one at Y 120 is already clear and
        // stays where it is.
        if (out.mY < kToolStoreStart.mY) {
            // The operator has jogged the spindle towards the holder: back out along Y first.
            out.mY = kToolStoreStart.mY;
            MoveAxes(out, NCoordinateSystem::kMaskY);
        }
        store->RetractAndClose();
        // Home as the wizard itself leaves, the checks on.
        MoveAxes(mMachine->GetCoordinateSystem()->GetPresetAxisPosition(0),
                 NCoordinateSystem::kMaskAll);
    }
    NCalibrationWizard::ParkAfterStop();
}

// ---- tool store, empty spindle

NToolStoreXYZAltCalibration::NToolStoreXYZAltCalibration(NMachine* machine)
    : NCalibrationWizard(machine, kWizardId, kLastStep) {
    SetNeedsTool(false);
}

// With a tool in the spindle, steps 1 and 2 have the operator take it out and put it into the
// first holder. Step 3 is the jog, 4 reads the position and picks the tool up, and 5 is the wait
// before another try at 4.
void NToolStoreXYZAltCalibration::RunStep(int32_t step) {
    NFrontDoor* door = mMachine->GetFrontDoor();
    NSpindle* spindle = mMachine->GetSpindle();
    switch (step) {
        case 0:
            NLog::Write(mLog, NLogCategory::Cycle, 4, "Calibrating Tool Storage");
            if (mMachine->GetBAxisType() == 0) {
                door->Close(true, false);
                // The cast drops the fraction: a height of 41.8 is passed on as 41.
                mMachine->GetLensClamp()->Close(
                    static_cast<int32_t>(mMachine->GetIndustrialClampHeight()), false);
            }
            SetCollisionDetection(false);
            MoveAxes(kToolStoreStart, kMaskXY);
            mMachine->GetToolStore()->OpenAndExtend();
            door->Open(true, false);
            // An empty spindle has nothing to hand over, so the wizard goes straight to the jog.
            if (!spindle->IsToolInstalled()) {
                SetNextStep(3);
            }
            break;
        case 1:
            // The operator holds the tool in the spindle.
            WaitForOperator();
            break;
        case 2:
            // The operator puts the tool back into the first holder.
            spindle->OpenClamp(true, false);
            WaitForOperator();
            break;
        case 3:
            // The operator jogs the empty spindle over the tool in the first holder.
            mMachine->GetHandController()->EnableRemote(true);
            WaitForOperator();
            break;
        case 4: {
            if (!LeaveRemote(5)) {
                break;
            }
            door->Close(true, false);
            // Closed while the spindle stands over the tool in the first holder, so the clamp
            // grips it. That is why tool 1 is entered as installed further down.
            spindle->CloseClamp(true, false);
            const NCS_AxisPosition at = mMachine->GetCoordinateSystem()->GetAxisPosition();
            SetOffset("firstToolXposition", at.mX);
            SetOffset("firstToolYposition", at.mY);
            SetOffset("firstToolZposition", at.mZ);
            // Leaves the holder in three moves: 50 mm out in Y, Z home, then Y to 100 mm from the
            // holder. From Y 30 that is 80 and then 130. The mask limits the first and last move
            // to Y, whatever else the target holds.
            MoveAxes(NCS_AxisPosition(at.mX, at.mY + 50.0, at.mZ, -33.0, 0.0),
                     NCoordinateSystem::kMaskY);
            MoveHome(NCoordinateSystem::kMaskZ);
            MoveAxes(NCS_AxisPosition(at.mX, at.mY + 100.0, at.mZ, -33.0, 0.0),
                     NCoordinateSystem::kMaskY);
            mMachine->GetToolStore()->RetractAndClose();
            MoveHome();
            spindle->SetInstalledTool(mMachine->GetToolStore()->GetTools()->GetToolAtPosition(1),
                                      true);
            SetCollisionDetection(true);
            SetNextStep(6);
            break;
        }
        case 5:
            WaitForOperator();
            SetNextStep(4);
            break;
        default:
            break;
    }
}

int32_t NToolStoreXYZAltCalibration::GetStepDuration(int32_t step) const {
    static constexpr int32_t kSeconds[] = {10, 0, 0, 90, 20, 0, 0};
    return Duration(kSeconds, step);
}

// Closes the store only after a stop before step 3. From step 3 on the operator may have jogged
// the spindle over the holder, and only the common parking runs.
void NToolStoreXYZAltCalibration::ParkAfterStop() {
    if (GetStep() < 3) {
        NLog::Write(mLog, NLogCategory::Cycle, 4, "Closing toolstore...");
        mMachine->GetToolStore()->RetractAndClose();
        MoveAxes(mMachine->GetCoordinateSystem()->GetPresetAxisPosition(0),
                 NCoordinateSystem::kMaskAll);
    }
    NCalibrationWizard::ParkAfterStop();
}
