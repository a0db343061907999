// The edging cycle on plcsim through CorvanServer with the real planning: a job on plcsim's lens
// (a pattern material, so no probing: tool change, roughing, pause, finishing), at time scale 1
// (the real machine's pace) and 10 (as the tests run it). The second argument is the operator's
// time to answer the pause, in real milliseconds from the cycle's asking: 0 answers at once,
// 2000 is a person who looks at the roughed lens and presses on; the planning calculates the
// phase after the pause, and its program is written, while the operator is awaited. Each run (each
// repetition) has its own plcsim, machine, folder and logs, so its counters are its own. The
// planning thread runs on one core of the runner's, not on the processor the tool-path queue would
// give it.
//
// Counters, in real milliseconds (program times of the logs divided by the time scale), read from
// the logs of the run:
//   preparation_ms       Start to the phase loop ("Executing Phases"): the cycle's preparation
//                        (doors, clamp, spindle, first tool), which the planning overlaps;
//   first_program_ms     Start to the hand-over of the first program of the plan;
//   first_select_ms      Start to plcsim's first select of one of the cycle's programs;
//   plan_prepare_ms      the planning's preparation of the plan (the shapes and the phase list,
//                        before the first phase calculation);
//   planning_ms          plan_prepare_ms and every phase calculation;
//   writing_ms           the G-code generator's writing of every program (its file's close
//                        with its fixed wait included);
//   machine_ms           the programs' runs on plcsim (start to end);
//   program_wait_ms      what the machine stood idle for a phase or its program after the
//                        preparation, measured where the cycle waits (the goal is none), with
//                        program_waits how often and max_wait_ms the longest;
//   after_pause_wait_ms  the longest of those waits after a pause was answered (0: none);
// and per phase i of the plan: phase<i>_plan_ms, phase<i>_write_ms, phase<i>_wait_ms and
// phase<i>_machine_ms.

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "bench/BenchFolder.h"
#include "bench/BenchMachineAtPlcSim.h"
#include "phases/PlanFixture.h"
#include "src/cycles/edging/NEdgingCycle.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/phases/NToolPathThread.h"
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
        return -1.0;
    }
    return ((h * 60.0 + m) * 60.0 + s) * 1000.0 + ms;
}

// Milliseconds of the day now, as the log stamps them.
double NowMs() {
    return StampMs(NSystemTime::Current().Format());
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        out.push_back(line);
    }
    return out;
}

// The planning thread of the cycle, kept to one core of the runner's: the tool-path queue gives
// it a fixed processor, which may lie outside the cores the runner was given.
class OneCorePlanner : public NToolPathThread {
public:
    explicit OneCorePlanner(uint64_t core) : mCore(core) {}
    void RestrictToProcessors(uint64_t) override { NToolPathThread::RestrictToProcessors(mCore); }

private:
    const uint64_t mCore;
};

// The last core this thread may run on, as an affinity mask.
uint64_t LastAllowedCore() {
    cpu_set_t set;
    CPU_ZERO(&set);
    uint64_t mask = 0;
    if (::pthread_getaffinity_np(::pthread_self(), sizeof(set), &set) == 0) {
        for (int cpu = 0; cpu < 64; ++cpu) {
            if (CPU_ISSET(cpu, &set)) {
                mask = uint64_t{1} << cpu;
            }
        }
    }
    return mask;
}

struct PhaseFigures {
    double plan = 0.0;
    double write = 0.0;
    double wait = 0.0;
    double machine = 0.0;
};

