/*
 * Smooths a closed shape in stages on working copies and replaces the caller's points at the end.
 * Sharp turns are flagged first, and their share decides whether arcs are fitted or loops are cut
 * and radii smoothed. Up to 1500 fairing passes then move the points without a corner flag along
 * their radii, so the flags left by MarkCorners and FitShapeArcs decide what keeps its form.
 * Scaling brings the perimeter back towards the input's, and coincident neighbours are dropped
 * last. A shape of fewer than five points stays unchanged and reports equal extents before and
 * after.
 */
#include "src/phases/NShapeSmoothing.h"

#include <cmath>

#include "src/utils/geometry/NAngle.h"
#include "src/utils/geometry/NGeometry.h"

using namespace NShapeGeometry;

namespace NShapeSmoothing {

namespace {

constexpr int kPasses = 1500;
constexpr int kPerimeterSteps = 21;
constexpr double kOnCircle = 0.005;

// The second addition of m is needed because % keeps the sign of a negative i: Wrap(-2, 400) gives
// 398. n must not be 0.
size_t Wrap(long long i, size_t n) {
    const long long m = static_cast<long long>(n);
    return static_cast<size_t>(((i % m) + m) % m);
}

// The crossing of the circle with the line through the origin and (2x, 2y) nearer to (x, y); the
// point itself when there is none.
void OntoCircle(const NCircle& circle, double& x, double& y) {
    const double px = x, py = y;
    circle.LineIntersectionPoints(0.0, 0.0, 2.0 * px, 2.0 * py, x, y);
}

bool NearCircle(const NCircle& circle, const NPoint& p) {
    return std::fabs(std::hypot(p.GetX() - circle.GetCenterX(), p.GetY() - circle.GetCenterY()) -
                     circle.GetRadius()) < kOnCircle;
}

}  // namespace

NSmoothingExtents SmoothShape(NShape& shape) {
    NSmoothingExtents extents;
    const size_t n = shape.size();
    if (n < 5) {
        ShapeExtents(shape, extents.width0, extents.height0, extents.perimeter0);
        extents.width = extents.width0;
        extents.height = extents.height0;
        extents.perimeter = extents.perimeter0;
        return extents;
    }
    NShape w = shape;
    const NShape u = shape;
    MarkCorners(w, false);
    size_t sharp = 0;
    for (const NPoint& p : w) {
        sharp += IsSharp(p) ? 1 : 0;
    }
    // n / 5 is an integer division, so with 400 points fewer than 80 sharp ones lead to arc
    // fitting and more than 80 to loop removal and smoothing.
    if (sharp < n / 5) {
        FitShapeArcs(w);
    } else if (sharp > n / 5) {
        for (NPoint& p : w) {
            p.ClearCorner();
        }
        RemoveShapeLoops(w);
        for (int k = 0; k < 5; ++k) {
            SmoothRadiiClosed(w);
        }
    }
    NShape s = w;
    const size_t m = w.size();
    // Each pass reads w and writes s, so the result does not depend on the order of the points.
    // Loop removal may have shortened w, and two neighbours on each side need at least five
    // points.
    for (int pass = 0; pass < kPasses && m >= 5; ++pass) {
        for (size_t k = 0; k < m; ++k) {
            if (w[k].IsCorner()) {
                continue;
            }
            const long long i = static_cast<long long>(k);
            const NPoint& a2 = w[Wrap(i - 2, m)];
            const NPoint& a1 = w[Wrap(i - 1, m)];
            const NPoint& b1 = w[Wrap(i + 1, m)];
            const NPoint& b2 = w[Wrap(i + 2, m)];
            const NCircle circleA(a2.GetX(), a2.GetY(), a1.GetX(), a1.GetY(), b1.GetX(), b1.GetY());
            const NCircle circleB(a1.GetX(), a1.GetY(), b1.GetX(), b1.GetY(), b2.GetX(), b2.GetY());
            double xa = w[k].GetX(), ya = w[k].GetY();
            double xb = xa, yb = ya;
            OntoCircle(circleA, xa, ya);
            OntoCircle(circleB, xb, yb);
            const double ra = std::hypot(xa, ya);
            const double rb = std::hypot(xb, yb);
            const double r = std::hypot(w[k].GetX(), w[k].GetY());
            const double original = k < u.size() ? u[k].GetRadius() : r;
            // Both circles must nearly agree, and the point must still be within 0.01 mm of its
            // input radius; once beyond that it stays put in all later passes. With ra 30.010, r
            // 30.000 and rb 30.006 the new radius is 120.016 / 4 = 30.004.
            if (std::fabs(ra - rb) < 0.018 && std::fabs(original - r) < 0.01) {
                s[k].SetPolar((ra + 2.0 * r + rb) * 0.25, s[k].GetAngle());
            }
        }
        w = s;
    }
    ShapeExtents(u, extents.width0, extents.height0, extents.perimeter0);
    for (int step = 0; step < kPerimeterSteps; ++step) {
        ShapeExtents(s, extents.width, extents.height, extents.perimeter);
        if (std::fabs(extents.perimeter0 - extents.perimeter) <= 0.0005 || extents.width == 0.0) {
            break;
        }
        // The missing perimeter over 2 pi is a change of radius but is added to the width, so on a
        // circle each step recovers about half the error. At width 50 and 0.314 mm missing, f is
        // 50.05 / 50 = 1.001, which regains 0.157 mm. That is why several steps are needed.
        const double f =
            ((extents.perimeter0 - extents.perimeter) * 0.5 / kPi + extents.width) / extents.width;
        for (NPoint& p : s) {
            p.SetPolar(p.GetRadius() * f, p.GetAngle());
        }
    }
    // Measured again because the last permitted step scales the points after its own measurement.
    ShapeExtents(s, extents.width, extents.height, extents.perimeter);
    // k equal to the size compares the first point with the last. After an erase k stays, since
    // the next point has moved into its place.
    for (size_t k = 1; k <= s.size() && s.size() > 1;) {
        const NPoint& here = s[k == s.size() ? 0 : k];
        const NPoint& before = s[k - 1];
        if (std::fabs(here.GetX() - before.GetX()) < 0.0001 &&
            std::fabs(here.GetY() - before.GetY()) < 0.0001) {
            s.erase(s.begin() + static_cast<long>(k - 1));
        } else {
            ++k;
        }
    }
    shape = std::move(s);
    return extents;
}

void FitShapeArcs(NShape& shape) {
    const size_t n = shape.size();
    if (n < 5) {
        return;
    }
    // A circle must gather more points than this to count as an arc: 410 points give 12, so 13 are
    // needed.
    const size_t minimum = static_cast<size_t>(static_cast<double>(n) * 0.03);
    NShape out = shape;
    std::vector<bool> taken(n, false);
    std::vector<int> arc(n, 0);
    for (int pass = 1;; ++pass) {
        size_t best = 0;
        NCircle bestCircle(0.0, 0.0, 1.0);
        for (size_t q = 0; q < n && best < n; ++q) {
            if (taken[q]) {
                continue;
            }
            for (size_t r = q + 2; r < n && best < n; ++r) {
                if (taken[r]) {
                    continue;
                }
                // The middle index is taken on the shorter way round. With n 400, q 10 and r 390
                // that way passes the start, and (400 + 10 + 390) / 2 % 400 gives 0.
                const size_t h = r - q <= n + q - r ? (q + r) / 2 : ((n + q + r) / 2) % n;
                if (taken[h]) {
                    continue;
                }
                const NCircle circle(shape[q].GetX(), shape[q].GetY(), shape[h].GetX(),
                                     shape[h].GetY(), shape[r].GetX(), shape[r].GetY());
                size_t count = 0;
                for (size_t step = 0; step < n; ++step) {
                    const size_t k = (q + step) % n;
                    if (taken[k] || !NearCircle(circle, shape[k])) {
                        break;
                    }
                    ++count;
                }
                // The backward walk ends at the latest at the point that stopped the forward one,
                // so no point is counted twice; a full circle skips it.
                for (size_t step = 1; step < n && count < n; ++step) {
                    const size_t k =
                        Wrap(static_cast<long long>(q) - static_cast<long long>(step), n);
                    if (taken[k] || !NearCircle(circle, shape[k])) {
                        break;
                    }
                    ++count;
                }
                if (count > best) {
                    best = count;
                    bestCircle = circle;
                }
            }
        }
        if (best <= minimum) {
            break;
        }
        // Nearness is tested on the input points but the snap acts on out, so a point near two
        // circles is moved onto each in turn and keeps the later pass number. Points outside the
        // counted run are taken as well.
        for (size_t k = 0; k < n; ++k) {
            if (!NearCircle(bestCircle, shape[k])) {
                continue;
            }
            taken[k] = true;
            arc[k] = pass;
            double x = out[k].GetX(), y = out[k].GetY();
            OntoCircle(bestCircle, x, y);
            out[k].SetXY(x, y);
        }
    }
    for (size_t s = 0; s < n; ++s) {
        const long long i = static_cast<long long>(s);
        const int a = arc[s];
        if (a == 0) {
            continue;
        }
        bool same = true;
        // Only points with two neighbours of the same arc on each side are flagged, which leaves
        // the two outermost points at each end of an arc free to be faired into what adjoins it.
        for (long long d = -2; d <= 2 && same; ++d) {
            same = arc[Wrap(i + d, n)] == a;
        }
        if (same) {
            out[s].SetCorner();
        }
    }
    shape = std::move(out);
}

}  // namespace NShapeSmoothing
