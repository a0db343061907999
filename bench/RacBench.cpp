// The automation link: SET -> NOTIFY round trips through racsim, each client watching its own
// parameter and setting it again as soon as it hears the last value, with 1, 4 and 8 clients.
// Reported: round trips per second over all clients, the median and the 99th percentile over all
// calls, and the first round trip of each fresh connection (cold).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchStats.h"
#include "platform/rac/RacClient.h"
#include "support/RacSimProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

// One racsim for every run of the benchmark.
testsupport::RacSimProcess& Cell() {
    static testsupport::RacSimProcess cell;
    return cell;
}

// One connection with one watched path. The watch callback and RoundTrip meet in mHeard: the
// callback stores the value and signals, RoundTrip waits for the value it sent. The callback holds
// a pointer to this object, so the object must stay at one address.
class BenchClient {
public:
    BenchClient(uint16_t port, int index) : mPath("/bench/client" + std::to_string(index)) {
        // Registered before Open, so the watch is in place before the first SET can go out.
        mClient.Watch(mPath, rac::ValueType::kInt, 1, [this](uint32_t, const rac::Value& value) {
            std::lock_guard<std::mutex> lock(mLock);
            mHeard = std::get<int32_t>(value);
            mSignal.notify_all();
        });
        rac::Endpoint endpoint;
        endpoint.port = port;
        mClient.Open(endpoint, false);
    }
    bool WaitConnected() {
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (mClient.GetStatus() != rac::RacClient::kConnected && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Read again after the loop, so a connection made just as the deadline passes still
        // counts.
        return mClient.GetStatus() == rac::RacClient::kConnected;
    }
    // One SET and the NOTIFY of its value; answers the round trip in microseconds, or -1.
    double RoundTrip() {
        // Starts at 1 while mHeard starts at 0, and rises with each call, so neither the initial
        // value nor a late NOTIFY of an earlier SET can end this wait.
        const int32_t value = ++mNext;
        const auto start = Clock::now();
        if (mClient.Send(mPath, value) != rac::RacClient::kOk)
            return -1;
        // Taken only after the send. A NOTIFY that arrives before this point isn't lost, since the
        // wait checks mHeard before it sleeps.
        std::unique_lock<std::mutex> lock(mLock);
        if (!mSignal.wait_for(lock, std::chrono::seconds(5), [&] { return mHeard == value; }))
            return -1;
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    }

private:
    const std::string mPath;
    rac::RacClient mClient;
    int32_t mNext = 0;
    // guards mHeard
    std::mutex mLock;
    std::condition_variable mSignal;
    int32_t mHeard = 0;
};

void BM_RacSetNotifyRoundTrip(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    constexpr int kPerClient = 2000;
    if (!Cell().IsRunning()) {
        state.SkipWithError(("racsim did not start: " + Cell().Failure()).c_str());
        return;
    }
    std::vector<double> all;
    std::vector<double> cold;
    int64_t trips = 0;
    double seconds = 0;
    for (auto _ : state) {
        // New connections in every iteration, so each one yields a cold sample per client.
        std::vector<std::unique_ptr<BenchClient>> pool;
        for (int i = 0; i < clients; ++i) {
            pool.push_back(std::make_unique<BenchClient>(Cell().Port(), i));
            if (!pool.back()->WaitConnected()) {
                state.SkipWithError("a client did not connect");
                return;
            }
        }
        // Sized before the threads start; each thread fills only its own element, so no lock is
        // needed.
        std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
        // Starts after every client has connected, which keeps connecting out of the measured
        // time.
        const auto start = Clock::now();
        std::vector<std::thread> threads;
        for (int i = 0; i < clients; ++i) {
            // The index is copied because the loop goes on changing it; the rest is captured by
            // reference and outlives the threads, which are joined below.
            threads.emplace_back([&, i] {
                auto& mine = latencies[static_cast<size_t>(i)];
                mine.reserve(kPerClient);
                for (int n = 0; n < kPerClient; ++n)
                    mine.push_back(pool[static_cast<size_t>(i)]->RoundTrip());
            });
        }
        for (auto& thread : threads)
            thread.join();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        for (const auto& mine : latencies) {
            // RoundTrip returns exactly -1 on failure, and a steady clock never gives a negative
            // duration, so the equality test is reliable.
            if (std::find(mine.begin(), mine.end(), -1.0) != mine.end()) {
                state.SkipWithError("a round trip got no answer");
                return;
            }
            cold.push_back(mine.front());
            // The first trip goes to cold alone, so p50 and p99 cover the later 1999 of each
            // client.
            all.insert(all.end(), mine.begin() + 1, mine.end());
            trips += static_cast<int64_t>(mine.size());
        }
    }
    std::sort(all.begin(), all.end());
    std::sort(cold.begin(), cold.end());
    state.counters["round_trips_per_s"] = static_cast<double>(trips) / seconds;
    state.counters["p50_us"] = benchsupport::SortedPercentile(all, 0.50);
    state.counters["p99_us"] = benchsupport::SortedPercentile(all, 0.99);
    state.counters["cold_p50_us"] = benchsupport::SortedPercentile(cold, 0.50);
    state.SetItemsProcessed(trips);
}
// With 8 clients, five iterations give 80000 trips: 40 cold and 79960 warm.
BENCHMARK(BM_RacSetNotifyRoundTrip)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
