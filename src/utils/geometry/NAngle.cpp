#include "src/utils/geometry/NAngle.h"

#include <cmath>

namespace {

// The conversions pass through the full turn in extended precision and are rounded to a double
// once, so that a value set in one unit reads back the same in that unit.
constexpr long double kTurn = kTwoPi;
constexpr long double kInverseTurn = 1.0L / kTurn;

double FromRadians(double radians, long double unitsPerTurn) {
    return static_cast<double>(static_cast<long double>(radians) * unitsPerTurn * kInverseTurn);
}

double ToRadians(double value, long double inverseUnitsPerTurn) {
    return static_cast<double>(static_cast<long double>(value) * kTurn * inverseUnitsPerTurn);
}

// Beyond this many turns, repeated addition is replaced by a remainder: a whole turn no longer
// changes a value that large, and the loop would never end.
constexpr double kMaxLoopRadians = 1.0e4 * kTwoPi;

}  // namespace

NAngle& NAngle::SetValue(double value, int unit) {
    switch (unit) {
        case kTurns:
            return SetTurns(value);
        case kRadians:
            return SetRadians(value);
        case kDegrees:
            return SetDegrees(value);
        case kGrads:
            return SetGrads(value);
        default:
            return *this;
    }
}

NAngle& NAngle::SetTurns(double turns) {
    mRadians = static_cast<double>(static_cast<long double>(turns) * kTurn);
    return *this;
}

NAngle& NAngle::SetRadians(double radians) {
    mRadians = ToRadians(radians, kInverseTurn);
    return *this;
}

NAngle& NAngle::SetDegrees(double degrees) {
    mRadians = ToRadians(degrees, 1.0L / 360.0L);
    return *this;
}

NAngle& NAngle::SetGrads(double grads) {
    mRadians = ToRadians(grads, 0.0025L);
    return *this;
}

double NAngle::GetValue(int unit) const {
    switch (unit) {
        case kTurns:
            return GetTurns();
        case kRadians:
            return GetRadians();
        case kDegrees:
            return GetDegrees();
        case kGrads:
            return GetGrads();
        default:
            return 0.0;
    }
}

double NAngle::GetTurns() const {
    return FromRadians(mRadians, 1.0L);
}
double NAngle::GetRadians() const {
    return FromRadians(mRadians, kTurn);
}
double NAngle::GetDegrees() const {
    return FromRadians(mRadians, 360.0L);
}
double NAngle::GetGrads() const {
    return FromRadians(mRadians, 400.0L);
}

NAngle& NAngle::Normalize() {
    mRadians = NormalizeRadians(mRadians);
    return *this;
}

double NAngle::Sin() const {
    return std::sin(GetRadians());
}
double NAngle::Cos() const {
    return std::cos(GetRadians());
}

NAngle& NAngle::SetFromXY(double y, double x) {
    if (x == 0.0 && y == 0.0) {
        mRadians = 0.0;
        return *this;
    }
    return SetRadians(std::atan2(y, x));
}

double NormalizeRadians(double radians) {
    if (!std::isfinite(radians)) {
        return radians;
    }
    if (std::fabs(radians) > kMaxLoopRadians) {
        radians = std::fmod(radians, kTwoPi);
    }
    while (radians < 0.0) {
        radians += kTwoPi;
    }
    while (radians >= kTwoPi) {
        radians -= kTwoPi;
    }
    return radians;
}

double AngleOfXY(double x, double y) {
    if (x == 0.0 && y == 0.0) {
        return 0.0;
    }
    double a = std::atan2(y, x);
    if (a < 0.0) {
        a += kTwoPi;
    }
    return a;
}

double SafeAtan2(double y, double x) {
    if (x == 0.0 && y == 0.0) {
        return 0.0;
    }
    return std::atan2(y, x);
}

double AngularDistance(double a, double b) {
    const double d = std::fabs(NormalizeRadians(a) - NormalizeRadians(b));
    return d > kPi ? kTwoPi - d : d;
}

void SignedAngularDistance(double a, double b, double& accumulator) {
    double d = AngularDistance(a, b);
    if (a > b && std::fabs(a - b) < kPi) {
        d = -d;
    }
    accumulator += d;
}

namespace {

double ConvertUnits(int code, double other) {
    switch (code) {
        case kConvertTurns:
            return 1.0;
        case kConvertDegrees:
            return 360.0;
        case kConvertRadians:
            return kTwoPi;
        case kConvertGrads:
            return 400.0;
        default:
            return other;
    }
}

}  // namespace

double ConvertAngle(double x, int from, int to) {
    if (from == to) {
        return x;
    }
    return x * ConvertUnits(to, 0.0) / ConvertUnits(from, 1.0);
}
