#pragma once
// Splitting document texts into pieces.

#include <cstddef>
#include <string_view>

namespace NUtils {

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
