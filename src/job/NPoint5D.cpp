/*
 * Holds a point in three separate polar positions (current, base and final) and converts each to
 * and from Cartesian coordinates. Radius and angle are what is stored; X and Y are computed at
 * each call. Only the final coordinates are rounded, by way of a decimal text.
 */
#include "src/job/NPoint5D.h"

#include <charconv>
#include <cmath>

namespace {

// The value as printed with 6 decimals and read back: the nearest multiple of 0.000001 of the
// exact binary value, a tie going to the even multiple.
double RoundToMicro(double value) {
    // Infinity and NaN have no decimal digits to round, so they pass through unchanged.
    if (!std::isfinite(value)) {
        return value;
    }
    // Large enough for every finite double: at most 309 digits before the point, plus a sign, the
    // point and 6 decimals.
    char text[400];
    const auto printed =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 6);
    if (printed.ec != std::errc()) {
        return value;
    }
    double rounded = value;
    std::from_chars(text, printed.ptr, rounded);
    return rounded;
}

}  // namespace

NPoint5D::NPoint5D(double x, double y, double z, const NAngle& tilt, const NAngle& wrap) {
    // Puts the base and final positions at their defaults, as the arguments give only the current
    // one.
    Clear();
    SetXY(x, y);
    mZ = z;
    mTilt = tilt;
    mWrap = wrap;
}

void NPoint5D::Clear() {
    *this = NPoint5D();
}

double NPoint5D::GetX() const {
    return std::cos(mAngle.GetRadians()) * mRadius;
}
double NPoint5D::GetY() const {
    return std::sin(mAngle.GetRadians()) * mRadius;
}

void NPoint5D::Set(double radius, const NAngle& angle) {
    mRadius = radius;
    mAngle = angle;
}

void NPoint5D::SetXY(double x, double y) {
    mRadius = std::hypot(x, y);
    mAngle.SetFromXY(y, x);
}

double NPoint5D::GetBaseX() const {
    return std::cos(mBaseAngle.GetRadians()) * mBaseRadius;
}
double NPoint5D::GetBaseY() const {
    return std::sin(mBaseAngle.GetRadians()) * mBaseRadius;
}

void NPoint5D::SetBase(double radius, const NAngle& angle) {
    mBaseRadius = radius;
    mBaseAngle = angle;
}

void NPoint5D::SetBaseXY(double x, double y) {
    mBaseRadius = std::hypot(x, y);
    mBaseAngle.SetFromXY(y, x);
}

double NPoint5D::GetFinalX() const {
    // The rounding removes the noise of the trigonometry, so 5.000000000000001 is returned as 5.
    // The stored radius and angle keep their full precision.
    return RoundToMicro(std::cos(mFinalAngle.GetRadians()) * mFinalRadius);
}

double NPoint5D::GetFinalY() const {
    return RoundToMicro(std::sin(mFinalAngle.GetRadians()) * mFinalRadius);
}

void NPoint5D::SetFinal(double radius, const NAngle& angle) {
    mFinalRadius = radius;
    mFinalAngle = angle;
}

void NPoint5D::SetFinalXY(double x, double y) {
    mFinalRadius = std::hypot(x, y);
    mFinalAngle.SetFromXY(y, x);
}
