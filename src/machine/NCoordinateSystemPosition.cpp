/*
 * Turns a stored position by its own C angle and measures straight-line distances between the
 * turned points. Both coordinate getters use the same polar form and Distance builds on them, so C
 * counts there while B does not. The two constructors take over a path point and turn its radians
 * into the degrees kept here.
 */
#include "src/machine/NCoordinateSystemPosition.h"

#include <cmath>
#include <numbers>

#include "src/pathpoints/NToolPathPoint.h"

namespace {}  // namespace

// The angle of the point in the plane is taken as it is, also on an axis: a point (0, 5) lies at
// 90 degrees, not at 0.
double NCoordinateSystemPosition::GetCartesianX() const {
    // With (0, 5) and mC 90 the angles add up to 180 degrees, so X is -5 and Y is 0 up to
    // rounding.
    const double r = std::sqrt(mX * mX + mY * mY);
    const double theta = std::atan2(mY, mX);
    return r * std::cos(theta + mC * std::numbers::pi / 180.0);
}

double NCoordinateSystemPosition::GetCartesianY() const {
    const double r = std::sqrt(mX * mX + mY * mY);
    const double theta = std::atan2(mY, mX);
    return r * std::sin(theta + mC * std::numbers::pi / 180.0);
}

double NCoordinateSystemPosition::Distance(const NCoordinateSystemPosition& a,
                                           const NCoordinateSystemPosition& b) {
    // Positions a full turn of C apart come out at distance 0.
    const double dx = a.GetCartesianX() - b.GetCartesianX();
    const double dy = a.GetCartesianY() - b.GetCartesianY();
    const double dz = a.mZ - b.mZ;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

NCS_SpindlePosition::NCS_SpindlePosition(const NToolPathPoint& point)
    : NCoordinateSystemPosition(point.GetX(), point.GetY(), point.GetZ(),
                                point.GetB() * 180.0 / std::numbers::pi,
                                point.GetC() * 180.0 / std::numbers::pi) {}

NCS_ProbePosition::NCS_ProbePosition(const NToolPathPoint& point)
    : NCoordinateSystemPosition(point.GetX(), point.GetY(), point.GetZ(),
                                point.GetB() * 180.0 / std::numbers::pi,
                                point.GetC() * 180.0 / std::numbers::pi) {}
