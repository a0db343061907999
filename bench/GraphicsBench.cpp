// The 3-D lens view's mesh rebuild: an elliptic bevelled lens plain, with a full shelf, and with
// the shelf and four drill holes, at 200, 400 and 800 meridians. Each call is one
// NGMesh::BuildLens as the view makes it (resolution 20). Counters: "cold_ms", the first build
// of that lens in the process; "p50_ms" and "p99_ms" over every build of the benchmark (wall
// time); "cpu_cold_ms", "cpu_p50_ms" and "cpu_p99_ms" the same in the thread's processor time,
// which a loaded machine does not stretch; the mean
// time of each stage ("rings_ms", "grids_ms", "stitch_ms", "band_ms", "solid_ms" (the lens made
// a solid for the cuts and taken back), "shelf_ms", "holes_ms", "weld_ms", "edges_ms",
// "skeleton_ms") and "differences", the solid differences per build (the full shelf is cut
// straight into the body, "shelf_ms"; the four holes lie apart from each other and go in one
// difference, "holes_ms"). Growth over the sizes is the fitted complexity of each family.
// BM_LensMeshShelfAndHolesCacheEmpty builds the shelf-and-holes lens through an emptied cache, as
// after a change of the outline.
// BM_LensMeshHoleMoved builds the shelf-and-holes lens with the cache of the build before, one of
// its holes moved between the two: the body and the shelved solid come from the cache, the holes
// alone are cut ("p50_ms", "p99_ms", "cpu_p50_ms" as above).
// BM_LensBooleanSuccess builds 120 generated lenses with shelves and holes and counts the builds
// whose every cut succeeded ("success_pct") and the cuts that failed ("failed_cuts").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchFolder.h"
#include "bench/BenchStats.h"
#include "graphics/GraphicsFixtures.h"
#include "src/graphics/NGLensBuildCache.h"
#include "src/graphics/NGMesh.h"

