#pragma once
// The plane geometry of the phases' shapes: lists of NPoint ordered by angle around the lens
// axis, closed unless an operation is told that a shape is open. Angle arithmetic, the radius of
// a shape at an angle, offsets with arcs at the corners, crossing detection, loop removal, the
// clean-up of points near another shape, corner marking, the smoothing passes and the extents.
// Every operation is a plain function of its arguments; a shape too short for an operation's
// neighbourhood is left unchanged rather than read outside its points.
//
// Lengths are mm, angles radians (NPoint angles lie in (-pi, pi]).

#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include "src/toolpath/NPathOffset.h"
#include "src/toolpath/NPoint.h"

using NShape = std::vector<NPoint>;

namespace NShapeGeometry {

// Bounds of a nearly straight turn: 200 and 160 degrees.
inline constexpr double kStraightHigh = 3.490658503988659;
inline constexpr double kStraightLow = 2.792526803190927;
// "No start segment" for the radius look-ups.
inline constexpr int kNoSegment = INT_MAX;

// The sharp flag of a point (the point's tag).
inline bool IsSharp(const NPoint& p) {
    return p.IsTagged();
}
inline void SetSharp(NPoint& p) {
    p.SetTag();
}
// The distance along the point's radius from the finished edge (shelving) and the Z shift of a
// groove point.
inline double GetRadialOffset(const NPoint& p) {
    return p.GetValueA();
}
inline void SetRadialOffset(NPoint& p, double v) {
    p.SetValueA(v);
}
inline double GetZShift(const NPoint& p) {
    return p.GetValueB();
}
inline void SetZShift(NPoint& p, double v) {
    p.SetValueB(v);
}

// The unsigned angle between two directions, in [0, pi].
double AngleBetween(double a, double b);
// The direction of (dx, dy) in [0, 2 pi); 0 for (0, 0).
double DirectionAngle(double dx, double dy);
// Adds the signed step from a to b to the accumulator (negative when b lies less than half a
// turn below a).
void AddSignedAngleStep(double a, double b, double& accumulator);
// When the angle lies on the arc from a0 to a1: the value interpolated from s to e by angular
// distance, and true; otherwise false and the output unchanged.
bool InterpolateOnArc(double angle, double a0, double a1, double s, double e, double& out);

// The radius of the first segment whose polar angles span the angle; FLT_MAX when none does.
// With a start segment the search begins there and the found segment is written back.
double RadiusAtAngle(const NShape& shape, double angle, int* start = nullptr);
double BaseRadiusAtAngle(const NShape& shape, double angle, int* start = nullptr);
// The first segment spanning the angle; -1 when none does.
int FindSegmentAtAngle(const NShape& shape, double angle);
// The largest radius of all segments spanning the angle (the closing segment left out when
// skipClosing), with the base radius and angle interpolated on that segment when asked; 0 when
// no segment spans the angle.
double GetOuterRadiusAtAngle(const NShape& shape, double angle, bool skipClosing,
                             double* baseRadius, double* baseAngle);
// The position of the first step of the path (from the second point on) that contains the
// angle; 0 when none does.
size_t FindPointAtAngle(const NShape& path, double angle);

// Orientation of three points: +1 counter-clockwise, -1 clockwise, 0 collinear.
int Orientation(double x1, double y1, double x2, double y2, double x3, double y3);
// (P - A) . (P - B): negative when P lies strictly between A and B on their line.
double DotFromPoint(double px, double py, double ax, double ay, double bx, double by);
// Whether the segments AB and CD cross or overlap: a proper crossing, an end point of one lying
// strictly inside the other, or two collinear segments sharing a piece of positive length.
// Segments that only meet end to end, and collinear segments apart, do not cross.
bool SegmentsCross(const NPoint& a, const NPoint& b, const NPoint& c, const NPoint& d);
// The crossing point of two segments when they cross at a point strictly inside both (axis
// parallel segments included); false for parallel segments and for segments that miss.
bool LineIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                      double y4, double& x, double& y);

// Turn of a closed shape at point i: the sweep on the bisector's side and the bisector (outward
// for a shape whose angles increase), and the neighbour turn of the points two away.
struct NTurn {
    double sweep = 0.0;
    double bisector = 0.0;
};
NTurn TurnAt(const NShape& shape, size_t i, bool useBase = false);
double NeighbourTurn(const NShape& shape, size_t i, bool useBase = false);

// Offsets the shape by d along each vertex's bisector; when open, the first and last point are
// dropped. Corners (sharp turns away from the offset) are recorded with their arcs.
void OffsetShape(const NShape& shape, NShape& out, double d, bool open,
                 std::vector<CornerStruct>& corners);
void BuildCornerArc(CornerStruct& corner, double d);
// The corners' arcs go into the offset shape with NPathOffset::InsertCornerArcs.
using NPathOffset::InsertCornerArcs;
// Offset of a closed shape with mitred vertices (the mitre kept within 2 mm of d), then every
// point nearer than |d| to the input dropped.
void OffsetShapeMitred(const NShape& shape, NShape& out, double d);

// Counts, in each point's count, how many other offset segments (base point to point) cross its
// own; with a window only segments at most that many positions apart are compared.
void CountPathCrossings(NShape& path, std::optional<int> window = std::nullopt);
void MarkPointsNearShape(NShape& path, const NShape& shape, double bladeRadius);
void KeepPointsOutsideShape(NShape& path, const NShape& shape, double bladeRadius);
void RemoveMarkedPoints(NShape& path);

// Cuts the loops out of a closed shape (after starting it outside any loop) and drops points
// closer than 0.05 mm to their predecessor.
void RemoveShapeLoops(NShape& shape);
// Moves the point by the factor towards the shape along its radius when the shape lies further
// out at its angle (the base point moves alike; the final point takes the old base point).
bool ProjectToShapeAlongSegment(const NShape& shape, const NPoint& point, double factor,
                                NPoint& out);

// Sets the sharp and corner flags at sharp turns and the corner flag on the five points each side
// of a sharp point; on the base points when useBase.
void MarkCorners(NShape& shape, bool useBase);
void SmoothRadiiClosed(NShape& shape);
void SmoothRadiiOpen(NShape& shape, bool open);
void SmoothRadiiSavitzkyGolay(NShape& shape);
// One pass of 1/4, 1/2, 1/4 over the inner values; direction 0 always, > 0 only raising, < 0
// only lowering.
void SmoothValues(std::vector<double>& values, int direction);
// Width and height of the box of the shape and the origin, and the closed perimeter.
void ShapeExtents(const NShape& shape, double& width, double& height, double& perimeter);

}  // namespace NShapeGeometry
