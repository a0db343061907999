/*
 * Fills printf-like conversions from a list of typed values without calling printf. VdlFormat
 * walks the format once from left to right, takes the values in order and goes on after a
 * mismatch, so one bad conversion does not cost the rest of the text. FormatText builds on it: it
 * returns the filled text when everything fits, and otherwise logs the first mismatch and adds the
 * values behind the text.
 */
#include "server/base/VdlFormat.h"

#include "server/base/ServerServices.h"
#include "server/base/procs.h"

namespace Corvan {
namespace {

// For the values FormatText appends: a double gets 3 decimals here whatever the format asked for,
// so 2.5 shows as "2.500".
std::string ArgText(const TFormatArg& arg) {
    if (const auto* i = std::get_if<int64_t>(&arg)) {
        return std::to_string(*i);
    }
    if (const auto* d = std::get_if<double>(&arg)) {
        return FloatToStrFixed(3, *d);
    }
    return std::get<std::string>(arg);
}

}  // namespace

TFormatResult VdlFormat(std::string_view format, const std::vector<TFormatArg>& args) {
    TFormatResult result;
    size_t next = 0;
    size_t i = 0;
    auto fail = [&](const std::string& why) {
        // The first reason stays; later ones do not overwrite it.
        if (result.error.empty()) {
            result.error = why;
        }
    };
    while (i < format.size()) {
        const char c = format[i];
        if (c != '%') {
            result.text += c;
            ++i;
            continue;
        }
        const size_t start = i;
        ++i;
        if (i < format.size() && format[i] == '%') {
            result.text += '%';
            ++i;
            continue;
        }
        int decimals = 6;
        // "%0.2f" reads like "%.2f". A "0" without a "." after it is left in place and becomes an
        // unknown kind: "%05d" yields "%0" as written and then "5d" as plain text.
        if (i < format.size() && format[i] == '0' && i + 1 < format.size() &&
            format[i + 1] == '.') {
            ++i;
        }
        bool precision = false;
        if (i < format.size() && format[i] == '.') {
            ++i;
            int digits = 0;
            decimals = 0;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9' && digits < 2) {
                decimals = decimals * 10 + (format[i] - '0');
                ++i;
                ++digits;
            }
            precision = digits > 0;
            if (!precision) {
                fail("a precision without digits at position " + std::to_string(start));
            }
        }
        if (i >= format.size()) {
            fail("an unfinished conversion at the end");
            result.text += format.substr(start);
            break;
        }
        const char kind = format[i];
        ++i;
        const std::string_view written = format.substr(start, i - start);
        // "%.f" is still filled, with 0 decimals, but the error noted above keeps Ok() false.
        const bool known = (kind == 's' || kind == 'd' || kind == 'i') ? !precision : kind == 'f';
        if (!known) {
            fail("the conversion " + std::string(written) + " is not supported");
            result.text += written;
            continue;
        }
        if (next >= args.size()) {
            fail("no value for the conversion " + std::string(written));
            result.text += written;
            continue;
        }
        const TFormatArg& arg = args[next];
        if (kind == 's' && std::holds_alternative<std::string>(arg)) {
            result.text += std::get<std::string>(arg);
        } else if ((kind == 'd' || kind == 'i') && std::holds_alternative<int64_t>(arg)) {
            result.text += std::to_string(std::get<int64_t>(arg));
        } else if (kind == 'f' && std::holds_alternative<double>(arg)) {
            result.text += FloatToStrFixed(decimals, std::get<double>(arg));
        } else {
            fail("value " + std::to_string(next + 1) + " does not fit the conversion " +
                 std::string(written));
            result.text += written;
        }
        // A value of the wrong kind is used up as well, so later conversions keep their own: "%d
        // %s" with the texts "a" and "b" gives "%d b". An unsupported conversion takes no value.
        ++next;
    }
    return result;
}

std::string FormatText(std::string_view format, const std::vector<TFormatArg>& args) {
    TFormatResult r = VdlFormat(format, args);
    if (r.Ok()) {
        return r.text;
    }
    LogServerMessage(0, 0,
                     "Text \"" + std::string(format) + "\" does not fit its values: " + r.error);
    // Conversions that could not be filled were kept as written; the values follow, so the
    // reader still sees every one of them.
    std::string text = r.text;
    for (const TFormatArg& arg : args) {
        text += ' ';
        text += ArgText(arg);
    }
    return text;
}

}  // namespace Corvan
