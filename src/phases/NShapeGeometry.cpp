/*
 * Works on shapes as closed rings of points, looked up by polar angle and offset along the
 * bisector at each vertex. An offset point keeps its source vertex as base, and the line from base
 * to point is what the crossing test compares. Tests do not delete points themselves: they raise a
 * point's count, and RemoveMarkedPoints then drops points with a non-zero count. Corner flags work
 * in a similar way, set by MarkCorners and respected by the radius smoothing, so marking has to
 * come first.
 */
#include "src/phases/NShapeGeometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>

#include "src/phases/NPhaseConstants.h"
#include "src/toolpath/NPathOffset.h"
#include "src/utils/geometry/NAngle.h"

namespace NShapeGeometry {

namespace {

double XOf(const NPoint& p, bool base) {
    return base ? p.GetBaseX() : p.GetX();
}
double YOf(const NPoint& p, bool base) {
    return base ? p.GetBaseY() : p.GetY();
}

// The second modulo handles negative positions: -1 in a ring of 10 gives 9. n must not be zero.
size_t Wrap(long long i, size_t n) {
    const long long m = static_cast<long long>(n);
    return static_cast<size_t>(((i % m) + m) % m);
}

double Distance(const NPoint& a, const NPoint& b) {
    return std::hypot(a.GetX() - b.GetX(), a.GetY() - b.GetY());
}

// Radius look-up over the segments of a shape on the polar values the getters pick.
double LookupAtAngle(const NShape& shape, double angle, int* start,
                     double (NPoint::*angleOf)() const, double (NPoint::*radiusOf)() const) {
    const size_t n = shape.size();
    if (n == 0) {
        return kFltMax;
    }
    // A start hint below n still leaves at least a full turn up to 2n. The first hit wins, so
    // where several segments cover the angle, the hint decides which one answers. A hit moves the
    // hint on; a miss leaves it alone.
    size_t first = 0;
    size_t last = n;
    if (start != nullptr && *start != kNoSegment && *start >= 0) {
        first = static_cast<size_t>(*start);
        last = 2 * n;
    }
    for (size_t s = first; s <= last; ++s) {
        const size_t k = s % n;
        const NPoint& a = shape[k];
        const NPoint& b = shape[(k + 1) % n];
        double r = 0.0;
        if (InterpolateOnArc(angle, (a.*angleOf)(), (b.*angleOf)(), (a.*radiusOf)(),
                             (b.*radiusOf)(), r)) {
            if (start != nullptr) {
                *start = static_cast<int>(k);
            }
            return r;
        }
    }
    return kFltMax;
}

void SetRadiusKeepAngle(NPoint& p, double radius) {
    p.SetPolar(radius, p.GetAngle());
}

// The outer pair is compared too, so small steps cannot add up: 0, 0.0009 and 0.0018 fail.
bool SameLine3(double a, double b, double c) {
    return std::fabs(a - b) < 0.001 && std::fabs(b - c) < 0.001 && std::fabs(a - c) < 0.001;
}

// The point is held by its smoothing pass: a straight run along an axis.
bool OnAxisRun(const NPoint& prev, const NPoint& p, const NPoint& next) {
    return SameLine3(prev.GetX(), p.GetX(), next.GetX()) ||
           SameLine3(prev.GetY(), p.GetY(), next.GetY());
}

}  // namespace

double AngleBetween(double a, double b) {
    return AngularDistance(a, b);
}

double DirectionAngle(double dx, double dy) {
    return AngleOfXY(dx, dy);
}

void AddSignedAngleStep(double a, double b, double& accumulator) {
    SignedAngularDistance(a, b, accumulator);
}

// Both ends must be within the span, since one distance alone would also accept an angle on the
// far side. For 10 to 20 degrees with values 30 and 32, angle 15 gives 31, while 5 is 15 away from
// the far end and fails. On failure out stays unchanged; a span near zero gives the start value.
bool InterpolateOnArc(double angle, double a0, double a1, double s, double e, double& out) {
    const double span = AngleBetween(a0, a1);
    const double from = AngleBetween(angle, a0);
    if (from > span || AngleBetween(angle, a1) > span) {
        return false;
    }
    out = span < 1e-6 ? s : s + (e - s) * from / span;
    return true;
}

// Interpolates the radius linearly over the angle, not along the straight chord. kFltMax means
// that no segment covers the angle, so callers must test for it.
double RadiusAtAngle(const NShape& shape, double angle, int* start) {
    return LookupAtAngle(shape, angle, start, &NPoint::GetAngle, &NPoint::GetRadius);
}

double BaseRadiusAtAngle(const NShape& shape, double angle, int* start) {
    return LookupAtAngle(shape, angle, start, &NPoint::GetBaseAngle, &NPoint::GetBaseRadius);
}

int FindSegmentAtAngle(const NShape& shape, double angle) {
    const size_t n = shape.size();
    for (size_t s = 0; n > 0 && s <= n; ++s) {
        const size_t k = s % n;
        double r = 0.0;
        if (InterpolateOnArc(angle, shape[k].GetAngle(), shape[(k + 1) % n].GetAngle(), 0.0, 0.0,
                             r)) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

// Takes the largest radius where the outline passes the angle several times, and 0 where it does
// not pass at all. The base values are written when both pointers are given and a segment was
// found.
double GetOuterRadiusAtAngle(const NShape& shape, double angle, bool skipClosing,
                             double* baseRadius, double* baseAngle) {
    const size_t n = shape.size();
    double best = 0.0;
    bool found = false;
    size_t bestSegment = 0;
    for (size_t s = 0; n > 0 && s <= n; ++s) {
        const size_t k = s % n;
        if (skipClosing && k == n - 1) {
            continue;
        }
        const NPoint& a = shape[k];
        const NPoint& b = shape[(k + 1) % n];
        double r = 0.0;
        if (InterpolateOnArc(angle, a.GetAngle(), b.GetAngle(), a.GetRadius(), b.GetRadius(), r) &&
            r > best) {
            best = r;
            bestSegment = k;
            found = true;
        }
    }
    if (found && baseRadius != nullptr && baseAngle != nullptr) {
        const NPoint& a = shape[bestSegment];
        const NPoint& b = shape[(bestSegment + 1) % n];
        // Carries the relative position on the segment over to the base: halfway along a segment
        // whose base spans 8 degrees gives 4, and the base radius is read at that angle.
        double along = 0.0;
        InterpolateOnArc(angle, a.GetAngle(), b.GetAngle(), 0.0,
                         AngleBetween(a.GetBaseAngle(), b.GetBaseAngle()), along);
        const double bAngle = a.GetBaseAngle() + along;
        double bRadius = a.GetBaseRadius();
        InterpolateOnArc(bAngle, a.GetBaseAngle(), b.GetBaseAngle(), a.GetBaseRadius(),
                         b.GetBaseRadius(), bRadius);
        *baseAngle = bAngle;
        *baseRadius = bRadius;
    }
    return best;
}

// Returns the end point of the step that covers the angle, so 0 is free to mean none. The closing
// step from last to first is not tested.
size_t FindPointAtAngle(const NShape& path, double angle) {
    for (size_t k = 1; k < path.size(); ++k) {
        const double p = path[k - 1].GetAngle();
        const double q = path[k].GetAngle();
        const double step = AngleBetween(q, p);
        if (AngleBetween(angle, q) <= step && AngleBetween(angle, p) <= step) {
            return k;
        }
    }
    return 0;
}

// Sign of twice the triangle's area: (0,0), (1,0), (0,1) turn counter-clockwise and give 1.
// Exactly zero means collinear.
int Orientation(double x1, double y1, double x2, double y2, double x3, double y3) {
    const double v = x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2);
    return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0);
}

// For a point on the line through a and b, negative means strictly between them: with a = 0 and b
// = 4, point 1 gives -3 and point 5 gives 5.
double DotFromPoint(double px, double py, double ax, double ay, double bx, double by) {
    return (px - ax) * (px - bx) + (py - ay) * (py - by);
}

bool SegmentsCross(const NPoint& a, const NPoint& b, const NPoint& c, const NPoint& d) {
    const double ax = a.GetX(), ay = a.GetY(), bx = b.GetX(), by = b.GetY();
    const double cx = c.GetX(), cy = c.GetY(), dx = d.GetX(), dy = d.GetY();
    const int o1 = Orientation(cx, cy, dx, dy, ax, ay);
    const int o2 = Orientation(cx, cy, dx, dy, bx, by);
    const int o3 = Orientation(ax, ay, bx, by, cx, cy);
    const int o4 = Orientation(ax, ay, bx, by, dx, dy);
    if (o1 == 0 && o2 == 0 && o3 == 0 && o4 == 0) {
        // Collinear: they cross only where they share a piece of the line. Projected on the
        // axis along which the first segment extends most, the two intervals must overlap.
        const bool alongX = std::fabs(bx - ax) >= std::fabs(by - ay);
        const double a0 = alongX ? ax : ay, a1 = alongX ? bx : by;
        const double c0 = alongX ? cx : cy, c1 = alongX ? dx : dy;
        const double lo = std::max(std::min(a0, a1), std::min(c0, c1));
        const double hi = std::min(std::max(a0, a1), std::max(c0, c1));
        // Strict, so segments that merely meet end to end, such as 0 to 2 and 2 to 4, do not
        // cross.
        return hi > lo;
    }
    if (o1 * o2 < 0 && o3 * o4 < 0) {
        return true;
    }
    // Touching: an end point of one segment strictly inside the other.
    return (o1 == 0 && DotFromPoint(ax, ay, cx, cy, dx, dy) < 0.0) ||
           (o2 == 0 && DotFromPoint(bx, by, cx, cy, dx, dy) < 0.0) ||
           (o3 == 0 && DotFromPoint(cx, cy, ax, ay, bx, by) < 0.0) ||
           (o4 == 0 && DotFromPoint(dx, dy, ax, ay, bx, by) < 0.0);
}

bool LineIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                      double y4, double& x, double& y) {
    return NPathOffset::IntersectSegments(x1, y1, x2, y2, x3, y3, x4, y4, x, y);
}

