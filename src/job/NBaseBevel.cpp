// The base-curve rule: the apex follows a sphere of a chosen curve, tilted by the prism of the
// front surface and placed so that it fits between the surfaces along the whole edge.

#include <cfloat>
#include <cmath>

#include "src/job/NBevel.h"
#include "src/job/NEdge.h"
#include "src/job/NJobDegrees.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "src/job/NLocalBevel.h"
#include "src/utils/core/NUnset.h"

using NUtils::IsUnset;
using NUtils::kUnsetReal;

namespace {

constexpr double kReferenceIndex = 1.53;

// A sphere of the curve at the reference index, carrying a prism.
std::unique_ptr<NLensCurve> MakeSphere(double curve, double prism, double prismAxis) {
    return std::make_unique<NLensCurve>(curve, curve, 0.0, kReferenceIndex, prism, prismAxis,
                                        kReferenceIndex);
}

double SphereHeight(const NLensCurve& sphere, double angle, double radius) {
    return sphere.GetSurfaceHeight(angle * kRadToDeg, radius, true);
}

// Prism and axis (degrees) of the components X and Y.
void PrismFromComponents(double x, double y, double& prism, double& axis) {
    prism = std::hypot(x, y);
    axis = (x == 0.0 && y == 0.0) ? 0.0 : std::atan2(y, x) * kRadToDeg;
}

}  // namespace

NBaseBevel::NBaseBevel(const NLens& lens, const NCutterBevelData& cutter, const NEdge& edge,
                       double offset, bool shelfMode)
    : NBevel(lens, cutter, offset),
      mEdge(&edge),
      mShelfMode(shelfMode),
      mCurve(shelfMode ? lens.GetShelfCurve() : lens.GetBevelCurve()),
      mModifier(shelfMode ? lens.GetShelfModifier()
                          : (lens.GetBevelPosition() == NBevelPosition::BasePct
                                 ? lens.GetBevelPercent()
                                 : lens.GetBevelModifier())),
      mPrism(kUnsetReal),
      mPrismAxis(kUnsetReal),
      mSuggestedCurve(kUnsetReal),
      mLowestFittingCurve(kUnsetReal),
      mHighestFittingCurve(kUnsetReal) {
    UpdateReference();
    Recompute();
}

NBaseBevel::~NBaseBevel() {
    mEdge = nullptr;
}

void NBaseBevel::UpdateReference() {
    mReference = MakeSphere(mCurve, mPrism, mPrismAxis);
}

double NBaseBevel::GetApexHeight(double radius, double angle) const {
    const double x = radius * std::cos(angle) - mBoxOffsetX;
    const double y = radius * std::sin(angle) + mBoxOffsetY;
    const double rho = std::hypot(x, y);
    const double theta = (x == 0.0 && y == 0.0) ? 0.0 : std::atan2(y, x) * kRadToDeg;
    return mReference->GetSurfaceHeight(theta, rho, true) - mBaseOffset;
}

void NBaseBevel::Recompute() {
    const uint32_t n = mEdge->GetPointCount();
    // 1. The centre of the outline's box.
    double maxX = 0.0, minX = 0.0, maxY = 0.0, minY = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
        const NPoint2D p = mEdge->GetScaledPoint(i);
        maxX = std::max(maxX, p.GetX());
        minX = std::min(minX, p.GetX());
        maxY = std::max(maxY, p.GetY());
        minY = std::min(minY, p.GetY());
    }
    mBoxOffsetX = (maxX - minX) / 2.0 - maxX;
    mBoxOffsetY = (maxY - minY) / 2.0 - maxY;

    // 2. The prism of the front surface against a sphere of its base curve, at 29 mm.
    {
        const auto sphere =
            MakeSphere(-mLens->GetFrontCurve()->GetBaseCurve(), kUnsetReal, kUnsetReal);
        auto d = [&](double degrees) {
            return mLens->GetFrontSurfaceZ(29.0, degrees) -
                   sphere->GetSurfaceHeight(degrees, 29.0, true);
        };
        const double px = (d(0.0) - d(180.0)) * 53.0 / 58.0;
        const double py = (d(90.0) - d(270.0)) * 53.0 / 58.0;
        PrismFromComponents(px, py, mPrism, mPrismAxis);
    }
    UpdateReference();

    // 3. Calibration against the sphere of the negated curve carrying the negated prism.
    const auto r = MakeSphere(-mCurve, -mPrism, mPrismAxis);
    if (mLens->GetBevelPosition() == NBevelPosition::BasePct) {
        PercentCalibration(*r);
    } else {
        ModifierCalibration(*r);
    }
}

