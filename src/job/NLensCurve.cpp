/*
 * Describes a lens surface by a base curve, a cross curve at right angles to it and a prism tilt,
 * and computes its height at a polar position. GetSurfaceHeight joins the steps: GetMeridianCurve
 * blends the two curves for the angle, GetSag turns the result into a depth through the tool
 * index, and GetPrismHeight supplies the tilt through the prism index. Unset inputs drop out:
 * without a base curve the sag is 0, and without a prism or its axis there is no tilt.
 */
#include "src/job/NLensCurve.h"

#include <cmath>

#include "src/job/NJobXmlFields.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NNumberText.h"
#include "src/utils/io/NXml.h"

using NUtils::IsUnset;
using NUtils::kUnsetReal;

// Works in both directions, since radius and curve are each (n - 1) * 1000 divided by the other:
// at index 1.53, 6 gives 88.33 and 88.33 gives 6. A value close to zero is replaced by 0.001 with
// its sign, so a flat curve gives a large finite radius.
double CurveRadiusConversion(double value, double index) {
    const double n = static_cast<double>(static_cast<float>(index));
    double divisor = value;
    if (std::fabs(value) < 0.0001) {
        divisor = value >= 0.0 ? 0.001 : -0.001;
    }
    return (n - 1.0) * 1000.0 / divisor;
}

NLensCurve::NLensCurve() {
    Initialize();
}

// Equal base and cross curves make a sphere, on which the layout axis has no effect. Initialize
// has to come first, because it would wipe values set before it.
NLensCurve::NLensCurve(double curve, double index) {
    Initialize();
    SetBaseCurve(curve);
    SetCrossCurve(curve);
    SetLayoutAxis(0.0);
    SetPrism(0.0);
    SetPrismAxis(0.0);
    mToolIndex = index;
    mPrismIndex = index;
}

NLensCurve::NLensCurve(double baseCurve, double crossCurve, double layoutAxis, double toolIndex,
                       double prism, double prismAxis, double prismIndex) {
    Initialize();
    SetBaseCurve(baseCurve);
    SetCrossCurve(crossCurve);
    SetLayoutAxis(layoutAxis);
    SetPrism(prism);
    SetPrismAxis(prismAxis);
    mToolIndex = toolIndex;
    mPrismIndex = prismIndex;
}

void NLensCurve::Initialize() {
    mBaseCurve.Init(kUnsetReal, -30.0, 30.0, "BaseCurve");
    mCrossCurve.Init(kUnsetReal, -30.0, 30.0, "CrossCurve");
    mLayoutAxis.Init(kUnsetReal, 0.0, 360.0, "LayoutAxis");
    mPrism.Init(kUnsetReal, -30.0, 30.0, "Prism");
    mPrismAxis.Init(kUnsetReal, -360.0, 360.0, "PrismAxis");
    // Passing unset stores kDefaultIndex, so the height formulas have an index from the start.
    SetToolIndex(kUnsetReal);
    SetPrismIndex(kUnsetReal);
}

void NLensCurve::SetBaseCurve(double value) {
    mBaseCurve.SetValue(value, true, 0, true);
}
void NLensCurve::SetCrossCurve(double value) {
    mCrossCurve.SetValue(value, true, 0, true);
}
void NLensCurve::SetLayoutAxis(double value) {
    mLayoutAxis.SetValue(value, true, 0, true);
}
void NLensCurve::SetPrism(double value) {
    mPrism.SetValue(value, true, 0, true);
}
void NLensCurve::SetPrismAxis(double value) {
    mPrismAxis.SetValue(value, true, 0, true);
}

void NLensCurve::SetBaseCurveOr(double a, double b) {
    SetBaseCurve(IsUnset(a) ? b : a);
}
void NLensCurve::SetPrismOr(double a, double b) {
    SetPrism(IsUnset(a) ? b : a);
}
void NLensCurve::SetPrismAxisOr(double a, double b) {
    SetPrismAxis(IsUnset(a) ? b : a);
}

namespace {
// Zero counts as set: unset, 0 and 6 give 0. The last choice is returned even when it is unset
// too.
double FirstSetOf(double a, double b, double c) {
    if (!IsUnset(a)) {
        return a;
    }
    if (!IsUnset(b)) {
        return b;
    }
    return c;
}
}  // namespace

void NLensCurve::SetBaseCurveFromChoices(double a, double b, double c) {
    SetBaseCurve(FirstSetOf(a, b, c));
}
void NLensCurve::SetCrossCurveFromChoices(double a, double b, double c) {
    SetCrossCurve(FirstSetOf(a, b, c));
}

void NLensCurve::SetToolIndex(double index) {
    mToolIndex = IsUnset(index) ? kDefaultIndex : index;
}
void NLensCurve::SetPrismIndex(double index) {
    mPrismIndex = IsUnset(index) ? kDefaultIndex : index;
}

double NLensCurve::GetBaseCurve() const {
    return ValueOrUnset(mBaseCurve);
}
double NLensCurve::GetCrossCurve() const {
    return ValueOrUnset(mCrossCurve);
}
double NLensCurve::GetLayoutAxis() const {
    return ValueOrUnset(mLayoutAxis);
}
double NLensCurve::GetPrism() const {
    return ValueOrUnset(mPrism);
}
double NLensCurve::GetPrismAxis() const {
    return ValueOrUnset(mPrismAxis);
}
double NLensCurve::GetCenterHeight() const {
    return 0.0;
}
double NLensCurve::GetRating() const {
    return 99999.0;
}
bool NLensCurve::IsValid() const {
    return true;
}

