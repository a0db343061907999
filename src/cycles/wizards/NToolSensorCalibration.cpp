/*
 * Derives the height of the tool-length sensor by measuring a tool whose length is taken as known.
 * Step 1 does the work in Measure, between a step that prepares the machine and one that switches
 * the motion board to its edging or probing settings. Measure checks the result before it writes
 * the sensor height, so the order of its calls is what protects the old setting.
 */
#include "src/cycles/wizards/NToolSensorCalibration.h"

#include "src/cycles/NCycleException.h"
#include "src/machine/BnrInterface.h"
#include "src/machine/BnrMotionSystem.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/machine/parts/NFrontDoor.h"
#include "src/machine/parts/NLensClamp.h"
#include "src/machine/parts/NToolStore.h"
#include "src/materials/NListOfTools.h"
#include "src/utils/core/NException.h"

NToolSensorCalibration::NToolSensorCalibration(NCycleMachine* machine)
    : NCalibrationWizard(machine, kId) {
    // Every step begins with the collision checks off and the reference tool looked up (none:
    // 6408).
    SetSteps({{0, nullptr, 0,
               [this] {
                   BeginStep();
                   NLog::Write(mLog, NLogCategory::Cycle, 4, "Calibrating Tool Sensor");
                   mParts->GetFrontDoor()->Close(true, false);
                   mParts->GetMotionBoard()->UseStandardPid();
                   MoveHome();
                   OpenChuckForOperator();
               }},
              {1, nullptr, 60,
               [this] {
                   NTool* tool = BeginStep();
                   mParts->GetFrontDoor()->Close(true, false);
                   Measure(tool);
               }},
              {2, nullptr, 0, [this] {
                   BeginStep();
                   mParts->GetMotionBoard()->UseEdgingOrProbingPid();
               }}});
}

// Steps 0 and 2 drop the returned tool, but the lookup still counts: without a reference tool,
// step 0 throws before the door or an axis moves.
NTool* NToolSensorCalibration::BeginStep() {
    SetCollisionDetection(false);
    return FindReferenceTool();
}

// The Corvan tool is considered only when no cutter is installed.
NTool* NToolSensorCalibration::FindReferenceTool() const {
    NListOfTools* tools = mParts->GetToolStore()->GetTools();
    NTool* tool = tools->GetInstalledCutter();
    if (tool == nullptr) {
        tool = tools->GetInstalledCorvanTool();
    }
    if (tool == nullptr) {
        NLog::Write(mLog, NLogCategory::Cycle, 1, "No reference tool installed");
        throw NCycleException(kNoReferenceTool);
    }
    return tool;
}

void NToolSensorCalibration::Measure(NTool* tool) {
    const int32_t position = tool->GetPosition();
    const double oldLength = tool->GetLength();
    // The measurement records the tool's length from the old sensor height; a refused result
    // puts it back, so a failed calibration writes nothing.
    if (!CalibrateToolLength(position)) {
        throw NCycleException(kMeasurementFailed);
    }
    const double plcLength = mParts->GetPlcToolLength(position);
    const double height = plcLength + kReferenceLength;
    // Zero needs its own test, because 0.0 + 93.0 = 93.0 would pass the range check. A figure of
    // 20.5 gives 113.5 and is accepted; -5.0 gives 88.0 and 60.0 gives 153.0, and both are
    // refused.
    if (plcLength == 0.0 || height < kMinHeight || height > kMaxHeight) {
        NLog::Write(mLog, NLogCategory::Params, 1,
                    "Tool sensor height %0.3f mm refused (PLC length %0.3f mm)", height, plcLength);
        tool->mLength.SetValue(oldLength);
        throw NCycleException(kMeasurementFailed);
    }
    mParts->GetCoordinateSystem()->SetToolSensorZPosition(plcLength, kReferenceLength);
    // Replaces the length that was measured against the old sensor height, so the tool agrees with
    // the height just stored.
    tool->mLength.SetValue(kReferenceLength);
}
