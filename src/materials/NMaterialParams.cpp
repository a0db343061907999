/*
 * Builds each kind of record from ready-made value blocks, clearing the edging extras that the
 * kind does not carry. Blocks that a constructor does not assign keep their initial values, so
 * their getters return those.
 */
#include "src/materials/NMaterialParams.h"

namespace {

// The roughing and finishing blocks of a cutter or Corvan tool carry neither the carving
// fragments (mills only) nor the widening feed (groovers only).
NEdgingValues WithoutExtras(NEdgingValues values) {
    // The block is a copy, so the caller's values stay as they were. The rough differential is
    // left in place for GetFinishRoughDifferential.
    values.carvingFragments = 0;
    values.wideningFeed = 0.0;
    return values;
}

}  // namespace

NCutterMaterialParams::NCutterMaterialParams(const NEdgingValues& rough,
                                             const NEdgingValues& finish,
                                             const NShelfValues& shelf) {
    mRough = WithoutExtras(rough);
    mFinish = WithoutExtras(finish);
    mShelf = shelf;
}

NMillMaterialParams::NMillMaterialParams(const NEdgingValues& rough, const NEdgingValues& finish,
                                         const NShelfValues& shelf) {
    mRough = rough;
    // Only the widening feed is cleared, since a mill keeps the carving fragments of its roughing
    // block.
    mRough.wideningFeed = 0.0;
    mFinish = WithoutExtras(finish);
    mShelf = shelf;
}

NCorvanMaterialParams::NCorvanMaterialParams(const NEdgingValues& rough,
                                             const NEdgingValues& finish,
                                             const NEdgingValues& safetyBevel) {
    mRough = WithoutExtras(rough);
    mFinish = WithoutExtras(finish);
    mSafetyBevel = WithoutExtras(safetyBevel);
}

NGrooveMaterialParams::NGrooveMaterialParams(const NEdgingValues& grooving) {
    // Grooving is stored as finishing, which is where GetGrooveWideningFeed looks for the widening
    // feed.
    mFinish = grooving;
    mFinish.carvingFragments = 0;
}

NDrillMaterialParams::NDrillMaterialParams(const NDrillValues& drilling) {
    mDrill = drilling;
}

NPolishMaterialParams::NPolishMaterialParams(const NPolishValues& dryPolish,
                                             const NPolishValues& wetPolish,
                                             const NEdgingValues& safetyBevel) {
    mDryPolish = dryPolish;
    mWetPolish = wetPolish;
    mSafetyBevel = WithoutExtras(safetyBevel);
}

NSafetyBevelMaterialParams::NSafetyBevelMaterialParams(const NEdgingValues& safetyBevel) {
    mSafetyBevel = WithoutExtras(safetyBevel);
}
