#pragma once
// The screens' machines over the program's machine object: each screen sees the machine through
// its own narrow interface (declared in its folder, so its tests give their own), and only here
// is the machine object behind it. Each answers null when `machine` is not the program's machine
// object (no machine: the screen leaves the machine alone).

#include <memory>

#include "UI/Calibration/CalibrationMachine.h"
#include "UI/Diagnostics/DiagnosticsMachine.h"
#include "UI/Maintenance/MaintenanceMachine.h"
#include "UI/Setup/SetupMachine.h"
#include "UI/Tools/ToolMachine.h"

class NCycleMachine;

std::unique_ptr<TCalibrationMachine> MakeCalibrationMachine(NCycleMachine* machine);
std::unique_ptr<TMaintenanceMachine> MakeMaintenanceMachine(NCycleMachine* machine);
std::unique_ptr<TSetupMachine> MakeSetupMachine(NCycleMachine* machine);
std::unique_ptr<TToolMachine> MakeToolMachine(NCycleMachine* machine);
std::unique_ptr<TDiagnosticsMachine> MakeDiagnosticsMachine(NCycleMachine* machine);
