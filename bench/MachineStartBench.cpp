// The machine's start (reset and homing) against plcsim through CorvanServer, at time scale 1
// and 10 with the program clock raised to match. The first start of a fresh plcsim is cold: every
// axis is homed. Every later start is warm: the axes are known, the rest of the reset and the
// homing program run. Each iteration is one start; the counters give the cold start, the p50 and
// p99 over the warm starts, all in milliseconds of real time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchFolder.h"
#include "bench/BenchMachineAtPlcSim.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/utils/core/NClock.h"
#include "support/PlcSimProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs one start to its end; answers whether the machine became ready.
bool StartOnce(NMachine& machine) {
    machine.Start();
    return machine.GetState() == NPart::PART_READY;
}

void BM_MachineStart(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0));
    const std::string folder =
        benchsupport::SubFolder("machine-start-" + std::to_string(state.range(0)));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    auto plc = benchsupport::StartPlcSimForMachine(folder, scale);
    if (plc == nullptr) {
        state.SkipWithError("plcsim did not start");
        std::filesystem::current_path(before);
        return;
    }
    {
        NMachine machine(TARVO_CORVANSERVER_PATH);
        std::vector<double> warm;
        double cold = 0.0;
        int32_t failed = 0;
        for (auto _ : state) {
            const auto start = Clock::now();
            if (!StartOnce(machine)) {
                failed = machine.GetErrorCode();
            }
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (cold == 0.0) {
                cold = ms;
            } else {
                warm.push_back(ms);
            }
        }
        if (failed != 0) {
            const std::string why = "a start ended in error " + std::to_string(failed);
            state.SkipWithError(why.c_str());
        }
        std::sort(warm.begin(), warm.end());
        auto at = [&](double q) {
            return warm.empty()
                       ? 0.0
                       : warm[std::min(warm.size() - 1, static_cast<size_t>(q * warm.size()))];
        };
        state.counters["cold_ms"] = cold;
        state.counters["warm_p50_ms"] = at(0.50);
        state.counters["warm_p99_ms"] = at(0.99);
        state.counters["program_s_per_start"] = warm.empty() ? 0.0 : at(0.50) * scale / 1000.0;
    }
    NUtils::NClock::SetSpeed(1.0);
    plc.reset();
    std::filesystem::current_path(before);
}

// Time scale 1 is the real machine's pace: few starts. Time scale 10 as the tests run it.
BENCHMARK(BM_MachineStart)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MachineStart)->Arg(10)->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace
