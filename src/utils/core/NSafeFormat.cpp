#include "src/utils/core/NSafeFormat.h"

#include <charconv>
#include <system_error>

namespace NUtils {

namespace {

// One conversion found at a '%': its kind ('s', 'd', 'f', or 0 when invalid), its precision
// for 'f', and its length in the text.
struct NConversion {
    char kind = 0;
    int precision = 0;
    size_t length = 1;
};

NConversion ParseConversion(std::string_view format, size_t at) {
    NConversion c;
    std::string_view rest = format.substr(at + 1);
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
    if (i + 1 < rest.size() && rest[i] >= '0' && rest[i] <= '9' && rest[i + 1] == 'f') {
        c.kind = 'f';
        c.precision = rest[i] - '0';
        c.length = 1 + i + 2;
    }
    return c;
}

std::string FormatInteger(int64_t value) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::string FormatFixed(double value, int precision) {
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
            return "an integer";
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
            out.append("\\x").push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
    return out;
}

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
        i += c.length - 1;
    }
    return true;
}

NSafeFormatResult SafeFormat(std::string_view format, const std::vector<NReportArg>& args) {
    NSafeFormatResult result;
    result.text.reserve(format.size() + 32);
    size_t next = 0;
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
        const NConversion c = ParseConversion(format, i);
        const std::string_view written = format.substr(i, c.length);
        if (c.kind == 0) {
            fail("unsupported conversion at offset " + std::to_string(i));
            result.text.push_back('%');
            continue;
        }
        i += c.length - 1;
        const size_t index = next++;
        if (index >= args.size()) {
            fail("no value for conversion " + std::to_string(index + 1) + " (" +
                 std::string(written) + ")");
            result.text.append(written);
            continue;
        }
        const NReportArg& arg = args[index];
        if (c.kind == 's' && std::holds_alternative<std::string>(arg)) {
            result.text.append(EscapeControlCharacters(std::get<std::string>(arg)));
        } else if (c.kind == 'd' && std::holds_alternative<int64_t>(arg)) {
            result.text.append(FormatInteger(std::get<int64_t>(arg)));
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

}  // namespace NUtils
