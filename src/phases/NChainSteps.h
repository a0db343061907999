#pragma once
// The steps the cutting phases build their processor chains from. Each step adds the processors
// of one stage to a phase's calculation system and answers the processor whose output the next
// stage reads. A stage that the phase's settings leave without a processor (a spiral type the
// phase kind has no spiral for) answers null with the reason, and the phase then fails its
// calculation with that reason, so no path without its heights is ever published.

#include <string>
#include <vector>

#include "src/toolpath/NOutlineChain.h"
#include "src/toolpath/NPhaseCalculationSystem.h"
#include "src/toolpath/NSpiralToolPath.h"
#include "src/toolpath/NTiltAndWrap.h"

class NToolPathCollisionChecker;
class NToolPathPhase;

namespace NChainSteps {

// The start shape, the tool-centre path, the corner arcs (unless left out), the damage removal
// (appending its points to result when given) and, when spaced, the re-spacing.
struct NOutline {
    NStartShape* start = nullptr;
    NFindToolPath* centre = nullptr;
    NRemoveDamage* damage = nullptr;
    NPoint5DTaskProcessor* last = nullptr;
};
NOutline AddOutline(NPhaseCalculationSystem& system, std::vector<NPoint> shape,
                    const NSpiralParameters* params, bool corners, bool spaced,
                    std::vector<NPoint>* result = nullptr, bool dropEnds = false);

// The spiral of the spiral type from the start path to the final path: plain, Z spiral to the
// depth (back safety bevel only), step or two-phase; the wide-groove forms of the plain and
// two-phase spirals when asked. Null, with the reason, for a type no spiral exists for.
NSpiralToolPath* AddSpiral(NPhaseCalculationSystem& system, int32_t spiralType,
                           NPoint5DTaskProcessor* start, NPoint5DTaskProcessor* final,
                           const NSpiralParameters* params, bool wideGroove, double zDepth,
                           std::string& refusal);

// The trial pass of the edge phases along the final path: tilt and wrap of its points, their
// conversion into the phase's tool-path points, and the check whether the tilt must be reduced
// (which empties those points again). Answers the check; the final tilt pass reads it.
NCheckTiltStatus* AddTiltStatusCheck(NPhaseCalculationSystem& system, NPoint5DTaskProcessor* final,
                                     NPoint5DTaskProcessor* reference,
                                     const NSpiralParameters* params, const NToolPathPhase* linked,
                                     double tiltReduction, double bevelDepth,
                                     NToolPathCollisionChecker* checker,
                                     std::vector<NToolPathPoint>* points);

// The Z positions of a safety-bevel spiral: the back bevel, the front bevel of a safety-bevel
// tool, or the front bevel of a wheel (which follows the linked finishing-kind phase).
NPoint5DTaskProcessor* AddSafetyBevelHeights(NPhaseCalculationSystem& system,
                                             NPoint5DTaskProcessor* spiral,
                                             const NSpiralParameters* params, bool back,
                                             bool safetyBevelTool, const NToolPathPhase* linked,
                                             double minimumEdge);

// The shelving spiral from the outer path to the inner (segmented: the extended segment) path:
// plain or two-phase. Null, with the reason, for any other spiral type.
NPoint5DTaskProcessor* AddShelvingSpiral(NPhaseCalculationSystem& system, bool segmented,
                                         int32_t spiralType, NPoint5DTaskProcessor* outer,
                                         NPoint5DTaskProcessor* inner,
                                         const NSpiralParameters* params, std::string& refusal);

}  // namespace NChainSteps
