// Where the bevel apex and the shelf step lie across the edge: the position codes, their
// conversion from and to the host's codes, the rules built from them, and the shelf contour
// derived from four shelf heights.

#include <cmath>

#include "src/job/NBevel.h"
#include "src/job/NLens.h"

using NUtils::IsUnset;
using NUtils::kUnsetInt;

// Keeps the placement codes of the bevel and the shelf and turns them into rule objects. A
// placement call first settles the position, then stores just the values that position uses, and
// last rebuilds the rule, because some rules get their values as constructor arguments. The shelf
// rule can hold a pointer to the bevel rule, so the bevel rule must be current before the shelf
// rule is made. The shelf contour is computed separately, by moving the edge shape inwards by
// heights interpolated between four directions.
void NLens::SetBevelPositionFromHost(int32_t hostCode, int32_t fallback) {
    switch (hostCode) {
        case 1:
            mBevelPosition = NBevelPosition::Fixed;
            break;
        case 2:
            mBevelPosition = NBevelPosition::Percent;
            break;
        case 3:
            mBevelPosition = NBevelPosition::Base;
            break;
        case 4:
            mBevelPosition = NBevelPosition::Center;
            break;
        case 5:
            mBevelPosition = NBevelPosition::Back;
            break;
        case 6:
            mBevelPosition = NBevelPosition::BasePct;
            break;
        case 10:
            mBevelPosition = NBevelPosition::Automatic;
            break;
        default:
            mBevelPosition = fallback;
            break;
    }
}

// Several positions share a host code: Front and Fixed both answer 1, Automatic and Executive both
// 7. The code alone therefore does not restore the position; Front sent out as 1 is read back as
// Fixed. A position outside the list answers kUnsetInt.
int32_t NLens::BevelPositionHostCodeOf(int32_t position) {
    switch (position) {
        case NBevelPosition::Automatic:
            return 7;
        case NBevelPosition::Front:
            return 1;
        case NBevelPosition::Back:
            return 5;
        case NBevelPosition::Center:
            return 4;
        case NBevelPosition::Base:
            return 3;
        case NBevelPosition::Executive:
            return 7;
        case NBevelPosition::Fixed:
            return 1;
        case NBevelPosition::Percent:
            return 2;
        case NBevelPosition::BasePct:
            return 6;
        default:
            return kUnsetInt;
    }
}

// The switch runs on the position just stored, not on hostCode, so a fallback position picks up
// its values too. Arguments the position does not use are ignored, and the values stored earlier
// stay.
void NLens::SetBevelPlacement(int32_t hostCode, double value, double curve, int32_t fallback) {
    SetBevelPositionFromHost(hostCode, fallback);
    switch (mBevelPosition) {
        case NBevelPosition::Back:
        case NBevelPosition::Fixed:
            SetBevelModifier(value);
            break;
        case NBevelPosition::Base:
            SetBevelCurve(curve);
            SetBevelModifier(value);
            break;
        case NBevelPosition::Percent:
            SetBevelPercent(value);
            break;
        case NBevelPosition::BasePct:
            SetBevelCurve(curve);
            SetBevelPercent(value);
            break;
        default:
            break;
    }
    RebuildBevelRule(false);
}

// Asks for the same values per position that SetBevelPlacement stores; keep the two switches in
// step. A position not listed here counts as incomplete.
bool NLens::IsBevelPlacementComplete() const {
    auto set = [](double v) { return !IsUnset(v); };
    switch (mBevelPosition) {
        case NBevelPosition::Automatic:
        case NBevelPosition::Front:
        case NBevelPosition::Center:
        case NBevelPosition::Executive:
            return true;
        case NBevelPosition::Back:
        case NBevelPosition::Fixed:
            return set(GetBevelModifier());
        case NBevelPosition::Percent:
            return set(GetBevelPercent());
        case NBevelPosition::Base:
            return set(GetBevelCurve()) && set(GetBevelModifier());
        case NBevelPosition::BasePct:
            return set(GetBevelCurve()) && set(GetBevelPercent());
        default:
            return false;
    }
}

