// The G-code generator writing the NC program of one real phase: the executable phases of a
// planned one-eye job (roughing, finishing, polishing, safety bevels, tool changes; the job of
// the phase tests, tests/phases/PlanFixture.h, its polish wheel turning at the shipped materials'
// speed), each handed alone to a fresh generator over the shipped reference machine, offline
// (its coordinate system, axis limits, tool store and collision model as the run command's
// plcsim simulates them). One iteration is one program: from the generator's start until its
// thread has ended, the entry, point and retract moves with their limit and collision checks,
// the file, its copy to "last.cnc". The program clock runs 1000 times faster, so that the
// writer's fixed 50 ms pause after closing the file (program time) does not hide the writing;
// add 50 ms per program for the machine's real wait.
//
// The arguments: the phase's place among the plan's phases with a program, and whether the
// collision model checks the moves (1) or is switched off (0: the writing alone). The label names
// the phase; the counters give its point count, the cold write (first of the process), and p50 and
// p99 over every write, in milliseconds. The phases' sizes give the growth.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchFolder.h"
#include "bench/BenchMachine.h"
#include "bench/BenchStats.h"
#include "cycles/ScriptedPlanner.h"
#include "phases/PlanFixture.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/model/NToolPathCollisionCheckerConnector.h"
#include "src/machine/nc/NToolPathGCodeGenerator.h"
#include "src/materials/NListOfTools.h"
#include "src/phases/NToolPathThread.h"
#include "src/toolpath/NToolPath.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NFormat.h"

