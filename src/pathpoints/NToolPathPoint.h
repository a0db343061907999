#pragma once
// One machine-ready point of a tool path: the positions of the five axes (X, Y, Z in mm; A, B,
// C in radians) with the velocities through the point, the feed and the time of the segment that
// ends at it, two values the G-code generator reads ("X Rotation", "Z Rotation"), the base point
// (the lens-shape point the tool works on) and a flag byte for probing paths.
//
// The timing operations measure a segment in the base point, Z and C (or in the shape points
// given), not in the point's own X and Y: the general conversion puts the distance from the lens
// centre into X and leaves Y at 0, so the planar motion lives in the base point and the C axis.
//
// Units: feeds are given in metres per minute and kept in mm per second; segment times are
// seconds; X, Y and Z velocities are mm per second; the C velocity is always degrees per second,
// whichever operation wrote it.

#include <cstdint>

class NPoint5D;
class NPhaseToolPath;

class NToolPathPoint {
public:
    NToolPathPoint() = default;
    virtual ~NToolPathPoint() = default;
    NToolPathPoint(const NToolPathPoint&) = default;
    NToolPathPoint& operator=(const NToolPathPoint&) = default;

    // Segments shorter than this are too short to keep, unless forced.
    static constexpr double kMinSegmentLength = 0.00001;
    // Base points closer than this are measured by their points instead (shape-point timing).
    static constexpr double kMinBaseDistance = 0.05;

    double GetX() const { return mX; }
    double GetY() const { return mY; }
    double GetZ() const { return mZ; }
    double GetA() const { return mA; }
    double GetB() const { return mB; }
    double GetC() const { return mC; }
    double GetXVelocity() const { return mXVelocity; }
    double GetYVelocity() const { return mYVelocity; }
    double GetZVelocity() const { return mZVelocity; }
    double GetAVelocity() const { return mAVelocity; }
    double GetBVelocity() const { return mBVelocity; }
    // Degrees per second.
    double GetCVelocity() const { return mCVelocity; }
    // mm per second.
    double GetFeedRate() const { return mFeedRate; }
    double GetValue2() const { return mValue2; }
    double GetSegmentTime() const { return mSegmentTime; }
    double GetXRotation() const { return mXRotation; }
    double GetZRotation() const { return mZRotation; }
    double GetBaseX() const { return mBaseX; }
    double GetBaseY() const { return mBaseY; }
    uint8_t GetFlag() const { return mFlag; }

    void SetX(double x) { mX = x; }
    void SetY(double y) { mY = y; }
    void SetZ(double z) { mZ = z; }
    void SetA(double a) { mA = a; }
    void SetB(double b) { mB = b; }
    void SetC(double c) { mC = c; }
    void SetValue2(double value) { mValue2 = value; }
    void SetRotations(double xRotation, double zRotation) {
        mXRotation = xRotation;
        mZRotation = zRotation;
    }
    void SetAll(double x, double y, double z, double a, double b, double c, double baseX,
                double baseY);
    void SetBase(double baseX, double baseY) {
        mBaseX = baseX;
        mBaseY = baseY;
    }

    // Copies every field of point index of the path (the index lies below its count). Defined
    // with the path (src/toolpath/NPhaseToolPath.cpp): only a user of paths calls it.
    void CopyFromPath(const NPhaseToolPath& path, uint32_t index);

    // The segment from the previous point (none for the first point of a path) at the feed in
    // metres per minute, measured in base X/Y, Z and C. False when it is shorter than
    // kMinSegmentLength and not forced: the point is to be dropped, and nothing but the feed rate
    // has changed.
    bool ComputeSegment(const NToolPathPoint* previous, double feed, bool force);
    // The segment measured between the shape points the tool-path points were made from: their
    // base points, or the points themselves when the base points lie closer than
    // kMinBaseDistance; Z from the tool-path points.
    bool ComputeSegmentFromShapePoints(const NToolPathPoint* previous, double feed,
                                       const NPoint5D& current, const NPoint5D& previousShape);
    // As ComputeSegmentFromShapePoints, always between the points themselves and without Z in
    // the length (shelving paths).
    bool ComputeSegmentPlanar(const NToolPathPoint* previous, double feed, const NPoint5D& current,
                              const NPoint5D& previousShape);
    // The velocities through this point of a finished path, from the segments that meet at it:
    // the one from the previous point (this point's segment time) and the one to the next point
    // (the next point's segment time). The first and the last point of a path stand still.
    void ComputeSegmentTiming(const NToolPathPoint* previous, const NToolPathPoint* next);

protected:
    uint8_t mFlag = 0;

private:
    bool FinishShapeSegment(const NToolPathPoint* previous, double feed, double planar, bool withZ);
    void SetSegmentVelocities(double dx, double dy, double dz, double dc);

    double mX = 0.0;
    double mY = 0.0;
    double mZ = 0.0;
    double mA = 0.0;
    double mB = 0.0;
    double mC = 0.0;
    double mXVelocity = 0.0;
    double mYVelocity = 0.0;
    double mZVelocity = 0.0;
    double mAVelocity = 0.0;
    double mBVelocity = 0.0;
    double mCVelocity = 0.0;
    double mFeedRate = 0.0;
    double mValue2 = 0.0;
    double mSegmentTime = 0.0;
    double mXRotation = 0.0;
    double mZRotation = 0.0;
    double mBaseX = 0.0;
    double mBaseY = 0.0;
};

// A tool-path point that carries a probe value; probing phases flag the points the G-code
// generator probes at.
class NProbePathPoint : public NToolPathPoint {
public:
    NProbePathPoint() = default;
    NProbePathPoint(double x, double y, double z, double a, double b, double c, double probeValue);

    void SetProbeValue(double value) { mProbeValue = value; }
    double GetProbeValue() const { return mProbeValue; }
    void SetProbeFlag() { mFlag = 1; }
    void ClearProbeFlag() { mFlag = 0; }

private:
    double mProbeValue = 0.0;
};
