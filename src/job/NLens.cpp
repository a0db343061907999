/*
 * Puts a lens into its start state and takes in the values that describe it, choosing a substitute
 * where an input is unset. The constructor builds the parts and then runs Reset, which gives each
 * parameter its range and start value before a setter can touch it. Unset travels as an ordinary
 * value, and the decentration methods use it to move from one source to the next. SetCanEditShelf
 * has to run before the shelf height setters, which obey its flag.
 */
#include "src/job/NLens.h"

#include "src/job/NBevel.h"
#include "src/utils/geometry/NSurfaceMap.h"

using NUtils::IsUnset;
using NUtils::kUnsetReal;

namespace {
// Shared by Reset and the shelf height setters, so an unset height gives the same value as a new
// job.
constexpr double kNasalReset = 0.8;
constexpr double kTopReset = 0.1;
constexpr double kTemporalReset = 1.25;
constexpr double kBottomReset = 0.1;
}  // namespace

// Reset dereferences the curves, edge, shelf and custom frame unchecked, so they must exist before
// the body runs. The two rules, the probed curves and the surface map start null.
NLens::NLens(std::unique_ptr<NEdge> edge)
    : mFrontCurve(std::make_unique<NLensCurve>()),
      mBackCurve(std::make_unique<NLensCurve>()),
      mEdge(edge ? std::move(edge) : std::make_unique<NEdge>()),
      mShelf(std::make_unique<NShelf>()),
      mFrontProbeData(std::make_unique<NProbeData>()),
      mBackProbeData(std::make_unique<NProbeData>()),
      mCutterBevelData(std::make_unique<NCutterBevelData>()),
      mCustomFrame(std::make_unique<NCustomFrame>()) {
    Reset();
}

// Must stay in a file that includes NBevel.h and NSurfaceMap.h: the header only forward-declares
// both classes, and unique_ptr needs the full type to delete an object.
NLens::~NLens() {
    // The shelf rule may follow the bevel rule: it goes first.
    mShelfRule.reset();
    mBevel.reset();
}

// Parts and parameters are initialised in place, so addresses held by screens stay good. The
// surface map, probed curves and drill features are destroyed, and pointers to them with them.
void NLens::Reset() {
    mFrontCurve->Initialize();
    mBackCurve->Initialize();
    mEdge->Initialize();
    mShelf->Initialize();
    // A shelf contour left from the previous job would be cut into the next one.
    mShelf->GetShape()->Clear();
    mSurfaceMap.reset();
    mProbedFrontCurve.reset();
    mProbedBackCurve.reset();
    mCustomFrame->Clear();
    mDrillFeatures.clear();

    mCenterThickness.Init(kUnsetReal, 0.0, 40.0, "CenterThickness");
    mDiameter.Init(kUnsetReal, 0.0, 100.0, "Diameter");
    mLblhi.Init(kUnsetReal, 0.0, 30.0, "LBLHI");
    mBcocin.Init(kUnsetReal, -30.0, 30.0, "BCOCIN");
    mBcocup.Init(kUnsetReal, -30.0, 30.0, "BCOCUP");
    mFbocin.Init(kUnsetReal, -30.0, 30.0, "FBOCIN");
    mFbocup.Init(kUnsetReal, -30.0, 30.0, "FBOCUP");
    mDx.Init(kUnsetReal, -30.0, 30.0, "Dx");
    mDy.Init(kUnsetReal, -30.0, 30.0, "Dy");
    mSpherePower.Init(kUnsetReal, -30.0, 30.0, "SpherePower");
    mCylinderPower.Init(kUnsetReal, -30.0, 30.0, "CylinderPower");
    mBevelPosition = NBevelPosition::Automatic;
    mRimlessPosition = NBevelPosition::Standard;
    mBevelModifier.Init(1.5, 0.0, 12.0, "BevelModifier");
    mBevelPercent.Init(33.0, 0.0, 99.9, "BevelPercent");
    mBevelCurve.Init(6.0, 0.0, 12.0, "BevelCurve");
    mShelfPosition = NShelfPosition::Fixed;
    mShelfModifier.Init(2.0, -12.0, 12.0, "ShelfModifier");
    mShelfPercent.Init(33.0, 0.0, 99.9, "ShelfPercent");
    mShelfCurve.Init(6.0, 0.0, 12.0, "ShelfCurve");
    mShelfHeightNasal.Init(kNasalReset, 0.0, 5.0, "ShelfHeightNasal");
    mShelfHeightTop.Init(kTopReset, 0.0, 5.0, "ShelfHeightTop");
    mShelfHeightTemporal.Init(kTemporalReset, 0.0, 5.0, "ShelfHeightTemporal");
    mShelfHeightBottom.Init(kBottomReset, 0.0, 5.0, "ShelfHeightBottom");

    mZOffset = 0.0;
    mProbedBySector = false;
    mBevelOffset = kUnsetReal;
    mShelfOffset = kUnsetReal;
    mAutoBevelPercent = kUnsetReal;
    mFrontBevelLimit = kUnsetReal;
    mBackBevelLimit = kUnsetReal;
    mAutoBevelMode = 6;
    mAutoBevelLimit = 1;
    // Until SetCanEditShelf allows editing again, a shelf height setter overwrites the start value
    // above with unset.
    mCanEditShelf = false;
    mLocalBevels.clear();
}

