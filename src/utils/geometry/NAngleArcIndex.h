#pragma once
// Finds, for a direction, the arcs of a list (pairs of directions, such as the neighbouring
// points of an outline) that may hold it, without testing every arc. Shapes and tool paths ask
// this for every point of another path, which would otherwise cost the square of the number of
// points.
//
// An arc holds a direction in the sense of InterpolateOnArc: no farther from either end than
// the ends are from each other. Arcs are filed in angular buckets by the shorter arc between
// their ends (with a margin far above rounding); arcs that could hold directions off that arc
// (ends more than a third of a turn apart, or not finite) are candidates for every query. The
// candidates come in increasing arc order, so a caller that tests them with its exact rule gets
// the answer a walk over all arcs in order would give.

#include <cmath>
#include <cstdint>
#include <vector>

#include "src/utils/geometry/NAngle.h"

class NAngleArcIndex {
public:
    struct Arc {
        double from;  // direction at one end (radians, as stored)
        double to;    // direction at the other end
    };

    NAngleArcIndex() = default;
    explicit NAngleArcIndex(std::vector<Arc> arcs);

    uint32_t GetCount() const { return static_cast<uint32_t>(mArcs.size()); }
    const Arc& GetArc(uint32_t i) const { return mArcs[i]; }

    // Calls visit(i) for the arcs that may hold the direction, in increasing order, until visit
    // answers true; answers whether it did. A direction that is not finite visits every arc.
    template <typename Visit>
    bool ForEachCandidate(double angle, Visit visit) const;

private:
    std::vector<Arc> mArcs;
    std::vector<std::vector<uint32_t>> mBuckets;
    std::vector<uint32_t> mWide;
    double mBucketWidth = 1.0;
};

template <typename Visit>
bool NAngleArcIndex::ForEachCandidate(double angle, Visit visit) const {
    const double a = NormalizeRadians(angle);
    if (!std::isfinite(a) || mBuckets.empty()) {
        for (uint32_t i = 0; i < mArcs.size(); ++i) {
            if (visit(i)) {
                return true;
            }
        }
        return false;
    }
    auto k = static_cast<size_t>(a / mBucketWidth);
    if (k >= mBuckets.size()) {
        k = mBuckets.size() - 1;
    }
    const std::vector<uint32_t>& filed = mBuckets[k];
    size_t f = 0;
    size_t w = 0;
    while (f < filed.size() || w < mWide.size()) {
        uint32_t i = 0;
        if (w >= mWide.size() || (f < filed.size() && filed[f] < mWide[w])) {
            i = filed[f++];
        } else {
            i = mWide[w++];
        }
        if (visit(i)) {
            return true;
        }
    }
    return false;
}
