/*
 * Fills and inspects format texts without printf. ParseConversion is the one place that recognises
 * a conversion, so the formatters and the listing functions agree on what is valid. Fill walks the
 * text, takes the next value for each conversion and checks its type before writing it. The first
 * problem is kept as the error while the rest of the text is still filled. Nothing here holds
 * state between calls.
 */
#include "src/utils/core/NSafeFormat.h"

#include <charconv>
#include <system_error>

namespace NUtils {

namespace {

// One conversion found at a '%': its kind ('s', 'd', 'f', or 0 when invalid), its precision
// for 'f', and its length in the text.
struct NConversion {
    // The defaults describe an invalid conversion: kind 0, covering just the '%'.
    char kind = 0;
    int precision = 0;
    size_t length = 1;
};

// `screenText`: also the conversions of the screens' texts, "%%" (kind '%'), "%02d" (kind 'D')
// and "%c".
NConversion ParseConversion(std::string_view format, size_t at, bool screenText = false) {
    // Expects format[at] to be the '%'. One at the very end leaves an empty rest, which comes back
    // as invalid.
    NConversion c;
    std::string_view rest = format.substr(at + 1);
    if (screenText && (rest.starts_with("%") || rest.starts_with("c"))) {
        c.kind = rest[0];
        c.length = 2;
        return c;
    }
    // The kind is 'D' rather than 'd' so that Fill knows to pad.
    if (screenText && rest.starts_with("02d")) {
        c.kind = 'D';
        c.length = 4;
        return c;
    }
    if (rest.starts_with("s") || rest.starts_with("d")) {
        c.kind = rest[0];
        c.length = 2;
        return c;
    }
    size_t i = 0;
    if (rest.starts_with("0.")) {
        i = 2;
    } else if (rest.starts_with(".")) {
        i = 1;
    } else {
        return c;
    }
    // Exactly one digit and an 'f' must follow the point. "%0.2f" has i = 2 and length 5, "%.2f"
    // has i = 1 and length 4; "%.12f" is refused.
    if (i + 1 < rest.size() && rest[i] >= '0' && rest[i] <= '9' && rest[i + 1] == 'f') {
        c.kind = 'f';
        c.precision = rest[i] - '0';
        c.length = 1 + i + 2;
    }
    return c;
}

std::string FormatInteger(int64_t value) {
    // An int64_t takes at most 20 characters with its sign, so the result needs no error check.
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::string FormatFixed(double value, int precision) {
    // Room for the longest value: a sign, 309 digits, the point and 9 decimals make 320
    // characters. std::to_chars ignores the locale, which keeps the decimal point a '.'.
    char buffer[400];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (r.ec != std::errc()) {
        return "?";
    }
    return std::string(buffer, r.ptr);
}

const char* KindName(char kind) {
    switch (kind) {
        case 's':
            return "a text";
        case 'd':
        case 'D':
            return "an integer";
        case 'c':
            return "a printable ASCII character code";
        default:
            return "a number";
    }
}

}  // namespace

std::string EscapeControlCharacters(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative, and UTF-8 text would be
        // escaped as control characters. The unsigned value also keeps the kHex index within 0 to
        // 15.
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x20 && byte != 0x7F) {
            out.push_back(ch);
        } else if (ch == '\n') {
            out.append("\\n");
        } else if (ch == '\r') {
            out.append("\\r");
        } else if (ch == '\t') {
            out.append("\\t");
        } else {
            // Byte 0x1B becomes "\x1B"; the two digits are written even for small values, as in
            // "\x01".
            out.append("\\x").push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
    return out;
}

// On failure kinds keeps the letters found before the bad conversion.
bool ListConversions(std::string_view format, std::string& kinds, std::string* error) {
    kinds.clear();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            continue;
        }
        const NConversion c = ParseConversion(format, i);
        if (c.kind == 0) {
            if (error != nullptr) {
                *error = "unsupported conversion at offset " + std::to_string(i);
            }
            return false;
        }
        kinds.push_back(c.kind);
        // One less than the length, because the loop's own ++i adds the last step.
        i += c.length - 1;
    }
    return true;
}

