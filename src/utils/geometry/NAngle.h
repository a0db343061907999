#pragma once
// Angles of the geometry: the value type NAngle, which keeps one angle in radians exactly as it
// was last set, and free functions on raw radian values. Angles grow counter-clockwise from the
// positive x axis, as the two-argument arc tangent gives them.
//
// Two unit numberings are in use and both are fixed by their callers:
//   NAngle::SetValue / GetValue: 0 turns, 1 radians, 2 degrees, 3 grads
//   ConvertAngle:                0 turns, 1 degrees, 2 radians, 3 grads

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;

class NAngle {
public:
    NAngle() = default;
    NAngle(double value, int unit) { SetValue(value, unit); }
    virtual ~NAngle() = default;

    NAngle(const NAngle&) = default;
    NAngle& operator=(const NAngle&) = default;

    // Unit codes of SetValue and GetValue; any other code sets nothing and reads 0.
    static constexpr int kTurns = 0;
    static constexpr int kRadians = 1;
    static constexpr int kDegrees = 2;
    static constexpr int kGrads = 3;

    NAngle& SetValue(double value, int unit);
    NAngle& SetTurns(double turns);
    NAngle& SetRadians(double radians);
    NAngle& SetDegrees(double degrees);
    NAngle& SetGrads(double grads);

    double GetValue(int unit) const;
    double GetTurns() const;
    double GetRadians() const;
    double GetDegrees() const;
    double GetGrads() const;

    // Brings the value into [0, 2*pi); a value that is not finite is left unchanged.
    NAngle& Normalize();

    double Sin() const;
    double Cos() const;

    // The direction of the point (x, y), y first as for atan2; the origin gives 0.
    NAngle& SetFromXY(double y, double x);

private:
    double mRadians = 0.0;
};

// Brings a raw radian value into [0, 2*pi) by whole turns, as NAngle::Normalize does.
double NormalizeRadians(double radians);

// The direction of (x, y) in [0, 2*pi); 0 for the origin.
double AngleOfXY(double x, double y);

// atan2(y, x) in (-pi, pi]; 0 for the origin.
double SafeAtan2(double y, double x);

// The unsigned distance between two directions, in [0, pi].
double AngularDistance(double a, double b);
inline double AngleDifference(double a, double b) {
    return AngularDistance(a, b);
}

// Adds the step from direction a to direction b to the accumulator: negative only when b is the
// smaller raw value and lies less than half a turn below a. Summed over points in increasing
// angle order it gives the angle travelled, also across the wrap.
void SignedAngularDistance(double a, double b, double& accumulator);

// Unit codes of ConvertAngle (note: not those of NAngle).
inline constexpr int kConvertTurns = 0;
inline constexpr int kConvertDegrees = 1;
inline constexpr int kConvertRadians = 2;
inline constexpr int kConvertGrads = 3;

double ConvertAngle(double x, int from, int to);