// For a rimless lens the position is replaced for this call only; mBevelPosition keeps its value.
// Cutter data must be present, and for the base positions the edge as well, since both are
// dereferenced unchecked.
std::unique_ptr<NBevel> NLens::MakeBevelRule(bool rimless) const {
    const NCutterBevelData& cutter = *mCutterBevelData;
    const int32_t position = rimless ? NBevelPosition::Standard : mBevelPosition;
    switch (position) {
        case NBevelPosition::Automatic:
            return std::make_unique<NAutoBevel>(*this, cutter, mBevelOffset);
        case NBevelPosition::Back:
            return std::make_unique<NBackBevel>(*this, cutter, mBevelOffset);
        case NBevelPosition::Base:
        case NBevelPosition::BasePct:
            return std::make_unique<NBaseBevel>(*this, cutter, *mEdge, mBevelOffset, false);
        case NBevelPosition::Fixed:
            return std::make_unique<NFixedBevel>(*this, cutter, mBevelOffset, GetBevelModifier(),
                                                 nullptr);
        case NBevelPosition::Percent:
            return std::make_unique<NPercentBevel>(*this, cutter, mBevelOffset);
        // Front, Center and Executive have no case of their own and get the centre rule here.
        default:
            return std::make_unique<NCenterBevel>(*this, cutter, mBevelOffset);
    }
}

void NLens::RebuildBevelRule(bool rimless) {
    // A shelf rule that follows the bevel rule must not outlive it: it is rebuilt on the new
    // bevel rule right away, whoever rebuilds the bevel rule.
    const bool shelfFollows = mShelfRule && (mShelfRule->FollowsRule(mBevel.get()) ||
                                             mShelfPosition == NShelfPosition::Bevel);
    // The shelf rule goes first: for NShelfPosition::Bevel it was built with the raw pointer
    // mBevel.get(), which dangles once mBevel is reset. The test above must also run while the old
    // bevel rule still exists. A lens without a shelf rule does not gain one here.
    if (shelfFollows) {
        mShelfRule.reset();
    }
    mBevel.reset();
    mBevel = MakeBevelRule(rimless);
    if (shelfFollows) {
        RebuildShelfRule();
    }
}

// Only an unset code takes the fallback; an unknown code is stored as it is.
void NLens::SetShelfPositionOr(int32_t code, int32_t fallback) {
    mShelfPosition = IsUnset(code) ? fallback : code;
}

void NLens::SetShelfPlacement(int32_t code, double value, double curve, int32_t fallback,
                              double defaultModifier) {
    SetShelfPositionOr(code, fallback);
    switch (mShelfPosition) {
        case NShelfPosition::Fixed:
        case NShelfPosition::Back:
        case NShelfPosition::Bevel:
            SetShelfModifier(value, defaultModifier);
            break;
        case NShelfPosition::Base:
            SetShelfModifier(value, defaultModifier);
            SetShelfCurve(curve);
            break;
        case NShelfPosition::Percent:
            SetShelfPercent(value);
            break;
        default:
            break;
    }
    // Comes after the values are stored, since MakeShelfRule passes the modifier to the rule by
    // constructor.
    RebuildShelfRule();
}

std::unique_ptr<NBevel> NLens::MakeShelfRule() const {
    const NCutterBevelData& cutter = *mCutterBevelData;
    switch (mShelfPosition) {
        case NShelfPosition::Fixed:
            return std::make_unique<NFixedBevel>(*this, cutter, mShelfOffset, GetShelfModifier(),
                                                 nullptr);
        case NShelfPosition::Base:
            return std::make_unique<NBaseBevel>(*this, cutter, *mEdge, mShelfOffset, true);
        // Ties the rule to the current bevel rule. The pointer does not own it, so
        // RebuildBevelRule has to renew this rule whenever the bevel rule changes. Without a bevel
        // rule it is null and the call equals the Fixed one.
        case NShelfPosition::Bevel:
            return std::make_unique<NFixedBevel>(*this, cutter, mShelfOffset, GetShelfModifier(),
                                                 mBevel.get());
        default:
            return nullptr;
    }
}

