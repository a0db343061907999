// The log as the machine side meets it: threads writing lines as fast as they can for several
// seconds, so that the log thread flushes several times underneath them. Every call is timed and
// counted in its thread's latency histogram (buckets within 1 % of the value); the percentiles
// are taken over the calls of all threads together, and the worst call is kept exactly. The
// involuntary context switches of the writers tell how often the (shared) machine took a
// processor away from them: a call that spans one lasts a scheduler's time slice.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <bit>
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

// Latencies in ns: exact below 128 ns, then 64 buckets per power of two.
class Histogram {
public:
    void Add(uint64_t ns) {
        ++mCounts[Bucket(ns)];
        mWorst = std::max(mWorst, ns);
        ++mCalls;
    }
    void Merge(const Histogram& other) {
        for (size_t i = 0; i < mCounts.size(); ++i) {
            mCounts[i] += other.mCounts[i];
        }
        mWorst = std::max(mWorst, other.mWorst);
        mCalls += other.mCalls;
    }
    // The smallest latency (the upper end of its bucket) that the fraction of calls stays within.
    double PercentileUs(double fraction) const {
        const auto wanted = static_cast<uint64_t>(fraction * static_cast<double>(mCalls));
        uint64_t seen = 0;
        for (size_t i = 0; i < mCounts.size(); ++i) {
            seen += mCounts[i];
            if (seen > wanted) {
                return static_cast<double>(UpperEnd(i)) / 1000.0;
            }
        }
        return static_cast<double>(mWorst) / 1000.0;
    }
    double WorstUs() const { return static_cast<double>(mWorst) / 1000.0; }
    uint64_t Calls() const { return mCalls; }

private:
    static constexpr int kSubBits = 6;
    static size_t Bucket(uint64_t ns) {
        if (ns < (uint64_t{2} << kSubBits)) {
            return static_cast<size_t>(ns);
        }
        const int exponent = std::bit_width(ns) - 1;  // >= kSubBits + 1
        const uint64_t sub = (ns >> (exponent - kSubBits)) & ((uint64_t{1} << kSubBits) - 1);
        return (static_cast<size_t>(exponent - kSubBits) << kSubBits) + static_cast<size_t>(sub) +
               (uint64_t{1} << kSubBits);
    }
    static uint64_t UpperEnd(size_t bucket) {
        if (bucket < (size_t{2} << kSubBits)) {
            return bucket;
        }
        const size_t b = bucket - (size_t{1} << kSubBits);
        const int exponent = static_cast<int>(b >> kSubBits) + kSubBits;
        const uint64_t sub = b & ((size_t{1} << kSubBits) - 1);
        return (((uint64_t{1} << kSubBits) + sub + 1) << (exponent - kSubBits)) - 1;
    }

    std::array<uint64_t, 64 << kSubBits> mCounts{};
    uint64_t mWorst = 0;
    uint64_t mCalls = 0;
};

struct WriterResult {
    Histogram latencies;
    long preempted = 0;
};

void WriteLines(int thread, Clock::time_point end, WriterResult& result) {
    struct rusage before {};
    ::getrusage(RUSAGE_THREAD, &before);
    for (int64_t i = 0;; ++i) {
        const auto start = Clock::now();
        NLog::Write("Bench", NLogCategory::Throughput, 4,
                    "thread %d line %lld of the benchmark %0.3f", thread, static_cast<long long>(i),
                    1.25 * static_cast<double>(i));
        const auto stop = Clock::now();
        result.latencies.Add(static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start).count()));
        if (stop >= end) {
            break;
        }
    }
    struct rusage after {};
    ::getrusage(RUSAGE_THREAD, &after);
    result.preempted = after.ru_nivcsw - before.ru_nivcsw;
}

void BM_LogWrite(benchmark::State& state) {
    benchsupport::SetUpLogFolder();
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // A first line starts the log thread outside the measure.
        NLog::Write("Bench", NLogCategory::Throughput, 4, "start");
        NLog::Instance().FlushAll();
        std::vector<WriterResult> results(static_cast<size_t>(threads));
        const auto begin = Clock::now();
        const auto end = begin + kRunTime;
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            writers.emplace_back(WriteLines, t, end, std::ref(results[static_cast<size_t>(t)]));
        }
        for (auto& w : writers) {
            w.join();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(seconds);

        Histogram all;
        long preempted = 0;
        for (const WriterResult& r : results) {
            all.Merge(r.latencies);
            preempted += r.preempted;
        }
        state.counters["lines_per_s"] = static_cast<double>(all.Calls()) / seconds;
        state.counters["p50_us"] = all.PercentileUs(0.5);
        state.counters["p99_us"] = all.PercentileUs(0.99);
        state.counters["p999_us"] = all.PercentileUs(0.999);
        state.counters["worst_us"] = all.WorstUs();
        state.counters["calls"] = static_cast<double>(all.Calls());
        state.counters["preempted"] = static_cast<double>(preempted);
    }
}
BENCHMARK(BM_LogWrite)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
