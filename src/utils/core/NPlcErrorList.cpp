/*
 * Maps PLC error numbers to message codes and keeps the codes still to be shown in a queue behind
 * one lock. Codes join at the back and leave only from the front, while mFirst counts those
 * removed. Get hands out a copy with mFirst as its mark, and ClearShown uses that mark to remove
 * just what was copied, however the list changed in between.
 */
#include "src/utils/core/NPlcErrorList.h"

#include <algorithm>
#include <cstddef>
#include <utility>

int32_t NPlcErrorList::PlcErrorToCode(int64_t n) {
    // The codes run with the PLC's numbers in two blocks, with single rows between and after.
    if (n >= 101 && n <= 187) {
        // 101 gives 40145 and 187 gives 40231.
        return static_cast<int32_t>(n + 40044);
    }
    if (n >= 201 && n <= 209) {
        // 201 gives 40243 and 209 gives 40251, so 40232 to 40242 stay free for the numbers below.
        return static_cast<int32_t>(n + 40042);
    }
    if (n >= 1000 && n <= 1005) {
        return static_cast<int32_t>(n - 1000 + 40232);
    }
    if (n >= 20000 && n <= 20002) {
        return static_cast<int32_t>(n - 20000 + 40239);
    }
    switch (n) {
        case 1100:
            return 40238;
        case 99999:
            return 40242;
        case 410010:
            return 40252;
        default:
            return kUnknownPlcErrorCode;
    }
}

NPlcErrorList::NPlcErrorList(std::vector<int32_t> initialCodes) : mCodes(std::move(initialCodes)) {}

int32_t NPlcErrorList::AppendPlcError(int64_t plcErrorNumber) {
    const int32_t code = PlcErrorToCode(plcErrorNumber);
    if (code != kUnknownPlcErrorCode) {
        Append(code);
    }
    return code;
}

void NPlcErrorList::Append(int32_t code) {
    const std::lock_guard<std::mutex> lock(mLock);
    mCodes.push_back(code);
}

void NPlcErrorList::SetCommandErrorText(std::string text) {
    const std::lock_guard<std::mutex> lock(mLock);
    mCommandErrorText = std::move(text);
}

std::vector<int32_t> NPlcErrorList::GetPlcErrors() const {
    const std::lock_guard<std::mutex> lock(mLock);
    return mCodes;
}

std::string NPlcErrorList::GetCommandErrorText() const {
    const std::lock_guard<std::mutex> lock(mLock);
    return mCommandErrorText;
}

size_t NPlcErrorList::Size() const {
    const std::lock_guard<std::mutex> lock(mLock);
    return mCodes.size();
}

uint64_t NPlcErrorList::Get(std::vector<int32_t>& codes, std::string& commandErrorText) const {
    const std::lock_guard<std::mutex> lock(mLock);
    codes = mCodes;
    commandErrorText = mCommandErrorText;
    return mFirst;
}

// With mark 10 and 3 codes shown, the shown ones end before number 13; if mFirst is 12 by now, one
// code is removed.
void NPlcErrorList::ClearShown(size_t shownCount, const std::string& shownText, uint64_t mark) {
    const std::lock_guard<std::mutex> lock(mLock);
    // Codes only ever leave from the front, so the shown codes still pending are the first ones
    // up to the running number mark + shownCount; those removed meanwhile are not counted twice.
    const uint64_t shownEnd = mark + shownCount;
    // The comparison keeps the unsigned subtraction from wrapping when more codes were removed
    // than were shown.
    const uint64_t pendingShown = shownEnd > mFirst ? shownEnd - mFirst : 0;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(pendingShown, mCodes.size()));
    mCodes.erase(mCodes.begin(), mCodes.begin() + static_cast<std::ptrdiff_t>(count));
    mFirst += count;
    if (mCommandErrorText == shownText) {
        mCommandErrorText.clear();
    }
}

void NPlcErrorList::ClearPlcErrors() {
    const std::lock_guard<std::mutex> lock(mLock);
    // Moving mFirst on lets a ClearShown with an older mark see that its codes are gone and spare
    // newer ones.
    mFirst += mCodes.size();
    mCodes.clear();
    mCommandErrorText.clear();
}
