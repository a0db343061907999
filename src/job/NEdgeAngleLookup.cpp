/*
 * Answers direction queries from two arc indexes, one giving interpolated radii and one giving
 * near points. Both offer their candidate arcs to InterpolateOnArc until one accepts the
 * direction. No method changes the tables after construction, so IsFor is how a holder learns that
 * they are stale.
 */
#include "src/job/NEdgeAngleLookup.h"

#include <cmath>
#include <cstring>

#include "src/utils/geometry/NAngle.h"
#include "src/utils/geometry/NGeometry.h"

namespace {

// With == a NaN scale would never match its own tables; comparing bytes also tells 0.0 from -0.0.
bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

}  // namespace

NEdgeAngleLookup::NEdgeAngleLookup(uint64_t shapeVersion, double scale, std::vector<Arc> radiusArcs,
                                   std::vector<double> arcRadii, std::vector<Arc> nearArcs)
    : mShapeVersion(shapeVersion),
      mScale(scale),
      mRadius(std::move(radiusArcs)),
      mArcRadii(std::move(arcRadii)),
      mNear(std::move(nearArcs)) {}

bool NEdgeAngleLookup::IsFor(uint64_t shapeVersion, double scale) const {
    return shapeVersion == mShapeVersion && SameBits(scale, mScale);
}

double NEdgeAngleLookup::RadiusAt(double angle) const {
    double value = 0.0;
    const size_t n = mArcRadii.size();
    mRadius.ForEachCandidate(angle, [&](uint32_t i) {
        const Arc& arc = mRadius.GetArc(i);
        // The modulo closes the outline: with 4 radii, arc 3 runs from radius 3 back to radius 0.
        return InterpolateOnArc(angle, value, arc.from, arc.to, mArcRadii[i],
                                mArcRadii[(i + 1) % n]);
    });
    return value;
}

bool NEdgeAngleLookup::FirstNear(double angle, uint32_t& arc) const {
    return mNear.ForEachCandidate(angle, [&](uint32_t i) {
        double unused = 0.0;
        if (!InterpolateOnArc(angle, unused, mNear.GetArc(i).from, mNear.GetArc(i).to, 0.0, 0.0)) {
            return false;
        }
        arc = i;
        return true;
    });
}
