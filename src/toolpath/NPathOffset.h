#pragma once
// Plane geometry of the spirals on closed point lists (only X and Y count): moving a path along
// its normals by a distance, with arcs filled in at the corners the move opens, moving one point,
// cutting out the loops such a move makes where the path folds over itself, and crossing two
// segments. The finishing spirals offset their revolutions with it, and the spiral turns its last
// tool-centre revolution into the cut outline with it.
//
// Lengths are mm, angles radians.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/toolpath/NPoint.h"
#include "src/utils/geometry/NPoint5D.h"

// One corner found while offsetting a path.
struct CornerStruct {
    // Position of the corner in the offset path.
    int32_t index = 0;
    // Number of arc points (2b - 2).
    int32_t count = 0;
    NPoint cornerPoint;
    // Direction of the first arc point's ray.
    double startAngle = 0.0;
    // Signed sweep of the arc.
    double arc = 0.0;
    // Arc points before and after the offset point.
    std::vector<NPoint> firstHalf;
    NPoint offsetPoint;
    std::vector<NPoint> secondHalf;
};

namespace NPathOffset {

// Spans outside 160 to 200 degrees are corners.
inline constexpr double kCornerMin = 2.792526803190927;
inline constexpr double kCornerMax = 3.490658503988659;
// Points closer than this are merged by the loop removal.
inline constexpr double kMinPointDistance = 0.05;

// The outward normal direction at point k of a closed path and the span on its outer side
// (pi on a straight stretch), from the directions to its neighbours by SafeAtan2.
void GetNormalDirection(size_t k, const std::vector<NPoint5D>& path, double* direction,
                        double* span);

// Point k moved by the distance along its normal: the point and its base point moved by the same
// vector, the third point the old base point, Z kept, everything else 0. Point k is read with a
// bounds check (std::out_of_range past the end).
NPoint5D OffsetPointOutward(const std::vector<NPoint5D>& path, size_t k, double distance);

// Every point moved by the distance along its normal (directions by AngleOfXY), its base point
// the old point; an open path leaves its first and last point out. Corners that the move opens
// are appended to the corner list with their arcs filled.
void OffsetPath(const std::vector<NPoint5D>& input, std::vector<NPoint5D>& output, double distance,
                bool open, std::vector<CornerStruct>& corners);

// The arc of a corner in steps of about 5 degrees round the corner point at the distance.
void FillCornerArc(CornerStruct& corner, double distance);

// Inserts every corner's arc around its offset point (the first half before it, the second
// after it), in the order the corners were found.
void InsertCornerArcs(std::vector<NPoint>& list, const std::vector<CornerStruct>& corners);

// Cleans a closed path in place: starts it outside a loop, cuts every loop out at the crossing
// of its two segments, and merges points closer than kMinPointDistance. Paths of fewer than three
// points stay as they are.
void RemoveLoops(std::vector<NPoint5D>& path);

// The crossing of segments 1-2 and 3-4 when it lies strictly inside both (touching at an end
// point is no crossing; parallel and collinear segments never cross); false with x and y set to 0
// otherwise.
bool IntersectSegments(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                       double y4, double& x, double& y);

}  // namespace NPathOffset