void NBaseBevel::ModifierCalibration(const NLensCurve& r) {
    const uint32_t n = mEdge->GetPointCount();
    const double h = mCutter->GetBevelHeight();
    mApexBase = -kUnsetReal;
    for (uint32_t i = 0; i < n; ++i) {
        const NPoint2D p = mEdge->GetScaledPoint(i);
        const double rho = p.GetRadius() - h;
        const double v =
            GetFrontZ(rho, p.GetAngle()) + mModifier + SphereHeight(r, p.GetAngle(), rho);
        mApexBase = std::max(mApexBase, v);
    }
    if (!mShelfMode) {
        const double frontLimit = mLens->GetFrontBevelLimit();
        const double backLimit = mLens->GetBackBevelLimit();
        mFrontLift = 0.0;
        for (uint32_t i = 0; i < n; ++i) {
            const NPoint2D p = mEdge->GetScaledPoint(i);
            const double d = mApexBase - SphereHeight(r, p.GetAngle(), p.GetRadius()) -
                             GetFrontZ(p.GetRadius(), p.GetAngle());
            if (d < frontLimit) {
                mFrontLift = std::max(mFrontLift, frontLimit - d);
            }
        }
        mBackClearance = kUnsetReal;
        for (uint32_t i = 0; i < n; ++i) {
            const NPoint2D p = mEdge->GetScaledPoint(i);
            const double rho = p.GetRadius() - h;
            const double c = (GetBackZ(rho, p.GetAngle()) - backLimit) -
                             (mApexBase + mFrontLift - SphereHeight(r, p.GetAngle(), rho));
            mBackClearance = std::min(mBackClearance, c);
        }
    } else {
        mBackClearance = kUnsetReal;
    }
    if (mBackClearance <= 0.0) {
        mFits = false;
        return;
    }
    mBaseOffset = -(mApexBase + mFrontLift);
    mFits = IsApexWithinFrontLimit();
}

void NBaseBevel::PercentCalibration(const NLensCurve& r) {
    const uint32_t n = mEdge->GetPointCount();
    const double h = mCutter->GetBevelHeight();
    const double w = mCutter->GetTotalWidth();
    // 1. The thinnest point of the edge.
    double a1 = 0.0, r1 = 0.0;
    double thinnest = kUnsetReal;
    for (uint32_t i = 0; i < n; ++i) {
        const NPoint2D p = mEdge->GetScaledPoint(i);
        const double rho = p.GetRadius() - h;
        const double t = std::fabs(GetBackZ(rho, p.GetAngle()) - GetFrontZ(rho, p.GetAngle()));
        if (t < thinnest) {
            thinnest = t;
            a1 = p.GetAngle();
            r1 = rho;
        }
    }
    const double t1 = GetMinEdgeThickness();
    // 2. The apex there.
    const double z1 = GetFrontZ(r1, a1);
    const double s1 = SphereHeight(r, a1, r1);
    const double u1 = t1 <= w ? t1 * 0.5 : 0.01 * t1 * mModifier;
    // 3. The opposite point.
    const double a2 = a1 + kPi;
    const double r2 = mEdge->GetPointNearAngle(a2).GetRadius();
    const double t2 = GetBackZ(r2, a2) - GetFrontZ(r2, a2);
    const double z2 = GetFrontZ(r2, a2);
    const double s2 = SphereHeight(r, a2, r2);
    const double u2 = t2 <= w ? t2 * 0.5 : 0.01 * t2 * mModifier;
    // 4. The prism that tilts the sphere from one to the other.
    const double delta = (z1 + u1 + s1) - (z2 + u2 + s2);
    const double p = delta * 53.0 / (r1 + r2);
    const double axis = mPrismAxis / kRadToDeg;
    PrismFromComponents(mPrism * std::cos(axis) + p * std::cos(a1),
                        mPrism * std::sin(axis) + p * std::sin(a1), mPrism, mPrismAxis);
    UpdateReference();
    mBaseOffset = -s1 - z1 - u1 + (delta / (r1 + r2)) * r1;
    // 7. Whether the apex stays between the surfaces everywhere.
    double gapFront = -kUnsetReal;
    double gapBack = kUnsetReal;
    for (uint32_t i = 0; i < n; ++i) {
        const NPoint2D q = mEdge->GetScaledPoint(i);
        const double rho = q.GetRadius() - h;
        const double apex = GetApexHeight(rho, q.GetAngle());
        gapFront = std::max(gapFront, GetFrontZ(rho, q.GetAngle()) - apex);
        gapBack = std::min(gapBack, GetBackZ(rho, q.GetAngle()) - apex);
    }
    mFits = gapFront <= 0.0 && gapBack >= 0.0;
}

bool NBaseBevel::FindFittingCurve() {
    Recompute();
    if (mFits) {
        return true;
    }
    const double saved = mCurve;
    // Not every calibration step sets the base offset (a rule that does not fit keeps the one
    // it had), so it is kept to put the rule back as it was.
    const double savedBaseOffset = mBaseOffset;
    double lowest = kUnsetReal;
    double highest = -kUnsetReal;
    for (float c = 0.0f; c < 12.0f; c += 0.25f) {
        mCurve = c;
        UpdateReference();
        Recompute();
        if (mFits) {
            lowest = std::min(lowest, static_cast<double>(c));
            highest = std::max(highest, static_cast<double>(c));
        }
    }
    mLowestFittingCurve = lowest;
    mHighestFittingCurve = highest;
    if (saved > highest && highest != -kUnsetReal) {
        mSuggestedCurve = highest;
    } else if (saved < lowest && lowest != kUnsetReal) {
        mSuggestedCurve = lowest;
    }
    if (!IsUnset(mSuggestedCurve)) {
        mCurve = mSuggestedCurve;
        UpdateReference();
        Recompute();
    } else {
        // No curve fits: the rule stays on its own curve rather than the last one tried.
        mCurve = saved;
        UpdateReference();
        Recompute();
        mBaseOffset = savedBaseOffset;
    }
    return false;
}

bool NBaseBevel::IsComplete() const {
    return !IsUnset(mSuggestedCurve) && mLowestFittingCurve != kUnsetReal &&
           mHighestFittingCurve != -kUnsetReal;
}
