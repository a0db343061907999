/*
 * Shifts outlines sideways and repairs what the shift does to them. OffsetPath moves the points
 * and records the corners that open up, FillCornerArc computes the points that round such a
 * corner, and InsertCornerArcs splices them into a list whose positions match the offset path.
 * RemoveLoops is a separate clean-up that works in place on a closed path. Its steps use a grid of
 * segment boxes to narrow down the pairs to test, while IntersectSegments decides whether two
 * segments really cross.
 */
#include "src/toolpath/NPathOffset.h"

#include <algorithm>
#include <cmath>

#include "src/toolpath/NBoxGrid.h"
#include "src/toolpath/NOutlineGeometry.h"
#include "src/utils/geometry/NAngle.h"

namespace NPathOffset {

namespace {

using NOutlineGeometry::NOpening;

// Both limits are strict: a span equal to kCornerMin or kCornerMax still counts as straight.
bool IsCornerSpan(double span) {
    return span > kCornerMax || span < kCornerMin;
}

// Segment k of a path joins point k and point k + 1; the loop removal looks at segments 0 to
// m - 2 only (the closing segment is not one of them).
NBoxGrid::Box SegmentBox(const std::vector<NPoint5D>& path, size_t k) {
    const double x1 = path[k].GetX();
    const double y1 = path[k].GetY();
    const double x2 = path[k + 1].GetX();
    const double y2 = path[k + 1].GetY();
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Box k belongs to segment k, so an index from the grid is also an index into the path. The boxes
// are computed once, here: after points are erased or moved the grid no longer fits the path and
// has to be built again.
NBoxGrid SegmentGrid(const std::vector<NPoint5D>& path) {
    std::vector<NBoxGrid::Box> boxes;
    boxes.reserve(path.size());
    // Comparing k + 1 with the size gives no boxes for an empty path, where size() - 1 would wrap
    // to a huge number.
    for (size_t k = 0; k + 1 < path.size(); ++k) {
        boxes.push_back(SegmentBox(path, k));
    }
    return NBoxGrid(std::move(boxes));
}

bool Intersect(const std::vector<NPoint5D>& path, size_t a, size_t b, double& x, double& y) {
    return IntersectSegments(path[a].GetX(), path[a].GetY(), path[a + 1].GetX(), path[a + 1].GetY(),
                             path[b].GetX(), path[b].GetY(), path[b + 1].GetX(), path[b + 1].GetY(),
                             x, y);
}

// Rotates the path so that it starts outside any loop.
void StartOutsideLoops(std::vector<NPoint5D>& path) {
    const size_t m = path.size();
    const NBoxGrid grid = SegmentGrid(path);
    std::vector<uint32_t> candidates;
    size_t cut = 0;
    for (size_t i = 0; i < m / 2; ++i) {
        grid.Collect(grid.GetBox(static_cast<uint32_t>(i)), candidates);
        for (const uint32_t j : candidates) {
            if (j <= i || j > m - 2) {
                continue;
            }
            double x = 0.0, y = 0.0;
            if (!Intersect(path, i, j, x, y)) {
                continue;
            }
            // A crossing splits the closed path in two, and the shorter part counts as the loop.
            // Here that part runs across the start. With m = 10, i = 1 and j = 8, the distance 7
            // exceeds 5 and cut becomes 3. Old segment 1 then joins new points 8 and 9, the last
            // segment the removal looks at; starting one point earlier would make it the closing
            // segment, which is skipped.
            if (j - i > m / 2 && cut < i) {
                cut = i + 2;
            } else if (j - i < m / 2 && i <= cut && cut < j) {
                // The loop lies between i and j and the start chosen so far falls inside it, so
                // the start moves past j. As j can be m - 2, cut can reach m, which the modulo
                // below turns into no rotation.
                cut = j + 2;
            }
        }
    }
    if (cut % m != 0) {
        std::rotate(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(cut % m), path.end());
    }
}

// Cuts every loop out at the crossing of its first and last segment.
void CutLoops(std::vector<NPoint5D>& path) {
    NBoxGrid grid = SegmentGrid(path);
    std::vector<uint32_t> candidates;
    size_t f = 0;
    while (path.size() >= 3 && f < path.size() - 2) {
        const size_t m = path.size();
        grid.Collect(grid.GetBox(static_cast<uint32_t>(f)), candidates);
        // The farthest crossing segment first, as a scan from the end would find it.
        bool cutOne = false;
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
            const size_t g = *it;
            // Segment f + 1 shares a point with f and cannot form a loop with it. The gap of two
            // also means that a cut erases at least one point, so repeating the same f comes to an
            // end.
            if (g > m - 2 || g < f + 2) {
                continue;
            }
            double x = 0.0, y = 0.0;
            if (!Intersect(path, f, g, x, y)) {
                continue;
            }
            // With f = 2 and g = 6, points 4, 5 and 6 go, point 3 moves to the crossing, and old
            // point 7 follows it as point 4.
            path.erase(path.begin() + static_cast<std::ptrdiff_t>(f + 2),
                       path.begin() + static_cast<std::ptrdiff_t>(g + 1));
            if (x == 0.0 && y == 0.0) {
                path.erase(path.begin() + static_cast<std::ptrdiff_t>(f + 1));
            } else {
                path[f + 1].SetXY(x, y);
            }
            cutOne = true;
            break;
        }
        if (cutOne) {
            grid = SegmentGrid(path);
            if (f >= 1) {
                continue;  // the same segment again, now ending at the crossing
            }
        }
        ++f;
    }
}

// Merges points closer than kMinPointDistance to their predecessor.
void MergeClosePoints(std::vector<NPoint5D>& path) {
    for (size_t g = 0; g < path.size() && path.size() >= 2; ++g) {
        // The wrap measures the last point against the first; if they are too close, it is point 0
        // that goes.
        const size_t next = (g + 1) % path.size();
        const double d =
            std::hypot(path[next].GetX() - path[g].GetX(), path[next].GetY() - path[g].GetY());
        if (d < kMinPointDistance) {
            path.erase(path.begin() + static_cast<std::ptrdiff_t>(next));
            // Stepping back cancels the loop's increment, so the kept point is measured against
            // its new successor. With g = 1 and points at x = 1.00, 1.03 and 1.06, the second goes
            // and the third, now 0.06 away, stays.
            if (g >= 1) {
                --g;
            }
        }
    }
}

}  // namespace

void GetNormalDirection(size_t k, const std::vector<NPoint5D>& path, double* direction,
                        double* span) {
    const size_t n = path.size();
    const NPoint5D& p = path[k];
    // Adding n first keeps the unsigned index from wrapping: in a path of 8 points, the
    // predecessor of point 0 is point 7.
    const NPoint5D& a = path[(k + n - 1) % n];
    const NPoint5D& b = path[(k + 1) % n];
    const NOpening o =
        NOutlineGeometry::OpeningAt(a.GetX(), a.GetY(), p.GetX(), p.GetY(), b.GetX(), b.GetY());
    if (direction != nullptr) {
        *direction = o.bisector;
    }
    if (span != nullptr) {
        *span = o.opening;
    }
}

NPoint5D OffsetPointOutward(const std::vector<NPoint5D>& path, size_t k, double distance) {
    // The checked access has to come first, because GetNormalDirection indexes the path without a
    // check.
    const NPoint5D& p = path.at(k);
    double direction = 0.0;
    GetNormalDirection(k, path, &direction, nullptr);
    const double dx = distance * std::cos(direction);
    const double dy = distance * std::sin(direction);
    NPoint5D moved;
    moved.SetXY(p.GetX() + dx, p.GetY() + dy);
    moved.SetBaseXY(p.GetBaseX() + dx, p.GetBaseY() + dy);
    moved.SetFinal(p.GetBaseRadius(), p.GetBaseAngle());
    moved.SetZ(p.GetZ());
    return moved;
}

void OffsetPath(const std::vector<NPoint5D>& input, std::vector<NPoint5D>& output, double distance,
                bool open, std::vector<CornerStruct>& corners) {
    // Input and output must be different vectors, or this would empty the path before it is read.
    output.clear();
    const size_t m = input.size();
    if (m == 0) {
        return;
    }
    std::vector<double> xs(m), ys(m);
    for (size_t i = 0; i < m; ++i) {
        xs[i] = input[i].GetX();
        ys[i] = input[i].GetY();
    }
    // Adding 2m keeps the sum from going below zero for steps down to -2, even with a single
    // point. With m = 5, i = 0 and step -2 the sum is 8, which gives point 3.
    auto at = [m](size_t i, int step) { return (i + m * 2 + step) % m; };
    auto direction = [&](size_t from, size_t to) {
        return AngleOfXY(xs[to] - xs[from], ys[to] - ys[from]);
    };
    const size_t first = open ? 1 : 0;
    const size_t end = open ? (m >= 1 ? m - 1 : 0) : m;
    for (size_t i = first; i < end; ++i) {
        const NOpening o = NOutlineGeometry::OpeningFromDirections(direction(i, at(i, -1)),
                                                                   direction(i, at(i, 1)));
        NPoint5D moved;
        moved.SetXY(xs[i] + distance * std::cos(o.bisector),
                    ys[i] + distance * std::sin(o.bisector));
        moved.SetBaseXY(xs[i], ys[i]);
        output.push_back(moved);

        // The segments one farther out on both sides must span a corner too, otherwise no arc is
        // recorded for this point.
        const double wide = NOutlineGeometry::SweptOpening(direction(at(i, -1), at(i, -2)),
                                                           direction(at(i, 1), at(i, 2)));
        const bool opened = (o.opening > kCornerMax && distance > 0.0) ||
                            (o.opening < kCornerMin && distance < 0.0);
        if (!opened || !IsCornerSpan(wide)) {
            continue;
        }
        CornerStruct corner;
        corner.index = static_cast<int32_t>(i - first);
        corner.cornerPoint.SetXY(xs[i], ys[i]);
        corner.offsetPoint.SetXY(moved.GetX(), moved.GetY());
        // An opening of 270 degrees gives a sweep of 90, starting 45 degrees before the bisector,
        // so the offset point sits in the middle of the arc. An opening below 180 degrees gives a
        // negative sweep.
        corner.arc = o.opening - kPi;
        corner.startAngle = o.bisector - corner.arc / 2.0;
        FillCornerArc(corner, distance);
        corners.push_back(std::move(corner));
    }
}

void FillCornerArc(CornerStruct& corner, double distance) {
    // Half the number of steps, rounded to nearest. A 90 degree arc gives b = 9, so 18 steps of 5
    // degrees and 16 points: 5 to 40 degrees in the first half, 50 to 85 in the second. The middle
    // is left to the offset point, and the two end rays get no point. The minimum of 1 keeps the
    // step's divisor from being zero and yields no points.
    int b = static_cast<int>(std::fabs(corner.arc) * 36.0 / kPi * 0.5 + 0.5);
    if (b < 1) {
        b = 1;
    }
    const double step = corner.arc / (2.0 * b);
    corner.count = 2 * b - 2;
    const double end = corner.startAngle + corner.arc;
    corner.firstHalf.clear();
    corner.secondHalf.clear();
    const double cx = corner.cornerPoint.GetX();
    const double cy = corner.cornerPoint.GetY();
    NPoint work;
    work.SetIndex(corner.index);
    work.ClearCount();
    work.SetBaseXY(cx, cy);
    for (int q = 1; q <= b - 1; ++q) {
        const double a1 = corner.startAngle + q * step;
        work.SetXY(cx + distance * std::cos(a1), cy + distance * std::sin(a1));
        corner.firstHalf.push_back(work);
        const double a2 = end - (b - q) * step;
        work.SetXY(cx + distance * std::cos(a2), cy + distance * std::sin(a2));
        corner.secondHalf.push_back(work);
    }
}

void InsertCornerArcs(std::vector<NPoint>& list, const std::vector<CornerStruct>& corners) {
    size_t extra = 0;
    for (const CornerStruct& c : corners) {
        extra += c.firstHalf.size() + c.secondHalf.size();
    }
    list.reserve(list.size() + extra);
    size_t offset = 0;
    for (const CornerStruct& c : corners) {
        // Earlier insertions have shifted the later positions, so corners must come in ascending
        // index order. After 16 points inserted at corner 3, corner 7 is found at 23.
        const size_t p = static_cast<size_t>(c.index) + offset;
        if (c.index < 0 || p >= list.size()) {
            continue;
        }
        // The second half goes in first: inserting the first half would move the offset point away
        // from p.
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(p + 1), c.secondHalf.begin(),
                    c.secondHalf.end());
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(p), c.firstHalf.begin(),
                    c.firstHalf.end());
        offset += c.firstHalf.size() + c.secondHalf.size();
    }
}

