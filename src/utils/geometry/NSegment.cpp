/*
 * Puts each point in a matrix column as 1, x and y, then takes the line's two coefficients from
 * the reduced last row.
 */
#include "src/utils/geometry/NSegment.h"

NSegment::NSegment(const NPoint2D& first, const NPoint2D& second) {
    NMatrix matrix(3, 2);
    matrix.Set(0, 0, 1.0);
    matrix.Set(0, 1, 1.0);
    matrix.Set(1, 0, first.GetX());
    matrix.Set(1, 1, second.GetX());
    matrix.Set(2, 0, first.GetY());
    matrix.Set(2, 1, second.GetY());
    matrix.Reduce();
    mLine.SetCoefficient(0, matrix.Get(2, 0));
    mLine.SetCoefficient(1, matrix.Get(2, 1));
}
