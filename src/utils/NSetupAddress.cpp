/*
 * Cuts an address such as "f.xml:/A/B" into a file name and group names. The text is kept as given
 * and scanned anew on each call; the depth and the parts use the same scan, so part numbers run
 * from 0 to the depth minus one.
 */
#include "src/utils/NSetupAddress.h"

#include <vector>

namespace {

// Positions of the "/" that start a group name.
std::vector<size_t> GroupSlashes(const std::string& text) {
    std::vector<size_t> slashes;
    // The first and the last character are left out, so a closing "/" starts no group: "f:/" has
    // depth 0 and "f:/A/" has depth 1.
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == '/') {
            slashes.push_back(i);
        }
    }
    return slashes;
}

}  // namespace

NSetupAddress::NSetupAddress(const std::string& text) : mText(text) {}

NSetupAddress::NSetupAddress(const char* text) : mText(text != nullptr ? text : "") {}

std::string NSetupAddress::GetFileName() const {
    const size_t colon = mText.find(":/");
    return colon == std::string::npos ? mText : mText.substr(0, colon);
}

int NSetupAddress::GetDepth() const {
    return static_cast<int>(GroupSlashes(mText).size());
}

std::string NSetupAddress::GetPart(int n) const {
    const std::vector<size_t> slashes = GroupSlashes(mText);
    if (n < 0 || static_cast<size_t>(n) >= slashes.size()) {
        return "(none)";
    }
    // In "f:/A/B" the slashes stand at 2 and 4: part 0 is the text from 3 up to 4, "A", and part 1
    // finds no further slash and takes the rest, "B".
    const size_t start = slashes[static_cast<size_t>(n)] + 1;
    const size_t end = mText.find('/', start);
    return mText.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
