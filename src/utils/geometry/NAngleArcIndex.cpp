#include "src/utils/geometry/NAngleArcIndex.h"

namespace {

// Arcs whose ends lie farther apart than this can hold directions beyond their shorter arc.
constexpr double kWideArc = kTwoPi / 3.0 - 1e-6;
// Margin around each filed arc, far above the rounding of the distances compared.
constexpr double kMargin = 1e-7;

}  // namespace

NAngleArcIndex::NAngleArcIndex(std::vector<Arc> arcs) : mArcs(std::move(arcs)) {
    const size_t count = mArcs.size() < 8 ? 8 : mArcs.size();
    mBuckets.resize(count);
    mBucketWidth = kTwoPi / static_cast<double>(count);
    for (uint32_t i = 0; i < mArcs.size(); ++i) {
        const Arc& arc = mArcs[i];
        if (!std::isfinite(arc.from) || !std::isfinite(arc.to) ||
            !(AngularDistance(arc.from, arc.to) <= kWideArc)) {
            mWide.push_back(i);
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
        const auto first = static_cast<int64_t>(std::floor((start - kMargin) / mBucketWidth));
        const auto last =
            static_cast<int64_t>(std::floor((start + length + kMargin) / mBucketWidth));
        const auto n = static_cast<int64_t>(count);
        for (int64_t k = first; k <= last && k < first + n; ++k) {
            mBuckets[static_cast<size_t>(((k % n) + n) % n)].push_back(i);
        }
    }
}
