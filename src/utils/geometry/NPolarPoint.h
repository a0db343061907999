#pragma once
// The polar point types of the lens model: an angle (radians, counter-clockwise from the
// positive x axis, not normalised unless asked) and a radius in mm about the lens centre.
// NPoint3D adds a height z and NPoint4D a fourth value that its users fill.
// Not to be confused with NUtils::NPoint2D/NPoint3D (NUtilsPoint.h): cartesian points of the
// core library that keep a polar copy in step.

#include "src/utils/geometry/NAngle.h"

class NPoint2D {
public:
    // From cartesian coordinates; the origin is stored as angle 1.0 and radius 0.
    explicit NPoint2D(double x = 0.0, double y = 0.0) { SetXY(x, y); }
    // From polar form, the angle in a ConvertAngle unit (0 turns, 1 degrees, 2 radians, 3 grads).
    NPoint2D(double angle, double radius, int unit)
        : mAngle(ConvertAngle(angle, unit, kConvertRadians)), mRadius(radius) {}
    NPoint2D(const NPoint2D&) = default;
    NPoint2D& operator=(const NPoint2D&) = default;
    virtual ~NPoint2D() = default;

    double GetAngle() const { return mAngle; }
    double GetRadius() const { return mRadius; }
    void SetAngle(double radians) { mAngle = radians; }
    void SetRadius(double radius) { mRadius = radius; }

    double GetX() const;
    double GetY() const;
    void SetXY(double x, double y);

    void Rotate(double delta) { mAngle += delta; }
    // Brings the angle into [0, 2*pi).
    void NormalizeAngle();

    static double Distance(const NPoint2D& a, const NPoint2D& b);

private:
    double mAngle = 0.0;
    double mRadius = 0.0;
};

class NPoint3D : public NPoint2D {
public:
    NPoint3D() = default;
    NPoint3D(double x, double y, double z) : NPoint2D(x, y), mZ(z) {}
    NPoint3D(double angle, double radius, int unit, double z)
        : NPoint2D(angle, radius, unit), mZ(z) {}
    // The copy is rebuilt from the other point's x and y, so its angle is derived again (in
    // (-pi, pi], 1.0 at the origin).
    NPoint3D(const NPoint3D& other) : NPoint2D(other.GetX(), other.GetY()), mZ(other.mZ) {}
    NPoint3D& operator=(const NPoint3D&) = default;
    ~NPoint3D() override = default;

    double GetZ() const { return mZ; }
    void SetZ(double z) { mZ = z; }

private:
    double mZ = 0.0;
};

class NPoint4D : public NPoint3D {
public:
    NPoint4D() = default;
    NPoint4D(double angle, double radius, int unit, double z, double w)
        : NPoint3D(angle, radius, unit, z), mW(w) {}
    NPoint4D(const NPoint4D&) = default;
    NPoint4D& operator=(const NPoint4D&) = default;
    ~NPoint4D() override = default;

    double GetW() const { return mW; }
    void SetW(double w) { mW = w; }

private:
    double mW = 0.0;
};
