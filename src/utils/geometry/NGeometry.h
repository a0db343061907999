#pragma once
// Small numeric tools of the geometry: a circle through three points with its line crossings, a
// cylinder with a point test (the collision checks model a tool by it), a small matrix with
// Gauss-Jordan reduction, a polynomial of at most five coefficients, linear interpolation and
// the crossing of two line segments. Lengths are millimetres.
//
// Degenerate input (collinear points, parallel lines, zero pivots) gives fixed fallback values,
// never an exception.

#include <map>
#include <memory>

class NCircle {
public:
    // The circle through three points; collinear or coinciding points give centre and radius 0.
    NCircle(double x1, double y1, double x2, double y2, double x3, double y3);
    NCircle(double centerX, double centerY, double radius);

    double GetCenterX() const { return mCenterX; }
    double GetCenterY() const { return mCenterY; }
    double GetRadius() const { return mRadius; }

    // Where the segment (x1, y1)-(x2, y2) meets the circle: 1 and the point, or 0. A circle of
    // radius 0 answers LineLineIntersection instead.
    int LineIntersections(double x1, double y1, double x2, double y2, double& x, double& y) const;
    // On entry (x, y) is a reference point; on return, the crossing of the whole line with the
    // circle nearer to it. Unchanged when the line misses the circle or the radius is 0.
    void LineIntersectionPoints(double x1, double y1, double x2, double y2, double& x,
                                double& y) const;
    // The crossing of the line (x1, y1)-(x2, y2) with the line through the first and third
    // defining points: 1 and the point, or 0 when parallel.
    int LineLineIntersection(double x1, double y1, double x2, double y2, double& x,
                             double& y) const;

private:
    void FromThreePoints();

    double mX1 = 0.0, mY1 = 0.0, mX2 = 0.0, mY2 = 0.0, mX3 = 0.0, mY3 = 0.0;
    double mCenterX = 0.0;
    double mCenterY = 0.0;
    double mRadius = 0.0;
};

// A cylinder lying parallel to y, turned about (x0, y0) by an angle; the collision checks test
// lens points against a tool modelled by it.
class NCylinder {
public:
    NCylinder() = default;

    // x0, reference height h, y0 and the angle in degrees.
    void Init(double x0, double h, double y0, double angleDegrees);
    // Radius, length and top offset.
    void SetSize(double radius, double length, double top);

    // Whether (x, z, y) lies inside; depth answers how far the turned point lies beyond the near
    // surface at its height, angle the direction in degrees. Either output may be null. When h
    // is larger than the radius the axis has no position and no point is inside.
    bool TestPoint(double x, double z, double y, double* depth, double* angle) const;

private:
    double mX0 = 0.0;
    double mH = 0.0;
    double mY0 = 0.0;
    double mRadius = 0.0;
    double mLength = 0.0;
    double mTop = 0.0;
    double mAngle = 0.0;  // radians
};

// A matrix of at most 10 x 10 in fixed storage, reduced column by column.
class NMatrix {
public:
    static constexpr unsigned kMaxSize = 10;

    NMatrix(unsigned rows, unsigned columns);
    virtual ~NMatrix() = default;

    unsigned GetRows() const { return mRows; }
    unsigned GetColumns() const { return mColumns; }

    void Set(unsigned row, unsigned column, double value);
    double Get(unsigned row, unsigned column) const;
    void DivideColumn(unsigned column, double divisor);
    void SubtractColumn(unsigned target, unsigned source, double factor);

    // Forward elimination then back substitution by columns, no pivot search. A system A c = v
    // in n variables is solved by filling n + 1 rows: the transpose of A, then v; afterwards the
    // last row holds c. A zero pivot leaves its column undivided.
    void Reduce();

private:
    unsigned mRows;
    unsigned mColumns;
    double mElements[kMaxSize][kMaxSize] = {};
};

// c[0] + c[1] x + ... with at most five coefficients.
class NPolynomial {
public:
    static constexpr unsigned kMaxCount = 5;

    explicit NPolynomial(unsigned count) : mCount(count) {}
    virtual ~NPolynomial() = default;

    unsigned GetCount() const { return mCount; }
    void SetCoefficient(unsigned i, double value);
    double GetCoefficient(unsigned i) const;
    double Evaluate(double x) const;
    std::unique_ptr<NPolynomial> Derivative() const;

private:
    unsigned mCount;
    double mCoefficients[kMaxCount] = {};
};

// y1 + (y2 - y1) (x - x1) / (x2 - x1), extrapolating outside [x1, x2]; y1 when x1 and x2 lie
// within 1e-6 of each other.
double InterpolateLinear(double x, double x1, double x2, double y1, double y2);

// Interpolation by direction: when a lies on the arc between b and c (no farther from either
// than they are from each other), value is interpolated between vb and vc by its distance from
// b and the answer is true; otherwise value is untouched and the answer false.
bool InterpolateOnArc(double a, double& value, double b, double c, double vb, double vc);

// Linear interpolation in a table, holding the first and last values beyond its ends; 0 for an
// empty table.
double InterpolateInMap(double x, const std::map<double, double>& table);

// The crossing of the lines through (x1, y1)-(x2, y2) and (x3, y3)-(x4, y4). Parallel lines
// answer 0 and leave the outputs alone; otherwise the point is written and the answer is 1 only
// when it lies on both segments (within 0.001).
int LinesIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                      double y4, double& x, double& y);
