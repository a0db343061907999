// Every phase chain but roughing (which ToolPathBench.cpp measures) as the planning runs it, over
// outlines of 400 and 1600 points, with a collision model that costs nothing or about what the
// machine model's check costs (a few thousand rounds of arithmetic per call) and counts its
// calls. Each iteration builds and runs the whole chain; the counters give the phase's run time
// (cold: the first run; p50 and p99 over all runs), the time of its slowest processor (p50 over
// the runs), the collision calls and the points made. Drilling paths do not depend on the outline.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/BenchFolder.h"
#include "support/PhaseChains.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Stamps {
    std::vector<Clock::time_point> at;
};

void Stamp(void* userData, int32_t done, int32_t total) {
    if (userData != nullptr && done > 0 && done <= total) {
        static_cast<Stamps*>(userData)->at.push_back(Clock::now());
    }
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_PhaseChain(benchmark::State& state) {
    benchsupport::SetUpLogFolder();
    const auto kind = testsupport::AllPhaseKinds()[static_cast<size_t>(state.range(0))];
    const int points = static_cast<int>(state.range(1));
    const int work = static_cast<int>(state.range(2));
    state.SetLabel(testsupport::PhaseKindName(kind));
    std::vector<double> runs;
    std::vector<double> slowest;
    int64_t checks = 0;
    int64_t clearances = 0;
    size_t made = 0;
    for (auto _ : state) {
        Stamps stamps;
        const auto chain = testsupport::BuildPhaseChain(kind, points, work, &stamps, Stamp);
        const Clock::time_point start = Clock::now();
        const NPhaseCalculationSystem::NResult result = chain->system->Run();
        const Clock::time_point end = Clock::now();
        if (!result.IsComplete()) {
            state.SkipWithError(result.text.c_str());
            return;
        }
        Clock::time_point previous = start;
        double longest = 0.0;
        for (const Clock::time_point& t : stamps.at) {
            longest = std::max(longest, Ms(t - previous));
            previous = t;
        }
        slowest.push_back(longest);
        runs.push_back(Ms(end - start));
        checks = chain->checker.checks;
        clearances = chain->checker.clearances;
        made = chain->points.size();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    std::vector<double> sorted = runs;
    std::sort(sorted.begin(), sorted.end());
    state.counters["cold_ms"] = runs.front();
    state.counters["p50_ms"] = sorted[sorted.size() / 2];
    state.counters["p99_ms"] = sorted[std::min(sorted.size() - 1, (sorted.size() * 99) / 100)];
    std::sort(slowest.begin(), slowest.end());
    state.counters["slowest_processor_p50_ms"] = slowest[slowest.size() / 2];
    state.counters["collision_checks"] = static_cast<double>(checks);
    state.counters["clearance_calls"] = static_cast<double>(clearances);
    state.counters["pvt_points"] = static_cast<double>(made);
}

void PhaseChainArguments(benchmark::internal::Benchmark* b) {
    const auto kinds = static_cast<int64_t>(testsupport::AllPhaseKinds().size());
    for (int64_t kind = 0; kind < kinds; ++kind) {
        for (const int64_t points : {400, 1600}) {
            for (const int64_t work : {0, 2000}) {
                b->Args({kind, points, work});
            }
        }
    }
}

BENCHMARK(BM_PhaseChain)
    ->Apply(PhaseChainArguments)
    ->ArgNames({"kind", "points", "collision_work"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