namespace {

NSafeFormatResult Fill(std::string_view format, const std::vector<NReportArg>& args,
                       bool screenText) {
    NSafeFormatResult result;
    result.text.reserve(format.size() + 32);
    size_t next = 0;
    // Later failures are dropped, so the error names the first one in the text.
    auto fail = [&result](std::string reason) {
        if (result.error.empty()) {
            result.error = std::move(reason);
        }
    };
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            result.text.push_back(format[i]);
            continue;
        }
        const NConversion c = ParseConversion(format, i, screenText);
        const std::string_view written = format.substr(i, c.length);
        if (c.kind == 0) {
            fail("unsupported conversion at offset " + std::to_string(i));
            // Only the '%' is copied here; the loop goes on with the character after it, which
            // leaves the whole sequence as written. No value is used up.
            result.text.push_back('%');
            continue;
        }
        i += c.length - 1;
        // Handled before next is advanced, since "%%" takes no value.
        if (c.kind == '%') {
            result.text.push_back('%');
            continue;
        }
        // Counted even when the value turns out not to fit, so one mismatch doesn't shift the
        // values of later conversions.
        const size_t index = next++;
        if (index >= args.size()) {
            fail("no value for conversion " + std::to_string(index + 1) + " (" +
                 std::string(written) + ")");
            result.text.append(written);
            continue;
        }
        const NReportArg& arg = args[index];
        // The held type must match exactly, with no conversion between numbers: an int64_t 5 for
        // "%.1f" is reported, not written as "5.0".
        if (c.kind == 's' && std::holds_alternative<std::string>(arg)) {
            result.text.append(EscapeControlCharacters(std::get<std::string>(arg)));
        } else if (c.kind == 'd' && std::holds_alternative<int64_t>(arg)) {
            result.text.append(FormatInteger(std::get<int64_t>(arg)));
        } else if (c.kind == 'D' && std::holds_alternative<int64_t>(arg)) {
            // Two characters at least, as printf's "%02d": "05", "-5", "123".
            const int64_t value = std::get<int64_t>(arg);
            result.text.append(value >= 0 && value < 10 ? "0" : "").append(FormatInteger(value));
        } else if (c.kind == 'c' && std::holds_alternative<int64_t>(arg) &&
                   std::get<int64_t>(arg) >= 0x20 && std::get<int64_t>(arg) < 0x7F) {
            result.text.push_back(static_cast<char>(std::get<int64_t>(arg)));
        } else if (c.kind == 'f' && std::holds_alternative<double>(arg)) {
            result.text.append(FormatFixed(std::get<double>(arg), c.precision));
        } else {
            fail("conversion " + std::to_string(index + 1) + " (" + std::string(written) +
                 ") needs " + KindName(c.kind));
            result.text.append(written);
        }
    }
    return result;
}

}  // namespace

NSafeFormatResult SafeFormat(std::string_view format, const std::vector<NReportArg>& args) {
    return Fill(format, args, false);
}

NSafeFormatResult SafeFormatText(std::string_view format, const std::vector<NReportArg>& args) {
    return Fill(format, args, true);
}

// On false, conversions keeps those found before the bad one.
bool ListTextConversions(std::string_view format, std::vector<std::string>& conversions) {
    conversions.clear();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            continue;
        }
        const NConversion c = ParseConversion(format, i, true);
        if (c.kind == 0) {
            return false;
        }
        if (c.kind != '%') {
            conversions.emplace_back(format.substr(i, c.length));
        }
        i += c.length - 1;
    }
    return true;
}

bool KeepsConversionsOf(std::string_view text, std::string_view english) {
    std::vector<std::string> wanted;
    if (!ListTextConversions(english, wanted) || wanted.empty()) {
        // Not a format: the text is shown as it is and never formatted.
        return true;
    }
    std::vector<std::string> found;
    // Compared as written: "%.2f" does not match "%0.2f", although both are filled alike.
    return ListTextConversions(text, found) && found == wanted;
}

}  // namespace NUtils