// Measures the sweep from the previous neighbour's direction to the next one's. At corner (1,1) of
// a counter-clockwise square these are 270 and 180 degrees, so the sweep is 270 and the bisector
// 45, pointing outwards. A straight run sweeps pi.
NTurn TurnAt(const NShape& shape, size_t i, bool useBase) {
    const size_t n = shape.size();
    NTurn turn;
    if (n == 0) {
        return turn;
    }
    const NPoint& cur = shape[i];
    const NPoint& prev = shape[Wrap(static_cast<long long>(i) - 1, n)];
    const NPoint& next = shape[Wrap(static_cast<long long>(i) + 1, n)];
    const double p = DirectionAngle(XOf(prev, useBase) - XOf(cur, useBase),
                                    YOf(prev, useBase) - YOf(cur, useBase));
    const double q = DirectionAngle(XOf(next, useBase) - XOf(cur, useBase),
                                    YOf(next, useBase) - YOf(cur, useBase));
    if (q > p) {
        turn.sweep = q - p;
        turn.bisector = p + turn.sweep / 2.0;
    } else {
        turn.bisector = (p + q) / 2.0 - kPi;
        turn.sweep = q + (kTwoPi - p);
    }
    return turn;
}

// Compares the directions one step beyond the neighbours. A single displaced point on a straight
// run still gives pi here, while a real corner keeps its turn. The vertex's own directions just
// choose the branch.
double NeighbourTurn(const NShape& shape, size_t i, bool useBase) {
    const size_t n = shape.size();
    if (n == 0) {
        return kPi;
    }
    const long long s = static_cast<long long>(i);
    const NPoint& cur = shape[i];
    const NPoint& prev = shape[Wrap(s - 1, n)];
    const NPoint& next = shape[Wrap(s + 1, n)];
    const NPoint& prev2 = shape[Wrap(s - 2, n)];
    const NPoint& next2 = shape[Wrap(s + 2, n)];
    const double p = DirectionAngle(XOf(prev, useBase) - XOf(cur, useBase),
                                    YOf(prev, useBase) - YOf(cur, useBase));
    const double q = DirectionAngle(XOf(next, useBase) - XOf(cur, useBase),
                                    YOf(next, useBase) - YOf(cur, useBase));
    const double k = DirectionAngle(XOf(prev2, useBase) - XOf(prev, useBase),
                                    YOf(prev2, useBase) - YOf(prev, useBase));
    const double l = DirectionAngle(XOf(next2, useBase) - XOf(next, useBase),
                                    YOf(next2, useBase) - YOf(next, useBase));
    return q > p ? l - k : kTwoPi - k + l;
}

