#include "src/materials/NCycleParams.h"

#include <numbers>

namespace {
double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}
}  // namespace

NMaterialParams* NCycleParams::GetMaterialParams(int32_t position) const {
    if (position < 1 || static_cast<size_t>(position - 1) >= mMaterialParams.size()) {
        return nullptr;
    }
    return mMaterialParams[position - 1].get();
}

void NCycleParams::AddMaterialParams(std::unique_ptr<NMaterialParams> params) {
    mMaterialParams.push_back(std::move(params));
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
