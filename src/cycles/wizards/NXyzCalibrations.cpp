#include "src/cycles/wizards/NXyzCalibrations.h"

#include <string>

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
    return step >= 0 && static_cast<size_t>(step) < N ? table[step] : 0;
}

}  // namespace

// ---- spindle to chuck

NBasicSpindleXYCalibration::NBasicSpindleXYCalibration(NCycleMachine* machine)
    : NCalibrationWizard(machine, kWizardId, kLastStep) {
    NListOfTools* tools = machine->GetToolStore()->GetTools();
    const NTool* tool = tools->GetInstalledCutter();
    if (tool == nullptr) {
        tool = tools->GetInstalledCorvanTool();
    }
    mToolPosition = tool == nullptr ? -1 : tool->GetPosition();
    // It brings its own tool.
    SetNeedsTool(false);
}

void NBasicSpindleXYCalibration::RunStep(int32_t step) {
    NSpindlePart* spindle = mParts->GetSpindle();
    NFrontDoorPart* door = mParts->GetFrontDoor();
    NLensClampPart* clamp = mParts->GetLensClamp();
    switch (step) {
        case 0:
            NLog::Write(mLog, NLogCategory::Cycle, 4, "Calibrating Spindle To Chuck");
            if (mToolPosition < 1) {
                // Without a cutter or a Corvan tool in the store there is nothing to touch with.
                NLog::Write(mLog, NLogCategory::Cycle, 1, "No cutter installed");
                throw NException(kToolNotPicked, std::string());
            }
            if (spindle->GetInstalledToolIndex() == mToolPosition) {
                SetNextStep(5);
            } else {
                mParts->GetToolStore()->OpenAndExtend();
                door->Open(true, false);
            }
            break;
        case 1:
        case 3:
            // Hold the present tool; then load the 20 mm cutter.
            WaitForOperator();
            break;
        case 2:
            spindle->OpenClamp(true, false);
            break;
        case 4:
            spindle->CloseClamp(true, false);
            spindle->SetInstalledTool(
                mParts->GetToolStore()->GetTools()->GetToolAtPosition(mToolPosition), true);
            WaitForOperator();
            break;
        case 5:
            door->Close(true, false);
            mParts->GetToolStore()->Retract(true, true);
            mParts->GetToolStore()->RetractAndClose();
            break;
        case 6:
            SetCollisionDetection(false);
            MoveHome();
            if (mParts->GetBAxisType() == 0) {
                clamp->RaiseLens(kChuckPressure, true, false);
            }
            MoveAxes(kSpindleStart, NCoordinateSystem::kMaskAll);
            door->Open(true, false);
            break;
        case 7:
            // The operator jogs the cutter onto the chuck.
            mParts->GetHandController()->EnableRemote(true);
            WaitForOperator();
            break;
        case 8:
            if (LeaveRemote(9)) {
                ReadChuckOffsets();
            }
            break;
        case 9:
            WaitForOperator();
            SetNextStep(8);
            break;
        default:
            break;
    }
}

void NBasicSpindleXYCalibration::ReadChuckOffsets() {
    mParts->GetFrontDoor()->Close(true, false);
    const NCS_AxisPosition at = mParts->GetCoordinateSystem()->GetAxisPosition();
    SetOffset("chuckXoffset", at.mX);
    SetOffset("chuckYoffset", at.mY);
    SetOffset("chuckZoffset", at.mZ + kChuckZReference);
    mParts->GetLensClamp()->LowerLens(kChuckPressure, true, false);
    MoveHome();
    SetCollisionDetection(true);
    SetNextStep(10);
}

int32_t NBasicSpindleXYCalibration::GetStepDuration(int32_t step) const {
    static constexpr int32_t kSeconds[] = {8, 0, 0, 0, 0, 0, 0, 72, 10, 0, 0};
    return Duration(kSeconds, step);
}

// ---- probe to chuck or probe pad

NProbeXYZCalibration::NProbeXYZCalibration(NCycleMachine* machine, const NReference& reference)
    : NCalibrationWizard(machine, reference.wizardId, kLastStep), mReference(reference) {}

