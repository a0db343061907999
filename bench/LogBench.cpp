// The log as the machine side meets it: threads writing lines as fast as they can for several
// seconds, so that the log thread flushes several times underneath them. Every call is timed;
// the percentiles are taken over all calls of all threads together, and the worst call is
// reported as it is.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "bench/BenchFolder.h"
#include "src/utils/core/NLog.h"

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for several flushes of the log thread (one a second at the least).
constexpr auto kRunTime = std::chrono::milliseconds(3 * NLog::kFlushPeriodMs + 500);
// Room for the latency of every call a thread can make in that time; a thread that fills it
// stops early, so that no call goes unrecorded.
constexpr size_t kMaxCallsPerThread = 4'000'000;

// Each thread writes until the run time is over and keeps the latency of every call (ns).
void WriteLines(int thread, Clock::time_point end, std::vector<uint32_t>& latencies) {
    latencies.reserve(kMaxCallsPerThread);
    for (int64_t i = 0; latencies.size() < kMaxCallsPerThread; ++i) {
        const auto start = Clock::now();
        NLog::Write("Bench", NLogCategory::Throughput, 4,
                    "thread %d line %lld of the benchmark %0.3f", thread, static_cast<long long>(i),
                    1.25 * static_cast<double>(i));
        const auto stop = Clock::now();
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start).count();
        latencies.push_back(static_cast<uint32_t>(std::min<int64_t>(ns, UINT32_MAX)));
        if (stop >= end) {
            break;
        }
    }
}

void BM_LogWrite(benchmark::State& state) {
    benchsupport::SetUpLogFolder();
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // A first line starts the log thread outside the measure.
        NLog::Write("Bench", NLogCategory::Throughput, 4, "start");
        NLog::Instance().FlushAll();
        std::vector<std::vector<uint32_t>> latencies(static_cast<size_t>(threads));
        const auto begin = Clock::now();
        const auto end = begin + kRunTime;
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            writers.emplace_back(WriteLines, t, end, std::ref(latencies[static_cast<size_t>(t)]));
        }
        for (auto& w : writers) {
            w.join();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(seconds);

        std::vector<uint32_t> all;
        for (const auto& l : latencies) {
            all.insert(all.end(), l.begin(), l.end());
        }
        std::sort(all.begin(), all.end());
        const auto at = [&all](double fraction) {
            const auto i = static_cast<size_t>(fraction * static_cast<double>(all.size() - 1));
            return all[i] / 1000.0;
        };
        state.counters["lines_per_s"] = static_cast<double>(all.size()) / seconds;
        state.counters["p50_us"] = at(0.5);
        state.counters["p99_us"] = at(0.99);
        state.counters["p999_us"] = at(0.999);
        state.counters["worst_us"] = all.back() / 1000.0;
        state.counters["calls"] = static_cast<double>(all.size());
        state.counters["seconds"] = seconds;
    }
}
BENCHMARK(BM_LogWrite)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
