#include "src/utils/geometry/NGeometry.h"

#include <cmath>
#include <iterator>

#include "src/utils/geometry/NAngle.h"

namespace {

constexpr double kLowestFloat = -3.4028234663852886e38;

// Whether (x, y) lies within the extent of the segment (x1, y1)-(x2, y2) on both axes.
bool WithinSegment(double x1, double y1, double x2, double y2, double x, double y) {
    const double ex = std::fabs(x1 - x2) + 0.001;
    const double ey = std::fabs(y1 - y2) + 0.001;
    return std::fabs(x1 - x) <= ex && std::fabs(x2 - x) <= ex && std::fabs(y1 - y) <= ey &&
           std::fabs(y2 - y) <= ey;
}

}  // namespace

NCircle::NCircle(double x1, double y1, double x2, double y2, double x3, double y3)
    : mX1(x1), mY1(y1), mX2(x2), mY2(y2), mX3(x3), mY3(y3) {
    FromThreePoints();
}

NCircle::NCircle(double centerX, double centerY, double radius)
    : mCenterX(centerX), mCenterY(centerY), mRadius(radius) {}

void NCircle::FromThreePoints() {
    const double det = (mX1 - mX2) * (mY2 - mY3) - (mX2 - mX3) * (mY1 - mY2);
    if (std::fabs(det) < 1e-9) {
        mCenterX = 0.0;
        mCenterY = 0.0;
        mRadius = 0.0;
        return;
    }
    const double s2 = mX2 * mX2 + mY2 * mY2;
    const double b = (mX1 * mX1 + mY1 * mY1 - s2) / 2.0;
    const double c = (s2 - mX3 * mX3 - mY3 * mY3) / 2.0;
    mCenterX = ((mY2 - mY3) * b - (mY1 - mY2) * c) / det;
    mCenterY = ((mX1 - mX2) * c - (mX2 - mX3) * b) / det;
    mRadius = std::hypot(mX1 - mCenterX, mY1 - mCenterY);
}

namespace {

struct Crossings {
    bool hit = false;
    double plusX = 0.0, plusY = 0.0, minusX = 0.0, minusY = 0.0;
};

Crossings LineCircle(double cx, double cy, double radius, double x1, double y1, double x2,
                     double y2) {
    Crossings result;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double dr = std::hypot(dx, dy);
    const double dr2 = dr * dr;
    const double d = (x1 - cx) * (y2 - cy) - (x2 - cx) * (y1 - cy);
    const double disc = radius * radius * dr2 - d * d;
    if (disc < 0.0) {
        return result;
    }
    const double s = dy >= 0.0 ? 1.0 : -1.0;
    const double root = std::sqrt(disc);
    result.hit = true;
    result.plusX = cx + (d * dy + s * dx * root) / dr2;
    result.plusY = cy + (-d * dx + std::fabs(dy) * root) / dr2;
    result.minusX = cx + (d * dy - s * dx * root) / dr2;
    result.minusY = cy + (-d * dx - std::fabs(dy) * root) / dr2;
    return result;
}

}  // namespace

int NCircle::LineIntersections(double x1, double y1, double x2, double y2, double& x,
                               double& y) const {
    if (mRadius == 0.0) {
        return LineLineIntersection(x1, y1, x2, y2, x, y);
    }
    const Crossings c = LineCircle(mCenterX, mCenterY, mRadius, x1, y1, x2, y2);
    if (!c.hit) {
        return 0;
    }
    if (WithinSegment(x1, y1, x2, y2, c.plusX, c.plusY)) {
        x = c.plusX;
        y = c.plusY;
        return 1;
    }
    if (WithinSegment(x1, y1, x2, y2, c.minusX, c.minusY)) {
        x = c.minusX;
        y = c.minusY;
        return 1;
    }
    return 0;
}

void NCircle::LineIntersectionPoints(double x1, double y1, double x2, double y2, double& x,
                                     double& y) const {
    if (mRadius == 0.0) {
        return;
    }
    const Crossings c = LineCircle(mCenterX, mCenterY, mRadius, x1, y1, x2, y2);
    if (!c.hit) {
        return;
    }
    const double plus = std::hypot(c.plusX - x, c.plusY - y);
    const double minus = std::hypot(c.minusX - x, c.minusY - y);
    if (plus < minus) {
        x = c.plusX;
        y = c.plusY;
    } else {
        x = c.minusX;
        y = c.minusY;
    }
}

int NCircle::LineLineIntersection(double x1, double y1, double x2, double y2, double& x,
                                  double& y) const {
    const double det = (x1 - x2) * (mY1 - mY3) - (y1 - y2) * (mX1 - mX3);
    if (det == 0.0) {
        return 0;
    }
    const double a = x1 * y2 - y1 * x2;
    const double b = mX1 * mY3 - mY1 * mX3;
    x = ((mX1 - mX3) * a - (x1 - x2) * b) / det;
    y = ((mY1 - mY3) * a - (y1 - y2) * b) / det;
    return 1;
}

void NCylinder::Init(double x0, double h, double y0, double angleDegrees) {
    mX0 = x0;
    mH = h;
    mY0 = y0;
    mAngle = static_cast<double>(static_cast<long double>(angleDegrees) * kPi * (1.0L / 180.0L));
}

void NCylinder::SetSize(double radius, double length, double top) {
    mRadius = radius;
    mLength = length;
    mTop = top;
}

