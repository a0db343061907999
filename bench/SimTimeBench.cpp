// The rig's one simulated time as its readers meet it: every wait, sleep and time-out of plcsim,
// racsim, the server and the program looks at it, a waiting thread many times per simulated
// millisecond. Looks at the time from one and from several threads, while the page holds the
// pacers of a busy rig (a dozen periodic threads, none of them late), and a sleep's slice.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/simtime/SimTime.h"
#include "src/utils/core/NClock.h"

namespace {

// Pacers of a rig that beat on time: periods far beyond a benchmark's run, so they never hold.
class BusyRig {
public:
    BusyRig() {
        constexpr int64_t kHour = 3600LL * 1000 * 1000;
        for (int i = 0; i < 12; ++i) {
            mPacers.push_back(std::make_unique<simtime::Pacer>(
                ("bench pacer " + std::to_string(i)).c_str(), kHour, kHour));
        }
    }

private:
    std::vector<std::unique_ptr<simtime::Pacer>> mPacers;
};

void BM_SharedTimeNow(benchmark::State& state) {
    if (!simtime::Active()) {
        state.SkipWithError("no shared time page");
        return;
    }
    std::unique_ptr<BusyRig> rig;
    if (state.thread_index() == 0)
        rig = std::make_unique<BusyRig>();
    for (auto _ : state)
        benchmark::DoNotOptimize(simtime::NowMicros());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SharedTimeNow)->Threads(1)->Threads(4)->UseRealTime();

// What a sleeping thread does at every slice: the time, then how long to sleep before the next
// look.
void BM_SharedTimeSleepSlice(benchmark::State& state) {
    if (!simtime::Active()) {
        state.SkipWithError("no shared time page");
        return;
    }
    std::unique_ptr<BusyRig> rig;
    if (state.thread_index() == 0)
        rig = std::make_unique<BusyRig>();
    for (auto _ : state) {
        const int64_t now = simtime::NowMicros();
        benchmark::DoNotOptimize(simtime::RealSliceNanoseconds(now + 1000000));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SharedTimeSleepSlice)->Threads(1)->Threads(4)->UseRealTime();

// The program clock (every GetMilliseconds of the program and its time-outs) on the shared time.
void BM_ProgramClockOnSharedTime(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(NUtils::NClock::GetMicroseconds());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProgramClockOnSharedTime)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
