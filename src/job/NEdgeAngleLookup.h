#pragma once
// Finds, for a direction, the first of a sequence of arcs (pairs of neighbouring directions of
// an outline) that holds it in the sense of InterpolateOnArc, without testing every arc. The
// frame shape asks this for every point of another shape, which would otherwise cost the square
// of the number of points.
//
// The answer is always the one a walk over all arcs in order would give: arcs are filed in
// angular buckets by the shorter arc between their ends (with a margin), arcs that could hold
// directions off that arc (ends more than a third of a turn apart, or not finite) are tested
// for every query, and the candidates are tested in order with the exact rule.

#include <cstdint>
#include <vector>

class NEdgeAngleLookup {
public:
    struct Arc {
        double from;  // direction at the start (radians, as stored)
        double to;    // direction at the end
    };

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
    const Arc& GetNearArc(uint32_t i) const { return mNear.arcs[i]; }

private:
    struct Index {
        std::vector<Arc> arcs;
        std::vector<std::vector<uint32_t>> buckets;
        std::vector<uint32_t> wide;
        double bucketWidth = 1.0;
    };

    static Index Build(std::vector<Arc> arcs);
    // Calls test(i) for the candidate arcs in increasing order; answers the first i for which it
    // is true.
    template <typename Test>
    static bool FindFirst(const Index& index, double angle, Test test, uint32_t& found);

    uint64_t mShapeVersion;
    double mScale;
    Index mRadius;
    std::vector<double> mArcRadii;  // radius at the start of each radius arc (its end is the next)
    Index mNear;
};
