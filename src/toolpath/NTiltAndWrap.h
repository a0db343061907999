#pragma once
// The tilt of the lens (the machine's B axis) at every point of a finishing, grooving, polishing
// or drilling path, and the check of those tilts against collisions:
// - NFindTiltAndWrap gives each point its tilt: a fixed edge angle, the normal of the front
//   surface at the edge (dynamic), or the tilt an earlier phase used; it honours the machine's
//   tilt limits, the lens's local bevels and a tilt reduction, and on full-rim lenses puts Z on
//   the bevel apex at that tilt. The wrap passes through unchanged.
// - NCheckTiltStatus asks the collision checker whether every machine point of the phase's
//   converted path is reachable and raises the tilt reduction in steps of one degree until it
//   is; its status tells the operator that the tilt was reduced. A point that still collides
//   with its tilt taken back to 0 is refused (NToolPathError::kUnreachablePoint): such a path is
//   never published.
// - NFindTiltDrilling gives drill points their tilt: the feature's lateral angle or the normal of
//   the front surface.
// The arithmetic is in NTiltGeometry; the processors adapt it to the chain.
//
// Tilts are radians; settings in degrees are converted where they are read.

#include <cstdint>
#include <functional>
#include <vector>

#include "src/pathpoints/NToolPathPoint.h"
#include "src/toolpath/NPathLookup.h"
#include "src/toolpath/NPoint5DTaskProcessor.h"
#include "src/utils/geometry/NPoint5D.h"

class NBevel;
class NDrillFeature;
class NLocalBevel;
class NLens;
class NToolPathCollisionChecker;
class NToolPathPhase;

namespace NTiltGeometry {

inline constexpr double kOneDegree = 0.017453292519943295;
// The step of the groove limit, 0.05 degree.
inline constexpr double kGrooveStep = 0.0008726646259971648;
inline constexpr int kSmoothingPasses = 10;

// A fixed edge angle held at the limit, less the reduction; no floor.
double FixedTilt(double fixedDegrees, double reduction, double limit);
// The front surface's normal at the edge radius and base angle held at the limit, less the
// reduction, and not below 0.
double DynamicTilt(const NBevel& bevel, double edgeRadius, double baseAngle, double reduction,
                   double limit);
// A tilt the caller worked out (the linked phase's, or the bevel flank's at the apex), less the
// held at the rimless limit, less the reduction, and not below 0.
double GrooveTilt(double tilt, double reduction, double rimlessLimit);
// The front surface's normal at the point held at the rimless limit, less the reduction; no floor.
double PointNormalTilt(const NBevel& bevel, double radius, double angle, double reduction,
                       double rimlessLimit);
// A drill's tilt: the lateral angle (degrees; unset takes the front surface's normal at the
// point) held at the rimless limit, less the reduction, and not below 0.
double DrillTilt(const NBevel& bevel, double lateralDegrees, double radius, double angle,
                 double reduction, double rimlessLimit);

// The tilt the first local bevel that holds the angle gives the point (the computed tilt t0
// when none does): a ramp from t0 to the bevel's tilt, the bevel's tilt, a ramp back. A fixed
// bevel ('F') gives its own tilt held between 0 and the limit; any other adds its tilt to t0.
double ApplyLocalBevels(const std::vector<NLocalBevel>& bevels, double angle, double t0,
                        double limit);

// What the groover's shaft leaves of the groove's depth before the tilted lens touches it.
struct NGrooveClearance {
    double toolDiameter = 0.0;
    double smallShaftDiameter = 0.0;
    double grooveDepth = 0.0;
};
// The groove tilt t0 reduced in steps of 0.05 degree until the edge above the apex clears the
// shaft (phi the finishing tilt at the point), then by one degree more, never below 0.
double LimitGrooveTilt(double t0, double apex, double front, double back, double phi,
                       const NGrooveClearance& clearance);

void SmoothTilt(std::vector<NPoint5D>& points, int passes);

// Raises the reduction in steps of one degree until every point is reachable with its B less
// the reduction (collides answers whether a point collides), a point being tried again after
// each step. When the reduction reaches a point's B, the point is tried once more at B 0 and
// refused (NToolPathError::kUnreachablePoint) if it still collides. Answers the reduction.
double FindTiltReduction(const std::vector<NToolPathPoint>& points, double reduction,
                         const std::function<bool(const NToolPathPoint&)>& collides);
// The operator's question for a reduced tilt: 17 finishing, 18 grooving, 21 dry polishing,
// 22 wet polishing, 0 for any other phase type.
int32_t TiltStatusOf(int32_t phaseType);

}  // namespace NTiltGeometry

