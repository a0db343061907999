// The simulated machine: PVI round trips through libpvicom to plcsim (reads, and whole request
// handshakes) with 1 and 4 calling threads at time scale 1, with p50, p99 and p99.9 over every
// call;
// the CNC's interpretation rate at time scale 1000; the NC reader over growing programs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/plcsim/NcProgram.h"
#include "support/PlcSimProcess.h"
#include "support/PviTestClient.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string BenchFolder() {
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() /
                          ("tarvo-bench-plcsim-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

// One plcsim at a time scale with a client connected as the server connects.
struct Machine {
    explicit Machine(double scale) {
        testsupport::PlcSimOptions options = testsupport::PlcSimAt(scale);
        options.ncDir = BenchFolder() + "/mnt-" + std::to_string(static_cast<int>(scale));
        plc = std::make_unique<testsupport::PlcSimProcess>(options);
        ready = plc->IsRunning() && client.Initialize(plc->InitText()) == 0 &&
                client.WaitForEvent(242, 10000) && client.ConnectTree() &&
                client.CreateAllVariables();
        // Running once the CPU answers.
        for (int i = 0; i < 400 && ready; ++i) {
            if (client.Read(client.Cpu(), 12).error == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::unique_ptr<testsupport::PlcSimProcess> plc;
    testsupport::PviTestClient client;
    bool ready = false;
};

void ReportLatencies(benchmark::State& state, std::vector<double>& micros, double seconds) {
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) {
        return micros.empty()
                   ? 0.0
                   : micros[std::min(micros.size() - 1, static_cast<size_t>(q * micros.size()))];
    };
    state.counters["calls"] = static_cast<double>(micros.size());
    state.counters["per_s"] = static_cast<double>(micros.size()) / seconds;
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["p999_us"] = at(0.999);
    state.counters["max_us"] = micros.empty() ? 0.0 : micros.back();
}

// Runs `calls` calls on each of `threads` threads; every call's latency is kept.
template <typename Call>
void MeasureCalls(benchmark::State& state, int threads, int calls, Call call) {
    for (auto _ : state) {
        std::vector<double> micros;
        std::mutex lock;  // guards micros
        std::atomic<int> failures{0};
        const auto start = Clock::now();
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                std::vector<double> own;
                own.reserve(static_cast<size_t>(calls));
                for (int i = 0; i < calls; ++i) {
                    const auto before = Clock::now();
                    if (!call())
                        ++failures;
                    own.push_back(
                        std::chrono::duration<double, std::micro>(Clock::now() - before).count());
                }
                std::lock_guard<std::mutex> guard(lock);
                micros.insert(micros.end(), own.begin(), own.end());
            });
        }
        for (std::thread& w : workers)
            w.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (failures > 0)
            state.SkipWithError("a call failed");
        ReportLatencies(state, micros, seconds);
    }
}

// A read of BRInfo (1024 bytes) through libpvicom: request, plcsim, answer, callback.
void BM_PviReadRoundTrip(benchmark::State& state) {
    static Machine machine(1.0);
    if (!machine.ready) {
        state.SkipWithError("plcsim did not start");
        return;
    }
    const uint32_t info = machine.client.VariableHandle("BRInfo");
    MeasureCalls(state, static_cast<int>(state.range(0)), 2000,
                 [&] { return machine.client.Read(info, 11).error == 0; });
}
BENCHMARK(BM_PviReadRoundTrip)
    ->Arg(1)
    ->Arg(4)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A whole request handshake (write the record, write the sync, read it back until the PLC's
// next task has taken the request) at time scale 1, where a task comes every 10 ms. Callers
// take turns as the server's request semaphore makes them; the time counted is the handshake's
// own, from taking the turn to the answer.
void BM_RequestHandshake(benchmark::State& state) {
    static Machine machine(1.0);
    if (!machine.ready) {
        state.SkipWithError("plcsim did not start");
        return;
    }
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<double> micros;
        std::mutex semaphore;  // one handshake at a time, as in the server; guards micros too
        bool failed = false;
        const auto start = Clock::now();
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                for (int i = 0; i < 50; ++i) {
                    std::lock_guard<std::mutex> guard(semaphore);
                    const auto before = Clock::now();
                    failed = failed || machine.client.SendRequest(51, 1) != 0;
                    micros.push_back(
                        std::chrono::duration<double, std::micro>(Clock::now() - before).count());
                }
            });
        }
        for (std::thread& w : workers)
            w.join();
        if (failed)
            state.SkipWithError("a handshake failed");
        ReportLatencies(state, micros, std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_RequestHandshake)
    ->Arg(1)
    ->Arg(4)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The CNC at time scale 1000: a program of `blocks` G01 blocks of a given PLC duration each,
// from start to finished; blocks per real second.
void BM_CncBlocksAtTimeScale1000(benchmark::State& state) {
    static Machine machine(1000.0);
    if (!machine.ready) {
        state.SkipWithError("plcsim did not start");
        return;
    }
    const int blocks = static_cast<int>(state.range(0));
    const double blockMs = static_cast<double>(state.range(1)) / 10.0;
    const std::string name = "B" + std::to_string(blocks) + "_" + std::to_string(state.range(1));
    {
        std::ofstream out(machine.plc->NcDir() + "/" + name + ".cnc");
        out << "G92 X0 Y0 Z0 A0 C0\nG93\n";
        char line[128];
        for (int i = 0; i < blocks; ++i) {
            std::snprintf(line, sizeof line, "G01 X%.6f Y%.6f Z%.6f A%.6f C%.6f F%.3f\n",
                          50.0 + (i % 100) * 0.1, (i % 7) * 0.5, -(i % 5) * 0.25, (i % 11) * 0.1,
                          i * 0.5, 60000.0 / blockMs);
            out << line;
        }
        out << "G94\nM30\n";
    }
    auto& client = machine.client;
    for (auto _ : state) {
        client.SendRequest(3, 1);
        while (client.ReadI32("BRInfo", 11) != 0) {
        }
        client.SendRequest(2, 1, 0.0, name);
        while (client.ReadI32("BRInfo", 11) != 1) {
        }
        const auto start = Clock::now();
        client.SendRequest(4, 1);
        int cnc = 0;
        while ((cnc = client.ReadI32("BRInfo", 11)) != 3 && cnc != 5) {
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["blocks_per_s"] = blocks / seconds;
        state.counters["plc_ms_per_block"] = blockMs;
        if (cnc != 3)
            state.SkipWithError("the program did not finish");
    }
}
BENCHMARK(BM_CncBlocksAtTimeScale1000)
    ->Args({20000, 200})  // 20 ms blocks: a cutting program's segments
    ->Args({20000, 10})   // 1 ms blocks: faster than the PLC task
    ->Args({100000, 1})   // 0.1 ms blocks
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The NC reader alone over programs of growing length.
void BM_NcReader(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    std::string text;
    char line[128];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(line, sizeof line, "G01 X%.6f Y%.6f Z%.6f A%.6f C%.6f F%.3f\n",
                      50.0 + i * 0.001, 0.5, -1.25, 0.1, i * 0.5, 3000.0);
        text += line;
    }
    for (auto _ : state) {
        plcsim::NcProgram program;
        plcsim::NcParseError error;
        benchmark::DoNotOptimize(plcsim::ParseNcProgram(text, program, error));
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_NcReader)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
