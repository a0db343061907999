// The G-code generator writing the NC program of one real phase: the executable phases of a
// planned one-eye job (roughing, finishing, polishing, safety bevels, drilling, tool changes; the
// job of the phase tests, tests/phases/PlanFixture.h), each handed alone to a fresh generator
// over an offline machine (its coordinate system, axis limits and collision model). One
// iteration is one program: from the generator's start until its thread has ended, the entry,
// point and retract moves with their limit and collision checks, the file, its copy to
// "last.cnc". The program clock runs 1000 times faster, so that the writer's fixed 50 ms pause
// after closing the file (program time) does not hide the writing; add 50 ms per program for
// the machine's real wait.
//
// The argument is the phase's place among the plan's executable phases; the label names its type
// and the counters give its point count, the cold write (first of the process for that phase),
// and p50 and p99 over every write, in milliseconds. The phases' sizes give the growth.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchFolder.h"
#include "cycles/ScriptedPlanner.h"
#include "phases/PlanFixture.h"
#include "phases/PlanRunner.h"
#include "src/cycles/NToolPathGCodeGenerator.h"
#include "src/job/NDrillFeature.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/utils/core/NClock.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPhaseSlots = 12;

// The executable phases of the plan, in plan order, made once.
const std::vector<std::shared_ptr<const NPhaseToolPath>>& PlannedPhases() {
    static const std::vector<std::shared_ptr<const NPhaseToolPath>> phases = [] {
        std::vector<std::shared_ptr<const NPhaseToolPath>> out;
        phasetest::PlanJob job;
        job.cycle.SetLensSimulation(true);
        job.cycle.SetFullRimFrame(true);
        NEdge& edge = *job.eye->GetFinishedLens()->GetEdge();
        edge.SetBackSafetyBevelOn(true);
        edge.SetFrontSafetyBevelOn(true);
        job.eye->SetSafetyBevelingTool(2);
        job.eye->SetDrillingTool(4);
        auto hole = std::make_unique<NDrillFeature>();
        hole->SetStartX(15.0);
        hole->SetStartY(5.0);
        hole->SetEndX(15.0);
        hole->SetEndY(5.0);
        hole->SetDiameter(1.4);
        hole->SetFeatureType(NDrillFeature::kHole);
        hole->SetCutNeeded(true);
        job.eye->GetFinishedLens()->AppendDrillFeature(std::move(hole));
        phasetest::PlanRun run(job);
        while (run.toolPath->WaitForExecutablePhase()) {
            std::unique_ptr<NPhaseToolPath> path = run.toolPath->PopPhaseToolPath();
            run.toolPath->PopPhaseTool();
            if (path->GetPhaseType() == 11) {
                run.toolPath->ContinuePhase();
            }
            if (path->NeedsExecution() && path->GetPhaseType() != 2 && path->GetPhaseType() != 8) {
                // Renumbered as the only phase of a plan.
                out.push_back(std::make_shared<NPhaseToolPath>(
                    path->GetPoints(), path->GetTool(), path->GetRate(), false, false, true, false,
                    path->GetName(), path->GetPhaseType(), 0.0, path->GetMode(), 0));
            }
        }
        return out;
    }();
    return phases;
}

double Percentile(std::vector<double> v, int percent) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, v.size() * percent / 100)];
}

void BM_WritePhaseProgram(benchmark::State& state) {
    const std::string folder = benchsupport::SubFolder("gcode-generator");
    const auto& phases = PlannedPhases();
    const size_t slot = static_cast<size_t>(state.range(0));
    if (slot >= phases.size()) {
        state.SkipWithError("the plan has fewer executable phases");
        return;
    }
    const std::shared_ptr<const NPhaseToolPath>& phase = phases[slot];
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    NMachineFolders::SetNcFolder(folder + "/mnt/");
    NMachineFolders::SetTempFolder(folder + "/temp/");
    NUtils::NClock::SetSpeed(1000.0);
    {
        NMachine machine((std::filesystem::path(folder) / "missing" / "lib.so").string());
        // The tools of the planned job, in the places the plan gave them.
        NListOfTools* tools = machine.GetToolStore()->GetTools();
        tools->GetTool(14)->mPosition.SetValue(1);
        tools->GetTool(8)->mPosition.SetValue(2);
        tools->GetTool(30)->mPosition.SetValue(3);
        tools->GetTool(4)->mPosition.SetValue(4);
        tools->GetTool(9)->mPosition.SetValue(5);
        std::vector<double> times;
        int32_t error = 0;
        for (auto _ : state) {
            auto planner = std::make_unique<cyclestest::ScriptedPlanner>();
            cyclestest::ScriptedPlanner* script = planner.get();
            NToolPath toolPath(std::move(planner), nullptr, nullptr, nullptr, 1);
            script->PublishCount(1);
            script->Publish(phase);
            NToolPathGCodeGenerator generator(&machine, &toolPath, 0.0);
            const auto start = Clock::now();
            generator.Start();
            generator.WaitForEnd();
            times.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            error = generator.GetErrorCode();
            if (error != 0) {
                break;
            }
        }
        if (error != 0) {
            state.SkipWithError(("the writer failed with " + std::to_string(error)).c_str());
        }
        state.SetLabel(phase->GetName() + " type " + std::to_string(phase->GetPhaseType()));
        state.counters["points"] = phase->GetPointCount();
        state.counters["cold_ms"] = times.empty() ? 0.0 : times.front();
        state.counters["p50_ms"] = Percentile(times, 50);
        state.counters["p99_ms"] = Percentile(times, 99);
    }
    NUtils::NClock::SetSpeed(1.0);
    std::filesystem::current_path(before);
}

}  // namespace

BENCHMARK(BM_WritePhaseProgram)
    ->DenseRange(0, kPhaseSlots - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
