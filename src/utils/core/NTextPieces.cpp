/*
 * Cuts pieces out of the text as views without copying, so the text must outlive the reader and
 * its pieces.
 */
#include "src/utils/core/NTextPieces.h"

namespace NUtils {

std::string_view NPieceReader::Next() {
    if (mAtEnd) {
        return mPiece;
    }
    const size_t found = mText.find(mDelimiter, mPosition);
    if (found == std::string_view::npos) {
        // "a;" split at ';' gives "a", then empty pieces.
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