// out must not be the same object as shape, because it is cleared before the input is read. Each
// index equals the position in out, also when an open shape loses its first and last point.
void OffsetShape(const NShape& shape, NShape& out, double d, bool open,
                 std::vector<CornerStruct>& corners) {
    corners.clear();
    out.clear();
    const size_t n = shape.size();
    if (n < 3) {
        // Too short for a turn at a vertex: no offset can be made.
        return;
    }
    const size_t first = open ? 1 : 0;
    const size_t last = open ? n - 1 : n;
    out.reserve(last - first);
    for (size_t i = first; i < last; ++i) {
        const int32_t index = static_cast<int32_t>(i - first);
        const NTurn turn = TurnAt(shape, i);
        const NPoint& p = shape[i];
        const double ox = p.GetX() + d * std::cos(turn.bisector);
        const double oy = p.GetY() + d * std::sin(turn.bisector);
        NPoint o;
        o.SetXY(ox, oy);
        o.SetBaseXY(p.GetX(), p.GetY());
        o.SetIndex(index);
        if (p.IsCorner()) {
            o.SetCorner();
        }
        // Offset points spread apart on the outer side of a turn, which leaves a gap for an arc to
        // fill. NeighbourTurn has to confirm the corner, so that one uneven point does not get an
        // arc.
        if ((turn.sweep > kStraightHigh && d > 0.0) || (turn.sweep < kStraightLow && d < 0.0)) {
            const double w = NeighbourTurn(shape, i);
            if (w > kStraightHigh || w < kStraightLow) {
                CornerStruct corner;
                corner.index = index;
                corner.cornerPoint = p;
                corner.offsetPoint = o;
                corner.arc = turn.sweep - kPi;
                corner.startAngle = turn.bisector - (turn.sweep - kPi) / 2.0;
                BuildCornerArc(corner, d);
                corners.push_back(std::move(corner));
            }
        }
        out.push_back(o);
    }
}

