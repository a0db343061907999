// Frame-shape lookups as the edge profile uses them (the radius of one shape at the directions of
// another) at 500, 2,000 and 8,000 points, and the preparation of a host trace.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "src/job/NEdge.h"
#include "src/utils/geometry/NGeometry.h"

namespace {

// A wavy frame outline of n points, 25 to 35 mm, in hundredths of a mm.
std::vector<int32_t> Trace(int n) {
    std::vector<int32_t> radii;
    for (int i = 0; i < n; ++i) {
        const double t = kTwoPi * i / n;
        radii.push_back(static_cast<int32_t>(3000 + 400 * std::cos(2 * t) + 100 * std::sin(7 * t)));
    }
    return radii;
}

void BuildShape(NEdge& edge, int n) {
    edge.SetShapeFromTrace(Trace(n), {}, true, {}, {}, false);
    edge.Densify();
    edge.Normalize();
}

// One GetRadiusAtAngle call, the directions taken in turn from the shape's own points; the shape
// does not change, as while the edge profile or the 3-D view reads it. The time of one call
// should not grow with the number of points.
void BM_RadiusAtAngle(benchmark::State& state) {
    NEdge edge;
    BuildShape(edge, static_cast<int>(state.range(0)));
    std::vector<double> angles;
    for (uint32_t i = 0; i < edge.GetPointCount(); ++i) {
        angles.push_back(edge.GetShape()->GetPoint(i)->GetAngle() + 1e-4);
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(edge.GetRadiusAtAngle(angles[i]));
        i = i + 1 == angles.size() ? 0 : i + 1;
    }
    state.counters["points"] = static_cast<double>(angles.size());
}
BENCHMARK(BM_RadiusAtAngle)->Arg(500)->Arg(2000)->Arg(8000);

// The same answers by walking every arc for every query, for comparison.
void BM_RadiusAtEveryPointByWalking(benchmark::State& state) {
    NEdge edge;
    BuildShape(edge, 2000);
    const uint32_t n = edge.GetPointCount();
    std::vector<NPoint2D> points;
    for (uint32_t i = 0; i < n; ++i) {
        points.push_back(edge.GetPointAtIndex(i));
    }
    for (auto _ : state) {
        double sum = 0.0;
        for (uint32_t q = 0; q < n; ++q) {
            const double a = edge.GetShape()->GetPoint(q)->GetAngle();
            for (uint32_t i = 0; i < n; ++i) {
                // Each step of the walk builds its two points again, as a plain walk would.
                const NPoint2D p = edge.GetPointAtIndex(i);
                const NPoint2D r = edge.GetPointAtIndex((i + 1) % n);
                double value = 0.0;
                if (InterpolateOnArc(a, value, p.GetAngle(), r.GetAngle(), p.GetRadius(),
                                     r.GetRadius())) {
                    sum += value;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_RadiusAtEveryPointByWalking)->Unit(benchmark::kMillisecond)->Iterations(1);

// Densify and Normalize of a 400-point host trace.
void BM_DensifyAndNormalizeTrace(benchmark::State& state) {
    const std::vector<int32_t> radii = Trace(400);
    for (auto _ : state) {
        NEdge edge;
        edge.SetShapeFromTrace(radii, {}, true, {}, {}, false);
        edge.Densify();
        edge.Normalize();
        benchmark::DoNotOptimize(edge.GetPointCount());
    }
}
BENCHMARK(BM_DensifyAndNormalizeTrace)->Unit(benchmark::kMicrosecond);

}  // namespace
