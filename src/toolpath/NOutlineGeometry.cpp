/*
 * Turns an outline into a tool-centre path in stages: it offsets each point along its bisector,
 * fans arcs round corners, drops centres too near the outline, then resamples by angle and flags
 * sharp turns. The opening at a point ties the stages together, since it selects the corners that
 * get arcs and the points that get flags. Each centre carries the outline point it came from as
 * its base point, which the re-spacing interpolates and the final flagging measures.
 */
#include "src/toolpath/NOutlineGeometry.h"

#include <cmath>
#include <limits>

#include "src/toolpath/NPathLookup.h"
#include "src/toolpath/NToolPathErrors.h"
#include "src/utils/geometry/NAngle.h"

namespace NOutlineGeometry {

namespace {

// Below this absolute tool radius no centre point can damage the outline.
constexpr double kDamageTolerance = 0.00001;

// Adding n first keeps the unsigned index from wrapping below zero: with n = 4, index 0 gives 3. n
// must not be zero.
size_t Before(size_t i, size_t n) {
    return (i + n - 1) % n;
}
size_t After(size_t i, size_t n) {
    return (i + 1) % n;
}

bool IsStraight(double opening) {
    return opening >= kStraightMin && opening <= kStraightMax;
}

NPoint5D ArcPoint(double cx, double cy, double radius, double angle) {
    NPoint5D p;
    p.SetXY(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    p.SetBaseXY(cx, cy);
    p.SetCorner();
    return p;
}

}  // namespace

// From 350 to 10 degrees the sweep is 20. Equal directions count as a full turn, not as zero.
double SweptOpening(double a, double b) {
    return b > a ? b - a : b + kTwoPi - a;
}

NOpening OpeningAt(double px, double py, double cx, double cy, double qx, double qy) {
    return OpeningFromDirections(SafeAtan2(py - cy, px - cx), SafeAtan2(qy - cy, qx - cx));
}

NOpening OpeningFromDirections(double a1, double a2) {
    NOpening o;
    // Both branches give the middle of the counter-clockwise sweep. Directions 90 and 270 degrees
    // give bisector 180, while 270 and 90 give 180 - 180 = 0, each with an opening of 180. The
    // bisector can be negative, which does not matter to the sine and cosine taken of it.
    if (a2 > a1) {
        o.bisector = a1 + (a2 - a1) / 2.0;
        o.opening = a2 - a1;
    } else {
        o.bisector = (a1 + a2) / 2.0 - kPi;
        o.opening = a2 + (kTwoPi - a1);
    }
    return o;
}

NOpening OpeningAt(const std::vector<NPoint5D>& outline, size_t i) {
    const size_t n = outline.size();
    const NPoint5D& c = outline[i];
    const NPoint5D& p = outline[Before(i, n)];
    const NPoint5D& q = outline[After(i, n)];
    return OpeningAt(p.GetX(), p.GetY(), c.GetX(), c.GetY(), q.GetX(), q.GetY());
}

NPoint5D StartShapePoint(const NPoint& point) {
    return NPoint5D(point.GetX(), point.GetY(), point.GetZ(),
                    NAngle(point.GetTilt(), NAngle::kRadians),
                    NAngle(point.GetWrap(), NAngle::kRadians));
}

NPoint5D ToolCentrePoint(const std::vector<NPoint5D>& outline, size_t i, double toolRadius) {
    const NPoint5D& c = outline[i];
    const double cx = c.GetX();
    const double cy = c.GetY();
    const double b = OpeningAt(outline, i).bisector;
    NPoint5D centre;
    // The shift is exactly one radius even at a sharp corner, so the centre lies on the arc that
    // AddCornerItem draws round the same point.
    centre.SetXY(cx + toolRadius * std::cos(b), cy + toolRadius * std::sin(b));
    centre.SetBaseXY(cx, cy);
    centre.SetFinalXY(cx, cy);
    return centre;
}

void AddCornerItem(const std::vector<NPoint5D>& outline, const std::vector<NPoint5D>& centres,
                   size_t i, double toolRadius, std::vector<NPoint5D>& out) {
    const size_t n = outline.size();
    const NOpening o = OpeningAt(outline, i);
    // The opening is measured on the side a positive radius moves to, so a negative radius needs
    // the reverse test. A sharp corner that faces the other way keeps its single centre point,
    // flagged.
    const bool corner = (o.opening > kStraightMax && toolRadius > 0.0) ||
                        (o.opening < kStraightMin && toolRadius < 0.0);
    if (!corner) {
        out.push_back(centres[i]);
        if (!IsStraight(o.opening) || !IsStraight(OpeningAt(outline, Before(i, n)).opening) ||
            !IsStraight(OpeningAt(outline, After(i, n)).opening)) {
            out.back().SetCorner();
        }
        return;
    }
    const double cx = outline[i].GetX();
    const double cy = outline[i].GetY();
    // A square corner with an opening of 270 degrees sweeps 90: k is 45 and the step 1 degree, so
    // 44 points, the centre on the bisector and 44 more make 89. The two end directions of the
    // sweep get no point. A negative radius gives a negative sweep and step.
    const double sweep = o.opening - kPi;
    const double start = o.bisector - sweep / 2.0;
    // The sweep in 2k steps of about one degree; a corner sweeps at least 20 degrees.
    int k = static_cast<int>(std::fabs(sweep * 180.0 / kPi) * 0.5 + 0.5);
    if (k < 1) {
        k = 1;
    }
    const double step = sweep / (2.0 * k);
    for (int j = 1; j < k; ++j) {
        out.push_back(ArcPoint(cx, cy, toolRadius, start + j * step));
    }
    NPoint5D centre;
    centre.SetXY(centres[i].GetX(), centres[i].GetY());
    centre.SetBaseXY(cx, cy);
    centre.SetCorner();
    out.push_back(centre);
    for (int j = 1; j < k; ++j) {
        out.push_back(ArcPoint(cx, cy, toolRadius, start + sweep - (k - j) * step));
    }
}

std::vector<NPoint5D> AddCorners(const std::vector<NPoint5D>& outline,
                                 const std::vector<NPoint5D>& centres, double toolRadius) {
    std::vector<NPoint5D> out;
    for (size_t i = 0; i < outline.size(); ++i) {
        AddCornerItem(outline, centres, i, toolRadius, out);
    }
    return out;
}

NDamageTest::NDamageTest(const std::vector<NPoint5D>& outline, double toolRadius) {
    const double r = std::fabs(toolRadius);
    mOff = r <= kDamageTolerance;
    // The margin keeps a centre placed one radius away from being dropped when rounding leaves it
    // a hair short. With radius 10, a centre 9.999995 from an outline point stays and one at 9.9
    // goes.
    mLimit = r - kDamageTolerance;
    if (mOff) {
        return;
    }
    std::vector<double> xs, ys;
    xs.reserve(outline.size());
    ys.reserve(outline.size());
    for (const NPoint5D& o : outline) {
        xs.push_back(o.GetX());
        ys.push_back(o.GetY());
    }
    mTree = NPointTree(std::move(xs), std::move(ys));
}

bool NDamageTest::IsDamaging(double x, double y) const {
    if (mOff) {
        return false;
    }
    const double h = mLimit;
    return mTree.AnyWithin(x, y, h, [&](uint32_t k) {
        // The two cheap axis tests come before the square root.
        const double dx = std::fabs(x - mTree.GetX(k));
        const double dy = std::fabs(y - mTree.GetY(k));
        return dx < h && dy < h && std::hypot(dx, dy) < h;
    });
}

std::vector<NPoint5D> RemoveDamage(const std::vector<NPoint5D>& path,
                                   const std::vector<NPoint5D>& outline, double toolRadius) {
    const NDamageTest test(outline, toolRadius);
    std::vector<NPoint5D> kept;
    for (const NPoint5D& p : path) {
        if (!test.IsDamaging(p.GetX(), p.GetY())) {
            kept.push_back(p);
        }
    }
    for (NPoint5D& p : kept) {
        p.SetFinal(p.GetBaseRadius(), p.GetBaseAngle());
    }
    return kept;
}

namespace {

NPoint5D RespacedPoint(double radius, double angle, double baseRadius, double baseAngle) {
    NPoint5D p;
    p.Set(radius, NAngle(angle, NAngle::kRadians));
    p.SetBase(baseRadius, NAngle(baseAngle, NAngle::kRadians));
    p.SetFinal(baseRadius, NAngle(baseAngle, NAngle::kRadians));
    return p;
}

}  // namespace

std::vector<NPoint5D> RespacePath(const std::vector<NPoint5D>& path) {
    std::vector<NPoint5D> out;
    if (path.empty()) {
        return out;
    }
    const double first = path.front().GetAngle().GetRadians();
    const double last = path.back().GetAngle().GetRadians();
    const NPathLookup lookup(path);
    if (AngleDifference(first, last) < kClosedGap) {
        out.reserve(kRespacedCount);
        double baseRadius = 0.0;
        double baseAngle = 0.0;
        for (int j = 0; j < kRespacedCount; ++j) {
            // The factor 0.0025 is one 400th of a turn, so j = 100 gives 90 degrees. Computing
            // each angle from j keeps rounding errors from adding up.
            const double theta = j * kTwoPi * 0.0025;
            const NPathLookup::NHit hit =
                lookup.LargestRadiusAt(theta, -std::numeric_limits<double>::infinity());
            // An angle that misses the path still gets a point, with radius 0, so the list keeps
            // its fixed length.
            double radius = 0.0;
            if (hit.found) {
                // An angle no segment covers keeps the base point of the last one covered.
                radius = hit.radius;
                baseRadius = hit.baseRadius;
                baseAngle = hit.baseAngle;
            }
            out.push_back(RespacedPoint(radius, theta, baseRadius, baseAngle));
        }
        return out;
    }
    // An open piece is walked counter-clockwise from its first point to within a step of its
    // last; a finite piece gets there within one turn.
    double theta = first;
    for (int step = 0;; ++step) {
        // Tested before the lookup, so the end point itself is not added: from 10 to 50 degrees,
        // 44 points run from 10 to 48.7 and the walk stops at 49.6.
        if (AngleDifference(last, theta) < kRespaceStep) {
            return out;
        }
        if (step > kRespacedCount + 1) {
            throw NToolPathException(NToolPathError::kNotConverged,
                                     "Re-spacing of an open path did not reach its end");
        }
        // The lookup also holds a segment joining the last point back to the first. It comes last
        // in order, so taking the first match prefers the piece itself, where the largest radius
        // could pick that closing segment.
        const NPathLookup::NHit hit = lookup.FirstRadiusAt(theta);
        if (hit.found) {
            out.push_back(RespacedPoint(hit.radius, theta, hit.baseRadius, hit.baseAngle));
        }
        theta += kRespaceStep;
    }
}

void FlagRespacedCorners(std::vector<NPoint5D>& path) {
    const size_t n = path.size();
    if (n == 0) {
        return;
    }
    std::vector<double> bx(n), by(n), px(n), py(n);
    for (size_t i = 0; i < n; ++i) {
        bx[i] = path[i].GetBaseX();
        by[i] = path[i].GetBaseY();
        px[i] = path[i].GetX();
        py[i] = path[i].GetY();
    }
    std::vector<size_t> corners;
    for (size_t i = 0; i < n; ++i) {
        const size_t b1 = Before(i, n);
        const size_t b2 = Before(b1, n);
        const size_t a1 = After(i, n);
        const size_t a2 = After(a1, n);
        // s1 is the opening at base point i between its neighbouring base points; s2 looks wider,
        // from those neighbours to the path points two places away. When both neighbours share the
        // base point exactly, s1 is a full turn and s2 alone decides.
        const double s1 = SweptOpening(AngleOfXY(bx[b1] - bx[i], by[b1] - by[i]),
                                       AngleOfXY(bx[a1] - bx[i], by[a1] - by[i]));
        const double s2 = SweptOpening(AngleOfXY(px[b2] - bx[b1], py[b2] - by[b1]),
                                       AngleOfXY(px[a2] - bx[a1], py[a2] - by[a1]));
        if (!IsStraight(s1) && !IsStraight(s2)) {
            path[i].SetCorner();
            corners.push_back(i);
        }
    }
    for (const size_t i : corners) {
        for (size_t k = 0; k < 11; ++k) {
            // Adding six times n before subtracting 5 keeps the unsigned index from going below
            // zero even when n is 1. For n = 400 and i = 2 the indices run from 397 through 0 to
            // 7.
            path[(i + n * 6 - 5 + k) % n].SetCorner();
        }
    }
}

}  // namespace NOutlineGeometry
