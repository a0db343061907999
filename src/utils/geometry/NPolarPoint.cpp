#include "src/utils/geometry/NPolarPoint.h"

#include <cmath>

double NPoint2D::GetX() const {
    return std::cos(mAngle) * mRadius;
}

double NPoint2D::GetY() const {
    return std::sin(mAngle) * mRadius;
}

void NPoint2D::SetXY(double x, double y) {
    if (x == 0.0 && y == 0.0) {
        mAngle = 1.0;
        mRadius = 0.0;
        return;
    }
    mAngle = std::atan2(y, x);
    mRadius = std::sqrt(x * x + y * y);
}

void NPoint2D::NormalizeAngle() {
    mAngle = NormalizeRadians(mAngle);
}

double NPoint2D::Distance(const NPoint2D& a, const NPoint2D& b) {
    const double dx = a.GetX() - b.GetX();
    const double dy = a.GetY() - b.GetY();
    return std::sqrt(dx * dx + dy * dy);
}
