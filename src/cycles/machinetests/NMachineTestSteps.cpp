/*
 * Shared motion steps for the machine tests, run in sequence on the calling thread. A measurement
 * first closes the tips on the lens, samples the probes itself, then releases the lens at the same
 * X. No state is kept between the calls, so the caller must pass that X both times and keep the
 * order.
 */
#include "src/cycles/machinetests/NMachineTestSteps.h"

#include <filesystem>
#include <system_error>

#include "src/machine/NAxis.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NFile.h"

namespace NMachineTestSteps {

namespace {

constexpr double kAcceleration = 20.0;
constexpr uint32_t kMoveTimeOutMs = 10000;
constexpr uint32_t kStepSettleMs = 1000;
// The writer's flags of a text file written afresh.
constexpr uint32_t kReplaceText = 0;
const NCS_ProbePosition kSafeProbePosition(100.0, 0.0, 0.0, 0.0, 0.0);

void MoveProbe(NCycleMachine& machine, const NCS_ProbePosition& to, double speed, int32_t mask) {
    machine.GetCoordinateSystem()->MoveProbeTo(to, speed, machine.GetCollisionConfig(), mask);
}

}  // namespace

bool MoveAxis(NCycleMachine& machine, char letter, double position, double speed) {
    NAxis* axis = machine.GetAxis(letter);
    axis->MoveAbsolute(position, speed, kAcceleration, kAcceleration);
    const int32_t result = axis->WaitForMoveDone(kMoveTimeOutMs);
    // Only a timeout throws; any result other than kStopped counts as arrived.
    if (result == NMotionResult::kTimeout) {
        throw NAxisException(NAxisException::kMotionTimeout);
    }
    return result != NMotionResult::kStopped;
}

void CloseTipsOnLensAt(NCycleMachine& machine, double x) {
    // All three moves aim at the same position and only the mask widens, so X has reached 100
    // before Y moves, and the remaining axes follow last.
    MoveProbe(machine, kSafeProbePosition, kMoveSpeed, NCoordinateSystem::kMaskX);
    MoveProbe(machine, kSafeProbePosition, kMoveSpeed, NCoordinateSystem::kMaskY);
    MoveProbe(machine, kSafeProbePosition, kMoveSpeed, NCoordinateSystem::kMaskAll);
    NProbesPart* probe = machine.GetProbingSystem();
    probe->LowerProbe(true, false);
    probe->OpenProbe(true, false);
    MoveProbe(machine, NCS_ProbePosition(x, 0.0, 0.0, 0.0, 0.0), kMoveSpeed,
              NCoordinateSystem::kMaskX);
    probe->CloseProbe(true, false);
    // The pause lets the closed tips settle, so a caller's first reading is not taken while they
    // still move.
    NUtils::NClock::Sleep(kStepSettleMs);
}

void ReleaseLensAt(NCycleMachine& machine, double x) {
    MoveProbe(machine, NCS_ProbePosition(x, 0.0, 0.0, 0.0, 0.0), kApproachSpeed,
              NCoordinateSystem::kMaskX);
    NProbesPart* probe = machine.GetProbingSystem();
    probe->OpenProbe(true, false);
    MoveProbe(machine, kSafeProbePosition, kMoveSpeed, NCoordinateSystem::kMaskAll);
    probe->RaiseProbe(true, false);
}

std::unique_ptr<NFileWriter> CreateTempFile(const char* name) {
    const std::string folder = NMachineFolders::GetTempFolder();
    std::error_code ec;
    // With the error_code overload a folder that cannot be created does not throw here.
    std::filesystem::create_directories(folder, ec);
    // Folder and name are joined as they are, so the folder has to end with its separator.
    auto writer = std::make_unique<NFileWriter>(folder + name, kReplaceText);
    writer->Open();
    return writer;
}

}  // namespace NMachineTestSteps
