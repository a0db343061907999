// The PLC request handshake of CorvanServer against plcsim at real time (its task runs every
// 10 ms): handshakes per second and the latency of each call (p50, p99, p99.9 and the slowest, over
// all calls of a run) with one and with four calling threads, which the request semaphore hands
// over in arrival order. With four callers that never pause the PLC takes one request a task, so
// each call waits for the other three: about four tasks at every percentile.
//
// cold_ms is the process's first call, made on the freshly connected server before any run; the
// percentiles of each run are over its own calls, on a warm server.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "BenchServerAtPlcSim.h"
#include "bench/BenchStats.h"

namespace {

using benchsupport::ServerAtPlcSim;

ServerAtPlcSim& Server() {
    static ServerAtPlcSim server("bench");
    return server;
}

// The latency of the first call of the process, on the server as it came up.
double ColdCallMs(ServerAtPlcSim& server) {
    static const double cold = [&server] {
        const auto start = std::chrono::steady_clock::now();
        server.strg->SendPLCCommand(51, 1, 0.0, "", 0, 0.0);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    }();
    return cold;
}

// Every call's latency of one run (one repetition), gathered from its threads.
struct TGathered {
    std::mutex lock;  // guards latencies and threadsDone
    std::condition_variable added;
    std::vector<double> latencies;
    int threadsDone = 0;
};
TGathered gGathered;

void BM_ServerHandshake(benchmark::State& state) {
    ServerAtPlcSim& server = Server();
    if (!server.ready) {
        state.SkipWithError("plcsim did not come up");
        return;
    }
    if (state.thread_index() == 0) {
        ColdCallMs(server);
        // Before the run's threads meet at its first iteration: nothing of this run is added yet.
        std::lock_guard<std::mutex> guard(gGathered.lock);
        gGathered.latencies.clear();
        gGathered.threadsDone = 0;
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
    state.SetItemsProcessed(state.iterations());
    std::unique_lock<std::mutex> guard(gGathered.lock);
    gGathered.latencies.insert(gGathered.latencies.end(), mine.begin(), mine.end());
    ++gGathered.threadsDone;
    gGathered.added.notify_all();
    if (state.thread_index() != 0)
        return;
    // Thread 0 reports, over every call of this run, once every thread has added its calls.
    gGathered.added.wait(guard, [&] { return gGathered.threadsDone == state.threads(); });
    std::vector<double> all = gGathered.latencies;
    std::sort(all.begin(), all.end());
    state.counters["calls"] = static_cast<double>(all.size());
    state.counters["cold_ms"] = ColdCallMs(server);
    state.counters["p50_ms"] = benchsupport::SortedPercentile(all, 0.50);
    state.counters["p99_ms"] = benchsupport::SortedPercentile(all, 0.99);
    state.counters["p999_ms"] = benchsupport::SortedPercentile(all, 0.999);
    state.counters["max_ms"] = all.empty() ? 0.0 : all.back();
}

}  // namespace

// At least 1,000 calls a run (one every plcsim task), so that p99.9 is not just the slowest call.
BENCHMARK(BM_ServerHandshake)->Threads(1)->Threads(4)->UseRealTime()->MinTime(12.0);
