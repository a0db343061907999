#include "src/machine/nc/NToolChangeProgramWriter.h"

#include <memory>
#include <utility>

#include "src/machine/NCoordinateSystem.h"
#include "src/machine/nc/NToolPathGCodeGenerator.h"
#include "src/machine/parts/NCycleMachine.h"

namespace NToolChangeProgram {

// The mode a tool-change program leaves: an ordinary phase's.
constexpr int32_t kOrdinary = 1;
// Feed of the pre-edging move, mm/s.
constexpr double kTravelFeed = 250.0;
// The spindle speed of a tool-change program, rpm.
constexpr double kToolChangeSpeed = 10000.0;
// The pre-edging position of the new tool (spindle X, mm), and the tool store's approach (Y off
// the first tool, mm).
constexpr double kPreEdgingX = 70.0;
constexpr double kToolStoreApproachY = 30.0;
constexpr int32_t kMaskAll = NCoordinateSystem::kMaskAll;

void WriteForGenerator(NToolPathGCodeGenerator& generator, const NPhaseToolPath& phase) {
    const NCoordinateSystem& cs = *generator.GetParts()->GetCoordinateSystem();
    // The program runs right after the tool changer put the new tool into the spindle: the
    // first of a job may start from the home position, later ones start at the tool store.
    NCS_AxisPosition start;
    if (generator.GetPhaseIndex() < 2) {
        start = cs.GetPresetAxisPosition(0);
    } else {
        start = NCS_AxisPosition(cs.GetFirstToolXPosition(),
                                 cs.GetFirstToolYPosition() + kToolStoreApproachY,
                                 cs.GetFirstToolZPosition(), generator.GetLastPosition().mB,
                                 generator.GetLastPosition().mC);
    }
    const double length = generator.GetPhaseToolLength(&phase);
    std::unique_ptr<BnrGCodeGenerator> program = generator.CreateProgram(&phase);
    NCS_AxisPosition preEdging;
    try {
        program->WriteSpeed(kToolChangeSpeed);
        program->SetCurrentPosition(start);
        preEdging = cs.SpindleToAxisPosition(NCS_SpindlePosition(kPreEdgingX, 0.0, 0.0, 0.0, 0.0),
                                             length, 0.0, 0.0);
        preEdging.mC = generator.GetLastPosition().mC;
        program->SetFeedRate(kTravelFeed);
        program->WriteMove(preEdging, true, kMaskAll);
    } catch (...) {
        NToolPathGCodeGenerator::AbandonProgram(std::move(program));
        throw;
    }
    generator.HandOverProgram(std::move(program), preEdging, kOrdinary);
}

}  // namespace NToolChangeProgram
