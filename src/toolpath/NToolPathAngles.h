#pragma once
// Angle helpers the tool-path sources share (one definition, so the sources can be compiled
// together).

#include "src/utils/geometry/NAngle.h"

inline constexpr double kRadiansPerDegree = kPi / 180.0;

// An angle given in radians.
inline NAngle Radians(double angle) {
    return NAngle(angle, NAngle::kRadians);
}

// Degrees in radians.
inline double Deg(double degrees) {
    return degrees * kPi / 180.0;
}
