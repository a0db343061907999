/*
 * Sets up two step lists around the spindle's tool: one leads the operator through a change to
 * tool 1, the other measures tool lengths. In the first, the clamp opens and closes only after the
 * operator has confirmed that the tool is held, and the store stays extended until the end. In the
 * second, the motion board's settings are switched before the measurement and again after it.
 */
#include "src/cycles/wizards/NToolWizards.h"

#include <string>

#include "src/machine/parts/NCycleMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/utils/core/NException.h"

NManualToolChange::NManualToolChange(NCycleMachine* machine)
    : NCalibrationWizard(machine, kWizardId) {
    SetSteps({{0, nullptr, 0,
               [this] {
                   NSpindlePart* spindle = mParts->GetSpindle();
                   mParts->GetToolStore()->OpenAndExtend();
                   mParts->GetFrontDoor()->Open(true, false);
                   // An empty spindle has nothing to hold or release, so the clamp is opened at
                   // once and steps 1 and 2 are skipped.
                   if (!spindle->IsToolInstalled()) {
                       spindle->OpenClamp(true, false);
                       SetNextStep(3);
                   }
               }},
              // The operator holds the tool in the spindle and confirms to release it.
              {1, nullptr, 8, [this] { WaitForOperator(); }},
              {2, nullptr, 8, [this] { mParts->GetSpindle()->OpenClamp(true, false); }},
              // The operator puts the removed tool back into the store and holds tool 1 in the
              // spindle.
              {3, nullptr, 8, [this] { WaitForOperator(); }},
              {4, nullptr, 8,
               [this] {
                   NSpindlePart* spindle = mParts->GetSpindle();
                   // The clamp closes on the tool before the tool is recorded as installed, so the
                   // record does not run ahead of the spindle.
                   spindle->CloseClamp(true, false);
                   spindle->SetInstalledTool(
                       mParts->GetToolStore()->GetTools()->GetToolAtPosition(1), true);
                   // The operator confirms to close the tool store.
                   WaitForOperator();
               }},
              {5, nullptr, 3, [this] { mParts->GetToolStore()->RetractAndClose(); }},
              {kLastStep}});
}

NToolLengthCalibration::NToolLengthCalibration(NCycleMachine* machine, int32_t tool)
    : NCalibrationWizard(machine, kWizardId), mTool(tool) {
    SetSteps({{0, nullptr, kStepSeconds,
               [this] {
                   mParts->GetFrontDoor()->Close(true, false);
                   mParts->GetMotionBoard()->UseStandardPid();
               }},
              {1, nullptr, kStepSeconds,
               [this] {
                   // A sensor that is pressed before any tool has reached it could not tell when
                   // the tool touches, so the measurement is not started.
                   if (mParts->GetToolStore()->IsToolLengthSensorPressed()) {
                       throw NException(kToolSensorPressed, std::string());
                   }
                   CalibrateToolLength(mTool);
               }},
              {kLastStep, nullptr, kStepSeconds,
               [this] { mParts->GetMotionBoard()->UseEdgingOrProbingPid(); }}});
}
