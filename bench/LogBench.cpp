// Log write latency while the log thread flushes, and lines per second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/BenchLogFolder.h"
#include "src/utils/core/NLog.h"

namespace {

using benchsupport::SetUpLogFolder;

// Each thread measures its own calls; the figures are the median and 99th percentile of the
// latency of one call, across the threads.
void BM_LogWrite(benchmark::State& state) {
    SetUpLogFolder();
    std::vector<double> latencies;
    latencies.reserve(1 << 16);
    int64_t i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        NLog::Write("Bench", NLogCategory::Throughput, 4, "line %lld of the benchmark %0.3f",
                    static_cast<long long>(i), 1.25 * static_cast<double>(i));
        const auto end = std::chrono::steady_clock::now();
        if (latencies.size() < latencies.capacity()) {
            latencies.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        state.counters["p50_us"] =
            benchmark::Counter(latencies[latencies.size() / 2], benchmark::Counter::kAvgThreads);
        state.counters["p99_us"] = benchmark::Counter(latencies[latencies.size() * 99 / 100],
                                                      benchmark::Counter::kAvgThreads);
    }
}
BENCHMARK(BM_LogWrite)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
