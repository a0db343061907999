#pragma once
// The "not set" markers of the job model and the settings: a real value that is not set holds
// the largest single-precision value (widened to double and compared for equality), an integer
// code that is not set holds 0x5A5A5A5A.

#include <cfloat>
#include <cstdint>

namespace NUtils {

inline constexpr int32_t kUnsetInt = 0x5A5A5A5A;
inline constexpr double kUnsetReal = static_cast<double>(FLT_MAX);

inline constexpr bool IsUnset(int32_t value) {
    return value == kUnsetInt;
}
inline constexpr bool IsUnset(double value) {
    return value == kUnsetReal;
}

}  // namespace NUtils