// Reads the run's logs into the counters. `startMs` is the cycle's Start on the log's clock.
void CountFromLogs(benchmark::State& state, double scale, double startMs) {
    NLog::Instance().FlushAll();
    const std::vector<std::string> tpl = Lines(ReadLog(NLogCategory::Tpl));
    const std::vector<std::string> sys = Lines(ReadLog(NLogCategory::Sys));
    const std::vector<std::string> cycle = Lines(ReadLog(NLogCategory::Cycle));
    std::map<int, PhaseFigures> phases;
    std::smatch m;

    // The planning: its preparation, then one calculation per phase in plan order.
    double threadStart = -1.0;
    double prepare = 0.0;
    int calculated = 0;
    const std::regex calc("Completed phase calculations \\(([0-9.]+)s\\)");
    for (const std::string& line : tpl) {
        if (line.find("Start tool path thread.") != std::string::npos) {
            threadStart = StampMs(line);
        } else if (threadStart >= 0.0 &&
                   line.find("Start calculations for phase") != std::string::npos) {
            prepare = StampMs(line) - threadStart;
            threadStart = -1.0;
        } else if (std::regex_search(line, m, calc)) {
            phases[calculated++].plan = std::stod(m[1]) * 1000.0 / scale;
        }
    }

    // The generator's programs, and the programs' runs by name.
    std::map<std::string, int> phaseOfProgram;
    double firstProgram = -1.0;
    double writing = 0.0;
    const std::regex written("Program (G[0-9]+) of phase ([0-9]+) written in ([0-9]+) ms");
    const std::regex runStart("Start executing GCode file: (G[0-9]+)");
    const std::regex runEnd("GCode file (G[0-9]+) (successfully executed|execution|did not end)");
    std::map<std::string, double> runBegun;
    double machine = 0.0;
    for (const std::string& line : sys) {
        if (std::regex_search(line, m, written)) {
            const int phase = std::stoi(m[2]);
            phaseOfProgram[m[1]] = phase;
            const double ms = std::stod(m[3]) / scale;
            phases[phase].write = ms;
            writing += ms;
            if (firstProgram < 0.0) {
                firstProgram = StampMs(line) - startMs;
            }
        } else if (std::regex_search(line, m, runStart)) {
            runBegun[m[1]] = StampMs(line);
        } else if (std::regex_search(line, m, runEnd) && runBegun.count(m[1]) != 0) {
            const double span = StampMs(line) - runBegun[m[1]];
            machine += span;
            const auto found = phaseOfProgram.find(m[1]);
            if (found != phaseOfProgram.end()) {
                phases[found->second].machine += span;
            }
            runBegun.erase(m[1]);
        }
    }

    // Where the cycle waited for a phase or a program, and for how long.
    double preparation = 0.0;
    double waited = 0.0;
    double longest = 0.0;
    double afterPause = 0.0;
    int waits = 0;
    bool pauseAnswered = false;
    const std::regex wait("Waited ([0-9]+) ms for (the program of )?phase ([0-9]+)");
    for (const std::string& line : cycle) {
        if (line.find("Executing Phases") != std::string::npos) {
            preparation = StampMs(line) - startMs;
        } else if (line.find("OK - Pause complete") != std::string::npos) {
            pauseAnswered = true;
        } else if (line.find("Executing ") != std::string::npos) {
            pauseAnswered = false;
        } else if (std::regex_search(line, m, wait)) {
            const double ms = std::stod(m[1]) / scale;
            phases[std::stoi(m[3])].wait += ms;
            waited += ms;
            longest = std::max(longest, ms);
            ++waits;
            if (pauseAnswered) {
                afterPause = std::max(afterPause, ms);
            }
        }
    }

    double planning = prepare;
    for (const auto& [index, figures] : phases) {
        planning += figures.plan;
        const std::string name = "phase" + std::to_string(index);
        state.counters[name + "_plan_ms"] = figures.plan;
        state.counters[name + "_write_ms"] = figures.write;
        state.counters[name + "_wait_ms"] = figures.wait;
        state.counters[name + "_machine_ms"] = figures.machine;
    }
    state.counters["preparation_ms"] = preparation;
    state.counters["first_program_ms"] = firstProgram;
    state.counters["plan_prepare_ms"] = prepare;
    state.counters["planning_ms"] = planning;
    state.counters["writing_ms"] = writing;
    state.counters["machine_ms"] = machine;
    state.counters["program_wait_ms"] = waited;
    state.counters["program_waits"] = waits;
    state.counters["max_wait_ms"] = longest;
    state.counters["after_pause_wait_ms"] = afterPause;
}

void BM_EdgingCycle(benchmark::State& state) {
    static std::atomic<int> runs{0};
    const double scale = static_cast<double>(state.range(0));
    const auto answerAfter = std::chrono::milliseconds(state.range(1));
    const std::string folder = benchsupport::SubFolder(
        "edging-cycle-" + std::to_string(state.range(0)) + "-" + std::to_string(runs.fetch_add(1)));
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
            double startMs = 0.0;
            for (auto _ : state) {
                phasetest::PlanJob job;
                job.cycle.SetPatternMaterial(true);
                job.eye->SetPolishingTool(0);
                const size_t logFrom = plc->Control("<Log since=\"0\"/>").size();
                NEdgingCycle cycle(&machine, job.eye.get(), job.cycle, 0,
                                   std::make_unique<OneCorePlanner>(LastAllowedCore()));
                const auto start = Clock::now();
                startMs = NowMs();
                cycle.Start();
                double firstSelect = 0.0;
                std::optional<Clock::time_point> asked;
                while (cycle.GetState() != NCycle::kFinished) {
                    // Answers the pause the operator's time after the cycle asked.
                    if (!cycle.IsWaiting()) {
                        asked.reset();
                    } else if (!asked.has_value()) {
                        asked = Clock::now();
                    } else if (Clock::now() - *asked >= answerAfter) {
                        cycle.Resume();
                        asked.reset();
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
                state.counters["first_select_ms"] = firstSelect;
                state.counters["error"] = cycle.GetMachineErrorCode() + cycle.GetCycleErrorCode();
            }
            CountFromLogs(state, scale, startMs);
        }
    }
    NUtils::NClock::SetSpeed(1.0);
    plc.reset();
    std::filesystem::current_path(before);
}

BENCHMARK(BM_EdgingCycle)
    ->Args({1, 0})
    ->Args({1, 2000})
    ->Args({10, 0})
    ->Args({10, 2000})
    ->ArgNames({"scale", "answer_ms"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
