// Frame-shape lookups as the edge profile uses them (the radius of one shape at every point of
// another), and the preparation of a host trace.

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

// GetRadiusAtAngle of a 2,000-point shape at every one of its points.
void BM_RadiusAtEveryPoint(benchmark::State& state) {
    NEdge edge;
    BuildShape(edge, 2000);
    std::vector<double> angles;
    for (uint32_t i = 0; i < edge.GetPointCount(); ++i) {
        angles.push_back(edge.GetShape()->GetPoint(i)->GetAngle());
    }
    for (auto _ : state) {
        double sum = 0.0;
        for (const double a : angles) {
            sum += edge.GetRadiusAtAngle(a);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["points"] = static_cast<double>(angles.size());
}
BENCHMARK(BM_RadiusAtEveryPoint)->Unit(benchmark::kMillisecond);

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
