#include "src/phases/NChainSteps.h"

#include <memory>

#include "src/toolpath/NSpiralParameters.h"

namespace NChainSteps {

NOutline AddOutline(NPhaseCalculationSystem& system, std::vector<NPoint> shape,
                    const NSpiralParameters* params, bool corners, bool spaced,
                    std::vector<NPoint>* result, bool dropEnds) {
    NOutline o;
    o.start = system.AddProcessor(std::make_unique<NStartShape>(std::move(shape)));
    o.centre = system.AddProcessor(std::make_unique<NFindToolPath>(o.start, params));
    o.centre->SetOpenPath(dropEnds);
    NPoint5DTaskProcessor* before = o.centre;
    if (corners) {
        before = system.AddProcessor(std::make_unique<NAddCorners>(o.centre, o.start, params));
    }
    o.damage =
        system.AddProcessor(std::make_unique<NRemoveDamage>(before, o.start, params, result));
    o.last = o.damage;
    if (spaced) {
        o.last = system.AddProcessor(std::make_unique<NSpaceToolPath>(o.damage));
    }
    return o;
}

NSpiralToolPath* AddSpiral(NPhaseCalculationSystem& system, int32_t spiralType,
                           NPoint5DTaskProcessor* start, NPoint5DTaskProcessor* final,
                           const NSpiralParameters* params, bool wideGroove, double zDepth,
                           std::string& missing) {
    switch (spiralType) {
        case NSpiralParameters::kPlainSpiral:
            if (wideGroove) {
                missing = "NWideGrooveSpiral";
                return nullptr;
            }
            return system.AddProcessor(std::make_unique<NSpiralToolPath>(start, final, params));
        case NSpiralParameters::kZSpiral:
            return system.AddProcessor(
                std::make_unique<NSpiralZToolPath>(start, final, zDepth, params));
        case NSpiralParameters::kStepSpiral:
            missing = "NStepSpiralToolPath";
            return nullptr;
        case NSpiralParameters::kTwoPhaseSpiral:
            missing = wideGroove ? "NTwoPhaseWideGrooveSpiral" : "NTwoPhaseSpiralToolPath";
            return nullptr;
        default:
            missing = "a spiral of type " + std::to_string(spiralType);
            return nullptr;
    }
}

NPoint5DTaskProcessor* AddTiltAndWrap(NPhaseCalculationSystem&, NPoint5DTaskProcessor* input,
                                      NPoint5DTaskProcessor*, const NSpiralParameters*,
                                      NCyclePhase*, double, double) {
    return input;
}

void AddTiltStatusCheck(NPhaseCalculationSystem&, NPoint5DTaskProcessor*,
                        std::vector<NToolPathPoint>* points, const NSpiralParameters*,
                        NToolPathCollisionChecker*, double tiltReduction, NTiltStatus* result) {
    if (points != nullptr) {
        points->clear();
    }
    if (result != nullptr) {
        result->status = 0;
        result->reduction = tiltReduction;
    }
}

NPoint5DTaskProcessor* AddCarve(std::string& missing) {
    missing = "NCarve";
    return nullptr;
}

NPoint5DTaskProcessor* AddSafetyBevelHeights(bool back, bool safetyBevelTool,
                                             std::string& missing) {
    missing = back ? "NFindBSBZPosition"
                   : (safetyBevelTool ? "NFindAltFSBZPosition" : "NFindFSBZPosition");
    return nullptr;
}

NPoint5DTaskProcessor* AddShelvingSpiral(bool segmented, int32_t spiralType, std::string& missing) {
    const bool twoPhase = spiralType == NSpiralParameters::kTwoPhaseSpiral;
    if (segmented) {
        missing =
            twoPhase ? "NExtendShelf, NTwoPhaseSegmentedSpiral" : "NExtendShelf, NSegmentedSpiral";
    } else {
        missing = twoPhase ? "NTwoPhaseShelvingSpiral" : "NShelvingSpiral";
    }
    missing += ", NFindShelfZPosition, NShelfEntryExit";
    return nullptr;
}

NPoint5DTaskProcessor* AddDrillPath(int32_t featureType, bool wide, std::string& missing) {
    switch (featureType) {
        case 1:
            missing = wide ? "NFindDrillPathWide" : "NFindDrillPath";
            break;
        case 2:
            missing = wide ? "NFindDrillPathSlotWide" : "NFindDrillPathSlot";
            break;
        default:
            missing = "NFindDrillPathShape";
            break;
    }
    missing += ", NFindTiltDrilling, NCheckTiltStatus";
    return nullptr;
}

}  // namespace NChainSteps
