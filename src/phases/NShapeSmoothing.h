#pragma once
// The smoothing of a job's final shape before any phase is planned: points on circular arcs are
// snapped onto their circles, corners and arcs keep their form, the other points are faired, and
// the perimeter is brought back to its value before smoothing.

#include "src/phases/NShapeGeometry.h"

namespace NShapeSmoothing {

// The extents of the shape before and after, for the log line of the caller.
struct NSmoothingExtents {
    double width0 = 0.0, height0 = 0.0, perimeter0 = 0.0;
    double width = 0.0, height = 0.0, perimeter = 0.0;
};

// Replaces the closed shape by its smoothed form.
NSmoothingExtents SmoothShape(NShape& shape);
// Snaps the points of circular arcs onto their circles and flags arc interiors as corners.
void FitShapeArcs(NShape& shape);

}  // namespace NShapeSmoothing
