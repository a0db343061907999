// The plan and every NC program of the demo two-eye job, as the edging cycle makes them before
// the machine runs them: the planning with the machine's collision model (over the shipped
// reference machine, offline: its coordinate system, axis limits, tool store and collision model
// as the run command's plcsim simulates them), and the cycle's G-code generator writing each
// phase's program to disk as soon as the phase is published, eye after eye. The planning, the
// generator and the benchmark's own thread share one core, the first of the runner's cores. The
// pause is answered as soon as it is published; nothing waits for a machine.
//
// The job: the planning tests' full-rim job (tests/phases/PlanFixture.h: roughing, pause,
// finishing, polishing with their tool changes), right eye then left eye, its polish wheel
// turning at the shipped materials' speed. A plan whose program fails reports the generator's
// error and the phase.
//
// Counters, real milliseconds from the start of the eye's planning:
//   first_program_*  the first executable phase's program handed over;
//   total_*          the eye's last program handed over (the plan and every program);
//   job_*            both eyes, one after the other;
//   phase<i>_*       the share of the plan's phase i: from the hand-over of the phase before it
//                    (or the start) to its own (its planning, its writing, and any wait between);
//   phase<i>_plan_*  of that, the phase's calculation (from the planning's log; phase 0's
//                    includes the preparation of the plan);
//   phase<i>_write_* and the writing of its program (from the generator's log; the close's fixed
//                    wait included);
// each as cold (the benchmark's first plan, on its fresh machine) and p50 and p99 over every eye
// planned.

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchFolder.h"
#include "bench/BenchMachine.h"
#include "phases/PlanFixture.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/model/NToolPathCollisionCheckerConnector.h"
#include "src/machine/nc/NToolPathGCodeGenerator.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/phases/NToolPathThread.h"
#include "src/toolpath/NToolPath.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NLog.h"

namespace {

using Clock = std::chrono::steady_clock;

// The pause's phase type.
constexpr int32_t kPausing = 11;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The first core this thread may run on, as an affinity mask.
uint64_t FirstAllowedCore() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::pthread_getaffinity_np(::pthread_self(), sizeof(set), &set) == 0) {
        for (int cpu = 0; cpu < 64; ++cpu) {
            if (CPU_ISSET(cpu, &set)) {
                return uint64_t{1} << cpu;
            }
        }
    }
    return 1;
}

// Pins the calling thread to the core of the mask while it lives, then restores its cores.
class PinnedThread {
public:
    explicit PinnedThread(uint64_t mask) {
        CPU_ZERO(&mBefore);
        ::pthread_getaffinity_np(::pthread_self(), sizeof(mBefore), &mBefore);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < 64; ++cpu) {
            if (mask & (uint64_t{1} << cpu)) {
                CPU_SET(cpu, &one);
            }
        }
        ::pthread_setaffinity_np(::pthread_self(), sizeof(one), &one);
    }
    ~PinnedThread() { ::pthread_setaffinity_np(::pthread_self(), sizeof(mBefore), &mBefore); }
    PinnedThread(const PinnedThread&) = delete;
    PinnedThread& operator=(const PinnedThread&) = delete;

private:
    cpu_set_t mBefore;
};

// The shipped machine, made once in the benchmark's own folder; null when it could not be made.
NMachine* Machine(std::string& error) {
    static std::string why;
    static NMachine* const machine = benchsupport::MakeShippedMachine("job-programs", why);
    error = why;
    return machine;
}

// The part of a log file written since `from` bytes.
std::string LogSince(int category, size_t from) {
    std::ifstream in(NLog::GetCategoryPath(category));
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    return from < all.size() ? all.substr(from) : std::string();
}

size_t LogSize(int category) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(NLog::GetCategoryPath(category), ec);
    return ec ? 0 : static_cast<size_t>(size);
}

// Milliseconds of the day of a log line's time stamp ("MM/DD/YYYY HH:MM:SS.mmm").
double StampMs(const std::string& line) {
    int h = 0, m = 0, s = 0, ms = 0;
    if (std::sscanf(line.c_str(), "%*d/%*d/%*d %d:%d:%d.%d", &h, &m, &s, &ms) != 4) {
        return 0.0;
    }
    return ((h * 60.0 + m) * 60.0 + s) * 1000.0 + ms;
}

