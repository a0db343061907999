/*
 * Finds the radius of a path in a given direction by interpolating along a segment that brackets
 * it. The constructor builds two indexes over the same points, one by point angle and one by base
 * angle; a query walks the candidates of one of them and reads the points by segment number. Hits
 * found by point angle are then completed with their base point.
 */
#include "src/toolpath/NPathLookup.h"

#include "src/toolpath/NToolPathErrors.h"
#include "src/utils/geometry/NGeometry.h"

namespace {

// Arc k must stand for segment k in both indexes, since queries use the arc number to read the
// points. The last arc leads back to point 0.
NAngleArcIndex BuildIndex(const std::vector<NPoint5D>& points, bool base) {
    std::vector<NAngleArcIndex::Arc> arcs(points.size());
    for (size_t k = 0; k < points.size(); ++k) {
        const NPoint5D& a = points[k];
        const NPoint5D& b = points[k + 1 == points.size() ? 0 : k + 1];
        arcs[k] =
            base ? NAngleArcIndex::Arc{a.GetBaseAngle().GetRadians(), b.GetBaseAngle().GetRadians()}
                 : NAngleArcIndex::Arc{a.GetAngle().GetRadians(), b.GetAngle().GetRadians()};
    }
    return NAngleArcIndex(std::move(arcs));
}

}  // namespace

// The indexes read the member because the parameter has been moved from, so mPoints must stay
// declared ahead of them.
NPathLookup::NPathLookup(std::vector<NPoint5D> points)
    : mPoints(std::move(points)),
      mAngles(BuildIndex(mPoints, false)),
      mBaseAngles(BuildIndex(mPoints, true)) {}

double NPathLookup::FirstValueAt(const NAngleArcIndex& index, double angle,
                                 double (NPoint5D::*radius)() const) const {
    // Stays kNotFound until a segment brackets the angle, which also ends the walk. The index and
    // the radius getter must be of the same kind, both point or both base.
    double value = kNotFound;
    index.ForEachCandidate(angle, [&](uint32_t k) {
        const NAngleArcIndex::Arc& arc = index.GetArc(k);
        return InterpolateOnArc(angle, value, arc.from, arc.to, (mPoints[k].*radius)(),
                                (mPoints[Next(k)].*radius)());
    });
    return value;
}

double NPathLookup::RadiusAt(double angle) const {
    return FirstValueAt(mAngles, angle, &NPoint5D::GetRadius);
}

double NPathLookup::BaseRadiusAt(double angle) const {
    return FirstValueAt(mBaseAngles, angle, &NPoint5D::GetBaseRadius);
}

void NPathLookup::InterpolateBase(double angle, uint32_t k, NHit& hit) const {
    const NPoint5D& a = mPoints[k];
    const NPoint5D& b = mPoints[Next(k)];
    const double b0 = a.GetBaseAngle().GetRadians();
    const double b1 = b.GetBaseAngle().GetRadians();
    // Carries the position between the point angles over to the base angles. With point angles 10
    // and 20, base angles 12 and 18 and base radii 30 and 33, a query at 15 gives share 3, base
    // angle 15 and base radius 31.5.
    double share = 0.0;
    InterpolateOnArc(angle, share, a.GetAngle().GetRadians(), b.GetAngle().GetRadians(), 0.0,
                     AngleDifference(b0, b1));
    hit.baseAngle = b0 + share;
    // A base angle outside the base segment keeps the base radius found before.
    InterpolateOnArc(hit.baseAngle, hit.baseRadius, b0, b1, a.GetBaseRadius(), b.GetBaseRadius());
}

NPathLookup::NHit NPathLookup::LargestRadiusAt(double angle, double floor) const {
    NHit hit;
    hit.radius = floor;
    mAngles.ForEachCandidate(angle, [&](uint32_t k) {
        const NAngleArcIndex::Arc& arc = mAngles.GetArc(k);
        double value = 0.0;
        if (InterpolateOnArc(angle, value, arc.from, arc.to, mPoints[k].GetRadius(),
                             mPoints[Next(k)].GetRadius()) &&
            value > hit.radius) {
            hit.found = true;
            hit.radius = value;
            hit.segment = k;
            InterpolateBase(angle, k, hit);
        }
        // The walk goes on because a later segment may lie farther out; of radii 30, 32 and 32 the
        // strict comparison keeps the second. Without a hit the radius is just the floor, so
        // callers must check found.
        return false;
    });
    return hit;
}

NPathLookup::NHit NPathLookup::FirstRadiusAt(double angle) const {
    NHit hit;
    mAngles.ForEachCandidate(angle, [&](uint32_t k) {
        const NAngleArcIndex::Arc& arc = mAngles.GetArc(k);
        if (!InterpolateOnArc(angle, hit.radius, arc.from, arc.to, mPoints[k].GetRadius(),
                              mPoints[Next(k)].GetRadius())) {
            return false;
        }
        hit.found = true;
        hit.segment = k;
        InterpolateBase(angle, k, hit);
        return true;
    });
    return hit;
}

NPathLookup::NHit NPathLookup::RequireFirstRadiusAt(double angle) const {
    const NHit hit = FirstRadiusAt(angle);
    if (!hit.found) {
        throw NToolPathException(
            NToolPathError::kCalculationFailed,
            "A path does not surround the lens centre at every angle it needs");
    }
    return hit;
}

NPoint5D NPathLookup::PointAt(double angle) const {
    const NHit hit = RequireFirstRadiusAt(angle);
    const NAngle base(hit.baseAngle, NAngle::kRadians);
    NPoint5D point;
    // Only the path, base and final positions are set here; the other values of the point keep
    // their defaults.
    point.Set(hit.radius, NAngle(angle, NAngle::kRadians));
    point.SetBase(hit.baseRadius, base);
    point.SetFinal(hit.baseRadius, base);
    return point;
}
