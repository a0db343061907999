#pragma once
// Percentiles of the times a benchmark measured, shared by the benchmarks that report them as
// counters.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace benchsupport {

// The value at `percent` per cent of the values in ascending order (0 for no values).
inline double Percentile(std::vector<double> values, size_t percent) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * percent / 100)];
}

// The value at `fraction` (0..1) of values already in ascending order (0 for no values).
inline double SortedPercentile(const std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) {
        return 0.0;
    }
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(fraction * sorted.size()))];
}

}  // namespace benchsupport