// Values already taken over from a fit, such as the centre thickness and Z offset, are not undone
// here.
void NLens::ClearProbeResults() {
    mFrontProbeData->Clear();
    mBackProbeData->Clear();
    mProbedFrontCurve.reset();
    mProbedBackCurve.reset();
}

// Does not refit: a probed curve built from earlier points stays as it was.
void NLens::SetFrontProbeData(const NProbeData& data) {
    mFrontProbeData->CopyFrom(data.GetPoints());
    mFrontProbeData->SetBasePoint(data.GetBasePoint());
}

void NLens::SetBackProbeData(const NProbeData& data) {
    mBackProbeData->CopyFrom(data.GetPoints());
    mBackProbeData->SetBasePoint(data.GetBasePoint());
}

void NLens::SetSurfaceMap(std::unique_ptr<NSurfaceMap> map) {
    mSurfaceMap = std::move(map);
}

void NLens::SetCutterBevelData(double bevelHeight, double totalWidth, double frontWidth,
                               double bevelZPosition) {
    mCutterBevelData->SetBevelHeight(bevelHeight);
    mCutterBevelData->SetTotalWidth(totalWidth);
    mCutterBevelData->SetFrontWidth(frontWidth);
    mCutterBevelData->SetBevelZPosition(bevelZPosition);
}

// The second argument has priority here, while in the Or setters of NLensCurve the first has.
void NLens::SetCenterThicknessOr(double first, double second) {
    Set(mCenterThickness, IsUnset(second) ? first : second);
}

// A negative b is an amount to add to a: 70 and -5 give 75. A positive b is the diameter itself
// and a is ignored. Zero counts as absent for both, so 70 and 0 give 70, while 0 and -5 store
// unset.
void NLens::SetDiameterFromPair(double a, double b) {
    const bool aSet = !IsUnset(a);
    const bool bSet = !IsUnset(b);
    if (bSet && b < 0.0 && aSet && a != 0.0) {
        SetDiameter(a - b);
    } else if (bSet && b > 0.0) {
        SetDiameter(b);
    } else if (aSet && a != 0.0) {
        SetDiameter(a);
    } else {
        SetDiameter(kUnsetReal);
    }
}

void NLens::SetBevelModifier(double v) {
    if (!IsUnset(v)) {
        Set(mBevelModifier, v);
    }
}

void NLens::SetBevelPercent(double v) {
    if (!IsUnset(v)) {
        Set(mBevelPercent, v);
    }
}

void NLens::SetShelfModifier(double v, double fallback) {
    Set(mShelfModifier, IsUnset(v) ? fallback : v);
}

void NLens::SetShelfHeight(NDoubleParam& param, double v, double resetValue) {
    if (!mCanEditShelf) {
        Set(param, kUnsetReal);
        return;
    }
    Set(param, IsUnset(v) ? resetValue : v);
}

void NLens::SetShelfHeightNasal(double v) {
    SetShelfHeight(mShelfHeightNasal, v, kNasalReset);
}
void NLens::SetShelfHeightTop(double v) {
    SetShelfHeight(mShelfHeightTop, v, kTopReset);
}
void NLens::SetShelfHeightTemporal(double v) {
    SetShelfHeight(mShelfHeightTemporal, v, kTemporalReset);
}
void NLens::SetShelfHeightBottom(double v) {
    SetShelfHeight(mShelfHeightBottom, v, kBottomReset);
}

namespace {
// A d of 0 counts as set and ends the search. With d unset, blank 3.0 and frame 5.5 give -2.5;
// with one of those two missing, no difference is formed.
double Decentration(double d, double blank, double frame, double fallback) {
    if (!IsUnset(d)) {
        return d;
    }
    if (!IsUnset(blank) && !IsUnset(frame)) {
        return blank - frame;
    }
    return fallback;
}
}  // namespace

double NLens::GetDecentrationX() const {
    return Decentration(GetDx(), GetBcocin(), GetFbocin(), 0.0);
}
double NLens::GetDecentrationXOrUnset() const {
    return Decentration(GetDx(), GetBcocin(), GetFbocin(), kUnsetReal);
}
double NLens::GetDecentrationY() const {
    return Decentration(GetDy(), GetBcocup(), GetFbocup(), 0.0);
}
double NLens::GetDecentrationYOrUnset() const {
    return Decentration(GetDy(), GetBcocup(), GetFbocup(), kUnsetReal);
}

// Appending may move the stored elements, so a reference to one from GetLocalBevels must not be
// kept across this call.
void NLens::AddLocalBevel(double angle1, double angle2, double angle3, double angle4, int32_t type,
                          double tiltAngle) {
    NLocalBevel bevel;
    if (MakeLocalBevel(angle1, angle2, angle3, angle4, type, tiltAngle, bevel)) {
        mLocalBevels.push_back(bevel);
    }
}
