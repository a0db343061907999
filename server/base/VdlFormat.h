#pragma once
// The server's checked formatter for texts from its language files and other outside sources.
// Such a text is never handed to printf: its conversions are filled here from typed values.
//
// Conversions: "%s" (text), "%d" or "%i" (integer), "%f" (6 decimals), "%.Nf" / "%0.Nf" (N
// decimals, one or two digits), and "%%". The decimal point is always ".". A conversion whose
// value is missing or of another kind is an error; values beyond the last conversion are left
// unused (a translation may show fewer of them).

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Corvan {

using TFormatArg = std::variant<int64_t, double, std::string>;

struct TFormatResult {
    // Every conversion that could be filled is filled; the others stay as written.
    std::string text;
    // Empty when every conversion was filled from a value of its kind.
    std::string error;
    bool Ok() const { return error.empty(); }
};

TFormatResult VdlFormat(std::string_view format, const std::vector<TFormatArg>& args);

// VdlFormat that always gives a usable text: when the text does not fit the values, the values
// that could not be placed are appended after a blank each, and the mismatch goes to the server
// log, so that nothing the caller meant to say is lost.
std::string FormatText(std::string_view format, const std::vector<TFormatArg>& args);

}  // namespace Corvan
