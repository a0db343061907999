#pragma once
// Finds, for a direction, the first of a sequence of arcs (pairs of neighbouring directions of
// an outline) that holds it in the sense of InterpolateOnArc, without testing every arc. The
// frame shape asks this for every point of another shape, which would otherwise cost the square
// of the number of points.
//
// The answer is always the one a walk over all arcs in order would give (NAngleArcIndex).

#include <cstdint>
#include <vector>

#include "src/utils/geometry/NAngleArcIndex.h"

class NEdgeAngleLookup {
public:
    using Arc = NAngleArcIndex::Arc;

    // Built for the shape as it stood at the version (NListOfPoint2D::GetVersion) and the scale.
    NEdgeAngleLookup(uint64_t shapeVersion, double scale, std::vector<Arc> radiusArcs,
                     std::vector<double> arcRadii, std::vector<Arc> nearArcs);

    // Whether the lookup was built for this version of the shape and this scale (bit for bit).
    bool IsFor(uint64_t shapeVersion, double scale) const;

    // GetRadiusAtAngle: the radius interpolated on the first arc that holds the direction; 0
    // when none does.
    double RadiusAt(double angle) const;
    // GetPointNearAngle: the index of the first arc that holds the direction and the
    // direction's distance along it; false when none does.
    bool FirstNear(double angle, uint32_t& arc) const;
    const Arc& GetNearArc(uint32_t i) const { return mNear.GetArc(i); }

private:
    uint64_t mShapeVersion;
    double mScale;
    NAngleArcIndex mRadius;
    std::vector<double> mArcRadii;  // radius at the start of each radius arc (its end is the next)
    NAngleArcIndex mNear;
};
