// The roughing chain as the planning runs it: a round blank cut down to a rounded rectangle on a
// lens with a 4 D front, at 200 to 1600 outline points and 1 to 10 spiral revolutions. Each
// iteration builds and runs the whole chain; the counters give the phase's run time (cold: the
// first run; p50 and p99 over all runs) and the mean time of each kind of processor, measured
// between the calculation system's progress reports.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchFolder.h"
#include "support/RoughingChain.h"
#include "support/ToolPathShapes.h"

namespace {

using Clock = std::chrono::steady_clock;

// The kind of each processor of the roughing chain, in chain order.
const char* const kKinds[] = {"start",   "start",  "centre", "corners", "damage", "space", "centre",
                              "corners", "damage", "space",  "spiral",  "z",      "pvt"};

struct Timing {
    std::vector<Clock::time_point> stamps;
};

void Stamp(void* userData, int32_t done, int32_t total) {
    if (userData != nullptr && done > 0 && done <= total) {
        static_cast<Timing*>(userData)->stamps.push_back(Clock::now());
    }
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_RoughingChain(benchmark::State& state) {
    benchsupport::SetUpLogFolder();
    const int points = static_cast<int>(state.range(0));
    const auto revolutions = static_cast<int32_t>(state.range(1));
    const auto eye = testsupport::MakeEye(4.0);
    NSpiralParameters::NValues v = testsupport::RoughingValues(eye.get());
    v.passCount = revolutions;
    const NSpiralParameters params(v);
    const std::vector<NPoint> blank = testsupport::Circle(32.0, points);
    const std::vector<NPoint> target = testsupport::RoundedRectangle(25.0, 17.0, 6.0, points);

    std::vector<double> runs;
    std::map<std::string, double> perKind;
    size_t pvtPoints = 0;
    for (auto _ : state) {
        Timing timing;
        testsupport::RoughingChain chain;
        testsupport::BuildRoughingChain(chain, params, blank, target, &timing, Stamp);
        chain.system->SetDebugDump(NDebugDump(false, "temp"));
        const Clock::time_point start = Clock::now();
        const NPhaseCalculationSystem::NResult result = chain.system->Run();
        const Clock::time_point end = Clock::now();
        if (!result.IsComplete() || timing.stamps.size() != std::size(kKinds)) {
            state.SkipWithError(result.text.c_str());
            return;
        }
        Clock::time_point previous = start;
        for (size_t k = 0; k < timing.stamps.size(); ++k) {
            perKind[kKinds[k]] += Ms(timing.stamps[k] - previous);
            previous = timing.stamps[k];
        }
        runs.push_back(Ms(end - start));
        pvtPoints = chain.points.size();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    const double n = static_cast<double>(runs.size());
    for (const auto& [kind, total] : perKind) {
        state.counters[kind + "_ms"] = total / n;
    }
    state.counters["cold_ms"] = runs.front();
    std::vector<double> sorted = runs;
    std::sort(sorted.begin(), sorted.end());
    state.counters["p50_ms"] = sorted[sorted.size() / 2];
    state.counters["p99_ms"] = sorted[std::min(sorted.size() - 1, (sorted.size() * 99) / 100)];
    state.counters["pvt_points"] = static_cast<double>(pvtPoints);
}
BENCHMARK(BM_RoughingChain)
    ->ArgsProduct({{200, 400, 800, 1600}, {1, 5, 10}})
    ->ArgNames({"points", "revolutions"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The spiral alone over a final path of n points that is not re-spaced (as the finishing and
// polishing chains give it), 5 revolutions in from a path 5 mm outside: every item looks up the
// radius of both paths at its angle.
std::vector<NPoint5D> BeanPath(int n, double offset) {
    std::vector<NPoint5D> path;
    for (int i = 0; i < n; ++i) {
        const double a = kTwoPi * i / n;
        NPoint5D p;
        p.Set(testsupport::BeanRadius(a, nullptr) + offset, NAngle(a, NAngle::kRadians));
        p.SetBase(testsupport::BeanRadius(a, nullptr) + offset - 10.0, NAngle(a, NAngle::kRadians));
        path.push_back(p);
    }
    return path;
}

void BM_SpiralOverUnspacedPaths(benchmark::State& state) {
    benchsupport::SetUpLogFolder();
    const int n = static_cast<int>(state.range(0));
    NSpiralParameters::NValues v = testsupport::RoughingValues(nullptr);
    v.passCount = 5;
    const NSpiralParameters params(v);
    const std::vector<NPoint5D> start = BeanPath(n, 5.0);
    const std::vector<NPoint5D> final = BeanPath(n, 0.0);
    size_t points = 0;
    for (auto _ : state) {
        NSpiralPath spiral(params);
        points = spiral.Build(start, final).size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = static_cast<double>(points);
    state.counters["ns_per_point"] = benchmark::Counter(
        static_cast<double>(points),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpiralOverUnspacedPaths)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->Arg(1600)
    ->Unit(benchmark::kMillisecond);

}  // namespace