void NProbeXYZCalibration::RunStep(int32_t step) {
    NProbesPart* probe = mParts->GetProbingSystem();
    NFrontDoorPart* door = mParts->GetFrontDoor();
    switch (step) {
        case 0:
            NLog::Write(mLog, NLogCategory::Cycle, 4, "%s", mReference.logText);
            SetCollisionDetection(false);
            door->Close(true, false);
            MoveHome();
            MoveAxes(mReference.start, kMaskXY);
            MoveAxes(mReference.start, NCoordinateSystem::kMaskAll);
            if (mReference.overChuck) {
                mParts->GetLensClamp()->TurnOverChuck(true, false);
            }
            probe->LowerProbe(true, false);
            if (mReference.overChuck) {
                probe->OpenProbe(true, false);
            } else {
                probe->CloseProbe(true, false);
            }
            door->Open(true, false);
            break;
        case 1:
            // The operator jogs the probe tips to the reference.
            mParts->GetHandController()->EnableRemote(true);
            WaitForOperator();
            break;
        case 2:
            if (LeaveRemote(3)) {
                ReadOffsets();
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
    SetNextStep(kLastStep);
}

int32_t NProbeXYZCalibration::GetStepDuration(int32_t step) const {
    return Duration(mReference.seconds, step);
}

namespace {

const NProbeXYZCalibration::NReference kChuck{NBasicProbeXYZCalibration::kWizardId,
                                              "Calibrating Probe To Chuck",
                                              kProbeStart,
                                              kMaskXY,
                                              true,
                                              {10, 40, 10}};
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
    SetOffset("probeXoffset", at.mX - mParts->GetChuckRadius());
    SetOffset("probeYoffset", at.mY);
    SetOffset(mParts->UseProbePadCalibration() ? "probingHeight" : "probeZoffset", at.mZ);
    mParts->GetLensClamp()->Open(false);
}

NProbePadXYZCalibration::NProbePadXYZCalibration(NCycleMachine* machine)
    : NProbeXYZCalibration(machine, kPad) {}

void NProbePadXYZCalibration::StoreOffsets(const NCS_AxisPosition& at) {
    SetOffset("probePadXoffset", at.mX - kPadXReference);
    SetOffset("probePadYoffset", at.mY);
    SetOffset("probePadZoffset", at.mZ);
    if (mParts->UseProbePadCalibration()) {
        SetOffset("probeZoffset", at.mZ);
    }
    mParts->SendParameters();
}

// ---- tool store, tool 1 in the spindle

NToolStoreXYZCalibration::NToolStoreXYZCalibration(NCycleMachine* machine)
    : NCalibrationWizard(machine, kWizardId, kLastStep) {
    SetNeedsTool(true);
}

void NToolStoreXYZCalibration::RunStep(int32_t step) {
    NFrontDoorPart* door = mParts->GetFrontDoor();
    switch (step) {
        case 0:
            NLog::Write(mLog, NLogCategory::Cycle, 4, "Calibrating Tool Storage");
            SetCollisionDetection(false);
            door->Close(true, false);
            MoveHome();
            MoveAxes(kToolStoreStart, kMaskXY);
            MoveAxes(kToolStoreStart, NCoordinateSystem::kMaskAll);
            mParts->GetToolStore()->OpenAndExtend();
            door->Open(true, false);
            break;
        case 1:
            // The operator jogs the spindle with its tool into the first holder.
            mParts->GetHandController()->EnableRemote(true);
            WaitForOperator();
            break;
        case 2: {
            // The hand controller leaves its remote mode only while the door is open.
            mParts->GetHandController()->DisableRemote(true);
            door->Close(true, false);
            const NCS_AxisPosition at = mParts->GetCoordinateSystem()->GetAxisPosition();
            SetOffset("firstToolXposition", at.mX);
            SetOffset("firstToolYposition", at.mY);
            SetOffset("firstToolZposition", at.mZ);
            MoveAxes(NCS_AxisPosition(at.mX, at.mY + 100.0, at.mZ, -33.0, 0.0),
                     NCoordinateSystem::kMaskAll);
            mParts->GetToolStore()->RetractAndClose();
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

void NToolStoreXYZCalibration::ParkAfterStop() {
    NToolStorePart* store = mParts->GetToolStore();
    if (!store->IsRetractedAndClosed()) {
        NLog::Write(mLog, NLogCategory::Cycle, 4, "Closing toolstore...");
        NCS_AxisPosition out = mParts->GetCoordinateSystem()->GetAxisPosition();
        if (out.mY < kToolStoreStart.mY) {
            // The operator has jogged the spindle towards the holder: back out along Y first.
            out.mY = kToolStoreStart.mY;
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
    : NCalibrationWizard(machine, kWizardId, kLastStep) {
    SetNeedsTool(false);
}

void NToolStoreXYZAltCalibration::RunStep(int32_t step) {
    NFrontDoorPart* door = mParts->GetFrontDoor();
    NSpindlePart* spindle = mParts->GetSpindle();
    switch (step) {
        case 0:
            NLog::Write(mLog, NLogCategory::Cycle, 4, "Calibrating Tool Storage");
            if (mParts->GetBAxisType() == 0) {
                door->Close(true, false);
                mParts->GetLensClamp()->Close(
                    static_cast<int32_t>(mParts->GetIndustrialClampHeight()), false);
            }
            SetCollisionDetection(false);
            MoveAxes(kToolStoreStart, kMaskXY);
            mParts->GetToolStore()->OpenAndExtend();
            door->Open(true, false);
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
            mParts->GetHandController()->EnableRemote(true);
            WaitForOperator();
            break;
        case 4: {
            if (!LeaveRemote(5)) {
                break;
            }
            door->Close(true, false);
            spindle->CloseClamp(true, false);
            const NCS_AxisPosition at = mParts->GetCoordinateSystem()->GetAxisPosition();
            SetOffset("firstToolXposition", at.mX);
            SetOffset("firstToolYposition", at.mY);
            SetOffset("firstToolZposition", at.mZ);
            MoveAxes(NCS_AxisPosition(at.mX, at.mY + 50.0, at.mZ, -33.0, 0.0),
                     NCoordinateSystem::kMaskY);
            MoveHome(NCoordinateSystem::kMaskZ);
            MoveAxes(NCS_AxisPosition(at.mX, at.mY + 100.0, at.mZ, -33.0, 0.0),
                     NCoordinateSystem::kMaskY);
            mParts->GetToolStore()->RetractAndClose();
            MoveHome();
            spindle->SetInstalledTool(mParts->GetToolStore()->GetTools()->GetToolAtPosition(1),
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

void NToolStoreXYZAltCalibration::ParkAfterStop() {
    if (GetStep() < 3) {
        NLog::Write(mLog, NLogCategory::Cycle, 4, "Closing toolstore...");
        mParts->GetToolStore()->RetractAndClose();
        MoveAxes(mParts->GetCoordinateSystem()->GetPresetAxisPosition(0),
                 NCoordinateSystem::kMaskAll);
    }
    NCalibrationWizard::ParkAfterStop();
}
