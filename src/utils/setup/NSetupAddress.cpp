#include "src/utils/setup/NSetupAddress.h"

NSetupAddress::NSetupAddress(const std::string& text) : mText(text) {
    Split();
}

NSetupAddress::NSetupAddress(const char* text) : mText(text != nullptr ? text : "") {
    Split();
}

void NSetupAddress::Split() {
    const size_t colon = mText.find(":/");
    mFileName = colon == std::string::npos ? mText : mText.substr(0, colon);
    // A group name starts after each "/" past the first character that is not the last one.
    for (size_t i = 1; i + 1 < mText.size(); ++i) {
        if (mText[i] != '/') {
            continue;
        }
        const size_t start = i + 1;
        const size_t end = mText.find('/', start);
        mParts.push_back(
            mText.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
}

std::string NSetupAddress::GetPart(int n) const {
    if (n < 0 || static_cast<size_t>(n) >= mParts.size()) {
        return "(none)";
    }
    return mParts[static_cast<size_t>(n)];
}
