#pragma once
// The straight line y = c0 + c1 x through two points of a frame shape (cartesian), used to
// interpolate between neighbouring shape points.

#include "src/utils/geometry/NGeometry.h"
#include "src/utils/geometry/NPolarPoint.h"

class NSegment {
public:
    // Two points with the same x give the line y = ya + (yb - ya) (x - xa): the zero pivot of
    // the solution is skipped.
    NSegment(const NPoint2D& first, const NPoint2D& second);
    virtual ~NSegment() = default;

    double Evaluate(double x) const { return mLine.Evaluate(x); }
    const NPolynomial& GetLine() const { return mLine; }

private:
    NPolynomial mLine{2};
};