namespace {

using benchsupport::SetUpLogFolder;

enum class LensKind { Plain, Shelf, ShelfAndHoles };

double Ellipse(double a) {
    return graphicstest::Ellipse(a);
}

std::unique_ptr<NLens> MakeBenchLens(LensKind kind, int meridians) {
    auto lens = graphicstest::MakeLens(meridians, Ellipse, 1.0);
    if (kind != LensKind::Plain) {
        graphicstest::AddShelf(*lens, false);
    }
    if (kind == LensKind::ShelfAndHoles) {
        graphicstest::AddFourHoles(*lens);
    }
    return lens;
}

// The calling thread's processor time in milliseconds.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

using benchsupport::Percentile;

// With a cache emptied before every build, a build makes every stage as after a change of the
// outline, and cuts the shelf and the holes in differences of their own.
void BuildLensBench(benchmark::State& state, LensKind kind, bool emptyCache = false) {
    SetUpLogFolder();
    const int meridians = static_cast<int>(state.range(0));
    const auto lens = MakeBenchLens(kind, meridians);
    const bool withShelf = kind != LensKind::Plain;
    // The first build of each lens in the process, before any of its memory is warm.
    static std::map<std::pair<int, int>, std::pair<double, double>> cold;
    const auto key = std::make_pair(static_cast<int>(kind) + (emptyCache ? 10 : 0), meridians);
    std::vector<double> calls;
    std::vector<double> cpuCalls;
    NGBuildStages sum;
    double shelf = 0.0;
    double holes = 0.0;
    NGMesh mesh;
    NGLensBuildCache cache;
    for (auto _ : state) {
        NGBuildStages stages;
        std::vector<std::string> failed;
        cache.Clear();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuMs();
        const bool built = mesh.BuildLens(lens.get(), 20, withShelf, 0.0, &failed, &stages,
                                          emptyCache ? &cache : nullptr);
        const double cpuMs = ThreadCpuMs() - cpuStart;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (!built || !failed.empty()) {
            state.SkipWithError(failed.empty() ? "no lens mesh" : failed.front().c_str());
            break;
        }
        calls.push_back(ms);
        cpuCalls.push_back(cpuMs);
        cold.emplace(key, std::make_pair(ms, cpuMs));
        sum.mRings += stages.mRings;
        sum.mGrids += stages.mGrids;
        sum.mStitching += stages.mStitching;
        sum.mBand += stages.mBand;
        sum.mSolid += stages.mSolid;
        sum.mWeld += stages.mWeld;
        sum.mEdges += stages.mEdges;
        sum.mSkeleton += stages.mSkeleton;
        sum.mDifferences += stages.mDifferences;
        for (size_t i = 0; i < stages.mCuts.size(); ++i) {
            (i == 0 && withShelf ? shelf : holes) += stages.mCuts[i];
        }
    }
    if (calls.empty()) {
        return;
    }
    const double n = static_cast<double>(calls.size());
    state.SetComplexityN(meridians);
    state.counters["cold_ms"] = cold[key].first;
    state.counters["p50_ms"] = Percentile(calls, 50);
    state.counters["p99_ms"] = Percentile(calls, 99);
    state.counters["cpu_cold_ms"] = cold[key].second;
    state.counters["cpu_p50_ms"] = Percentile(cpuCalls, 50);
    state.counters["cpu_p99_ms"] = Percentile(cpuCalls, 99);
    state.counters["rings_ms"] = sum.mRings / n;
    state.counters["grids_ms"] = sum.mGrids / n;
    state.counters["stitch_ms"] = sum.mStitching / n;
    state.counters["band_ms"] = sum.mBand / n;
    state.counters["solid_ms"] = sum.mSolid / n;
    state.counters["shelf_ms"] = shelf / n;
    state.counters["holes_ms"] = holes / n;
    state.counters["weld_ms"] = sum.mWeld / n;
    state.counters["edges_ms"] = sum.mEdges / n;
    state.counters["skeleton_ms"] = sum.mSkeleton / n;
    state.counters["differences"] = sum.mDifferences / n;
    state.counters["vertices"] = static_cast<double>(mesh.mVertices.size());
}

void BM_LensMeshPlain(benchmark::State& state) {
    BuildLensBench(state, LensKind::Plain);
}
void BM_LensMeshShelf(benchmark::State& state) {
    BuildLensBench(state, LensKind::Shelf);
}
void BM_LensMeshShelfAndHoles(benchmark::State& state) {
    BuildLensBench(state, LensKind::ShelfAndHoles);
}
void BM_LensMeshShelfAndHolesCacheEmpty(benchmark::State& state) {
    BuildLensBench(state, LensKind::ShelfAndHoles, true);
}
BENCHMARK(BM_LensMeshPlain)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_LensMeshShelf)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_LensMeshShelfAndHoles)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_LensMeshShelfAndHolesCacheEmpty)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_LensMeshHoleMoved(benchmark::State& state) {
    SetUpLogFolder();
    const int meridians = static_cast<int>(state.range(0));
    const auto lens = MakeBenchLens(LensKind::ShelfAndHoles, meridians);
    const auto moved = MakeBenchLens(LensKind::ShelfAndHoles, meridians);
    NDrillFeature* hole = moved->GetDrillFeature(0);
    hole->SetStartX(hole->GetStartX() - 0.5);
    hole->SetEndX(hole->GetEndX() - 0.5);
    NGLensBuildCache cache;
    NGMesh mesh;
    mesh.BuildLens(lens.get(), 20, true, 0.0, nullptr, nullptr, &cache);
    std::vector<double> calls;
    std::vector<double> cpuCalls;
    int call = 0;
    for (auto _ : state) {
        NGBuildStages stages;
        std::vector<std::string> failed;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuMs();
        const bool built = mesh.BuildLens((++call % 2 != 0 ? moved : lens).get(), 20, true, 0.0,
                                          &failed, &stages, &cache);
        const double cpuMs = ThreadCpuMs() - cpuStart;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (!built || !failed.empty() || !stages.mSolidReused) {
            state.SkipWithError(failed.empty() ? "the shelved solid was built again"
                                               : failed.front().c_str());
            break;
        }
        calls.push_back(ms);
        cpuCalls.push_back(cpuMs);
    }
    if (calls.empty()) {
        return;
    }
    state.SetComplexityN(meridians);
    state.counters["p50_ms"] = Percentile(calls, 50);
    state.counters["p99_ms"] = Percentile(calls, 99);
    state.counters["cpu_p50_ms"] = Percentile(cpuCalls, 50);
}
BENCHMARK(BM_LensMeshHoleMoved)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// A generated lens: an ellipse of random half axes and meridian count, a full shelf, a shelf
// segment or none, and up to four holes of random size inside the shelf contour, some
// overlapping. Every second lens is curved: a front curve of 2 to 8 D and a power of -4 to +4 D
// (a meniscus mostly), its centre thickness such that its thinnest edge is 1.2 to 4 mm thick,
// so that some shelves are deeper than the edge is thick in part of the outline. The curves come
// from a generator of their own: the shapes are those of flat lenses alone.
struct GeneratedLens {
    double rx;
    double ry;
};

