/*
 * Wires the stages that the cutting phases string together, each function adding processors to the
 * caller's calculation system. The system takes ownership through the unique_ptr, while the raw
 * pointers that come back link a later stage to an earlier one's output and must not outlive it.
 * Where a spiral type has no processor, null comes back with the reason in refusal; stages added
 * before stay in the system, so the caller must give up the chain instead of running it.
 */
#include "src/phases/NChainSteps.h"

#include <memory>

#include "src/toolpath/NConvertToPVT.h"
#include "src/toolpath/NSafetyBevelZ.h"
#include "src/toolpath/NSegmentedSpiral.h"
#include "src/toolpath/NShelvingSpiral.h"
#include "src/toolpath/NSpiralParameters.h"

namespace NChainSteps {

// The shape comes by value, so a caller that passes one of its members keeps it unchanged while
// the chain works on a copy.
NOutline AddOutline(NPhaseCalculationSystem& system, std::vector<NPoint> shape,
                    const NSpiralParameters* params, bool corners, bool spaced,
                    std::vector<NPoint>* result, bool dropEnds) {
    NOutline o;
    o.start = system.AddProcessor(std::make_unique<NStartShape>(std::move(shape)));
    o.centre = system.AddProcessor(std::make_unique<NFindToolPath>(o.start, params));
    o.centre->SetOpenPath(dropEnds);
    // Damage removal reads the corner step when there is one and the bare tool-centre path
    // otherwise; this pointer follows the latest stage.
    NPoint5DTaskProcessor* before = o.centre;
    if (corners) {
        before = system.AddProcessor(std::make_unique<NAddCorners>(o.centre, o.start, params));
    }
    o.damage =
        system.AddProcessor(std::make_unique<NRemoveDamage>(before, o.start, params, result));
    // Without spacing, last and damage are the same processor. Callers that need the path before
    // re-spacing read damage.
    o.last = o.damage;
    if (spaced) {
        o.last = system.AddProcessor(std::make_unique<NSpaceToolPath>(o.damage));
    }
    return o;
}

// Only the plain and two-phase types look at wideGroove, and only the Z spiral uses zDepth.
// refusal is written in the default case alone, so a text the caller put there survives a
// successful call.
NSpiralToolPath* AddSpiral(NPhaseCalculationSystem& system, int32_t spiralType,
                           NPoint5DTaskProcessor* start, NPoint5DTaskProcessor* final,
                           const NSpiralParameters* params, bool wideGroove, double zDepth,
                           std::string& refusal) {
    switch (spiralType) {
        case NSpiralParameters::kPlainSpiral:
            if (wideGroove) {
                return system.AddProcessor(
                    std::make_unique<NWideGrooveSpiral>(start, final, params));
            }
            return system.AddProcessor(std::make_unique<NSpiralToolPath>(start, final, params));
        case NSpiralParameters::kZSpiral:
            return system.AddProcessor(
                std::make_unique<NSpiralZToolPath>(start, final, zDepth, params));
        case NSpiralParameters::kStepSpiral:
            return system.AddProcessor(std::make_unique<NStepSpiralToolPath>(start, final, params));
        case NSpiralParameters::kTwoPhaseSpiral:
            if (wideGroove) {
                return system.AddProcessor(
                    std::make_unique<NTwoPhaseWideGrooveSpiral>(start, final, params));
            }
            return system.AddProcessor(
                std::make_unique<NTwoPhaseSpiralToolPath>(start, final, params));
        default:
            refusal = "no spiral of type " + std::to_string(spiralType);
            return nullptr;
    }
}

NCheckTiltStatus* AddTiltStatusCheck(NPhaseCalculationSystem& system, NPoint5DTaskProcessor* final,
                                     NPoint5DTaskProcessor* reference,
                                     const NSpiralParameters* params, const NToolPathPhase* linked,
                                     double tiltReduction, double bevelDepth,
                                     NToolPathCollisionChecker* checker,
                                     std::vector<NToolPathPoint>* points) {
    // The trial has no earlier check to read, hence the null; the final pass gets the check
    // returned below in that place.
    auto* tilt = system.AddProcessor(std::make_unique<NFindTiltAndWrap>(
        final, reference, params, linked, tiltReduction, bevelDepth, nullptr));
    // The converter's pointer is dropped because the check reads the converted points from the
    // vector, which therefore has to outlive the run.
    system.AddProcessor(std::make_unique<NConvertToPVT>(tilt, points, params, false));
    return system.AddProcessor(
        std::make_unique<NCheckTiltStatus>(points, params, checker, tiltReduction));
}

NPoint5DTaskProcessor* AddSafetyBevelHeights(NPhaseCalculationSystem& system,
                                             NPoint5DTaskProcessor* spiral,
                                             const NSpiralParameters* params, bool back,
                                             bool safetyBevelTool, const NToolPathPhase* linked,
                                             double minimumEdge) {
    // back is tested first and wins over safetyBevelTool. linked reaches only the wheel's
    // processor at the end, so callers on the other two ways may pass null.
    if (back) {
        return system.AddProcessor(
            std::make_unique<NFindBSBZPosition>(spiral, params, minimumEdge));
    }
    if (safetyBevelTool) {
        return system.AddProcessor(
            std::make_unique<NFindAltFSBZPosition>(spiral, params, minimumEdge));
    }
    return system.AddProcessor(
        std::make_unique<NFindFSBZPosition>(spiral, params, linked, minimumEdge));
}

NPoint5DTaskProcessor* AddShelvingSpiral(NPhaseCalculationSystem& system, bool segmented,
                                         int32_t spiralType, NPoint5DTaskProcessor* outer,
                                         NPoint5DTaskProcessor* inner,
                                         const NSpiralParameters* params, std::string& refusal) {
    switch (spiralType) {
        case NSpiralParameters::kPlainSpiral:
            if (segmented) {
                return system.AddProcessor(
                    std::make_unique<NSegmentedSpiral>(outer, inner, params));
            }
            return system.AddProcessor(std::make_unique<NShelvingSpiral>(outer, inner, params));
        case NSpiralParameters::kTwoPhaseSpiral:
            if (segmented) {
                return system.AddProcessor(
                    std::make_unique<NTwoPhaseSegmentedSpiral>(outer, inner, params));
            }
            return system.AddProcessor(
                std::make_unique<NTwoPhaseShelvingSpiral>(outer, inner, params));
        default:
            refusal = "no shelving spiral of type " + std::to_string(spiralType);
            return nullptr;
    }
}

}  // namespace NChainSteps