// Leaves the result point untouched, so callers must test the answer before reading it.
bool NLensCurve::IntersectSegment(const NPoint3D&, const NPoint3D&, NPoint3D&) const {
    return false;
}

// The base curve holds along the layout axis and the cross curve 90 degrees from it, with a
// squared-sine blend between: base 4 and cross 6 give 5 at 45 degrees from the axis. Without a
// cross curve the base holds at every angle; an unset axis counts as 0.
double NLensCurve::GetMeridianCurve(double angle) const {
    double base = 0.0;
    if (!IsPresent(mBaseCurve, base)) {
        return 0.0;
    }
    double cross = 0.0;
    if (!IsPresent(mCrossCurve, cross)) {
        return base;
    }
    // Into (-180, 180] by half turns; the squared sine below repeats every half turn.
    if (std::isfinite(angle)) {
        if (angle > 180.0) {
            angle -= 180.0 * std::ceil((angle - 180.0) / 180.0);
        } else if (angle <= -180.0) {
            angle += 180.0 * (std::floor((-180.0 - angle) / 180.0) + 1.0);
        }
    }
    if (double axis = 0.0; IsPresent(mLayoutAxis, axis)) {
        angle -= axis;
    }
    const double s = std::sin(ConvertAngle(angle, kConvertDegrees, kConvertRadians));
    return base + (cross - base) * s * s;
}

double NLensCurve::GetRadiusForCurve(double curve) const {
    return (mToolIndex - 1.0) * 1000.0 / curve;
}

// Depth of a circular arc: at tool index 1.53, curve 6 has r = 88.33, and a radius of 30 gives
// 5.25. Curve 0 must return early, because GetRadiusForCurve divides by it.
double NLensCurve::GetSag(double curve, double radius) const {
    if (curve == 0.0) {
        return 0.0;
    }
    const double sign = curve < 0.0 ? -1.0 : 1.0;
    const double r = GetRadiusForCurve(std::fabs(curve));
    // Past the end of the arc the square root would get a negative number, so the depth stops at
    // r.
    if (radius > r) {
        return r * sign;
    }
    return (r - std::sqrt(r * r - radius * radius)) * sign;
}

// Height of a thin wedge, largest along the prism axis, zero across it and negative on the
// opposite side. Prism 2 at radius 30 with index 1.5 gives 2 * 30 / 50 = 1.2 on the axis.
double NLensCurve::GetPrismHeight(double angle, double radius) const {
    double prism = 0.0;
    double axis = 0.0;
    if (!IsPresent(mPrism, prism) || !IsPresent(mPrismAxis, axis) || IsUnset(mPrismIndex)) {
        return 0.0;
    }
    const double d = ConvertAngle(axis - angle, kConvertDegrees, kConvertRadians);
    return std::cos(d) * prism * radius / ((mPrismIndex - 1.0) * 100.0);
}

double NLensCurve::GetSurfaceHeight(double angle, double radius, bool addSag) const {
    const double curve = GetMeridianCurve(angle);
    double sag = GetSag(curve, radius);
    if (!addSag) {
        sag = -sag;
    }
    return GetPrismHeight(angle, radius) + sag;
}

void NLensCurve::WriteXml(NUtils::NXmlElement& element) const {
    NJobXml::AddSetReal(element, "BaseCurve", NJobXml::StoredReal(mBaseCurve), 2);
    NJobXml::AddSetReal(element, "CrossCurve", NJobXml::StoredReal(mCrossCurve), 2);
    NJobXml::AddSetReal(element, "LayoutAxis", NJobXml::StoredReal(mLayoutAxis), 2);
    NJobXml::AddSetReal(element, "Prism", NJobXml::StoredReal(mPrism), 2);
    NJobXml::AddSetReal(element, "PrismAxis", NJobXml::StoredReal(mPrismAxis), 2);
    NJobXml::AddSetReal(element, "ToolIndex", mToolIndex, 3);
    NJobXml::AddSetReal(element, "PrismIndex", mPrismIndex, 3);
}

// Nothing is cleared beforehand, so call Initialize first when a used curve must not keep earlier
// values. The names have to match those in WriteXml.
void NLensCurve::ReadXml(const NUtils::NXmlElement& element) {
    NJobXml::ReadPresentReal(element, "BaseCurve", [this](double v) { SetBaseCurve(v); });
    NJobXml::ReadPresentReal(element, "CrossCurve", [this](double v) { SetCrossCurve(v); });
    NJobXml::ReadPresentReal(element, "LayoutAxis", [this](double v) { SetLayoutAxis(v); });
    NJobXml::ReadPresentReal(element, "Prism", [this](double v) { SetPrism(v); });
    NJobXml::ReadPresentReal(element, "PrismAxis", [this](double v) { SetPrismAxis(v); });
    NJobXml::ReadPresentReal(element, "ToolIndex", [this](double v) { SetToolIndex(v); });
    NJobXml::ReadPresentReal(element, "PrismIndex", [this](double v) { SetPrismIndex(v); });
}
