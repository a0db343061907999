#pragma once
// Reading numbers from text the way the C library's decimal conversions do (leading blanks and a
// sign allowed, reading stops at the first character that does not belong to the number, no
// number gives 0), but independent of the process locale.

#include <cstdint>
#include <string_view>

namespace NUtils {

// The leading decimal integer; a value beyond the 32-bit range is clamped to it.
int32_t ParseLeadingInt(std::string_view text);

// The leading real number (fixed, exponent or hexadecimal notation, "inf" and "nan"); a magnitude
// beyond the range of a double gives an infinity, one below it 0.
double ParseLeadingDouble(std::string_view text);

}  // namespace NUtils