// One eye's plan and programs.
struct EyeRun {
    double firstProgramMs = -1.0;
    double totalMs = 0.0;
    // Per plan phase index: the time from the start to the phase's hand-over.
    std::vector<double> handedOverMs;
    // Per plan phase index: its calculation and its program's writing.
    std::map<size_t, double> planMs;
    std::map<size_t, double> writeMs;
    int32_t planError = 0;
    int32_t writeError = 0;
    int32_t writeErrorPhase = -1;
};

// Plans the eye on today's route (the tool-path queue over the planning thread, as the edging
// cycle builds it) while the cycle's G-code generator writes the programs; the benchmark's thread
// stands in for the cycle, polling every millisecond, and answers the pause at once.
EyeRun PlanAndWriteEye(phasetest::PlanJob& job, NMachine& machine, uint64_t core) {
    EyeRun run;
    NLog::Instance().FlushAll();
    const size_t tplFrom = LogSize(NLogCategory::Tpl);
    const size_t sysFrom = LogSize(NLogCategory::Sys);
    NToolPathCollisionCheckerConnector checker(&machine);
    auto planner = std::make_unique<NToolPathThread>();
    planner->RestrictToProcessors(core);
    const Clock::time_point start = Clock::now();
    NToolPath toolPath(std::move(planner), job.eye.get(), job.tools.get(), &job.cycle, 1);
    toolPath.SetCollisionChecker(&checker);
    toolPath.SetDebugDump(NDebugDump(false, "temp"));
    toolPath.Start();
    NToolPathGCodeGenerator generator(&machine, &toolPath, 0.0);
    generator.SetLastPosition(machine.GetCoordinateSystem()->GetPresetAxisPosition(0));
    generator.Start();
    generator.SetAffinity(core);
    const int32_t count = toolPath.WaitForPhaseCount(true);
    for (int32_t i = 0; i < count; ++i) {
        while (!generator.IsPhasePassed(i) && !generator.HasError() && !generator.IsFinished() &&
               !toolPath.HasError()) {
            NUtils::NClock::Sleep(1);
        }
        if (!generator.IsPhasePassed(i)) {
            break;
        }
        run.handedOverMs.push_back(MsSince(start));
        const std::shared_ptr<const NPhaseToolPath> phase = toolPath.FindPhaseToolPath(i);
        if (phase == nullptr) {
            break;
        }
        if (run.firstProgramMs < 0.0 && generator.HasProgram(i)) {
            run.firstProgramMs = run.handedOverMs.back();
        }
        if (phase->GetPhaseType() == kPausing) {
            toolPath.ContinuePhase();
        }
    }
    run.totalMs = MsSince(start);
    run.planError = toolPath.GetErrorCode() >= 32 ? toolPath.GetErrorCode() : 0;
    if (generator.HasError()) {
        run.writeError = generator.GetErrorCode();
        run.writeErrorPhase = generator.GetErrorPhase();
    }
    generator.Stop();
    NLog::Instance().FlushAll();
    std::smatch m;
    std::istringstream tpl(LogSince(NLogCategory::Tpl, tplFrom));
    const std::regex calc("Completed phase calculations \\(([0-9.]+)s\\)");
    size_t calculated = 0;
    double threadStart = -1.0;
    double prepare = 0.0;
    for (std::string line; std::getline(tpl, line);) {
        if (line.find("Start tool path thread.") != std::string::npos) {
            threadStart = StampMs(line);
        } else if (threadStart >= 0.0 &&
                   line.find("Start calculations for phase") != std::string::npos) {
            prepare = StampMs(line) - threadStart;
            threadStart = -1.0;
        } else if (std::regex_search(line, m, calc)) {
            run.planMs[calculated] = std::stod(m[1]) * 1000.0 + (calculated == 0 ? prepare : 0.0);
            ++calculated;
        }
    }
    std::istringstream sys(LogSince(NLogCategory::Sys, sysFrom));
    const std::regex written("Program G[0-9]+ of phase ([0-9]+) written in ([0-9]+) ms");
    for (std::string line; std::getline(sys, line);) {
        if (std::regex_search(line, m, written)) {
            run.writeMs[std::stoul(m[1])] = std::stod(m[2]);
        }
    }
    return run;
}

