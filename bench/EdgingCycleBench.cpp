// The edging cycle on plcsim through CorvanServer with the real planning: a job on plcsim's lens
// (a pattern material, so no probing: tool change, roughing, pause, finishing), at time scale 1
// (the real machine's pace) and 10 (as the tests run it). Counters, in real milliseconds:
//   start_to_first_select_ms  Start to the first select of one of the cycle's programs in
//                             plcsim's request log;
//   planning_ms               the planning's phase calculations, summed;
//   machine_ms                the programs' runs on plcsim, summed (start to end);
//   program_wait_ms           what the machine waited for a program after the preparation
//                             (the goal is none), and program_waits, how often;
// and the same per phase of the plan as phase<i>_machine_ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "bench/BenchFolder.h"
#include "bench/BenchMachineAtPlcSim.h"
#include "phases/PlanFixture.h"
#include "src/cycles/NEdgingCycle.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NLog.h"
#include "support/PlcSimProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadLog(int category) {
    std::ifstream in(NLog::GetCategoryPath(category));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Milliseconds of the day of a log line's time stamp ("MM/DD/YYYY HH:MM:SS.mmm").
double StampMs(const std::string& line) {
    int h = 0, m = 0, s = 0, ms = 0;
    if (std::sscanf(line.c_str(), "%*d/%*d/%*d %d:%d:%d.%d", &h, &m, &s, &ms) != 4) {
        return 0.0;
    }
    return ((h * 60.0 + m) * 60.0 + s) * 1000.0 + ms;
}

// Sums the spans between each line matching `from` and the next matching `to`.
double SumSpans(const std::string& log, const std::regex& from, const std::regex& to,
                benchmark::State* state, const char* perLine) {
    std::istringstream lines(log);
    std::string line;
    double begun = -1.0;
    double total = 0.0;
    int n = 0;
    while (std::getline(lines, line)) {
        if (begun < 0.0 && std::regex_search(line, from)) {
            begun = StampMs(line);
        } else if (begun >= 0.0 && std::regex_search(line, to)) {
            const double span = StampMs(line) - begun;
            total += span;
            if (state != nullptr && perLine != nullptr) {
                state->counters[std::string(perLine) + std::to_string(n) + "_machine_ms"] = span;
            }
            ++n;
            begun = -1.0;
        }
    }
    return total;
}

void BM_EdgingCycle(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0));
    const std::string folder =
        benchsupport::SubFolder("edging-cycle-" + std::to_string(state.range(0)));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    NLog::SetFolder(folder + "/logs");
    auto plc = benchsupport::StartPlcSimForMachine(folder, scale);
    if (plc == nullptr) {
        state.SkipWithError("plcsim did not start");
        std::filesystem::current_path(before);
        return;
    }
    plc->Control(
        "<Workpiece kind=\"lens\" front-radius=\"132.5\" back-radius=\"176.67\" ct=\"4.0\" "
        "diameter=\"70\"/>");
    // The probe offset the collision model's geometry is drawn for (chuck Z 106 less 36.53), with
    // plcsim's true probe height to match, and the first holder at Z 60: with the shipped default
    // probe offset the model refuses the finishing entry and later tool changes.
    plc->Control("<Geometry z0=\"36.53\"/>");
    {
        NMachine machine(TARVO_CORVANSERVER_PATH);
        machine.Start();
        if (machine.GetState() != NPart::PART_READY) {
            state.SkipWithError("the machine did not start");
        } else {
            machine.GetToolStore()->GetTools()->GetTool(14)->mPosition.SetValue(1);
            NCoordinateSystem* coordinates = machine.GetCoordinateSystem();
            coordinates->GetOffset("probeZoffset")->SetValue(36.53);
            coordinates->GetOffset("firstToolZposition")->SetValue(60.0);
            for (auto _ : state) {
                phasetest::PlanJob job;
                job.cycle.SetPatternMaterial(true);
                job.eye->SetPolishingTool(0);
                const size_t logFrom = plc->Control("<Log since=\"0\"/>").size();
                const auto start = Clock::now();
                NEdgingCycle cycle(&machine, job.eye.get(), &job.cycle, 0);
                // Answers the pause at once.
                cycle.Start();
                double firstSelect = 0.0;
                while (cycle.GetState() != NCycle::kFinished) {
                    if (cycle.IsWaiting()) {
                        cycle.Resume();
                    }
                    if (firstSelect == 0.0) {
                        const std::string log = plc->Control("<Log since=\"0\"/>");
                        const size_t at = log.find("code=\"2\"", logFrom);
                        if (at != std::string::npos &&
                            log.find("p3=\"G", at) < log.find("/>", at)) {
                            firstSelect =
                                std::chrono::duration<double, std::milli>(Clock::now() - start)
                                    .count();
                        }
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                cycle.WaitForEnd();
                state.counters["start_to_first_select_ms"] = firstSelect;
                state.counters["error"] = cycle.GetMachineErrorCode() + cycle.GetCycleErrorCode();
            }
            const std::string tpl = ReadLog(NLogCategory::Tpl);
            const std::string sys = ReadLog(NLogCategory::Sys);
            const std::string cycleLog = ReadLog(NLogCategory::Cycle);
            double planning = 0.0;
            const std::regex calc("Completed phase calculations \\(([0-9.]+)s\\)");
            for (std::sregex_iterator it(tpl.begin(), tpl.end(), calc), end; it != end; ++it) {
                // Logged in program seconds.
                planning += std::stod((*it)[1]) * 1000.0 / scale;
            }
            state.counters["planning_ms"] = planning;
            state.counters["machine_ms"] =
                SumSpans(sys, std::regex("MotionSystem: Start executing GCode file: G"),
                         std::regex("GCode file G[0-9]+ (successfully executed|execution)"), &state,
                         "phase");
            double waited = 0.0;
            int waits = 0;
            const std::regex wait("Waited ([0-9]+) ms for the program");
            for (std::sregex_iterator it(cycleLog.begin(), cycleLog.end(), wait), end; it != end;
                 ++it) {
                waited += std::stod((*it)[1]) / scale;
                ++waits;
            }
            state.counters["program_wait_ms"] = waited;
            state.counters["program_waits"] = waits;
        }
    }
    NUtils::NClock::SetSpeed(1.0);
    plc.reset();
    std::filesystem::current_path(before);
}

BENCHMARK(BM_EdgingCycle)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgingCycle)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
