#pragma once
// Cartesian points of the core library, kept in both cartesian and polar form: setting one form
// brings the other up to date. Drill features, edge profiles, bevel rules and the lens view build
// their profiles and meshes from them.
//
// Two point families live side by side in this folder. These, in namespace NUtils, are cartesian
// points that keep a polar copy in step. The global NPoint2D..NPoint5D of NPolarPoint.h and
// NPoint5D.h are the lens model's polar points (angle and radius about the lens centre, plus
// heights, tilt and wrap) from which outlines and tool paths are built. They share names, not
// code: always name the NUtils family with its namespace.

#include <cstdint>

#include "src/utils/geometry/NAngle.h"

namespace NUtils {

class NPoint2D {
public:
    NPoint2D() { UpdatePolar(); }
    NPoint2D(double x, double y) : mX(x), mY(y) { UpdatePolar(); }
    // A copy takes the other point's x and y only; its tag starts at 0.
    NPoint2D(const NPoint2D& other) : mX(other.mX), mY(other.mY) { UpdatePolar(); }
    NPoint2D& operator=(const NPoint2D& other) = default;
    virtual ~NPoint2D() = default;

    double GetX() const { return mX; }
    double GetY() const { return mY; }
    double GetRadius() const { return mRadius; }
    NAngle GetAngle() const { return mAngle; }
    uint32_t GetTag() const { return mTag; }

    void SetXY(double x, double y);
    void SetX(double x);
    void SetY(double y);
    void SetPolar(double radius, const NAngle& angle);
    void SetRadius(double radius);
    void SetAngleRadians(double radians);
    void SetTag(uint32_t tag) { mTag = tag; }

    void UpdateCartesian();
    // The origin gets the angle 1.0 radian and radius 0.
    void UpdatePolar();

private:
    NAngle mAngle;
    double mRadius = 0.0;
    double mX = 0.0;
    double mY = 0.0;
    uint32_t mTag = 0;
};

class NPoint3D : public NPoint2D {
public:
    NPoint3D() = default;
    NPoint3D(double x, double y, double z) : NPoint2D(x, y), mZ(z) {}
    // Unlike a copy of NPoint2D, this copy keeps the tag.
    NPoint3D(const NPoint3D& other) : NPoint2D(other), mZ(other.mZ) { SetTag(other.GetTag()); }
    NPoint3D& operator=(const NPoint3D& other) = default;
    ~NPoint3D() override = default;

    double GetZ() const { return mZ; }
    void SetZ(double z) { mZ = z; }
    void SetXYZ(double x, double y, double z);

    static double Distance(const NPoint3D& a, const NPoint3D& b);

private:
    double mZ = 0.0;
};

}  // namespace NUtils
