#pragma once
// The shelf's Z: the flat shelving spiral becomes a path on the floor of the shelf. Every point
// gets its Z from the lens's shelf rule, a tilt from the slope of the shelf floor out to the lens
// edge and its X-rotation value; the tilt is then raised where the tilted tool would dig into the
// floor at neighbouring edge points, smoothed, and reduced where the machine's collision model or
// the shelf tilt limit does not allow it. The phase reads the largest collision and limit
// reductions, the largest thinning of the edge they cause, and a status that puts the question
// to the operator.
//
// NShelfZGeometry holds the passes; NFindShelfZPosition adapts them to the chain. The collision
// reduction is shared with the entry and exit moves (NShelfEntryExit).
//
// Lengths mm, angles and tilts radians.

#include <cstdint>
#include <functional>
#include <vector>

#include "src/toolpath/NPathLookup.h"
#include "src/toolpath/NPoint5DTaskProcessor.h"
#include "src/utils/core/NLog.h"
#include "src/utils/geometry/NPoint5D.h"

class NBevel;
class NToolPathCollisionChecker;

namespace NShelfZGeometry {

inline constexpr double kOneDegree = 0.017453292519943295;
inline constexpr int kPlainPasses = 20;
inline constexpr int kLoweringPasses = 25;
// Clearance calls beyond this for one point mean the checker does not come to an answer.
inline constexpr int kMaxClearanceCalls = 1000;

struct NResults {
    double collisionReduction = 0.0;
    double limitReduction = 0.0;
    double maxEdgeThinning = 0.0;
    int32_t status = 0;
};

// The radius of the lens outline at the angle (its points' own radius and angle); an outline
// that leaves the angle out is refused (NToolPathError::kCalculationFailed).
double ShapeRadiusAt(const NPathLookup& shape, double angle);

// Pass A: tilt from the floor's slope (or the front surface's normal where the edge lies within
// a millimetre of the final point or inside it), Z raised onto the shelf floor at the final
// point, and the X-rotation value.
void ComputeTiltAndZ(std::vector<NPoint5D>& points, const NPathLookup& shape,
                     const NBevel& shelfRule, const NBevel& bevel);

// The reduction (radians) that clears the tool at the point, by asking the checker for the A
// travel that clears it again and again (1.5 degrees of tilt per degree of travel) until it
// needs none; the margin is added when a reduction was needed. Without a checker 0. An answer
// outside the machine's travel (the largest single-precision value or no number) is refused
// (NToolPathError::kUnreachablePoint), and so is a checker that never comes to 0
// (NToolPathError::kNotConverged).
double FindCollisionReduction(NToolPathCollisionChecker* checker, int32_t toolPosition,
                              const NPoint5D& point, double margin);

// Pass B: floor clearance from the neighbouring edge points within the tool radius (found in a
// grid of edge points), smoothing, the collision reduction per final point (asked once for the
// innermost point that touches it), the tilt limit, the edge thinning, the status for the phase
// type, the lowering smoothing and the floor at 0.
NResults LimitTilt(std::vector<NPoint5D>& points, const NPathLookup& shape, const NBevel& shelfRule,
                   double toolRadius, double maxTilt, int32_t phaseType,
                   const std::function<double(const NPoint5D&)>& reductionOf,
                   const NLogSource& log);

void SmoothTilt(std::vector<NPoint5D>& points, int passes, int mode);

}  // namespace NShelfZGeometry

class NFindShelfZPosition : public NPoint5DTaskProcessor {
public:
    // The input is the shelving or segmented spiral, the shape the start shape of the phase's
    // present outline; the checker may be null (no collision reduction).
    NFindShelfZPosition(NPoint5DTaskProcessor* input, NPoint5DTaskProcessor* shape,
                        const NSpiralParameters* params, NToolPathCollisionChecker* checker);

    void Begin() override;
    void ProcessItem(uint32_t item) override;
    void Finish() override;
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return "FindShelfZPosition"; }
    std::string GetCsvHeader() const override { return "X,Y,Z,Tilt"; }
    std::string GetCsvValues(uint32_t row) const override;

    double GetCollisionTiltReduction() const { return mResults.collisionReduction; }
    double GetLimitTiltReduction() const { return mResults.limitReduction; }
    double GetMaxEdgeThinning() const { return mResults.maxEdgeThinning; }
    int32_t GetTiltStatus() const { return mResults.status; }

private:
    NPoint5DTaskProcessor* mInput;
    NPoint5DTaskProcessor* mShape;
    NToolPathCollisionChecker* mChecker;
    NLogSource mLog{"FindShelfZPosition"};
    NShelfZGeometry::NResults mResults;
};
