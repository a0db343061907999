// The plan of a two-eye job, eye after eye as the edging cycle runs it, with the planning thread
// on one core: the time until the first executable phase is published and the time until the
// last one is. The machine side is a queue consumer that answers the pause at once.
//
// Two jobs: "available chains" is a full-rim job of roughing, finishing and polishing, every
// phase of which the tool-path layer can calculate now; "safety bevels and drilling" adds the
// back and front safety bevels and two drilled holes to the plan, whose calculation stops at the
// first phase that still waits for its processors (the figures then cover the plan and the
// phases before it). Cold: the first plan of the process; warm: the later iterations.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/BenchFolder.h"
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

void BM_TwoEyeJobPlan(benchmark::State& state) {
    benchsupport::SetUpLogFolder();
    const bool extended = state.range(0) != 0;
    std::vector<double> first, total;
    for (auto _ : state) {
        for (int eye = 0; eye < 2; ++eye) {
            state.PauseTiming();
            phasetest::PlanJob job;
            job.cycle.SetLensSimulation(true);
            job.cycle.SetFullRimFrame(true);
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
    auto p99 = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[std::min(v.size() - 1, v.size() * 99 / 100)];
    };
    state.counters["first_cold_ms"] = first.empty() ? 0.0 : first.front();
    state.counters["total_cold_ms"] = total.empty() ? 0.0 : total.front();
    state.counters["first_p99_ms"] = p99(first);
    state.counters["total_p99_ms"] = p99(total);
    state.SetLabel(extended ? "safety bevels and drilling" : "available chains");
}

}  // namespace

BENCHMARK(BM_TwoEyeJobPlan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
