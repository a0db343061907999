#include "src/cycles/machinetests/NRunOutMeasurement.h"

#include <cmath>

#include "src/cycles/machinetests/NMachineTestSteps.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NProbe.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/utils/core/NFile.h"
#include "src/utils/core/NFormat.h"

namespace {

// The probe position X (mm from the chuck's centre) where the tips hold the lens.
constexpr double kRunOutProbeX = 44.0;

// The C axis turns without end, but reports its angle within one turn. The target is taken in
// the turn nearest the axis's angle, so that each step is the 1° step it is (for the machine and
// for the check of the move against collisions) and not a sweep back over the turns made.
double InNearestTurn(double target, double current) {
    return current + std::remainder(target - current, 360.0);
}

}  // namespace

NRunOutMeasurement::NRunOutMeasurement(NCycleMachine* machine) : NCycle(machine, this) {}

NRunOutMeasurement::~NRunOutMeasurement() {
    WaitForEnd();
}

void NRunOutMeasurement::RunCycle() {
    NCycleMachine& machine = *GetParts();
    NMachineTestSteps::CloseTipsOnLensAt(machine, kRunOutProbeX);

    const std::unique_ptr<NFileWriter> file = NMachineTestSteps::CreateTempFile(kFileName);
    NProbesPart* probe = machine.GetProbingSystem();
    NCoordinateSystem* coordinates = machine.GetCoordinateSystem();
    double upperReference = 0.0;
    double lowerReference = 0.0;
    for (int32_t i = 0; i <= kLastPosition && !IsStopping(); ++i) {
        NCS_AxisPosition target = coordinates->ProbeToAxisPosition(
            NCS_ProbePosition(kRunOutProbeX, 0.0, 0.0, 0.0, i), true);
        target.mC = InNearestTurn(target.mC, coordinates->GetAxisPosition().mC);
        coordinates->MoveTo(target, NMachineTestSteps::kMoveSpeed, machine.GetCollisionConfig(),
                            NCoordinateSystem::kMaskC);
        const double upper = probe->GetUpperProbe().GetPosition();
        const double lower = probe->GetLowerProbe().GetPosition();
        if (i == 0) {
            upperReference = upper;
            lowerReference = lower;
        }
        file->WriteString(
            NUtils::FormatC("%d,%0.3f,%0.3f\n", i, upper - upperReference, lower - lowerReference));
    }
    file->Close();
    NMachineTestSteps::ReleaseLensAt(machine, kRunOutProbeX);
}
