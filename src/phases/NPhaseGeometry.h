#pragma once
// The geometry of the cutting phases as plain functions of their inputs: the safety-bevel
// triangles, the resampling of a tool-centre path, the fit of a final path to the perimeter of
// its shape, and the cut shapes a path leaves. The phase base (NCyclePhase) takes its tool, blade
// radius, corners and phase type and hands them in; nothing here reads a phase.
//
// Lengths are mm; the triangles' angles are degrees, the shapes' angles radians.

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "src/phases/NShapeGeometry.h"

class NBevel;
class NLens;

namespace NPhaseGeometry {

// The triangle of a safety-bevel cut at one point: its angles p, q, r at the tool's edge, the
// depth s along the tool's safety-bevel face, and the two sides out (radial) and out2 (along the
// face) that follow from them; out and out2 stay 0 when r is a multiple of 180 degrees.
struct NBevelTriangle {
    double p = 0.0, out = 0.0, q = 0.0, out2 = 0.0, r = 0.0, s = 0.0;
};

// The back side: depth the tool's back safety-bevel depth, toolAngle its safety-bevel angle.
NBevelTriangle SolveBackBevelTriangle(double depth, double toolAngle, double tilt,
                                      double bevelAngle);
// The front side: depth the tool's front safety-bevel depth, angle its front safety-bevel angle.
NBevelTriangle SolveFrontBevelTriangle(double depth, double angle, double tilt, double bevelAngle);

// The tilt (radians) of the phase whose cut a shape follows, at an angle (radians).
using NTiltAt = std::function<double(double angle)>;
// The triangle at a point from the reference tilt there (degrees, along the point's bisector)
// and the bevel's base-curve angle (degrees).
using NTriangleAt = std::function<NBevelTriangle(double tilt, double bevelAngle)>;

// A safety-bevel shape: each point of the shape moved inwards along its bisector by the height
// of its triangle's face side (cos(base-curve angle) x out2), divided by the sine of the half
// turn where that is above 0.1. Without a bevel the base-curve angle is 0, without a tilt
// function the tilt.
void OffsetSafetyBevelShape(const NShape& shape, const NBevel* bevel, const NTiltAt& tiltAt,
                            const NTriangleAt& triangle, NShape& out);
// Moves each point of the edge along the tool axis tilted by tiltAt onto the lens's probed back
// (back) or front: from the bevel's apex height when offset > 0, else from its front. A point
// whose line meets no probed surface keeps its place.
void ProjectBevelEdge(const NLens& lens, const NBevel& bevel, const NTiltAt& tiltAt, NShape& shape,
                      double offset, bool back);

// Which height difference of the bevel ShiftRadiiByTilt takes.
enum class NBevelHeight { kApexAboveFront, kBackBelowFront };
// radius - sign x sin(tilt) x (the bevel's height difference) on every point.
void ShiftRadiiByTilt(NShape& shape, const NTiltAt& tiltAt, const NBevel& bevel,
                      NBevelHeight height, double sign);

// The base point (the point on the lens edge the tool centre works on) of the shape's point
// `source`, set on target: the point with its two neighbours (mirrored at an open end) offset
// inwards by the blade radius; radius minus the blade radius without neighbours.
void SetOffsetBasePoint(const NShape& shape, size_t source, double bladeRadius,
                        std::vector<CornerStruct>& corners, NPoint& target);
// The base point of every point of the shape; a shape of fewer than 4 points takes radius minus
// the blade radius for its base and final points.
void SetBasePositions(NShape& shape, double bladeRadius, std::vector<CornerStruct>& corners);

// Puts a tool-centre path's points every 0.9 degrees (400 a turn), each at the path's outer
// radius there with its base point; an open path (segmented, ends more than 5 degrees apart) from
// its first angle to its last. An angle that no segment of the path spans gets no point.
void ResamplePath(NShape& path, bool segmented);

// Widths, height and perimeter of a shape (ShapeExtents), for the log.
struct NExtents {
    double width = 0.0;
    double height = 0.0;
    double perimeter = 0.0;
};
// Scales the final path's radii (up to 11 times) until the cut it leaves (the path offset
// inwards by the blade radius; the target itself without a blade) has the shape's perimeter to
// 0.0005 mm. Answers the extents of the shape and of the last cut.
std::pair<NExtents, NExtents> FitPathToPerimeter(NShape& path, const NShape& shape,
                                                 const NShape& target, double bladeRadius,
                                                 std::vector<CornerStruct>& corners);

// The cut a tool-centre path's points first .. last - 1 leave: offset inwards by the blade
// radius, loops removed, started at its point of smallest angle (in [0, 2 pi]); empty when the
// range is. open: the path of a segmented shelving.
void CutShapeFromPath(NShape& out, const NShape& path, size_t first, size_t last,
                      double bladeRadius, bool open, std::vector<CornerStruct>& corners);
// The cut of the path's first closed loop (the points up to the first repeat of a point's X/Y);
// empty when the path never closes.
void CutShapeOfClosedLoop(NShape& out, const NShape& path, double bladeRadius, bool open,
                          std::vector<CornerStruct>& corners);

}  // namespace NPhaseGeometry
