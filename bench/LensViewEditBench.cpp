// The tool disc's free placement in the lens view's tool simulation: NGMesh::FindFreePosition
// of a disc of radius 5 on a front surface of 20,000 triangles (a ring from radius 10 to 40 of
// 100 rings by 100 sectors around an opening). "inside": the disc starts free in the opening;
// "blocked": it starts on the front and has to leave it. Counters "p50_ms" and "p99_ms" over
// every call (wall time); the goal is one frame (16 ms) per call.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "src/graphics/NGMesh.h"

namespace {

NGMesh FrontRing(int rings, int sectors, double inner, double outer) {
    NGMesh mesh;
    for (int r = 0; r <= rings; ++r) {
        const double radius = inner + (outer - inner) * r / rings;
        for (int s = 0; s < sectors; ++s) {
            const double a = 2.0 * std::numbers::pi * s / sectors;
            mesh.mVertices.push_back(
                NGPoint3D(radius * std::cos(a), radius * std::sin(a), 0.0, NGPoint3D::kFront, -1));
        }
    }
    const auto at = [sectors](int r, int s) { return r * sectors + (s % sectors); };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < sectors; ++s) {
            mesh.mFaces.insert(mesh.mFaces.end(), {3, at(r, s), at(r, s + 1), at(r + 1, s + 1)});
            mesh.mFaces.insert(mesh.mFaces.end(), {3, at(r, s), at(r + 1, s + 1), at(r + 1, s)});
        }
    }
    return mesh;
}

double Percentile(std::vector<double> v, size_t percent) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, (v.size() * percent) / 100)];
}

void BM_FindFreePosition(benchmark::State& state) {
    static const NGMesh mesh = FrontRing(100, 100, 10.0, 40.0);
    const bool blocked = state.range(0) != 0;
    std::vector<double> times;
    for (auto _ : state) {
        NGPoint3D position = blocked ? NGPoint3D(12.0, 0.0, 0.0) : NGPoint3D(0.0, 0.0, 0.0);
        NGPoint3D target = blocked ? NGPoint3D(12.0, 0.0, 0.0) : NGPoint3D(3.0, 1.0, 0.0);
        const auto start = std::chrono::steady_clock::now();
        const bool found = mesh.FindFreePosition(position, target, 5.0);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        benchmark::DoNotOptimize(found);
        if (!found) {
            state.SkipWithError("no free position");
            break;
        }
    }
    if (!times.empty()) {
        state.counters["p50_ms"] = Percentile(times, 50);
        state.counters["p99_ms"] = Percentile(times, 99);
        state.counters["goal_ms"] = 16.0;
    }
}
BENCHMARK(BM_FindFreePosition)->Arg(0)->Arg(1)->ArgName("blocked")->Unit(benchmark::kMillisecond);

}  // namespace
