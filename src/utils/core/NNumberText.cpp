#include "src/utils/core/NNumberText.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <string>

namespace NUtils {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Skips blanks; answers the position of the number and whether it is negative, the sign
// consumed.
size_t SkipToNumber(std::string_view text, bool& negative) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return i;
}

bool IsHexPrefix(const char* first, const char* last) {
    return last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X');
}

// The C library's own conversion, pinned to the C locale so that the decimal point is always '.'.
double ParseInCLocale(const char* first, const char* last) {
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string copy(first, last);  // strtod_l needs the terminating NUL
    return ::strtod_l(copy.c_str(), nullptr, cLocale);
}

}  // namespace

int32_t ParseLeadingInt(std::string_view text) {
    bool negative = false;
    size_t i = SkipToNumber(text, negative);
    int64_t value = 0;
    constexpr int64_t kLimit = int64_t{1} << 32;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value < kLimit) {
            value = value * 10 + (text[i] - '0');
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

double ParseLeadingDouble(std::string_view text) {
    bool negative = false;
    const size_t i = SkipToNumber(text, negative);
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    // from_chars takes no '+' and would read a second sign itself: refuse one.
    if (first == last || *first == '-' || *first == '+') {
        return 0.0;
    }
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range || IsHexPrefix(first, last)) {
        // Rare forms that from_chars does not answer as the C library does: a magnitude beyond
        // the range (an overflow and an underflow are not told apart by the exponent alone, as
        // in 0.000...01 written out) and hexadecimal numbers ("0x10" is 16, not 0).
        value = ParseInCLocale(first, last);
    } else if (result.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

}  // namespace NUtils