double Percentile(std::vector<double> v, size_t percent) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, v.size() * percent / 100)];
}

void BM_TwoEyeJobPrograms(benchmark::State& state) {
    const std::string folder = benchsupport::SubFolder("job-programs");
    std::string made;
    NMachine* const shipped = Machine(made);
    if (shipped == nullptr) {
        state.SkipWithError(made.c_str());
        return;
    }
    NMachine& machine = *shipped;
    NCoordinateSystem* coordinates = machine.GetCoordinateSystem();
    NMachineFolders::SetNcFolder(folder + "/mnt/");
    NMachineFolders::SetTempFolder(folder + "/temp/");
    std::filesystem::create_directories(folder + "/mnt");
    NUtils::NClock::SetSpeed(1.0);
    const uint64_t core = FirstAllowedCore();
    std::vector<double> first, total, job;
    std::map<size_t, std::vector<double>> phases;
    std::map<size_t, std::vector<double>> plans;
    std::map<size_t, std::vector<double>> writes;
    std::string failure;
    for (auto _ : state) {
        PinnedThread pinned(core);
        double jobMs = 0.0;
        for (int eye = 0; eye < 2 && failure.empty(); ++eye) {
            state.PauseTiming();
            phasetest::PlanJob plan(benchsupport::kShippedPolishSpeed);
            plan.cycle.SetLensSimulation(true);
            plan.SetFullRimFrame(true);
            plan.cycle.mActiveEyeCode = eye == 0 ? 'R' : 'L';
            state.ResumeTiming();
            const EyeRun run = PlanAndWriteEye(plan, machine, core);
            if (run.planError != 0 || run.writeError != 0) {
                failure = run.planError != 0
                              ? NUtils::FormatC("the plan failed with %d",
                                                static_cast<int>(run.planError))
                              : NUtils::FormatC("the program of phase %d failed with %d",
                                                static_cast<int>(run.writeErrorPhase),
                                                static_cast<int>(run.writeError));
                break;
            }
            first.push_back(run.firstProgramMs);
            total.push_back(run.totalMs);
            jobMs += run.totalMs;
            double before = 0.0;
            for (size_t i = 0; i < run.handedOverMs.size(); ++i) {
                phases[i].push_back(run.handedOverMs[i] - before);
                before = run.handedOverMs[i];
                plans[i].push_back(run.planMs.count(i) != 0 ? run.planMs.at(i) : 0.0);
                writes[i].push_back(run.writeMs.count(i) != 0 ? run.writeMs.at(i) : 0.0);
            }
        }
        if (!failure.empty()) {
            break;
        }
        job.push_back(jobMs);
    }
    state.SetLabel("shipped machine");
    if (!failure.empty()) {
        const CDS::NCollisionPosition at = coordinates->GetLastCollisionPosition();
        state.SkipWithError(NUtils::FormatC("%s (last collision at %.2f %.2f %.2f %.2f %.2f)",
                                            failure.c_str(), at.x, at.y, at.z, at.b, at.c)
                                .c_str());
        return;
    }
    const auto counters = [&state](const std::string& name, const std::vector<double>& v) {
        state.counters[name + "_cold_ms"] = v.empty() ? 0.0 : v.front();
        state.counters[name + "_p50_ms"] = Percentile(v, 50);
        state.counters[name + "_p99_ms"] = Percentile(v, 99);
    };
    counters("first_program", first);
    counters("total", total);
    counters("job", job);
    for (const auto& [index, times] : phases) {
        counters("phase" + std::to_string(index), times);
        counters("phase" + std::to_string(index) + "_plan", plans[index]);
        counters("phase" + std::to_string(index) + "_write", writes[index]);
    }
}

}  // namespace

BENCHMARK(BM_TwoEyeJobPrograms)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
