// The planning thread on one core, with the machine side a queue consumer that pops every path
// at once and answers the pause at once.
//
// BM_TwoEyeJobPlan: the plan of a two-eye job, eye after eye as the edging cycle runs it: the
// time until the first executable phase is published and the time until the last one is. Two
// jobs: "edge only" is a full-rim job of roughing, finishing and polishing; "safety bevels and
// drilling" adds the back and front safety bevels and two drilled holes.
//
// BM_PhaseKindPlan: the plan of a one-eye job with one cutting phase kind added (the jobs of the
// phase-kind tests, tests/phases/PhaseKindJobs.h): the whole plan, and the kind's own share,
// the time from the publication of the executable path before it to that of its own (its
// calculation and any tool change before it; the consumer never holds the planner back).
//
// Cold: the first plan of the process (of the benchmark); p50 and p99 over all plans.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/BenchFolder.h"
#include "bench/BenchStats.h"
#include "phases/PhaseKindJobs.h"
#include "phases/PlanFixture.h"
#include "phases/PlanRunner.h"
#include "src/job/NDrillFeature.h"

namespace {

using Clock = std::chrono::steady_clock;

void AddHole(NLens& lens, double x, double y) {
    auto feature = std::make_unique<NDrillFeature>();
    feature->SetStartX(x);
    feature->SetStartY(y);
    feature->SetEndX(x);
    feature->SetEndY(y);
    feature->SetDiameter(1.4);
    feature->SetFeatureType(NDrillFeature::kHole);
    feature->SetCutNeeded(true);
    lens.AppendDrillFeature(std::move(feature));
}

struct Timing {
    double firstMs = 0.0;
    double totalMs = 0.0;
};

Timing PlanOneEye(phasetest::PlanJob& job) {
    auto planner = std::make_unique<NToolPathThread>();
    NToolPathThread* thread = planner.get();
    thread->RestrictToProcessors(1);
    const auto start = Clock::now();
    NToolPath toolPath(std::move(planner), job.eye.get(), job.tools.get(), &job.cycle, 1);
    toolPath.SetCollisionChecker(&job.checker);
    toolPath.SetDebugDump(NDebugDump(false, "temp"));
    toolPath.Start();
    Timing t;
    bool first = true;
    while (toolPath.WaitForExecutablePhase()) {
        if (first) {
            t.firstMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            first = false;
        }
        std::unique_ptr<NPhaseToolPath> path = toolPath.PopPhaseToolPath();
        toolPath.PopPhaseTool();
        if (path->GetPhaseType() == NPhaseType::kPausing) {
            toolPath.ContinuePhase();
        }
    }
    t.totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return t;
}

using benchsupport::Percentile;

void BM_TwoEyeJobPlan(benchmark::State& state) {
    benchsupport::SetUpLogFolder();
    const bool extended = state.range(0) != 0;
    std::vector<double> first, total;
    for (auto _ : state) {
        for (int eye = 0; eye < 2; ++eye) {
            state.PauseTiming();
            phasetest::PlanJob job;
            job.cycle.SetLensSimulation(true);
            job.SetFullRimFrame(true);
            job.cycle.mActiveEyeCode = eye == 0 ? 'R' : 'L';
            if (extended) {
                NEdge& edge = *job.eye->GetFinishedLens()->GetEdge();
                edge.SetBackSafetyBevelOn(true);
                edge.SetFrontSafetyBevelOn(true);
                job.eye->SetSafetyBevelingTool(2);
                job.eye->SetDrillingTool(4);
                AddHole(*job.eye->GetFinishedLens(), 15.0, 5.0);
                AddHole(*job.eye->GetFinishedLens(), -15.0, 5.0);
            }
            state.ResumeTiming();
            const Timing t = PlanOneEye(job);
            first.push_back(t.firstMs);
            total.push_back(t.totalMs);
        }
    }
    state.counters["first_cold_ms"] = first.empty() ? 0.0 : first.front();
    state.counters["total_cold_ms"] = total.empty() ? 0.0 : total.front();
    state.counters["first_p99_ms"] = Percentile(first, 99);
    state.counters["total_p99_ms"] = Percentile(total, 99);
    state.SetLabel(extended ? "safety bevels and drilling" : "edge only");
}

void BM_PhaseKindPlan(benchmark::State& state) {
    benchsupport::SetUpLogFolder();
    const phasetest::KindJob& kind = phasetest::KindJobs()[static_cast<size_t>(state.range(0))];
    state.SetLabel(kind.name);
    std::vector<double> total, own;
    double points = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        phasetest::PlanJob job;
        job.cycle.SetLensSimulation(true);
        kind.setUp(job);
        auto planner = std::make_unique<NToolPathThread>();
        planner->RestrictToProcessors(1);
        state.ResumeTiming();
        const auto start = Clock::now();
        NToolPath toolPath(std::move(planner), job.eye.get(), job.tools.get(), &job.cycle, 1);
        toolPath.SetCollisionChecker(&job.checker);
        toolPath.SetDebugDump(NDebugDump(false, "temp"));
        toolPath.Start();
        auto before = start;
        double kindMs = 0.0;
        while (toolPath.WaitForExecutablePhase()) {
            const auto now = Clock::now();
            std::unique_ptr<NPhaseToolPath> path = toolPath.PopPhaseToolPath();
            toolPath.PopPhaseTool();
            if (path->GetPhaseType() == kind.type) {
                kindMs = std::chrono::duration<double, std::milli>(now - before).count();
                points = path->GetPointCount();
            }
            if (path->GetPhaseType() == NPhaseType::kPausing) {
                toolPath.ContinuePhase();
            }
            before = now;
        }
        total.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        own.push_back(kindMs);
        if (toolPath.GetErrorCode() != 0) {
            state.SkipWithError("the plan failed");
            break;
        }
    }
    state.counters["plan_cold_ms"] = total.empty() ? 0.0 : total.front();
    state.counters["plan_p50_ms"] = Percentile(total, 50);
    state.counters["plan_p99_ms"] = Percentile(total, 99);
    state.counters["kind_cold_ms"] = own.empty() ? 0.0 : own.front();
    state.counters["kind_p50_ms"] = Percentile(own, 50);
    state.counters["kind_p99_ms"] = Percentile(own, 99);
    state.counters["kind_points"] = points;
}

}  // namespace

BENCHMARK(BM_TwoEyeJobPlan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PhaseKindPlan)
    ->DenseRange(0, static_cast<int64_t>(phasetest::KindJobs().size()) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
