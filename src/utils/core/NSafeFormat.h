#pragma once
// The checked formatter for texts that come from tables, catalogues, files or peers. Such a text
// is never handed to printf: its conversions are filled here from typed values, and a value of
// the wrong kind or a missing value is reported instead of being read from the stack.
//
// Conversions understood: "%s" (a text), "%d" (an integer) and "%0.Nf" / "%.Nf" with one digit
// N (a double written with N decimals, always with '.' as the decimal point). Anything else
// after a '%' is an error. Values beyond the last conversion are allowed and left unused: a
// translation may show fewer of the values than the text it renders.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// One value for a conversion of a formatted text.
using NReportArg = std::variant<int64_t, double, std::string>;

namespace NUtils {

struct NSafeFormatResult {
    // The text with every conversion that could be filled filled; a conversion that could not
    // be filled stays in it as written.
    std::string text;
    // Empty when every conversion was filled from a value of its kind.
    std::string error;
    bool Ok() const { return error.empty(); }
};

// Fills the conversions of `format` from `args`, in order. The control characters of a text
// value are written as escapes ("\n", "\r", "\t", "\xNN"), so that a value can never start a
// line of its own in a record or a log.
NSafeFormatResult SafeFormat(std::string_view format, const std::vector<NReportArg>& args);

// The conversions of a text, one letter each in order: 's', 'd' or 'f'. Answers false (and
// leaves a reason in `error` when given) when the text holds anything else after a '%'.
bool ListConversions(std::string_view format, std::string& kinds, std::string* error = nullptr);

// The formatter of the screens' texts, which may come from the translation tables: SafeFormat's
// conversions and also "%02d" (an integer of at least two digits, padded with a zero), "%c" (a
// printable ASCII character, given as its code) and "%%" (one percent sign).
NSafeFormatResult SafeFormatText(std::string_view format, const std::vector<NReportArg>& args);

// The conversions of a screen's text as written ("%d", "%02d", "%0.2f" ...), in order, "%%"
// left out. Answers false when the text holds anything else after a '%' (it is no format).
bool ListTextConversions(std::string_view format, std::vector<std::string>& conversions);

// Whether `text` may stand for the format `english`: it holds the same conversions in the same
// order. Always true when `english` is no format.
bool KeepsConversionsOf(std::string_view text, std::string_view english);

// A text with its control characters written as escapes (see SafeFormat).
std::string EscapeControlCharacters(std::string_view text);

}  // namespace NUtils
