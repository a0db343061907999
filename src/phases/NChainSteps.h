#pragma once
// The steps the cutting phases build their processor chains from. Each step adds the processors
// of one stage to a phase's calculation system and answers the processor whose output the next
// stage reads.
//
// Where the tool-path layer has no processor for a stage yet, the step says so:
//   - stages that only refine the tilt of a finished path (tilt and wrap, the tilt-status check)
//     hand their input on, so the path keeps the tilt of the stage before (an upright tool);
//   - stages that make a path or its heights (the carve, the step, two-phase and wide-groove
//     spirals, the shelving spirals and shelf extension, the safety-bevel and shelf heights, the
//     shelf entry and exit, the drill paths and the drilling tilt) answer null with the name of
//     the missing processor, and the phase then fails its calculation with that name, so no
//     path without its heights is ever published.

#include <string>
#include <vector>

#include "src/toolpath/NOutlineChain.h"
#include "src/toolpath/NPhaseCalculationSystem.h"
#include "src/toolpath/NSpiralToolPath.h"

class NCyclePhase;
class NDrillFeature;
class NToolPathCollisionChecker;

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

// The spiral of the spiral type from the start path to the final path: 0 plain, 1 the Z spiral
// to the depth (back safety bevel only); the wide-groove form when asked. Null, with the
// missing processor's name, for a kind the tool-path layer does not make.
NSpiralToolPath* AddSpiral(NPhaseCalculationSystem& system, int32_t spiralType,
                           NPoint5DTaskProcessor* start, NPoint5DTaskProcessor* final,
                           const NSpiralParameters* params, bool wideGroove, double zDepth,
                           std::string& missing);

// Tilt and wrap of every point, from the reference path and the linked phase.
NPoint5DTaskProcessor* AddTiltAndWrap(NPhaseCalculationSystem& system, NPoint5DTaskProcessor* input,
                                      NPoint5DTaskProcessor* reference,
                                      const NSpiralParameters* params, NCyclePhase* linked,
                                      double tiltReduction, double bevelDifference);

// The check whether the tilt of the trial path must be reduced; the trial conversion writes the
// path it examines into the points. Answers the question number and the reduction found.
struct NTiltStatus {
    int32_t status = 0;
    double reduction = 0.0;
};
void AddTiltStatusCheck(NPhaseCalculationSystem& system, NPoint5DTaskProcessor* trial,
                        std::vector<NToolPathPoint>* points, const NSpiralParameters* params,
                        NToolPathCollisionChecker* checker, double tiltReduction,
                        NTiltStatus* result);

// Stages without a processor in the tool-path layer yet: each answers null with the name.
NPoint5DTaskProcessor* AddCarve(std::string& missing);
NPoint5DTaskProcessor* AddSafetyBevelHeights(bool back, bool safetyBevelTool, std::string& missing);
NPoint5DTaskProcessor* AddShelvingSpiral(bool segmented, int32_t spiralType, std::string& missing);
NPoint5DTaskProcessor* AddDrillPath(int32_t featureType, bool wide, std::string& missing);

}  // namespace NChainSteps