class NCheckTiltStatus;

class NFindTiltAndWrap : public NPoint5DTaskProcessor {
public:
    // The reference is the target shape's damage removal (the grooving phase's second instance
    // takes the Z processor); the linked phase, when set, is the earlier phase whose tilt the
    // phase reuses; the check-status processor, when set, gives its reduction at Begin.
    NFindTiltAndWrap(NPoint5DTaskProcessor* input, NPoint5DTaskProcessor* reference,
                     const NSpiralParameters* params, const NToolPathPhase* linkedPhase,
                     double tiltReduction, double bevelDepth, const NCheckTiltStatus* checkStatus);

    void Begin() override;
    void ProcessItem(uint32_t item) override;
    void Finish() override;
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return "FindTiltAndWrap"; }
    std::string GetCsvHeader() const override { return "X,Y,Z,Tilt,Wrap"; }
    std::string GetCsvValues(uint32_t row) const override;

    double GetTiltReduction() const { return mTiltReduction; }
    double GetBevelDepth() const { return mBevelDepth; }

private:
    // The finished edge's radius under the base angle, less the difference between the tool's
    // nominal and cutting radius.
    double EdgeRadiusAt(double baseAngle) const;
    double GrooveTiltAt(const NPoint5D& point) const;
    double PhaseTiltAt(double angle) const;

    NPoint5DTaskProcessor* mInput;
    NPoint5DTaskProcessor* mReference;
    const NToolPathPhase* mLinkedPhase;
    double mTiltReduction;
    double mBevelDepth;
    const NCheckTiltStatus* mCheckStatus;
    const NLens* mLens = nullptr;
    NPathLookup mReferenceLookup;
    int32_t mMode = 0;
    double mFixedAngle = 0.0;
    double mLimit = 0.0;
};

class NCheckTiltStatus : public NPoint5DTaskProcessor {
public:
    // The points are the phase's converted path (not owned); without a checker the check does
    // nothing.
    NCheckTiltStatus(std::vector<NToolPathPoint>* points, const NSpiralParameters* params,
                     NToolPathCollisionChecker* checker, double tiltReduction);

    void ProcessItem(uint32_t item) override;
    // Empties the point list for the next conversion.
    void Finish() override;
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return "CheckTiltStatus"; }
    uint32_t GetItemCount() const override { return 1; }

    double GetTiltReduction() const { return mTiltReduction; }
    int32_t GetStatus() const { return mStatus; }

private:
    std::vector<NToolPathPoint>* mPoints;
    NToolPathCollisionChecker* mChecker;
    double mTiltReduction;
    int32_t mStatus = 0;
};

class NFindTiltDrilling : public NPoint5DTaskProcessor {
public:
    // The tilt-reduction argument is not used: a drill's reduction starts at 0 unless the
    // check-status processor gives one.
    NFindTiltDrilling(NPoint5DTaskProcessor* input, const NSpiralParameters* params,
                      double tiltReduction, const NDrillFeature* feature,
                      const NCheckTiltStatus* checkStatus);

    void Begin() override;
    void ProcessItem(uint32_t item) override;
    void Finish() override;
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return "FindTiltAndWrap"; }
    std::string GetCsvHeader() const override { return "X,Y,Z,Tilt,Wrap"; }
    std::string GetCsvValues(uint32_t row) const override;

private:
    NPoint5DTaskProcessor* mInput;
    double mTiltReduction = 0.0;
    const NDrillFeature* mFeature;
    const NCheckTiltStatus* mCheckStatus;
    const NBevel* mBevel = nullptr;
    double mLimit = 0.0;
};
