#pragma once
// Analytic outlines and a lens for the tool-path tests and benchmarks: a circle, a rounded
// rectangle, a star with sharp convex and concave corners, and a concave "bean", each as the
// shape points a phase hands to its chains (counter-clockwise from angle 0); and an eye whose
// finished lens has a spherical or toric front surface, with the roughing parameters of a
// typical cutter.

#include <cmath>
#include <memory>
#include <vector>

#include "src/job/NEye.h"
#include "src/job/NLens.h"
#include "src/toolpath/NPoint.h"
#include "src/toolpath/NSpiralParameters.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/geometry/NAngle.h"
#include "src/utils/geometry/NPoint5D.h"

namespace testsupport {

inline std::vector<NPoint> PolarOutline(int n, double (*radiusAt)(double, const double*),
                                        const double* args) {
    std::vector<NPoint> points(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double a = kTwoPi * i / n;
        points[static_cast<size_t>(i)].SetPolar(radiusAt(a, args), a);
    }
    return points;
}

inline std::vector<NPoint> Circle(double radius, int n) {
    const double args[] = {radius};
    return PolarOutline(
        n, [](double, const double* a) { return a[0]; }, args);
}

// The boundary of a rectangle of half sizes (w, h) with corners rounded by rc, along the ray at
// the angle, found by bisection on the inside test.
inline double RoundedRectangleRadius(double angle, const double* a) {
    const double w = a[0], h = a[1], rc = a[2];
    auto inside = [&](double x, double y) {
        x = std::fabs(x);
        y = std::fabs(y);
        if (x > w || y > h) {
            return false;
        }
        if (x > w - rc && y > h - rc) {
            const double dx = x - (w - rc), dy = y - (h - rc);
            return dx * dx + dy * dy <= rc * rc;
        }
        return true;
    };
    double lo = 0.0, hi = std::hypot(w, h) + 1.0;
    for (int k = 0; k < 80; ++k) {
        const double mid = (lo + hi) / 2.0;
        (inside(mid * std::cos(angle), mid * std::sin(angle)) ? lo : hi) = mid;
    }
    return lo;
}

inline std::vector<NPoint> RoundedRectangle(double halfWidth, double halfHeight, double corner,
                                            int n) {
    const double args[] = {halfWidth, halfHeight, corner};
    return PolarOutline(n, RoundedRectangleRadius, args);
}

// A kidney shape: a slightly oval outline with a dent round the top.
inline double BeanRadius(double angle, const double*) {
    const double d = AngleDifference(angle, kPi / 2.0);
    return 30.0 + 2.0 * std::cos(2.0 * angle) - 8.0 * std::exp(-d * d / 0.25);
}

inline std::vector<NPoint> Bean(int n) {
    return PolarOutline(n, BeanRadius, nullptr);
}

// A star of `spikes` points between the outer and the inner radius, its vertices exact (sharp
// convex corners outside, concave ones inside), each edge cut into perEdge pieces.
inline std::vector<NPoint> Star(double outer, double inner, int spikes, int perEdge) {
    std::vector<NPoint> points;
    const int vertices = 2 * spikes;
    for (int v = 0; v < vertices; ++v) {
        const double a0 = kTwoPi * v / vertices;
        const double a1 = kTwoPi * (v + 1) / vertices;
        const double r0 = v % 2 == 0 ? outer : inner;
        const double r1 = v % 2 == 0 ? inner : outer;
        const double x0 = r0 * std::cos(a0), y0 = r0 * std::sin(a0);
        const double x1 = r1 * std::cos(a1), y1 = r1 * std::sin(a1);
        for (int k = 0; k < perEdge; ++k) {
            const double t = static_cast<double>(k) / perEdge;
            NPoint p;
            p.SetXY(x0 + t * (x1 - x0), y0 + t * (y1 - y0));
            points.push_back(p);
        }
    }
    return points;
}

// A re-spaced tool-centre path: a circle of n points from angle 0, base points on a circle 10 mm
// closer to the centre or at the given base radius.
inline std::vector<NPoint5D> CirclePath(double radius, int n, double base = -1.0) {
    std::vector<NPoint5D> path;
    for (int i = 0; i < n; ++i) {
        const NAngle a(kTwoPi * i / n, NAngle::kRadians);
        NPoint5D p;
        p.Set(radius, a);
        p.SetBase(base < 0.0 ? radius - 10.0 : base, a);
        path.push_back(p);
    }
    return path;
}

// An eye whose finished lens has a front curve (a sphere, or a torus when the cross curve
// differs), a spherical back curve of 2 D, a centre thickness of 2 mm and a centre bevel rule.
inline std::unique_ptr<NEye> MakeEye(double baseCurve = 4.0, double crossCurve = NUtils::kUnsetReal,
                                     double layoutAxis = 0.0) {
    auto eye = std::make_unique<NEye>(std::make_unique<NLens>(), std::make_unique<NLens>());
    NLens& lens = *eye->GetFinishedLens();
    lens.GetFrontCurve()->SetBaseCurve(baseCurve);
    if (!NUtils::IsUnset(crossCurve)) {
        lens.GetFrontCurve()->SetCrossCurve(crossCurve);
        lens.GetFrontCurve()->SetLayoutAxis(layoutAxis);
    }
    lens.GetBackCurve()->SetBaseCurve(2.0);
    lens.SetCenterThicknessOr(2.0, NUtils::kUnsetReal);
    lens.SetBevelOffset(0.0);
    lens.SetBevelPosition(NBevelPosition::Center);
    lens.RebuildBevelRule(false);
    return eye;
}

// The same with a centre thickness that leaves an edge of some millimetres out to 30 mm and more.
inline std::unique_ptr<NEye> MakeThickEye(double baseCurve, double centerThickness) {
    std::unique_ptr<NEye> eye = MakeEye(baseCurve);
    eye->GetFinishedLens()->SetCenterThicknessOr(centerThickness, NUtils::kUnsetReal);
    return eye;
}

// Spiral settings without run-on and lift-off, walking the path in its own direction.
inline NSpiralParameters::NValues PlainSpiralValues(int32_t passCount,
                                                    int32_t phaseType = NPhaseType::kRoughing) {
    NSpiralParameters::NValues v;
    v.phaseType = phaseType;
    v.toolRadius = 10.0;
    v.feed = 1.0;
    v.speed = 6.0;
    v.passCount = passCount;
    v.clockwise = true;
    return v;
}

// The roughing parameters of a 20 mm cutter with a run-on and a lift-off of 90 degrees.
inline NSpiralParameters::NValues RoughingValues(NEye* eye) {
    NSpiralParameters::NValues v;
    v.phaseType = NPhaseType::kRoughing;
    v.eye = eye;
    v.toolRadius = 10.0;
    v.toolOffset = 1.5;
    v.feed = 2.0;
    v.speed = 6.0;
    v.passCount = -1;
    v.spiralType = NSpiralParameters::kPlainSpiral;
    v.startDistance = 3.0;
    v.startAngle = 90.0;
    v.startSpeed = 3.0;
    v.entryAngle = 45.0;
    v.clockwise = true;
    v.endDistance = 3.0;
    v.endAngle = 90.0;
    v.endSpeed = 8.0;
    return v;
}

}  // namespace testsupport
