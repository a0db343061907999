/*
 * Answers each height query by forwarding it to rule pointers read from the lens once, at
 * construction.
 */
#include "src/toolpath/NSurfaceHeights.h"

#include "src/job/NBevel.h"
#include "src/job/NLens.h"

NLensHeights::NLensHeights(const NLens& lens)
    : mBevel(lens.GetBevel()), mShelfRule(lens.GetShelfRule()) {}

double NLensHeights::FrontZ(double radius, double angle) const {
    return mBevel->GetFrontZ(radius, angle);
}

double NLensHeights::BackZ(double radius, double angle) const {
    return mBevel->GetBackZ(radius, angle);
}

bool NLensHeights::ShelfZ(double radius, double angle, double& z) const {
    // Leaves z untouched, so callers must test the result before reading it.
    if (mShelfRule == nullptr) {
        return false;
    }
    z = mShelfRule->GetApexHeight(radius, angle);
    return true;
}
