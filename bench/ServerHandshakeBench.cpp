// The PLC request handshake of CorvanServer against plcsim at real time (its task runs every
// 10 ms): handshakes per second and the latency of each call (p50, p99 over all calls) with one
// and with four calling threads, which the request semaphore serialises.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "BenchServerAtPlcSim.h"

namespace {

using benchsupport::ServerAtPlcSim;

ServerAtPlcSim& Server() {
    static ServerAtPlcSim server("bench");
    return server;
}

// guards gLatencies
std::mutex gLatencyLock;
std::vector<double> gLatencies;

void BM_ServerHandshake(benchmark::State& state) {
    ServerAtPlcSim& server = Server();
    if (!server.ready) {
        state.SkipWithError("plcsim did not come up");
        return;
    }
    if (state.thread_index() == 0) {
        std::lock_guard<std::mutex> guard(gLatencyLock);
        gLatencies.clear();
    }
    std::vector<double> mine;
    int tool = 1;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int result = server.strg->SendPLCCommand(51, tool, 0.0, "", 0, 0.0);
        mine.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (result != 0)
            state.SkipWithError("a handshake failed");
        tool = tool % 7 + 1;
    }
    {
        std::lock_guard<std::mutex> guard(gLatencyLock);
        gLatencies.insert(gLatencies.end(), mine.begin(), mine.end());
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        // Thread 0 reports once every thread has added its calls (the run ends together).
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard<std::mutex> guard(gLatencyLock);
        std::vector<double> all = gLatencies;
        std::sort(all.begin(), all.end());
        if (!all.empty()) {
            state.counters["p50_ms"] = all[all.size() / 2];
            state.counters["p99_ms"] = all[std::min(all.size() - 1, all.size() * 99 / 100)];
            state.counters["calls"] = static_cast<double>(all.size());
        }
    }
}

}  // namespace

BENCHMARK(BM_ServerHandshake)->Threads(1)->Threads(4)->UseRealTime()->MinTime(2.0);
