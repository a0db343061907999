// What the PLC link costs while the machine does nothing: plcsim at real time, the server and the
// machine's polling, started and homed, then simulated seconds of an idle machine at the shipped
// polling (the status and the command thread each make a pass every 10 ms). For each side, the
// CPU time (from each thread's /proc schedstat, in nanoseconds) and the context switches
// (voluntary and not, from each thread's /proc status) per simulated second and per pass:
// the server's status and command threads, libpvicom's I/O thread, the rest of the process (the
// program's machine objects and the rest of the server; not the benchmark's own thread, which
// only waits) and plcsim as a whole; per pass takes two passes every 10 ms. The request latency
// rows beside these are BM_ServerHandshake's (ServerHandshakeBench.cpp).

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "bench/BenchFolder.h"
#include "bench/BenchMachineAtPlcSim.h"
#include "src/machine/model/NMachine.h"
#include "src/utils/core/NClock.h"
#include "support/PlcSimProcess.h"

namespace {
// Named, so that its helpers meet no other benchmark's in a batch.
namespace linkcost {

struct TCost {
    double cpuNs = 0.0;
    double switches = 0.0;
    double voluntary = 0.0;  // of the switches, those where the thread went to wait
};

using TCosts = std::map<std::string, TCost>;

std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The CPU time and context switches of one thread (or process) folder under /proc.
TCost CostOf(const std::string& folder) {
    TCost cost;
    std::istringstream(FirstLine(folder + "/schedstat")) >> cost.cpuNs;
    std::ifstream status(folder + "/status");
    std::string line;
    while (std::getline(status, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = line.substr(0, colon);
        if (key == "voluntary_ctxt_switches" || key == "nonvoluntary_ctxt_switches")
            cost.switches += std::stod(line.substr(colon + 1));
        if (key == "voluntary_ctxt_switches")
            cost.voluntary += std::stod(line.substr(colon + 1));
    }
    return cost;
}

// What a thread of this process counts for.
std::string SideOf(const std::string& name) {
    if (name == "CorvanStatus" || name == "CorvanCommand")
        return "server_polling";
    if (name == "pvicom I/O")
        return "pvicom";
    return "rest";
}

// Every thread of this process by its side, and plcsim's whole process (its ended threads
// included, as the process's own figures hold them).
TCosts Sample(pid_t plcsim) {
    TCosts costs;
    const std::string tasks = "/proc/self/task";
    if (DIR* dir = ::opendir(tasks.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            // The benchmark's own thread only waits for the seconds to pass.
            if (entry->d_name[0] == '.' || std::to_string(::gettid()) == entry->d_name)
                continue;
            const std::string folder = tasks + "/" + entry->d_name;
            const TCost cost = CostOf(folder);
            TCost& side = costs[SideOf(FirstLine(folder + "/comm"))];
            side.cpuNs += cost.cpuNs;
            side.switches += cost.switches;
            side.voluntary += cost.voluntary;
        }
        ::closedir(dir);
    }
    // A process's own schedstat counts its main thread only: its threads are summed.
    const std::string plcTasks = "/proc/" + std::to_string(plcsim) + "/task";
    if (DIR* dir = ::opendir(plcTasks.c_str())) {
        TCost& side = costs["plcsim"];
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const TCost cost = CostOf(plcTasks + "/" + entry->d_name);
            side.cpuNs += cost.cpuNs;
            side.switches += cost.switches;
            side.voluntary += cost.voluntary;
        }
        ::closedir(dir);
    }
    return costs;
}

}  // namespace linkcost

void BM_IdleHomedLinkCost(benchmark::State& state) {
    using namespace linkcost;
    const std::string folder = benchsupport::SubFolder("link-cost");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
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
            // A second to settle after the homing, then the measured seconds.
            NUtils::NClock::Sleep(1000);
            const int64_t startUs = NUtils::NClock::GetMicroseconds();
            const TCosts first = Sample(plc->Pid());
            for (auto _ : state)
                std::this_thread::sleep_for(std::chrono::seconds(1));
            const TCosts last = Sample(plc->Pid());
            // The simulated seconds that passed (the rig's time may have held a moment).
            const double seconds =
                static_cast<double>(NUtils::NClock::GetMicroseconds() - startUs) / 1e6;
            // Two passes every 10 ms: the status thread's and the command thread's.
            const double passes = seconds * 200.0;
            double cpuNs = 0.0;
            double switches = 0.0;
            double voluntary = 0.0;
            for (const auto& [side, end] : last) {
                const auto found = first.find(side);
                const TCost start = found != first.end() ? found->second : TCost{};
                const double sideNs = end.cpuNs - start.cpuNs;
                const double sideSwitches = end.switches - start.switches;
                cpuNs += sideNs;
                switches += sideSwitches;
                voluntary += end.voluntary - start.voluntary;
                state.counters[side + "_cpu_ms_per_s"] = sideNs / 1e6 / seconds;
                state.counters[side + "_cs_per_s"] = sideSwitches / seconds;
            }
            state.counters["total_cpu_ms_per_s"] = cpuNs / 1e6 / seconds;
            state.counters["total_cs_per_s"] = switches / seconds;
            state.counters["total_cpu_us_per_pass"] = cpuNs / 1e3 / passes;
            state.counters["total_cs_per_pass"] = switches / passes;
            // Without the switches that a busy machine's other work forces on the threads.
            state.counters["total_voluntary_cs_per_s"] = voluntary / seconds;
        }
    }
    plc.reset();
    std::filesystem::current_path(before);
}
// Each iteration is one simulated second, at time scale 1 a real one.
BENCHMARK(BM_IdleHomedLinkCost)->Iterations(20)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