bool NCylinder::TestPoint(double x, double z, double y, double* depth, double* angle) const {
    const double axisOffset = mRadius * mRadius - mH * mH;
    if (!(axisOffset >= 0.0)) {
        return false;
    }
    const double c = std::cos(mAngle);
    const double s = std::sin(mAngle);
    const double xr = mX0 + (x - mX0) * c - (y - mY0) * s;
    const double yr = mY0 + (x - mX0) * s + (y - mY0) * c;
    const double ax = mX0 + std::sqrt(axisOffset);
    const bool inside =
        mY0 + mTop - mLength < yr && yr < mY0 + mTop && std::hypot(ax - xr, z) < mRadius;
    if (!inside) {
        return false;
    }
    const double surface = ax - std::sqrt(mRadius * mRadius - z * z);
    if (depth != nullptr) {
        *depth = kLowestFloat;
        *depth = xr - surface;
    }
    if (angle != nullptr) {
        *angle = kLowestFloat;
        const double u = surface - x;
        const double v = mY0 - y;
        if (u != 0.0 && v != 0.0) {
            *angle = static_cast<double>(static_cast<long double>(mAngle - std::atan2(u, v)) *
                                         180.0L * (1.0L / kPi));
        }
    }
    return true;
}

NMatrix::NMatrix(unsigned rows, unsigned columns)
    : mRows(rows < kMaxSize ? rows : kMaxSize), mColumns(columns < kMaxSize ? columns : kMaxSize) {}

void NMatrix::Set(unsigned row, unsigned column, double value) {
    if (row < mRows && column < mColumns) {
        mElements[row][column] = value;
    }
}

double NMatrix::Get(unsigned row, unsigned column) const {
    return row < mRows && column < mColumns ? mElements[row][column] : 0.0;
}

void NMatrix::DivideColumn(unsigned column, double divisor) {
    if (column >= mColumns || divisor == 0.0) {
        return;
    }
    for (unsigned r = 0; r < mRows; ++r) {
        mElements[r][column] /= divisor;
    }
}

void NMatrix::SubtractColumn(unsigned target, unsigned source, double factor) {
    if (target >= mColumns || source >= mColumns) {
        return;
    }
    for (unsigned r = 0; r < mRows; ++r) {
        mElements[r][target] -= factor * mElements[r][source];
    }
}

void NMatrix::Reduce() {
    const unsigned n = mColumns;
    for (unsigned i = 0; i < n; ++i) {
        DivideColumn(i, Get(i, i));
        for (unsigned j = i + 1; j < n; ++j) {
            SubtractColumn(j, i, Get(i, j));
        }
    }
    for (unsigned k = n; k-- > 0;) {
        DivideColumn(k, Get(k, k));
        for (unsigned i = k; i-- > 0;) {
            SubtractColumn(i, k, Get(k, i));
        }
    }
}

void NPolynomial::SetCoefficient(unsigned i, double value) {
    if (i < kMaxCount && i < mCount) {
        mCoefficients[i] = value;
    }
}

double NPolynomial::GetCoefficient(unsigned i) const {
    return i < kMaxCount && i < mCount ? mCoefficients[i] : 0.0;
}

double NPolynomial::Evaluate(double x) const {
    // pow(0, 0) is 1, so at x = 0 the sum is the constant term.
    double sum = 0.0;
    const unsigned count = mCount < kMaxCount ? mCount : kMaxCount;
    for (unsigned i = 0; i < count; ++i) {
        sum += mCoefficients[i] * std::pow(x, static_cast<double>(i));
    }
    return sum;
}

std::unique_ptr<NPolynomial> NPolynomial::Derivative() const {
    const unsigned count = mCount < kMaxCount ? mCount : kMaxCount;
    auto derivative = std::make_unique<NPolynomial>(count > 0 ? count - 1 : 0);
    for (unsigned i = 1; i < count; ++i) {
        derivative->SetCoefficient(i - 1, i * mCoefficients[i]);
    }
    return derivative;
}

double InterpolateLinear(double x, double x1, double x2, double y1, double y2) {
    if (std::fabs(x2 - x1) < 1e-6) {
        return y1;
    }
    return y1 + (y2 - y1) * (x - x1) / (x2 - x1);
}

bool InterpolateOnArc(double a, double& value, double b, double c, double vb, double vc) {
    const double span = AngularDistance(b, c);
    const double fromB = AngularDistance(a, b);
    if (fromB <= span && AngularDistance(a, c) <= span) {
        value = InterpolateLinear(fromB, 0.0, span, vb, vc);
        return true;
    }
    return false;
}

double InterpolateInMap(double x, const std::map<double, double>& table) {
    if (table.empty()) {
        return 0.0;
    }
    const auto above = table.upper_bound(x);
    if (above == table.end()) {
        return std::prev(above)->second;
    }
    if (above == table.begin()) {
        return above->second;
    }
    const auto below = std::prev(above);
    return below->second +
           (x - below->first) / (above->first - below->first) * (above->second - below->second);
}

int LinesIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                      double y4, double& x, double& y) {
    const double det = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
    if (det == 0.0) {
        return 0;
    }
    const double a = x1 * y2 - x2 * y1;
    const double b = x3 * y4 - y3 * x4;
    x = ((x3 - x4) * a - (x1 - x2) * b) / det;
    y = ((y3 - y4) * a - (y1 - y2) * b) / det;
    return WithinSegment(x1, y1, x2, y2, x, y) && WithinSegment(x3, y3, x4, y4, x, y) ? 1 : 0;
}
