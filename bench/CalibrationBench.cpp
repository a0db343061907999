// The calibrations on plcsim through CorvanServer at time scale 1 (the real machine's pace), one
// calibration id per run, against the calibration cycle's own estimate. The test plays the
// operator: every wait is continued at once. Counters:
//   run_s       Start to the cycle's end, real seconds;
//   estimate_s  the cycle's `GetDuration` for the queued wizards (disk insertion included);
//   ratio       run_s / estimate_s;
//   error       the cycle's and the machine's error numbers (0 when the calibration completed).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "bench/BenchFolder.h"
#include "bench/BenchMachineAtPlcSim.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/machine/model/NMachine.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NLog.h"
#include "support/PlcSimProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

// The workpiece each calibration id finds in plcsim, and one that comes later in its run.
struct Setup {
    const char* workpiece;
    const char* later;
};

Setup SetupFor(int64_t id) {
    switch (id) {
        case 10:
            return {"<Workpiece preset=\"caldisk\"/>",
                    "<Workpiece preset=\"cedge\" when=\"program:2\"/>"};
        case 15:
            return {"<Workpiece preset=\"flatdisk\"/>", nullptr};
        default:
            return {"<Workpiece preset=\"caldisk\"/>", nullptr};
    }
}

void BM_Calibration(benchmark::State& state) {
    const int32_t id = static_cast<int32_t>(state.range(0));
    const std::string folder = benchsupport::SubFolder("calibration-" + std::to_string(id));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    NLog::SetFolder(folder + "/logs");
    auto plc = benchsupport::StartPlcSimForMachine(folder, 1.0);
    if (plc == nullptr) {
        state.SkipWithError("plcsim did not start");
        std::filesystem::current_path(before);
        return;
    }
    {
        NMachine machine(TARVO_CORVANSERVER_PATH);
        machine.Start();
        if (machine.GetState() != NPart::PART_READY) {
            state.SkipWithError("the machine did not start");
        } else {
            for (auto _ : state) {
                const Setup setup = SetupFor(id);
                plc->Control(setup.workpiece);
                if (setup.later != nullptr) {
                    plc->Control(setup.later);
                }
                NCalibrationCycle cycle(&machine, id);
                const int32_t estimate = cycle.GetDuration();
                const auto start = Clock::now();
                cycle.Start();
                while (cycle.GetState() != NCycle::kFinished &&
                       cycle.GetState() < NCycle::kUnrecoverableError) {
                    if (cycle.IsWaitingForOperator()) {
                        cycle.Continue();
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                cycle.WaitForEnd();
                const double run = std::chrono::duration<double>(Clock::now() - start).count();
                state.counters["run_s"] = run;
                state.counters["estimate_s"] = estimate;
                state.counters["ratio"] = estimate > 0 ? run / estimate : 0.0;
                state.counters["error"] = cycle.GetMachineErrorCode() + cycle.GetCycleErrorCode();
            }
        }
    }
    NUtils::NClock::SetSpeed(1.0);
    plc.reset();
    std::filesystem::current_path(before);
}

// A few calibrations per run keep it to minutes: the probe zero, the B axis, the C axis and the
// flat disk, each with its disk insertion.
BENCHMARK(BM_Calibration)->Arg(9)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Calibration)->Arg(11)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Calibration)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Calibration)->Arg(15)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
