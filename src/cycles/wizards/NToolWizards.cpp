#include "src/cycles/wizards/NToolWizards.h"

#include <string>

#include "src/machine/parts/NCycleMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/utils/core/NException.h"

NManualToolChange::NManualToolChange(NCycleMachine* machine)
    : NCalibrationWizard(machine, kWizardId, kLastStep) {}

void NManualToolChange::RunStep(int32_t step) {
    NSpindlePart* spindle = mParts->GetSpindle();
    switch (step) {
        case 0:
            mParts->GetToolStore()->OpenAndExtend();
            mParts->GetFrontDoor()->Open(true, false);
            if (!spindle->IsToolInstalled()) {
                spindle->OpenClamp(true, false);
                SetNextStep(3);
            }
            break;
        case 1:
            // The operator holds the tool in the spindle and confirms to release it.
            WaitForOperator();
            break;
        case 2:
            spindle->OpenClamp(true, false);
            break;
        case 3:
            // The operator puts the removed tool back into the store and holds tool 1 in the
            // spindle.
            WaitForOperator();
            break;
        case 4:
            spindle->CloseClamp(true, false);
            spindle->SetInstalledTool(mParts->GetToolStore()->GetTools()->GetToolAtPosition(1),
                                      true);
            // The operator confirms to close the tool store.
            WaitForOperator();
            break;
        case 5:
            mParts->GetToolStore()->RetractAndClose();
            break;
        default:
            break;
    }
}

int32_t NManualToolChange::GetStepDuration(int32_t step) const {
    switch (step) {
        case 1:
        case 2:
        case 3:
        case 4:
            return 8;
        case 5:
            return 3;
        default:
            return 0;
    }
}

NToolLengthCalibration::NToolLengthCalibration(NCycleMachine* machine, int32_t tool)
    : NCalibrationWizard(machine, kWizardId, kLastStep), mTool(tool) {}

void NToolLengthCalibration::RunStep(int32_t step) {
    switch (step) {
        case 0:
            mParts->GetFrontDoor()->Close(true, false);
            mParts->GetMotionBoard()->UseStandardPid();
            break;
        case 1:
            if (mParts->GetToolStore()->IsToolLengthSensorPressed()) {
                throw NException(kToolSensorPressed, std::string());
            }
            CalibrateToolLength(mTool);
            break;
        case 2:
            mParts->GetMotionBoard()->UseEdgingOrProbingPid();
            break;
        default:
            break;
    }
}
