#pragma once
// The plane geometry of the outline chain that starts every phase's tool path: the shape point
// as a pipeline point, the tool-centre path (every outline point moved by the tool radius along
// the bisector of its neighbours), the arcs round sharp corners, the removal of centre points
// that would cut into the outline, and the re-spacing in steps of 0.9 degrees. Each is a plain
// function of its inputs; the processors of NOutlineChain.h only adapt them to the chain.
//
// Outlines are closed (the point after the last is the first) and run in increasing polar angle;
// lengths are mm, angles radians.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/toolpath/NPoint.h"
#include "src/toolpath/NPointTree.h"
#include "src/utils/geometry/NPoint5D.h"

namespace NOutlineGeometry {

// Openings between 160 and 200 degrees count as straight.
inline constexpr double kStraightMin = 2.792526803190927;  // 160 degrees
inline constexpr double kStraightMax = 3.490658503988659;  // 200 degrees
// The re-spacing: 400 points a turn, 0.9 degrees apart.
inline constexpr int kRespacedCount = 400;
inline constexpr double kRespaceStep = 0.015707963267948967;
// A path whose ends lie closer than 5 degrees is closed.
inline constexpr double kClosedGap = 0.08726646259971647;

// The direction that halves the corner at a point and the corner's opening, swept
// counter-clockwise from the direction to the previous point to the direction to the next point
// (pi on a straight stretch). Directions by SafeAtan2; coincident points give direction 0.
struct NOpening {
    double bisector = 0.0;
    double opening = 0.0;
};
NOpening OpeningAt(double px, double py, double cx, double cy, double qx, double qy);
// The same from the two directions themselves.
NOpening OpeningFromDirections(double toPrevious, double toNext);
// The opening swept counter-clockwise from direction a to direction b, both in [0, 2*pi).
double SweptOpening(double a, double b);
// At point i of a closed outline.
NOpening OpeningAt(const std::vector<NPoint5D>& outline, size_t i);

// The pipeline point of a shape point: its X, Y, Z, tilt and wrap; base and final points zero.
NPoint5D StartShapePoint(const NPoint& point);

// Tool-centre point i of a closed outline: moved by the radius along the bisector (outside for
// a counter-clockwise outline and a positive radius), with the outline point as base and final
// point; Z, tilt and wrap 0.
NPoint5D ToolCentrePoint(const std::vector<NPoint5D>& outline, size_t i, double toolRadius);

// Item i of the corner processor: appends either tool-centre point i (flagged when it lies next
// to a sharp turn) or, at a sharp corner on the open side of the tool, the arc of the tool radius
// around the corner in steps of about one degree. outline and centres have the same length.
void AddCornerItem(const std::vector<NPoint5D>& outline, const std::vector<NPoint5D>& centres,
                   size_t i, double toolRadius, std::vector<NPoint5D>& out);
std::vector<NPoint5D> AddCorners(const std::vector<NPoint5D>& outline,
                                 const std::vector<NPoint5D>& centres, double toolRadius);

// Which centre points lie closer to the outline than the tool radius (by its absolute value
// less 0.00001): a point within that distance of any outline point, along both axes and in
// straight distance, would cut into the lens.
class NDamageTest {
public:
    NDamageTest(const std::vector<NPoint5D>& outline, double toolRadius);
    bool IsDamaging(double x, double y) const;

private:
    double mLimit = 0.0;
    bool mOff = true;
    NPointTree mTree;
};
// The path without its damaging points, each kept point's final point set to its base point.
std::vector<NPoint5D> RemoveDamage(const std::vector<NPoint5D>& path,
                                   const std::vector<NPoint5D>& outline, double toolRadius);

// The re-spaced path: 400 points at 0, 0.9, ... 359.1 degrees taking the outermost radius of a
// closed path, or points from the first point's angle in steps of 0.9 degrees along an open
// piece. Each point's base and final point is the interpolated base point. The corner flags
// are not set (FlagRespacedCorners).
std::vector<NPoint5D> RespacePath(const std::vector<NPoint5D>& path);
// Flags the points at sharp turns of a re-spaced path and the five on either side of each.
void FlagRespacedCorners(std::vector<NPoint5D>& path);

}  // namespace NOutlineGeometry
