#pragma once
// A machine position: X, Y, Z in millimetres, B and C in degrees, in the frame its kind names:
// the axes' values, the tool tip on the lens, the probe tips, or a point relative to the probe
// pad. Plain values; a caller cannot hand a probe-tip position where axis values are expected.

class NToolPathPoint;

class NCoordinateSystemPosition {
public:
    NCoordinateSystemPosition() = default;
    NCoordinateSystemPosition(double x, double y, double z, double b, double c)
        : mX(x), mY(y), mZ(z), mB(b), mC(c) {}
    virtual ~NCoordinateSystemPosition() = default;
    NCoordinateSystemPosition(const NCoordinateSystemPosition&) = default;
    // Copies the five values; the target keeps its kind.
    NCoordinateSystemPosition& operator=(const NCoordinateSystemPosition&) = default;

    double mX = 0.0;
    double mY = 0.0;
    double mZ = 0.0;
    double mB = 0.0;
    double mC = 0.0;

    // The position's point in the plane of the lens after turning by C.
    double GetCartesianX() const;
    double GetCartesianY() const;

    // The distance of the NC program writer's time estimate: the Cartesian points of both and Z;
    // B plays no part.
    static double Distance(const NCoordinateSystemPosition& a, const NCoordinateSystemPosition& b);
};

// The machine's axis values, as sent to and read from the axes.
class NCS_AxisPosition : public NCoordinateSystemPosition {
public:
    using NCoordinateSystemPosition::NCoordinateSystemPosition;
    NCS_AxisPosition() = default;
    NCS_AxisPosition& operator=(const NCoordinateSystemPosition& other) {
        NCoordinateSystemPosition::operator=(other);
        return *this;
    }
};

// The tool tip in the lens frame (X, Y across the lens, Z along its axis, B the spindle's tilt,
// C the lens angle).
class NCS_SpindlePosition : public NCoordinateSystemPosition {
public:
    using NCoordinateSystemPosition::NCoordinateSystemPosition;
    NCS_SpindlePosition() = default;
    // X, Y, Z of the point; B and C turned from radians into degrees.
    explicit NCS_SpindlePosition(const NToolPathPoint& point);
};

// The probe tips in the lens frame.
class NCS_ProbePosition : public NCoordinateSystemPosition {
public:
    using NCoordinateSystemPosition::NCoordinateSystemPosition;
    NCS_ProbePosition() = default;
    explicit NCS_ProbePosition(const NToolPathPoint& point);
};

// A point relative to the probe pad.
class NCS_ProbePadPosition : public NCoordinateSystemPosition {
public:
    using NCoordinateSystemPosition::NCoordinateSystemPosition;
    NCS_ProbePadPosition() = default;
};