// Places points about 1 degree apart. For a 90 degree arc b is 45 and the step 1 degree: the
// halves hold 1 to 44 and 46 to 89, 88 points in all. The middle is offsetPoint itself, and both
// ends are left out. Arcs under 1 degree get none.
void BuildCornerArc(CornerStruct& corner, double d) {
    corner.firstHalf.clear();
    corner.secondHalf.clear();
    const double degrees = std::fabs(corner.arc * 180.0 / kPi);
    const int b = static_cast<int>(degrees * 0.5 + 0.5);
    if (b < 1) {
        corner.count = 0;
        return;
    }
    const double step = corner.arc / (2.0 * b);
    corner.count = 2 * b - 2;
    const double vx = corner.cornerPoint.GetX();
    const double vy = corner.cornerPoint.GetY();
    auto arcPoint = [&](double angle) {
        NPoint p;
        p.SetXY(vx + d * std::cos(angle), vy + d * std::sin(angle));
        p.SetBaseXY(vx, vy);
        p.SetIndex(corner.index);
        return p;
    };
    for (int i = 1; i <= b - 1; ++i) {
        corner.firstHalf.push_back(arcPoint(corner.startAngle + i * step));
        corner.secondHalf.push_back(arcPoint(corner.startAngle + corner.arc - (b - i) * step));
    }
}

void OffsetShapeMitred(const NShape& shape, NShape& out, double d) {
    out.clear();
    const size_t n = shape.size();
    if (n < 3) {
        out = shape;
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const NTurn turn = TurnAt(shape, i);
        double e = d;
        const double s = std::sin(turn.sweep / 2.0);
        if (std::fabs(s) > 0.00001) {
            // Lengthens the shift so that the sides keep distance d: a square corner with d = 1
            // moves 1.414. Where this would differ from d by more than 2, plain d is used to avoid
            // long spikes.
            e = d / s;
            if (std::fabs(e - d) > 2.0) {
                e = d;
            }
        }
        NPoint p;
        p.SetXY(shape[i].GetX() + e * std::cos(turn.bisector),
                shape[i].GetY() + e * std::sin(turn.bisector));
        out.push_back(p);
    }
    const double limit = std::fabs(d) - 0.0001;
    // Drops points that ended up closer to a shape vertex than the offset. k stays put after an
    // erase because the next point has moved into its place.
    for (size_t k = 0; k < out.size();) {
        bool tooNear = false;
        for (const NPoint& q : shape) {
            if (Distance(out[k], q) < limit) {
                tooNear = true;
                break;
            }
        }
        if (tooNear) {
            out.erase(out.begin() + static_cast<long>(k));
        } else {
            ++k;
        }
    }
}

