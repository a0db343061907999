#pragma once
// Reading numbers from text the way the C library's decimal conversions do (leading blanks and
// a sign allowed, reading stops at the first character that cannot continue the number, no
// number gives 0), but always with '.' as the decimal point, whatever the process locale.

#include <cstdint>
#include <string_view>

namespace NUtils {

double ParseDoubleC(std::string_view text);
// Saturates at the limits of the type, as strtol does.
int64_t ParseIntegerC(std::string_view text);
// The 32-bit value that atoi gives for in-range texts; out-of-range texts saturate.
int32_t ParseInt32C(std::string_view text);

// Splits a text into pieces at a delimiter the way a stream's get-line does: once the text is
// used up, a further piece repeats the last one read, unless the text ended with the delimiter,
// which gives one empty piece first.
class NPieceReader {
public:
    NPieceReader(std::string_view text, char delimiter) : mText(text), mDelimiter(delimiter) {}
    std::string_view Next();

private:
    std::string_view mText;
    char mDelimiter;
    size_t mPosition = 0;
    bool mAtEnd = false;
    std::string_view mPiece;
};

}  // namespace NUtils
