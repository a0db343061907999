#include "src/job/NEdgeAngleLookup.h"

#include <cmath>
#include <cstring>

#include "src/utils/geometry/NAngle.h"
#include "src/utils/geometry/NGeometry.h"

namespace {

// Arcs whose ends lie farther apart than this can hold directions beyond their shorter arc.
constexpr double kWideArc = kTwoPi / 3.0 - 1e-6;
// Margin around each filed arc, far above the rounding of the distances compared.
constexpr double kMargin = 1e-7;

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

}  // namespace

NEdgeAngleLookup::NEdgeAngleLookup(uint64_t shapeVersion, double scale, std::vector<Arc> radiusArcs,
                                   std::vector<double> arcRadii, std::vector<Arc> nearArcs)
    : mShapeVersion(shapeVersion),
      mScale(scale),
      mRadius(Build(std::move(radiusArcs))),
      mArcRadii(std::move(arcRadii)),
      mNear(Build(std::move(nearArcs))) {}

bool NEdgeAngleLookup::IsFor(uint64_t shapeVersion, double scale) const {
    return shapeVersion == mShapeVersion && SameBits(scale, mScale);
}

NEdgeAngleLookup::Index NEdgeAngleLookup::Build(std::vector<Arc> arcs) {
    Index index;
    index.arcs = std::move(arcs);
    const size_t count = index.arcs.size() < 8 ? 8 : index.arcs.size();
    index.buckets.resize(count);
    index.bucketWidth = kTwoPi / static_cast<double>(count);
    for (uint32_t i = 0; i < index.arcs.size(); ++i) {
        const Arc& arc = index.arcs[i];
        if (!std::isfinite(arc.from) || !std::isfinite(arc.to) ||
            !(AngularDistance(arc.from, arc.to) <= kWideArc)) {
            index.wide.push_back(i);
            continue;
        }
        const double from = NormalizeRadians(arc.from);
        const double to = NormalizeRadians(arc.to);
        double delta = to - from;
        if (delta < 0.0) {
            delta += kTwoPi;
        }
        double start = from;
        double length = delta;
        if (delta > kPi) {
            start = to;
            length = kTwoPi - delta;
        }
        const auto first = static_cast<int64_t>(std::floor((start - kMargin) / index.bucketWidth));
        const auto last =
            static_cast<int64_t>(std::floor((start + length + kMargin) / index.bucketWidth));
        const auto n = static_cast<int64_t>(count);
        for (int64_t k = first; k <= last && k < first + n; ++k) {
            index.buckets[static_cast<size_t>(((k % n) + n) % n)].push_back(i);
        }
    }
    return index;
}

template <typename Test>
bool NEdgeAngleLookup::FindFirst(const Index& index, double angle, Test test, uint32_t& found) {
    const double a = NormalizeRadians(angle);
    if (!std::isfinite(a)) {
        // Not a direction: only the plain walk knows what the rule answers.
        for (uint32_t i = 0; i < index.arcs.size(); ++i) {
            if (test(i)) {
                found = i;
                return true;
            }
        }
        return false;
    }
    auto k = static_cast<size_t>(a / index.bucketWidth);
    if (k >= index.buckets.size()) {
        k = index.buckets.size() - 1;
    }
    const std::vector<uint32_t>& filed = index.buckets[k];
    size_t f = 0;
    size_t w = 0;
    while (f < filed.size() || w < index.wide.size()) {
        uint32_t i = 0;
        if (w >= index.wide.size() || (f < filed.size() && filed[f] < index.wide[w])) {
            i = filed[f++];
        } else {
            i = index.wide[w++];
        }
        if (test(i)) {
            found = i;
            return true;
        }
    }
    return false;
}

double NEdgeAngleLookup::RadiusAt(double angle) const {
    double value = 0.0;
    uint32_t found = 0;
    const size_t n = mArcRadii.size();
    FindFirst(
        mRadius, angle,
        [&](uint32_t i) {
            const Arc& arc = mRadius.arcs[i];
            return InterpolateOnArc(angle, value, arc.from, arc.to, mArcRadii[i],
                                    mArcRadii[(i + 1) % n]);
        },
        found);
    return value;
}

bool NEdgeAngleLookup::FirstNear(double angle, uint32_t& arc) const {
    return FindFirst(
        mNear, angle,
        [&](uint32_t i) {
            double unused = 0.0;
            return InterpolateOnArc(angle, unused, mNear.arcs[i].from, mNear.arcs[i].to, 0.0, 0.0);
        },
        arc);
}
