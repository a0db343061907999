/*
 * Reads numbers from text and cuts text into pieces. The number readers skip blanks and take one
 * sign themselves before they read digits, and the 32-bit reader narrows the result of the 64-bit
 * one. The piece reader remembers its position between calls and returns views, so the text it was
 * given must outlive both the reader and its pieces.
 */
#include "src/utils/NTextPieces.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace NUtils {

namespace {

size_t SkipBlanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\f' || text[i] == '\v')) {
        ++i;
    }
    return i;
}

}  // namespace

double ParseDoubleC(std::string_view text) {
    size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // std::from_chars accepts a minus sign of its own; without this test "--5" would be read as
    // -5, negated again and answered as 5.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        return 0.0;  // a second sign is no number
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as zero, as strtod answers.
        const std::string_view digits(text.data() + i, static_cast<size_t>(result.ptr - (text.data() + i)));
        bool large = true;
        // On a range error std::from_chars leaves the value unset, so the exponent's sign decides
        // here: "1e999" gives infinity and "1e-999" gives 0.
        const size_t e = digits.find_first_of("eE");
        if (e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-') {
            large = false;
        }
        value = large ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

int64_t ParseIntegerC(std::string_view text) {
    size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tests before multiplying, because signed overflow is undefined. After 922337203685477580
        // a digit 7 still fits and gives exactly the maximum; a digit 8 lowers the bound to
        // 922337203685477579 and saturates. With a minus sign that same text gives the minimum,
        // which is its exact value.
        if (value > (kMax - digit) / 10) {
            return negative ? std::numeric_limits<int64_t>::min() : kMax;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

int32_t ParseInt32C(std::string_view text) {
    const int64_t value = ParseIntegerC(text);
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// With ';' as delimiter, "a;b" gives "a", "b" and then "b" again and again; "a;b;" gives "a", "b"
// and then empty pieces.
std::string_view NPieceReader::Next() {
    if (mAtEnd) {
        return mPiece;
    }
    const size_t found = mText.find(mDelimiter, mPosition);
    if (found == std::string_view::npos) {
        mPiece = mText.substr(mPosition < mText.size() ? mPosition : mText.size());
        mPosition = mText.size();
        mAtEnd = true;
    } else {
        mPiece = mText.substr(mPosition, found - mPosition);
        mPosition = found + 1;
    }
    return mPiece;
}

}  // namespace NUtils
