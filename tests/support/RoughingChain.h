#pragma once
// The chain of a roughing phase as the planning wires it, for the end-to-end tests and the
// benchmarks: start shapes of the present and the target outline, for each the tool-centre path,
// corners, damage removal and re-spacing, then the spiral, the Z position and the conversion to
// PVT points into the phase's point vector.

#include <memory>
#include <string>
#include <vector>

#include "src/toolpath/NConvertToPVT.h"
#include "src/toolpath/NOutlineChain.h"
#include "src/toolpath/NPhaseCalculationSystem.h"
#include "src/toolpath/NSpiralToolPath.h"
#include "src/toolpath/NZPosition.h"

namespace testsupport {

struct RoughingChain {
    std::vector<NToolPathPoint> points;
    std::unique_ptr<NPhaseCalculationSystem> system;
    NSpiralToolPath* spiral = nullptr;
    NRemoveDamage* targetDamage = nullptr;
};

inline void BuildRoughingChain(RoughingChain& chain, const NSpiralParameters& params,
                               std::vector<NPoint> present, std::vector<NPoint> target,
                               void* userData = nullptr, NProgressCallback callback = nullptr) {
    chain.system = std::make_unique<NPhaseCalculationSystem>("Roughing", userData, callback);
    NPhaseCalculationSystem& s = *chain.system;
    auto* presentShape = s.AddProcessor(std::make_unique<NStartShape>(std::move(present)));
    auto* targetShape = s.AddProcessor(std::make_unique<NStartShape>(std::move(target)));
    NPoint5DTaskProcessor* spaced[2] = {nullptr, nullptr};
    NPoint5DTaskProcessor* shapes[2] = {presentShape, targetShape};
    for (int k = 0; k < 2; ++k) {
        auto* centre = s.AddProcessor(std::make_unique<NFindToolPath>(shapes[k], &params));
        auto* corners = s.AddProcessor(std::make_unique<NAddCorners>(centre, shapes[k], &params));
        auto* damage =
            s.AddProcessor(std::make_unique<NRemoveDamage>(corners, shapes[k], &params, nullptr));
        if (k == 1) {
            chain.targetDamage = damage;
        }
        spaced[k] = s.AddProcessor(std::make_unique<NSpaceToolPath>(damage));
    }
    chain.spiral = s.AddProcessor(std::make_unique<NSpiralToolPath>(spaced[0], spaced[1], &params));
    chain.spiral->SetMinimumDifference(2.0);
    auto* z =
        s.AddProcessor(std::make_unique<NFindZPosition>(chain.spiral, chain.targetDamage, &params));
    s.AddProcessor(std::make_unique<NConvertToPVT>(z, &chain.points, &params, false));
}

}  // namespace testsupport