void NLens::RebuildShelfRule() {
    mShelfRule.reset();
    mShelfRule = MakeShelfRule();
}

// Linear interpolation between the heights at 0, 90, 180 and 270 degrees, angle in radians. With 4
// at 0 and 2 at the top, an angle of pi/4 gives 4 + (2 - 4) * 0.5 = 3.
double NLens::InterpolateShelfHeight(int32_t eye, double angle) const {
    // An infinite angle would keep the loops below running for ever, as subtracting a turn leaves
    // it infinite.
    if (std::isfinite(angle)) {
        if (angle >= kTwoPi) {
            angle -= kTwoPi * std::floor(angle / kTwoPi);
        } else if (angle < 0.0) {
            // Adds as many whole turns as needed: -pi/2 gives ceil(0.25) = 1 turn and becomes
            // 3pi/2.
            angle += kTwoPi * std::ceil(-angle / kTwoPi);
        }
        // Catches rounding: -1e-20 plus one turn is exactly kTwoPi in double precision and has to
        // become 0.
        while (angle >= kTwoPi) {
            angle -= kTwoPi;
        }
        while (angle < 0.0) {
            angle += kTwoPi;
        }
    }
    const double nasal = GetShelfHeightNasal();
    const double temporal = GetShelfHeightTemporal();
    // The nasal side lies at angle 0 for 'R' and at 180 degrees for every other eye value.
    const double side0 = eye == 'R' ? nasal : temporal;
    const double side180 = eye == 'R' ? temporal : nasal;
    const double angles[5] = {0.0, kPi / 2.0, kPi, 3.0 * kPi / 2.0, kTwoPi};
    // The first height is repeated at the end so that the last quarter closes the circle without a
    // jump.
    const double heights[5] = {side0, GetShelfHeightTop(), side180, GetShelfHeightBottom(), side0};
    int q = 3;
    if (angle < kPi / 2.0) {
        q = 0;
    } else if (angle < kPi) {
        q = 1;
    } else if (angle < 3.0 * kPi / 2.0) {
        q = 2;
    }
    const double a0 = angles[q], a1 = angles[q + 1];
    const double h0 = heights[q], h1 = heights[q + 1];
    if (std::fabs(a1 - a0) < 1e-6) {
        return h0;
    }
    return h0 + (h1 - h0) * (angle - a0) / (a1 - a0);
}

// Replaces the shelf contour with the edge shape moved towards the centre, point by point along
// its own ray. With radius 30, angle 0 and height 2 the new radius is 28; withCutter and a cutter
// bevel height of 0.5 make it 27.5.
void NLens::BuildShelfFromHeights(int32_t eye, bool withCutter) {
    if (!mCanEditShelf) {
        return;
    }
    mShelf->GetShape()->Clear();
    const NListOfPoint2D* shape = mEdge->GetShape();
    const double c = GetCutterBevelHeight();
    for (uint32_t i = 0; i < mEdge->GetPointCount(); ++i) {
        const NPoint2D* p = shape->GetPoint(i);
        const double t = p->GetAngle();
        const double x = p->GetRadius() * std::cos(t);
        const double y = p->GetRadius() * std::sin(t);
        const double h = InterpolateShelfHeight(eye, t);
        // The absolute values leave the direction to the sign of x and y below, so a negative
        // height also moves the point inwards.
        double dx = std::fabs(std::cos(t) * h);
        double dy = std::fabs(std::sin(t) * h);
        if (withCutter) {
            dx += std::fabs(std::cos(t) * c);
            dy += std::fabs(std::sin(t) * c);
        }
        const double xs = x >= 0.0 ? x - dx : x + dx;
        const double ys = y >= 0.0 ? y - dy : y + dy;
        // The factor 200 / pi gives angles with 400 units to the circle: pi/2 becomes 100. atan2
        // yields negative angles for the lower half.
        mShelf->AddPoint(std::hypot(xs, ys), std::atan2(ys, xs) * 200.0 / kPi);
    }
    mShelf->Normalize();
}
