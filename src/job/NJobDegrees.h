#pragma once
// Degrees per radian, as the job model's sources share it (one definition, so the sources can be
// compiled together).

#include "src/utils/geometry/NAngle.h"

inline constexpr double kRadToDeg = 180.0 / kPi;
