/*
 * Keeps the Cartesian and polar forms of a point's three positions in step. Each setter passes its
 * own four fields to one of two shared helpers, so setting one position leaves the other two
 * alone.
 */
#include "src/toolpath/NPoint.h"

#include <cmath>

#include "src/utils/geometry/NAngle.h"

namespace {

// Beyond this many turns the angle is first reduced with fmod, so that a wild value costs no
// long loop; below it, whole turns are taken off one by one.
constexpr double kLoopLimit = 1.0e6;

void FromPolar(double radius, double angle, double& x, double& y, double& r, double& a) {
    a = NPoint::NormalizeAngle(angle);
    r = radius;
    x = radius * std::cos(a);
    y = radius * std::sin(a);
}

void FromXY(double x, double y, double& px, double& py, double& r, double& a) {
    px = x;
    py = y;
    // The origin is handled apart because atan2 can answer pi for signed zeros.
    if (x == 0.0 && y == 0.0) {
        r = 0.0;
        a = 0.0;
        return;
    }
    r = std::hypot(x, y);
    a = std::atan2(y, x);
}

}  // namespace

double NPoint::NormalizeAngle(double angle) {
    // Infinity would never leave the loops below, since subtracting a turn does not change it.
    if (!std::isfinite(angle)) {
        return angle;
    }
    if (std::fabs(angle) > kLoopLimit) {
        angle = std::fmod(angle, kTwoPi);
    }
    while (angle > kPi) {
        angle -= kTwoPi;
    }
    // The lower limit is excluded, so -pi becomes pi. An angle of 7.0 loses one turn and ends at
    // about 0.717.
    while (angle <= -kPi) {
        angle += kTwoPi;
    }
    return angle;
}

void NPoint::SetPolar(double radius, double angle) {
    FromPolar(radius, angle, mX, mY, mRadius, mAngle);
}

void NPoint::SetXY(double x, double y) {
    FromXY(x, y, mX, mY, mRadius, mAngle);
}

void NPoint::SetBasePolar(double radius, double angle) {
    FromPolar(radius, angle, mBaseX, mBaseY, mBaseRadius, mBaseAngle);
}

void NPoint::SetBaseXY(double x, double y) {
    FromXY(x, y, mBaseX, mBaseY, mBaseRadius, mBaseAngle);
}

void NPoint::SetFinalPolar(double radius, double angle) {
    FromPolar(radius, angle, mFinalX, mFinalY, mFinalRadius, mFinalAngle);
}

void NPoint::SetFinalXY(double x, double y) {
    FromXY(x, y, mFinalX, mFinalY, mFinalRadius, mFinalAngle);
}