void RemoveLoops(std::vector<NPoint5D>& path) {
    if (path.size() < 3) {
        return;
    }
    // The start has to be settled first, because CutLoops drops the stretch between two crossing
    // segments and keeps the start; from inside a loop it would keep the loop and drop the
    // outline. Callers must not rely on point indices afterwards, since the path may be rotated.
    StartOutsideLoops(path);
    CutLoops(path);
    MergeClosePoints(path);
}

bool IntersectSegments(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                       double y4, double& x, double& y) {
    x = 0.0;
    y = 0.0;
    const double d = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
    if (d == 0.0) {
        return false;
    }
    // Positions along each segment, 0 at its first and 1 at its second point. Deciding by these
    // rather than by the coordinates keeps a segment parallel to an axis (whose x or y range is
    // empty) a segment that can be crossed.
    const double t = ((x1 - x3) * (y3 - y4) - (y1 - y3) * (x3 - x4)) / d;
    const double u = ((x1 - x3) * (y1 - y2) - (y1 - y3) * (x1 - x2)) / d;
    // The negated form also rejects NaN. For (0,0)-(4,0) and (1,-1)-(1,3), d is 16 and t and u are
    // both 0.25, which gives the crossing (1, 0).
    if (!(t > 0.0 && t < 1.0 && u > 0.0 && u < 1.0)) {
        return false;
    }
    x = x1 + t * (x2 - x1);
    y = y1 + t * (y2 - y1);
    return true;
}

}  // namespace NPathOffset