namespace {

using Clock = std::chrono::steady_clock;

// The planning's error code, 0 when the plan succeeded.
int32_t& PlanError() {
    static int32_t code = 0;
    return code;
}

// The shipped machine, made once in the benchmark's own folder; null, with the reason, when it
// could not be made.
NMachine* Machine(std::string* error = nullptr) {
    static std::string why;
    static NMachine* const machine = benchsupport::MakeShippedMachine("gcode-generator", why);
    if (error != nullptr) {
        *error = why;
    }
    return machine;
}

// The phases of the plan that get a program, in plan order, made once; planned with the
// machine's collision checks, as the edging cycle plans.
const std::vector<std::unique_ptr<NPhaseToolPath>>& PlannedPhases() {
    static const std::vector<std::unique_ptr<NPhaseToolPath>> phases = [] {
        std::vector<std::unique_ptr<NPhaseToolPath>> out;
        if (Machine() == nullptr) {
            return out;
        }
        phasetest::PlanJob job(benchsupport::kShippedPolishSpeed);
        job.cycle.SetLensSimulation(true);
        job.SetFullRimFrame(true);
        NEdge& edge = *job.eye->GetFinishedLens()->GetEdge();
        edge.SetBackSafetyBevelOn(true);
        edge.SetFrontSafetyBevelOn(true);
        job.eye->SetSafetyBevelingTool(2);
        NToolPathCollisionCheckerConnector checker(Machine());
        NToolPath toolPath(std::make_unique<NToolPathThread>(), job.eye.get(), job.tools.get(),
                           &job.cycle, 1);
        toolPath.SetCollisionChecker(&checker);
        toolPath.SetDebugDump(NDebugDump(false, "temp"));
        toolPath.Start();
        while (toolPath.WaitForExecutablePhase()) {
            std::unique_ptr<NPhaseToolPath> path = toolPath.PopPhaseToolPath();
            toolPath.PopPhaseTool();
            const int32_t type = path->GetPhaseType();
            if (type == 11) {
                toolPath.ContinuePhase();
            }
            const bool written = type == 3 || (type >= 13 && type <= 29);
            if (path->NeedsExecution() && written) {
                out.push_back(std::move(path));
            }
        }
        PlanError() = toolPath.GetErrorCode();
        return out;
    }();
    return phases;
}

// The phase as phase `index` of a plan of only the phases with a program.
std::shared_ptr<const NPhaseToolPath> Renumbered(const NPhaseToolPath& p, int32_t index) {
    return std::make_shared<NPhaseToolPath>(p.GetPoints(), p.GetTool(), p.GetRate(), false, false,
                                            true, false, p.GetName(), p.GetPhaseType(), 0.0,
                                            p.GetMode(), index);
}

using benchsupport::Percentile;

void BM_WritePhaseProgram(benchmark::State& state) {
    const std::string folder = benchsupport::SubFolder("gcode-generator");
    std::string made;
    if (Machine(&made) == nullptr) {
        state.SkipWithError(made.c_str());
        return;
    }
    const auto& phases = PlannedPhases();
    const size_t slot = static_cast<size_t>(state.range(0));
    const bool checked = state.range(1) != 0;
    if (slot >= phases.size()) {
        state.SkipWithError(
            PlanError() != 0
                ? NUtils::FormatC("the plan failed with %d", static_cast<int>(PlanError())).c_str()
                : "the plan has fewer phases with a program");
        return;
    }
    const std::shared_ptr<const NPhaseToolPath> phase = Renumbered(*phases[slot], 0);
    const std::string label = phase->GetName() + " type " + std::to_string(phase->GetPhaseType());
    state.SetLabel(label + (checked ? "" : ", collision model off"));
    NMachineFolders::SetNcFolder(folder + "/mnt/");
    NMachineFolders::SetTempFolder(folder + "/temp/");
    NMachine& machine = *Machine();
    // The program starts at its own first point (its entry move is then a short one), so that
    // what is measured is this phase's writing, whatever the program before it would have been.
    NCS_AxisPosition start;
    if (phase->GetPointCount() > 0) {
        const NTool* tool =
            machine.GetToolStore()->GetTools()->GetToolAtPosition(std::max(phase->GetTool(), 1));
        const NToolPathPoint& first = phase->GetPoint(0);
        start = machine.GetCoordinateSystem()->SpindleToAxisPosition(
            NCS_SpindlePosition(first), tool->GetLength(), first.GetXRotation(),
            first.GetZRotation());
    }
    machine.GetCollisionDetection()->SetEnabled(checked);
    NUtils::NClock::SetSpeed(1000.0);
    std::vector<double> times;
    int32_t error = 0;
    for (auto _ : state) {
        auto planner = std::make_unique<cyclestest::ScriptedPlanner>();
        cyclestest::ScriptedPlanner* script = planner.get();
        NToolPath toolPath(std::move(planner), nullptr, nullptr, nullptr, 1);
        script->PublishCount(1);
        script->Publish(phase);
        NToolPathGCodeGenerator generator(&machine, &toolPath, 0.0);
        generator.SetLastPosition(start);
        const auto begin = Clock::now();
        generator.Start();
        generator.WaitForEnd();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        error = generator.GetErrorCode();
        if (error != 0) {
            break;
        }
    }
    NUtils::NClock::SetSpeed(1.0);
    machine.GetCollisionDetection()->SetEnabled(true);
    if (error != 0) {
        const CDS::NCollisionPosition at =
            machine.GetCoordinateSystem()->GetLastCollisionPosition();
        state.SkipWithError(NUtils::FormatC("%s: the writer failed with %d (collision at %.2f %.2f "
                                            "%.2f %.2f %.2f)",
                                            label.c_str(), static_cast<int>(error), at.x, at.y,
                                            at.z, at.b, at.c)
                                .c_str());
        return;
    }
    state.counters["points"] = phase->GetPointCount();
    state.counters["cold_ms"] = times.front();
    state.counters["p50_ms"] = Percentile(times, 50);
    state.counters["p99_ms"] = Percentile(times, 99);
}

}  // namespace

// The plan's seven phases with a program, each with the collision model on and off.
BENCHMARK(BM_WritePhaseProgram)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 6, 1), {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
