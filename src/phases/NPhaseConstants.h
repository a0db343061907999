#pragma once
// Constants and a small test the phase sources share (one definition, so the sources can be
// compiled together).

#include <cfloat>
#include <cstdint>

#include "src/utils/geometry/NAngle.h"

// One degree in radians.
inline constexpr double kDegree = kPi / 180.0;
// The largest float, as the planning's searches start from it.
inline constexpr double kFltMax = static_cast<double>(FLT_MAX);

// Whether a phase type lies in [low, high].
inline bool Between(int32_t type, int32_t low, int32_t high) {
    return type >= low && type <= high;
}
