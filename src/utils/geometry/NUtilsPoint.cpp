/*
 * Keeps the two forms of a point in step: the cartesian setters funnel into SetXY and the polar
 * ones into SetPolar, each storing its own form before deriving the other.
 */
#include "src/utils/geometry/NUtilsPoint.h"

#include <cmath>

namespace NUtils {

void NPoint2D::SetXY(double x, double y) {
    mX = x;
    mY = y;
    UpdatePolar();
}

void NPoint2D::SetX(double x) {
    SetXY(x, mY);
}

void NPoint2D::SetY(double y) {
    SetXY(mX, y);
}

void NPoint2D::SetPolar(double radius, const NAngle& angle) {
    mRadius = radius;
    mAngle = angle;
    UpdateCartesian();
}

// The stored angle survives a radius of 0, so a later non-zero radius continues in the same
// direction.
void NPoint2D::SetRadius(double radius) {
    SetPolar(radius, mAngle);
}

void NPoint2D::SetAngleRadians(double radians) {
    SetPolar(mRadius, NAngle(radians, NAngle::kRadians));
}

void NPoint2D::UpdateCartesian() {
    mX = mAngle.Cos() * mRadius;
    mY = mAngle.Sin() * mRadius;
}

void NPoint2D::UpdatePolar() {
    // The origin has no direction of its own, so SetRadius(2) from here lands near (1.08, 1.68).
    if (mX == 0.0 && mY == 0.0) {
        mAngle.SetRadians(1.0);
        mRadius = 0.0;
        return;
    }
    mAngle.SetRadians(std::atan2(mY, mX));
    mRadius = std::sqrt(mX * mX + mY * mY);
}

void NPoint3D::SetXYZ(double x, double y, double z) {
    SetXY(x, y);
    mZ = z;
}

double NPoint3D::Distance(const NPoint3D& a, const NPoint3D& b) {
    const double dx = a.GetX() - b.GetX();
    const double dy = a.GetY() - b.GetY();
    const double dz = a.GetZ() - b.GetZ();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace NUtils
