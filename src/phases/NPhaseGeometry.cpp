/*
 * Works out, point by point, where safety bevels, probed bevel edges and tool-centre paths lie.
 * The two triangle solvers return the type that the triangle callback of OffsetSafetyBevelShape
 * gives, and the path functions lean on OffsetShape to get from a tool centre to the edge it cuts.
 * No state is kept between calls: results go into the shape handed in or into out. ResamplePath
 * and SetBasePositions read from a copy because they change the shape they read. Where there is an
 * out shape it is cleared first, so it must not be the input shape.
 */
#include "src/phases/NPhaseGeometry.h"

#include <algorithm>
#include <cmath>

#include "src/job/NBevel.h"
#include "src/job/NLens.h"
#include "src/utils/geometry/NAngle.h"

using namespace NShapeGeometry;

namespace NPhaseGeometry {

namespace {

constexpr double kDegreeInRadians = kPi / 180.0;
// The resampling step of a tool-centre path: 0.9 degrees, 400 points a turn.
constexpr double kResampleStep = kPi / 200.0;
constexpr int kResampleCount = 400;
constexpr double kFiveDegrees = 0.0872664625997164739;

// Law of sines: s lies opposite r, out opposite p and out2 opposite q. With p = q = 45, r = 90 and
// s = 1, both sides come to 0.707.
void SolveSides(NBevelTriangle& t) {
    const double sinR = std::sin(t.r * kDegreeInRadians);
    if (sinR != 0.0) {
        t.out2 = std::sin(t.q * kDegreeInRadians) * t.s / sinR;
        t.out = std::sin(t.p * kDegreeInRadians) * t.s / sinR;
    }
}

}  // namespace

// Tilt adds to r what it takes from q, so p does not depend on it. For a tool angle of 45, a tilt
// of 10 and a bevel angle of 5, r is 95, q is 35 and p is 50.
NBevelTriangle SolveBackBevelTriangle(double depth, double toolAngle, double tilt,
                                      double bevelAngle) {
    NBevelTriangle t;
    t.s = depth;
    t.r = 90.0 - bevelAngle + tilt;
    t.q = toolAngle - tilt;
    t.p = 180.0 - t.q - t.r;
    SolveSides(t);
    return t;
}

// Here r is the remainder and works out as 90 + bevelAngle - tilt, so both act on it the opposite
// way from the back side. For an angle of 45, a tilt of 10 and a bevel angle of 5, p is 40, q is
// 55 and r is 85.
NBevelTriangle SolveFrontBevelTriangle(double depth, double angle, double tilt, double bevelAngle) {
    NBevelTriangle t;
    t.s = depth;
    t.p = 90.0 - angle - bevelAngle;
    t.q = angle + tilt;
    t.r = 180.0 - (t.p + t.q);
    SolveSides(t);
    return t;
}

void OffsetSafetyBevelShape(const NShape& shape, const NBevel* bevel, const NTiltAt& tiltAt,
                            const NTriangleAt& triangle, NShape& out) {
    out.clear();
    const size_t n = shape.size();
    for (size_t i = 0; i < n; ++i) {
        const NPoint& p = shape[i];
        const NTurn turn = TurnAt(shape, i);
        const double b = bevel != nullptr ? bevel->GetBaseCurveAngle(
                                                p.GetRadius(), p.GetAngle() / kDegreeInRadians)
                                          : 0.0;
        const double t = tiltAt ? tiltAt(p.GetAngle()) / kDegreeInRadians : 0.0;
        // Only the part of the tilt along the bisector counts: with 60 degrees between the
        // bisector and the point's own direction, half the tilt reaches the triangle.
        const double c = AngleBetween(turn.bisector, p.GetAngle());
        const NBevelTriangle tri = triangle(std::cos(c) * t, b);
        const double h = std::cos(b * kDegreeInRadians) * tri.out2;
        double move = -h;
        const double half = std::sin(turn.sweep / 2.0);
        // The division keeps the edges beside a corner, not just the corner itself, at distance h:
        // a sweep of 90 degrees with h = 1 moves the point 1.414. The limit of 0.1 keeps a sharp
        // point from moving ten times h or more.
        if (n > 1 && std::fabs(half) > 0.1) {
            move /= half;
        }
        NPoint q;
        q.SetXY(p.GetX() + move * std::cos(turn.bisector),
                p.GetY() + move * std::sin(turn.bisector));
        out.push_back(q);
    }
}

// The surface is sought along a 50 mm line that leans by the tilt in the point's radial direction,
// towards greater z for the back and smaller z for the front. Only the sign of offset matters.
// tiltAt must hold a function, since it is called untested, unlike in OffsetSafetyBevelShape.
void ProjectBevelEdge(const NLens& lens, const NBevel& bevel, const NTiltAt& tiltAt, NShape& shape,
                      double offset, bool back) {
    constexpr double kLength = 50.0;
    for (NPoint& p : shape) {
        const double rho = p.GetRadius();
        const double a = p.GetAngle();
        const double t = tiltAt(a);
        const double z = offset > 0.0 ? bevel.GetApexHeight(rho, a) : bevel.GetFrontZ(rho, a);
        const double sign = back ? -1.0 : 1.0;
        const NPoint3D from(p.GetX(), p.GetY(), z);
        const NPoint3D to(p.GetX() + sign * std::cos(a) * std::sin(t) * kLength,
                          p.GetY() + sign * std::sin(a) * std::sin(t) * kLength,
                          z - sign * std::cos(t) * kLength);
        NPoint3D hit;
        const bool found = back ? lens.IntersectProbedBack(from, to, hit)
                                : lens.IntersectProbedFront(from, to, hit);
        if (found) {
            p.SetXY(hit.GetX(), hit.GetY());
        }
    }
}

// A tilt of 0.1 rad, a height difference of 2 and a sign of 1 shorten the radius by about 0.2; a
// sign of -1 lengthens it as much. The angle is kept.
void ShiftRadiiByTilt(NShape& shape, const NTiltAt& tiltAt, const NBevel& bevel,
                      NBevelHeight height, double sign) {
    for (NPoint& p : shape) {
        const double r = p.GetRadius();
        const double a = p.GetAngle();
        const double h = height == NBevelHeight::kApexAboveFront
                             ? bevel.GetApexZ(r, a) - bevel.GetFrontZ(r, a)
                             : bevel.GetBackZ(r, a) - bevel.GetFrontZ(r, a);
        const double t = tiltAt(a);
        p.SetPolar(r - sign * std::sin(t) * h, a);
    }
}

void SetOffsetBasePoint(const NShape& shape, size_t source, double bladeRadius,
                        std::vector<CornerStruct>& corners, NPoint& target) {
    const size_t n = shape.size();
    if (n < 2 || source >= n) {
        target.SetBasePolar(target.GetRadius() - bladeRadius, target.GetAngle());
        return;
    }
    NShape three(3);
    three[1] = shape[source];
    // Reflecting the inner neighbour through the end point carries the edge straight on: the end
    // (2, 1) with the neighbour (3, 1) gets (1, 1).
    auto mirror = [](const NPoint& at, const NPoint& other) {
        NPoint m = at;
        m.SetXY(2.0 * at.GetX() - other.GetX(), 2.0 * at.GetY() - other.GetY());
        return m;
    };
    three[0] = source == 0 ? mirror(shape[0], shape[1]) : shape[source - 1];
    three[2] = source == n - 1 ? mirror(shape[n - 1], shape[n - 2]) : shape[source + 1];
    NShape offset;
    OffsetShape(three, offset, -bladeRadius, true, corners);
    if (offset.empty()) {
        target.SetBasePolar(target.GetRadius() - bladeRadius, target.GetAngle());
        return;
    }
    target.SetBasePolar(offset.front().GetRadius(), offset.front().GetAngle());
}

void SetBasePositions(NShape& shape, double bladeRadius, std::vector<CornerStruct>& corners) {
    if (shape.size() < 4) {
        for (NPoint& p : shape) {
            p.SetBasePolar(p.GetRadius() - bladeRadius, p.GetAngle());
            p.SetFinalPolar(p.GetRadius() - bladeRadius, p.GetAngle());
        }
        return;
    }
    const NShape source = shape;
    for (size_t i = 0; i < shape.size(); ++i) {
        SetOffsetBasePoint(source, i, bladeRadius, corners, shape[i]);
    }
}

void ResamplePath(NShape& path, bool segmented) {
    if (path.empty()) {
        return;
    }
    const NShape copy = path;
    path.clear();
    auto append = [&](double a) {
        double baseRadius = 0.0, baseAngle = 0.0;
        const double r = GetOuterRadiusAtAngle(copy, a, segmented, &baseRadius, &baseAngle);
        if (r <= 0.0) {
            return;
        }
        NPoint p;
        p.SetPolar(r, a);
        p.SetBasePolar(baseRadius, baseAngle);
        path.push_back(p);
    };
    const bool closed =
        !segmented || AngleBetween(copy.front().GetAngle(), copy.back().GetAngle()) <= kFiveDegrees;
    if (closed) {
        // The angles are multiplied out, not summed, so rounding does not build up. The last one
        // is 359.1 degrees, which leaves the start unrepeated.
        for (int k = 0; k < kResampleCount; ++k) {
            append(k * kResampleStep);
        }
        return;
    }
    const double end = copy.back().GetAngle();
    double a = copy.front().GetAngle();
    // Walks towards larger angles until less than a step remains: from 10 to 20 degrees the last
    // point lies at 19. The guard ends the walk after two turns at the latest.
    for (int guard = 0; guard < 2 * kResampleCount && AngleBetween(end, a) >= kResampleStep;
         ++guard) {
        append(a);
        a += kResampleStep;
    }
}

std::pair<NExtents, NExtents> FitPathToPerimeter(NShape& path, const NShape& shape,
                                                 const NShape& target, double bladeRadius,
                                                 std::vector<CornerStruct>& corners) {
    NExtents wanted;
    NExtents got;
    ShapeExtents(shape, wanted.width, wanted.height, wanted.perimeter);
    for (int iteration = 0; iteration < 11; ++iteration) {
        NShape cut;
        if (path.empty() || bladeRadius == 0.0) {
            cut = target;
        } else {
            OffsetShape(path, cut, -bladeRadius, false, corners);
        }
        ShapeExtents(cut, got.width, got.height, got.perimeter);
        if (std::fabs(wanted.perimeter - got.perimeter) <= 0.0005 || got.width == 0.0) {
            break;
        }
        // The perimeter error over 2 pi is a change of radius, set against the width: 160 wanted
        // and 157.08 got at width 50 give 50.465 / 50 = 1.0093. The test above has already ruled
        // out a width of 0.
        const double scale = ((wanted.perimeter - got.perimeter) / kTwoPi + got.width) / got.width;
        for (NPoint& p : path) {
            p.SetPolar(p.GetRadius() * scale, p.GetAngle());
        }
    }
    return {wanted, got};
}

void CutShapeFromPath(NShape& out, const NShape& path, size_t first, size_t last,
                      double bladeRadius, bool open, std::vector<CornerStruct>& corners) {
    out.clear();
    last = std::min(last, path.size());
    if (first >= last) {
        return;
    }
    const NShape items(path.begin() + static_cast<long>(first),
                       path.begin() + static_cast<long>(last));
    OffsetShape(items, out, -bladeRadius, open, corners);
    if (out.empty()) {
        return;
    }
    // Brings points from the end to the front until a run of corners no longer straddles the
    // start, then one more: corner, corner, A, B becomes A, B, corner, corner. Counting the moves
    // ends the loop when every point is a corner.
    size_t moved = 0;
    while (out.front().IsCorner() && moved < out.size()) {
        std::rotate(out.rbegin(), out.rbegin() + 1, out.rend());
        ++moved;
    }
    if (moved > 0) {
        std::rotate(out.rbegin(), out.rbegin() + 1, out.rend());
    }
    RemoveShapeLoops(out);
    size_t start = 0;
    double smallest = kTwoPi;
    for (size_t i = 0; i < out.size(); ++i) {
        double a = out[i].GetAngle();
        // Only the compared value is normalised, the point keeps its angle: -0.1 is compared as
        // 6.183.
        while (a < 0.0) {
            a += kTwoPi;
        }
        while (a > kTwoPi) {
            a -= kTwoPi;
        }
        if (a < smallest) {
            smallest = a;
            start = i;
        }
    }
    std::rotate(out.begin(), out.begin() + static_cast<long>(start), out.end());
}

void CutShapeOfClosedLoop(NShape& out, const NShape& path, double bladeRadius, bool open,
                          std::vector<CornerStruct>& corners) {
    out.clear();
    // The lowest start that has a repeat wins, and the repeat itself stays out of the range: A B C
    // D B cuts B C D and drops the lead-in A.
    for (size_t i = 0; i < path.size(); ++i) {
        for (size_t j = i + 1; j < path.size(); ++j) {
            if (path[i].EqualsXY(path[j])) {
                CutShapeFromPath(out, path, i, j, bladeRadius, open, corners);
                return;
            }
        }
    }
}

}  // namespace NPhaseGeometry
