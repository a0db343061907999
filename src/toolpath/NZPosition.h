#pragma once
// Z of every point of a tool path: from the height of the lens's front surface (plain edges, in
// the meridian of the point) or from the height of the bevel apex at the finished edge
// (full-rim bevelled edges and grooves); for a finishing pass over a full-rim lens the path is
// widened where the bevel-shaped tool would cut into the bevel of neighbouring points; the Z
// profile is always smoothed. The geometry is in NZPositionGeometry; NFindZPosition adapts it to
// the chain.
//
// Lengths are mm, angles radians.

#include <cstdint>
#include <vector>

#include "src/toolpath/NPathLookup.h"
#include "src/toolpath/NPoint5DTaskProcessor.h"
#include "src/utils/geometry/NPoint5D.h"

class NLens;
class NBevel;

namespace NZPositionGeometry {

// Passes of the Z smoothing.
inline constexpr int kSmoothingPasses = 10;
// The flank angle of the bevel clearance, 60 degrees.
inline constexpr double kClearanceAngle = 60.0 * 3.141592653589793 / 180.0;

// Apex mode for full-rim edges (other than roughing and grooving, which the flag excludes) and
// for grooving; surface mode otherwise.
bool UsesApexMode(int32_t phaseType, bool fullRim);

// The point's Z plus the front surface height at its radius less the cutting radius, in the
// point's own meridian.
double SurfaceZ(const NLens& lens, const NPoint5D& point, double cuttingRadius);
// The bevel apex height at the finished edge under the point's base angle: the reference path's
// base radius there, less the difference between the tool's nominal and cutting radius. A
// reference that does not bracket the angle is refused (NToolPathError::kCalculationFailed).
double ApexZ(const NBevel& bevel, const NPathLookup& reference, const NPoint5D& point,
             double toolRadius, double cuttingRadius);
// Moves points outward (by need / tan 60 degrees) where the bevel of a neighbouring final point
// lies outside the 60-degree flanks of the tool at the point.
void ApplyBevelClearance(std::vector<NPoint5D>& points, const NBevel& bevel, double toolRadius,
                         double cuttingRadius);
// Passes of 1/4, 1/2, 1/4 over each inner point's Z; the first and last point keep theirs.
void SmoothZ(std::vector<NPoint5D>& points, int passes);

}  // namespace NZPositionGeometry

// The Z position processor: input from the spiral (roughing), the carving processor or the
// target's damage removal; the reference (for apex mode) the target's damage removal.
class NFindZPosition : public NPoint5DTaskProcessor {
public:
    NFindZPosition(NPoint5DTaskProcessor* input, NPoint5DTaskProcessor* reference,
                   const NSpiralParameters* params);

    void Begin() override;
    void ProcessItem(uint32_t item) override;
    void Finish() override;
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return "FindZPosition"; }
    std::string GetCsvHeader() const override { return "X,Y,Z"; }
    std::string GetCsvValues(uint32_t row) const override;

private:
    NPoint5DTaskProcessor* mInput;
    NPoint5DTaskProcessor* mReference;
    const NLens* mLens = nullptr;
    std::vector<NPoint5D> mWorking;
    NPathLookup mReferenceLookup;
    bool mApexMode = false;
};
