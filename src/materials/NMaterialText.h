#pragma once
// Reading numbers out of the defaults document, independent of the process locale.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace NMaterialText {

// The leading decimal number of the text, after blanks; 0 when it does not begin with one (the
// behaviour of the standard text-to-number conversions the defaults were written for).
inline double ParseDouble(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                             text.front() == '\r')) {
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

inline int32_t ParseInt(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                             text.front() == '\r')) {
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || value > INT32_MAX || value < INT32_MIN) {
        return 0;
    }
    return static_cast<int32_t>(value);
}

// "Material" + the number, zero-padded to at least three digits.
inline std::string MaterialId(int32_t number) {
    // Widened first: the most negative number has no negative in 32 bits.
    const int64_t wide = number;
    std::string digits = std::to_string(wide < 0 ? -wide : wide);
    if (digits.size() < 3) {
        digits.insert(0, 3 - digits.size(), '0');
    }
    return std::string("Material") + (number < 0 ? "-" : "") + digits;
}

}  // namespace NMaterialText