// Sweeps along X over the lines from base to point and compares those whose X ranges overlap,
// which avoids testing all pairs. Both lines of a crossing are counted. The window limits the
// distance in positions and does not wrap round the end.
void CountPathCrossings(NShape& path, std::optional<int> window) {
    struct Event {
        double x;
        bool start;
        size_t position;
    };
    std::vector<Event> events;
    events.reserve(path.size() * 2);
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i].GetCount() < 0) {
            continue;
        }
        const double bx = path[i].GetBaseX();
        const double x = path[i].GetX();
        events.push_back({std::min(bx, x), true, i});
        events.push_back({std::max(bx, x), false, i});
    }
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        if (a.x != b.x) {
            return a.x < b.x;
        }
        if (a.start == b.start) {
            return a.position < b.position;
        }
        // At equal X starts come before ends, so lines that meet at one X are still compared and a
        // vertical line is entered before it is removed.
        return a.start;
    });
    std::set<size_t> active;
    for (const Event& e : events) {
        if (!e.start) {
            active.erase(e.position);
            continue;
        }
        NPoint& seg = path[e.position];
        NPoint segBase;
        segBase.SetXY(seg.GetBaseX(), seg.GetBaseY());
        for (size_t other : active) {
            if (window.has_value()) {
                const long long gap =
                    static_cast<long long>(other) - static_cast<long long>(e.position);
                if (std::llabs(gap) > *window) {
                    continue;
                }
            }
            NPoint& o = path[other];
            NPoint oBase;
            oBase.SetXY(o.GetBaseX(), o.GetBaseY());
            if (!SegmentsCross(oBase, o, segBase, seg)) {
                continue;
            }
            // Two identical lines, as from a repeated point, overlap completely but do not count
            // as a crossing.
            const bool basesDiffer = oBase.DiffersXY(segBase);
            if (basesDiffer || o.DiffersXY(seg)) {
                o.IncrementCount();
                seg.IncrementCount();
            }
        }
        active.insert(e.position);
    }
}

void MarkPointsNearShape(NShape& path, const NShape& shape, double bladeRadius) {
    for (NPoint& p : path) {
        for (const NPoint& q : shape) {
            if (Distance(p, q) - bladeRadius < -0.001) {
                p.IncrementCount();
                break;
            }
        }
    }
}

// Marks each point, then clears those beyond the shape's radius at their angle. The distance
// marking must follow, or the clearing would wipe its marks. A point at an angle without a segment
// stays marked and is removed.
void KeepPointsOutsideShape(NShape& path, const NShape& shape, double bladeRadius) {
    const size_t n = shape.size();
    for (NPoint& p : path) {
        p.IncrementCount();
    }
    for (NPoint& p : path) {
        for (size_t k = 0; k < n; ++k) {
            const NPoint& a = shape[k];
            const NPoint& b = shape[(k + 1) % n];
            double r = 0.0;
            if (InterpolateOnArc(p.GetAngle(), a.GetAngle(), b.GetAngle(), a.GetRadius(),
                                 b.GetRadius(), r) &&
                p.GetRadius() > r) {
                p.ClearCount();
                break;
            }
        }
    }
    MarkPointsNearShape(path, shape, bladeRadius);
    RemoveMarkedPoints(path);
}

// Positions shift here, so a stored corner index may no longer be the place of its point.
void RemoveMarkedPoints(NShape& path) {
    path.erase(
        std::remove_if(path.begin(), path.end(), [](const NPoint& p) { return p.GetCount() != 0; }),
        path.end());
}

