#pragma once
// Probe data on a known surface for the lens tests and benchmarks: a front sphere of radius
// 100 mm (5.30 D at index 1.53) and a back surface a fixed thickness behind it.

#include <cmath>

#include "src/job/NProbeData.h"

namespace testsupport {

inline constexpr double kSphereRadius = 100.0;  // mm

// The height of the sphere's surface at a distance r from its centre.
inline double Sag(double r) {
    return kSphereRadius - std::sqrt(kSphereRadius * kSphereRadius - r * r);
}

// Where the probe points lie: `count` points evenly round the lens at `radius`, starting at
// angle 0, then one point at angle 0 at each of the two radii that fix the centre height.
struct SphereProbeLayout {
    int count;
    double radius;
    double innerRadius;
    double outerRadius;
};

// Probe data as the planning hands it over: the front on the sphere, the back `thickness`
// behind it.
inline void AddSphereProbes(NProbeData& front, NProbeData& back, const SphereProbeLayout& layout,
                            double thickness) {
    const double step = 360.0 / layout.count;
    for (int i = 0; i < layout.count; ++i) {
        front.AddPoint(i * step, layout.radius, Sag(layout.radius));
        back.AddPoint(i * step, layout.radius, thickness + Sag(layout.radius));
    }
    for (double r : {layout.innerRadius, layout.outerRadius}) {
        front.AddPoint(0.0, r, Sag(r));
        back.AddPoint(0.0, r, thickness + Sag(r));
    }
}

}  // namespace testsupport
