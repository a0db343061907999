// The rig's one simulated time as its readers meet it: every wait, sleep and time-out of plcsim,
// racsim, the server and the program looks at it, a waiting thread many times per simulated
// millisecond. Looks at the time from one and from several threads, while the page holds the
// pacers of a busy rig (a dozen periodic threads, none of them late), and a sleep's slice; with
// auto-advance, a sleep that the time jumps to the end of; a sleep that a hold kept back, from
// the end of the hold; and a machine-side rig (plcsim, the server, the machine's polling)
// through ten simulated minutes of an idle spindle warm-up, in real seconds.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchFolder.h"
#include "bench/BenchMachineAtPlcSim.h"
#include "platform/simtime/SimTime.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NFrontDoor.h"
#include "src/machine/parts/NSpindle.h"
#include "src/utils/core/NClock.h"
#include "support/PlcSimProcess.h"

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

// The same while a late pacer holds the time (a pass of the server's polling waiting for an
// answer, as a busy rig's time mostly is).
void BM_SharedTimeNowWhileHeld(benchmark::State& state) {
    if (!simtime::Active()) {
        state.SkipWithError("no shared time page");
        return;
    }
    std::unique_ptr<simtime::Pacer> late;
    if (state.thread_index() == 0) {
        simtime::SetScale(1.0);
        late = std::make_unique<simtime::Pacer>("bench late pacer", 1, 1);
        late->Beat();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(simtime::NowMicros());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SharedTimeNowWhileHeld)->Threads(1)->Threads(4)->UseRealTime();

// What a sleeping thread does at every slice: the time, then how long to sleep before the next
// look; without auto-advance (argument 0) and with it (1).
void BM_SharedTimeSleepSlice(benchmark::State& state) {
    if (!simtime::Active()) {
        state.SkipWithError("no shared time page");
        return;
    }
    std::unique_ptr<BusyRig> rig;
    if (state.thread_index() == 0) {
        rig = std::make_unique<BusyRig>();
        simtime::SetAutoAdvance(state.range(0) != 0);
    }
    for (auto _ : state) {
        const int64_t now = simtime::NowMicros();
        benchmark::DoNotOptimize(simtime::RealSliceNanoseconds(now + 1000000));
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0)
        simtime::SetAutoAdvance(false);
}
BENCHMARK(BM_SharedTimeSleepSlice)->Arg(0)->Arg(1)->Threads(1)->Threads(4)->UseRealTime();

// The program clock (every GetMilliseconds of the program and its time-outs) on the shared time.
void BM_ProgramClockOnSharedTime(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(NUtils::NClock::GetMicroseconds());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProgramClockOnSharedTime)->Threads(1)->Threads(4)->UseRealTime();

// A sleep of a second on the rig's time with auto-advance, its thread the only one of the rig
// (the runner's): each is a jump to the sleep's end. The cost of a wait that jumps.
void BM_SharedTimeJumpingSleep(benchmark::State& state) {
    if (!simtime::Active()) {
        state.SkipWithError("no shared time page");
        return;
    }
    simtime::SetAutoAdvance(true);
    const simtime::Statistics before = simtime::ReadStatistics();
    for (auto _ : state)
        simtime::SleepUntil(simtime::NowMicros() + 1000000);
    const simtime::Statistics after = simtime::ReadStatistics();
    simtime::SetAutoAdvance(false);
    state.counters["jumps_per_sleep"] =
        static_cast<double>(after.jumps - before.jumps) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SharedTimeJumpingSleep);

// A sleeper while a late pacer holds the time: the pacer beats once the sleeper has looked at the
// held time a few times (its looks then come at most every 20 ms), and the sleep ends soon after
// the time goes on. The real time from the beat to the sleeper's return: the end of a hold wakes
// the sleepers rather than leaving them to their next look.
void BM_SharedTimeSleepAfterAHold(benchmark::State& state) {
    if (!simtime::Active()) {
        state.SkipWithError("no shared time page");
        return;
    }
    simtime::SetScale(1.0);
    double wokenMs = 0.0;
    for (auto _ : state) {
        // A pacer of 1 ms that stays late from here: it holds the time 2 ms on.
        simtime::Pacer late("bench late pacer", 1000, 1000);
        const int64_t end = simtime::NowMicros() + 5000;
        std::atomic<int64_t> returnedNs{0};
        std::thread sleeper([&] {
            simtime::SleepUntil(end);
            returnedNs.store(std::chrono::steady_clock::now().time_since_epoch().count());
        });
        // Held long enough for the sleeper's looks to thin out (real time: the rig's stands).
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto beat = std::chrono::steady_clock::now();
        late.Idle();
        sleeper.join();
        wokenMs += static_cast<double>(returnedNs.load() - beat.time_since_epoch().count()) / 1e6;
    }
    state.counters["woken_ms"] = wokenMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SharedTimeSleepAfterAHold)->Iterations(20)->UseRealTime();

// plcsim, the server and the machine's polling, started and homed, the spindle turned on, then
// ten simulated minutes of nothing else (a spindle warm-up): the real seconds they take, with
// auto-advance (first argument 1) or without (0), at the scale of the second argument. The
// server's polling runs in real time whatever the scale: at a low scale every simulated second
// holds more of its passes.
void BM_IdleWarmUpTenSimulatedMinutes(benchmark::State& state) {
    const bool advance = state.range(0) != 0;
    const auto scale = static_cast<double>(state.range(1));
    const std::string folder = benchsupport::SubFolder(
        "idle-warm-up-" + std::to_string(state.range(0)) + "-" + std::to_string(state.range(1)));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    auto plc = benchsupport::StartPlcSimForMachine(folder, scale);
    if (plc == nullptr) {
        state.SkipWithError("plcsim did not start");
        std::filesystem::current_path(before);
        return;
    }
    simtime::SetAutoAdvance(advance);
    {
        NMachine machine(TARVO_CORVANSERVER_PATH);
        machine.Start();
        NSpindle* spindle = machine.GetSpindle();
        machine.GetFrontDoor()->Close(true, false);
        for (int i = 0; i < 1000 && !spindle->IsDoorClosed(); ++i)
            NUtils::NClock::Sleep(10);
        if (machine.GetState() != NPart::PART_READY || !spindle->IsDoorClosed()) {
            state.SkipWithError("the machine did not start");
        } else {
            const simtime::Statistics statsBefore = simtime::ReadStatistics();
            double realS = 0.0;
            for (auto _ : state) {
                const auto start = std::chrono::steady_clock::now();
                // The warm-up's first speed.
                spindle->TurnOn(15, true);
                NUtils::NClock::Sleep(10 * 60 * 1000);
                spindle->TurnOff();
                realS +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
            const simtime::Statistics statsAfter = simtime::ReadStatistics();
            state.counters["real_s"] = realS / static_cast<double>(state.iterations());
            state.counters["jumps"] = static_cast<double>(statsAfter.jumps - statsBefore.jumps) /
                                      static_cast<double>(state.iterations());
            state.counters["holds"] = static_cast<double>(statsAfter.holds - statsBefore.holds) /
                                      static_cast<double>(state.iterations());
        }
    }
    simtime::SetAutoAdvance(false);
    NUtils::NClock::SetSpeed(1.0);
    plc.reset();
    std::filesystem::current_path(before);
}
BENCHMARK(BM_IdleWarmUpTenSimulatedMinutes)
    ->Args({1, 10})
    ->Args({0, 10})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
