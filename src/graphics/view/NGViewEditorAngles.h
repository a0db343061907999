#pragma once
// Angle and point helpers shared by the edit views' units.

#include <cmath>

#include "src/utils/core/NUnset.h"
#include "src/utils/geometry/NAngle.h"
#include "src/utils/geometry/NPolarPoint.h"

namespace NGViewEditorAngles {

// The angle brought into [0, 2 pi).
inline double Normalized(double a) {
    a = std::fmod(a, kTwoPi);
    if (a < 0.0) {
        a += kTwoPi;
    }
    return a >= kTwoPi ? 0.0 : a;
}

// A shape point with both values set.
inline bool IsSet(const NPoint2D& p) {
    return !NUtils::IsUnset(p.GetRadius()) && !NUtils::IsUnset(p.GetAngle());
}

}  // namespace NGViewEditorAngles
