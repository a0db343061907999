/*
 * Formats text independently of the process locale. FormatC and the fallback of FormatFixedInto go
 * through FormatCV, which switches the locale around a single vsnprintf; the usual path for reals
 * uses to_chars, which ignores locales.
 */
#include "src/utils/core/NFormat.h"

#include <locale.h>

#include <charconv>
#include <cstdio>
#include <vector>

namespace NUtils {

namespace {

locale_t CLocale() {
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

int FormatCV(char* buffer, size_t size, const char* format, va_list args) {
    // uselocale affects the calling thread only, so other threads keep their locale meanwhile.
    const locale_t previous = ::uselocale(CLocale());
    const int length = std::vsnprintf(buffer, size, format, args);
    ::uselocale(previous);
    return length;
}

std::string FormatC(const char* format, ...) {
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first pass uses up args; the second, for long texts, needs its own copy.
    va_copy(again, args);
    const int length = FormatCV(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    if (length < 0) {
        va_end(again);
        return text;
    }
    // The terminator needs a place too: 255 characters fit, 256 take the heap buffer.
    if (static_cast<size_t>(length) < sizeof small) {
        text.assign(small, static_cast<size_t>(length));
    } else {
        std::vector<char> big(static_cast<size_t>(length) + 1);
        FormatCV(big.data(), big.size(), format, again);
        text.assign(big.data(), static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}

std::string FormatFixed(double value) {
    std::string text;
    FormatFixedInto(value, text);
    return text;
}

void FormatFixedInto(double value, std::string& text) {
    // Six decimals, as "%f": to_chars with a precision prints as printf does in the C locale.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    if (result.ec != std::errc()) {
        text = FormatC("%f", value);
        return;
    }
    text.assign(buffer, result.ptr);
}

}  // namespace NUtils