void RemoveShapeLoops(NShape& shape) {
    size_t n = shape.size();
    if (n < 4) {
        return;
    }
    // 1. A start point outside every loop.
    size_t s = 0;
    // Moves the start when the shorter piece between two crossing segments contains it. With 100
    // points, segments 0 and 5 give start 7, and segments 3 and 97, whose short way runs over the
    // end, give 5.
    for (size_t i = 0; i < n / 2; ++i) {
        for (size_t j = i + 1; j + 1 < n; ++j) {
            double x = 0.0, y = 0.0;
            if (!LineIntersection(shape[i].GetX(), shape[i].GetY(), shape[i + 1].GetX(),
                                  shape[i + 1].GetY(), shape[j].GetX(), shape[j].GetY(),
                                  shape[j + 1].GetX(), shape[j + 1].GetY(), x, y)) {
                continue;
            }
            const size_t loop = j - i;
            if (loop > n / 2 && s < i) {
                s = i + 2;
            } else if (loop < n / 2 && i <= s && s < j) {
                s = j + 2;
            }
        }
    }
    s %= n;
    if (s != 0) {
        std::rotate(shape.begin(), shape.begin() + static_cast<long>(s), shape.end());
    }
    // 2. Loops: the piece between two crossing segments is cut out, the crossing kept.
    for (size_t i = 0; i + 2 < shape.size();) {
        bool cut = false;
        // Searches from the far end, so the largest loop goes first. For i = 3 and j = 7, points 5
        // to 7 are erased and point 4 becomes the crossing, followed by the old point 8.
        for (size_t j = shape.size() - 2; j > i; --j) {
            double x = 0.0, y = 0.0;
            if (!LineIntersection(shape[i].GetX(), shape[i].GetY(), shape[i + 1].GetX(),
                                  shape[i + 1].GetY(), shape[j].GetX(), shape[j].GetY(),
                                  shape[j + 1].GetX(), shape[j + 1].GetY(), x, y)) {
                continue;
            }
            if (j >= i + 2) {
                shape.erase(shape.begin() + static_cast<long>(i + 2),
                            shape.begin() + static_cast<long>(j + 1));
            }
            shape[i + 1].SetXY(x, y);
            cut = true;
            break;
        }
        if (!cut) {
            ++i;
        }
        // After a cut the same segment is tested again: its end point moved.
    }
    // 3. Spacing.
    n = shape.size();
    for (size_t i = 0; n >= 2 && i < n;) {
        const size_t next = (i + 1) % n;
        if (Distance(shape[i], shape[next]) < 0.05) {
            shape.erase(shape.begin() + static_cast<long>(next));
            --n;
            // When the last point removes the first, everything moves down one place and i must
            // follow. After an erase the same point meets its new neighbour, and n >= 2 keeps a
            // lone point from being compared with itself.
            if (next < i) {
                --i;
            }
        } else {
            ++i;
        }
    }
}

// Moves an inner point outwards by a share of the gap: radius 20 under a shape radius of 24 with
// factor 0.5 gives 22. Base and point shift together, and the old base is kept as the final
// position.
bool ProjectToShapeAlongSegment(const NShape& shape, const NPoint& point, double factor,
                                NPoint& out) {
    out = point;
    const double r = RadiusAtAngle(shape, point.GetAngle());
    // No segment at the angle answers FLT_MAX: there is nothing to move towards.
    if (r >= kFltMax || r <= point.GetRadius()) {
        return true;
    }
    const double sx = r * std::cos(point.GetAngle());
    const double sy = r * std::sin(point.GetAngle());
    const double dx = factor * (sx - point.GetX());
    const double dy = factor * (sy - point.GetY());
    out.SetFinalXY(point.GetBaseX(), point.GetBaseY());
    out.SetBaseXY(point.GetBaseX() + dx, point.GetBaseY() + dy);
    out.SetXY(point.GetX() + dx, point.GetY() + dy);
    return true;
}

void MarkCorners(NShape& shape, bool useBase) {
    const size_t n = shape.size();
    if (n < 3) {
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const NTurn turn = TurnAt(shape, i, useBase);
        if (turn.sweep > kStraightHigh || turn.sweep < kStraightLow) {
            const double w = NeighbourTurn(shape, i, useBase);
            if (w > kStraightHigh || w < kStraightLow) {
                SetSharp(shape[i]);
                shape[i].SetCorner();
            }
        }
    }
    // Spreads the corner flag to five neighbours on either side. It goes by the sharp mark, not
    // the corner flag, since the flags set here would otherwise spread right round the shape.
    for (size_t j = 0; j < n; ++j) {
        if (!IsSharp(shape[j])) {
            continue;
        }
        for (long long k = -5; k <= 5; ++k) {
            shape[Wrap(static_cast<long long>(j) + k, n)].SetCorner();
        }
    }
}