thread_local GeneratedLens gShape{26.0, 19.0};

double GeneratedRadius(double a) {
    return gShape.rx * gShape.ry / std::hypot(gShape.ry * std::cos(a), gShape.rx * std::sin(a));
}

std::unique_ptr<NLens> CurvedLens(std::mt19937& random, int meridians, double bevel) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double front = 2.0 + 6.0 * unit(random);
    const double back = -4.0 + 8.0 * unit(random) - front;
    const double edge = 1.2 + 2.8 * unit(random);
    // The thickness at radius r is the centre thickness less both sags (each of its curve's sign).
    const NLensCurve surface;
    double thinning = 0.0;
    for (const double r : {gShape.rx, gShape.ry}) {
        thinning = std::max(thinning, surface.GetSag(front, r) + surface.GetSag(back, r));
    }
    return graphicstest::MakeCurvedLens(meridians, GeneratedRadius, bevel, front, back,
                                        std::max(1.2, edge + thinning));
}

void BM_LensBooleanSuccess(benchmark::State& state) {
    SetUpLogFolder();
    constexpr int kLenses = 120;
    int succeeded = 0;
    int failedCuts = 0;
    int differences = 0;
    for (auto _ : state) {
        std::mt19937 random(42);
        std::mt19937 curves(7);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        succeeded = 0;
        failedCuts = 0;
        differences = 0;
        for (int i = 0; i < kLenses; ++i) {
            gShape = {20.0 + 10.0 * unit(random), 15.0 + 8.0 * unit(random)};
            const int meridians = 100 + static_cast<int>(300.0 * unit(random));
            const double bevel = i % 3 == 0 ? 0.0 : 1.0;
            auto lens = i % 2 == 0 ? graphicstest::MakeLens(meridians, GeneratedRadius, bevel)
                                   : CurvedLens(curves, meridians, bevel);
            const int shelf = i % 3;  // none, full, segment
            if (shelf != 0) {
                graphicstest::AddShelf(*lens, shelf == 2, 1.5 + 2.0 * unit(random));
            }
            const int holes = static_cast<int>(5.0 * unit(random));
            for (int h = 0; h < holes; ++h) {
                const double a = 2.0 * graphicstest::kPi * unit(random);
                const double r = (0.3 + 0.35 * unit(random)) * std::min(gShape.rx, gShape.ry);
                graphicstest::AddHole(*lens, r * std::cos(a), r * std::sin(a),
                                      1.0 + 2.0 * unit(random));
            }
            NGMesh mesh;
            NGBuildStages stages;
            std::vector<std::string> failed;
            const bool built = mesh.BuildLens(lens.get(), 20, shelf != 0, 0.0, &failed, &stages);
            succeeded += built && failed.empty() ? 1 : 0;
            failedCuts += static_cast<int>(failed.size());
            differences += stages.mDifferences;
        }
    }
    state.counters["lenses"] = kLenses;
    state.counters["success_pct"] = 100.0 * succeeded / kLenses;
    state.counters["failed_cuts"] = failedCuts;
    state.counters["differences"] = differences;
}
BENCHMARK(BM_LensBooleanSuccess)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
