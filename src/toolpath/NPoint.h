#pragma once
// The shape point in which the cycle phases keep their outlines and hand them to the tool-path
// processors: a point with its height, tilt and wrap, the base point it was derived from and the
// final point of the finished outline, each in Cartesian and polar form kept in step, and a few
// values the phases use for their own bookkeeping.
//
// Polar angles lie in (-pi, pi]. Lengths are mm, angles radians.

#include <cstdint>

class NPoint {
public:
    NPoint() = default;

    // Brings an angle into (-pi, pi] by whole turns.
    static double NormalizeAngle(double angle);

    // The angle is brought into (-pi, pi]; X and Y follow.
    void SetPolar(double radius, double angle);
    // Radius and angle follow; the origin gets radius and angle 0.
    void SetXY(double x, double y);
    void SetBasePolar(double radius, double angle);
    void SetBaseXY(double x, double y);
    void SetFinalPolar(double radius, double angle);
    void SetFinalXY(double x, double y);

    void SetZ(double z) { mZ = z; }
    void SetTilt(double tilt) { mTilt = tilt; }
    void SetWrap(double wrap) { mWrap = wrap; }

    double GetX() const { return mX; }
    double GetY() const { return mY; }
    double GetZ() const { return mZ; }
    double GetRadius() const { return mRadius; }
    double GetAngle() const { return mAngle; }
    double GetTilt() const { return mTilt; }
    double GetWrap() const { return mWrap; }
    double GetBaseX() const { return mBaseX; }
    double GetBaseY() const { return mBaseY; }
    double GetBaseRadius() const { return mBaseRadius; }
    double GetBaseAngle() const { return mBaseAngle; }
    double GetFinalX() const { return mFinalX; }
    double GetFinalY() const { return mFinalY; }
    double GetFinalRadius() const { return mFinalRadius; }
    double GetFinalAngle() const { return mFinalAngle; }

    void ClearIndex() { mIndex = 0; }
    void SetIndex(int32_t index) { mIndex = index; }
    void IncrementIndex() { ++mIndex; }
    int32_t GetIndex() const { return mIndex; }
    void ClearCount() { mCount = 0; }
    void IncrementCount() { ++mCount; }
    int32_t GetCount() const { return mCount; }
    void SetTag() { mTag = 1; }
    bool IsTagged() const { return mTag != 0; }
    void SetCorner() { mCorner = 1; }
    void ClearCorner() { mCorner = 0; }
    bool IsCorner() const { return mCorner != 0; }
    void SetValueA(double value) { mValueA = value; }
    double GetValueA() const { return mValueA; }
    void SetValueB(double value) { mValueB = value; }
    double GetValueB() const { return mValueB; }

    // Exactly the same X and Y.
    bool EqualsXY(const NPoint& other) const { return mX == other.mX && mY == other.mY; }
    bool DiffersXY(const NPoint& other) const { return !EqualsXY(other); }

private:
    double mX = 0.0;
    double mY = 0.0;
    double mZ = 0.0;
    double mRadius = 0.0;
    double mAngle = 0.0;
    double mTilt = 0.0;
    double mWrap = 0.0;
    double mBaseX = 0.0;
    double mBaseY = 0.0;
    double mBaseRadius = 0.0;
    double mBaseAngle = 0.0;
    double mFinalX = 0.0;
    double mFinalY = 0.0;
    double mFinalRadius = 0.0;
    double mFinalAngle = 0.0;
    int32_t mIndex = 0;
    int32_t mCount = 0;
    uint8_t mTag = 0;
    uint8_t mCorner = 0;
    double mValueA = 0.0;
    double mValueB = 0.0;
};