void SmoothRadiiClosed(NShape& shape) {
    const size_t n = shape.size();
    if (n < 3) {
        return;
    }
    // Reads from a copy, so a smoothed radius does not feed into the next one. Radii 30, 32, 30
    // give 31 in the middle.
    const NShape before = shape;
    for (size_t i = 0; i < n; ++i) {
        if (before[i].IsCorner()) {
            continue;
        }
        const double r = (before[Wrap(static_cast<long long>(i) - 1, n)].GetRadius() +
                          2.0 * before[i].GetRadius() + before[(i + 1) % n].GetRadius()) /
                         4.0;
        SetRadiusKeepAngle(shape[i], r);
    }
}

void SmoothRadiiOpen(NShape& shape, bool open) {
    const size_t n = shape.size();
    if (n < 3) {
        return;
    }
    const NShape before = shape;
    const size_t first = open ? 1 : 0;
    const size_t last = open ? n - 1 : n;
    for (size_t i = first; i < last; ++i) {
        const NPoint& prev = before[Wrap(static_cast<long long>(i) - 1, n)];
        const NPoint& next = before[(i + 1) % n];
        const NPoint& p = before[i];
        // A neighbour at the origin and straight runs along an axis also hold a point, so flat
        // edges stay flat.
        if (p.IsCorner() || (prev.GetX() == 0.0 && prev.GetY() == 0.0) ||
            (next.GetX() == 0.0 && next.GetY() == 0.0) || OnAxisRun(prev, p, next)) {
            continue;
        }
        SetRadiusKeepAngle(shape[i],
                           (prev.GetRadius() + 2.0 * p.GetRadius() + next.GetRadius()) / 4.0);
    }
}

void SmoothRadiiSavitzkyGolay(NShape& shape) {
    // The weights add up to 231, the divisor below, so a constant radius is unchanged. Four points
    // at each end lack a full window and are left alone.
    static constexpr double kWeights[9] = {-21, 14, 39, 54, 59, 54, 39, 14, -21};
    const size_t n = shape.size();
    if (n < 9) {
        return;
    }
    const NShape before = shape;
    for (size_t i = 4; i + 4 < n; ++i) {
        if (before[i].IsCorner() || OnAxisRun(before[i - 1], before[i], before[i + 1])) {
            continue;
        }
        double sum = 0.0;
        for (size_t k = 0; k < 9; ++k) {
            sum += kWeights[k] * before[i - 4 + k].GetRadius();
        }
        SetRadiusKeepAngle(shape[i], sum / 231.0);
    }
}

void SmoothValues(std::vector<double>& values, int direction) {
    if (values.size() < 3) {
        return;
    }
    const std::vector<double> before = values;
    for (size_t i = 1; i + 1 < values.size(); ++i) {
        const double v = (before[i - 1] + 2.0 * before[i] + before[i + 1]) / 4.0;
        // A positive direction accepts raised values, a negative one lowered values. The peak in
        // 1, 4, 1 would become 2.5, which a positive direction refuses.
        if (direction == 0 || (direction > 0 && v > before[i]) ||
            (direction < 0 && v < before[i])) {
            values[i] = v;
        }
    }
}

void ShapeExtents(const NShape& shape, double& width, double& height, double& perimeter) {
    // Starting from zero takes the origin into the box: a shape from X = 5 to 15 has width 15. The
    // perimeter includes the closing side.
    double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
    perimeter = 0.0;
    const size_t n = shape.size();
    for (size_t i = 0; i < n; ++i) {
        minX = std::min(minX, shape[i].GetX());
        maxX = std::max(maxX, shape[i].GetX());
        minY = std::min(minY, shape[i].GetY());
        maxY = std::max(maxY, shape[i].GetY());
        perimeter += Distance(shape[i], shape[(i + 1) % n]);
    }
    width = maxX - minX;
    height = maxY - minY;
}

}  // namespace NShapeGeometry
