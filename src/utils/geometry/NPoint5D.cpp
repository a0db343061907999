#include "src/utils/geometry/NPoint5D.h"

#include <charconv>
#include <cmath>

namespace {

// The value as printed with 6 decimals and read back: the nearest multiple of 0.000001 of the
// exact binary value, a tie going to the even multiple.
double RoundToMicro(double value) {
    if (!std::isfinite(value)) {
        return value;
    }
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

// The point has three polar pairs (the point itself, its base and its final position); these
// convert one pair to and from cartesian coordinates.
double XOf(double radius, const NAngle& angle) {
    return std::cos(angle.GetRadians()) * radius;
}
double YOf(double radius, const NAngle& angle) {
    return std::sin(angle.GetRadians()) * radius;
}
void SetPolarFromXY(double x, double y, double& radius, NAngle& angle) {
    radius = std::hypot(x, y);
    angle.SetFromXY(y, x);
}

}  // namespace

NPoint5D::NPoint5D(double x, double y, double z, const NAngle& tilt, const NAngle& wrap) {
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
    return XOf(mRadius, mAngle);
}
double NPoint5D::GetY() const {
    return YOf(mRadius, mAngle);
}

void NPoint5D::Set(double radius, const NAngle& angle) {
    mRadius = radius;
    mAngle = angle;
}

void NPoint5D::SetXY(double x, double y) {
    SetPolarFromXY(x, y, mRadius, mAngle);
}

double NPoint5D::GetBaseX() const {
    return XOf(mBaseRadius, mBaseAngle);
}
double NPoint5D::GetBaseY() const {
    return YOf(mBaseRadius, mBaseAngle);
}

void NPoint5D::SetBase(double radius, const NAngle& angle) {
    mBaseRadius = radius;
    mBaseAngle = angle;
}

void NPoint5D::SetBaseXY(double x, double y) {
    SetPolarFromXY(x, y, mBaseRadius, mBaseAngle);
}

double NPoint5D::GetFinalX() const {
    return RoundToMicro(XOf(mFinalRadius, mFinalAngle));
}

double NPoint5D::GetFinalY() const {
    return RoundToMicro(YOf(mFinalRadius, mFinalAngle));
}

void NPoint5D::SetFinal(double radius, const NAngle& angle) {
    mFinalRadius = radius;
    mFinalAngle = angle;
}

void NPoint5D::SetFinalXY(double x, double y) {
    SetPolarFromXY(x, y, mFinalRadius, mFinalAngle);
}
