/*
 * Deep-copies the material records so that each copy owns its own, finds them by position and
 * keeps angles given in degrees as radians.
 */
#include "src/materials/NCycleParams.h"

#include <numbers>

namespace {
double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}
}  // namespace

NCycleParams::NRecords::NRecords(const NRecords& other) {
    mItems.reserve(other.mItems.size());
    for (const std::unique_ptr<NMaterialParams>& item : other.mItems) {
        // A null entry stays null in the copy, so the records after it keep their positions.
        mItems.push_back(item != nullptr ? item->Clone() : nullptr);
    }
}

NCycleParams::NRecords& NCycleParams::NRecords::operator=(const NRecords& other) {
    if (this != &other) {
        // The copy is finished before mItems changes, so a Clone that throws leaves the old
        // records in place.
        NRecords copy(other);
        mItems = std::move(copy.mItems);
    }
    return *this;
}

NMaterialParams* NCycleParams::GetMaterialParams(int32_t position) const {
    // Position 1 reads index 0; with 8 records, position 9 would be index 8 and gives null.
    if (position < 1 || static_cast<size_t>(position - 1) >= mMaterialParams.mItems.size()) {
        return nullptr;
    }
    return mMaterialParams.mItems[position - 1].get();
}

void NCycleParams::AddMaterialParams(std::unique_ptr<NMaterialParams> params) {
    mMaterialParams.mItems.push_back(std::move(params));
}

void NCycleParams::SetShapeRotation(float degrees) {
    mShapeRotation = Radians(degrees);
}

void NCycleParams::SetMaxTilts(double bevel, double rimless, double shelf) {
    mMaxTiltBevel = Radians(bevel);
    mMaxTiltRimless = Radians(rimless);
    mMaxTiltShelf = Radians(shelf);
    mMaxTiltDefault = kDefaultMaxTilt;
}
