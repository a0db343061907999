// The server monitor's display tick on the GUI thread against plcsim at real time, with every
// panel open: the time of one UpdateDisplay with the repaint it asks for (all grids, labels and
// status bars rewritten from the cached PLC variables), for command queues of 0, 10 and 100
// entries. Each size starts with a fresh window: its first call (cold, the grids laid out and
// drawn whole) is reported apart and counted in the p99 over all calls; the first command's
// texts change at every tick, as they do while the queue is worked. The p99 of UpdateDisplay
// alone (the window's own work, without Qt's repaint and flush) is reported beside it. Goal: p99
// under 10 ms, so that Tarvo's screens sharing the thread stay responsive.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchServerAtPlcSim.h"
#include "bench/BenchApplication.h"
#include "bench/BenchStats.h"
#include "server/forms/CategoryPanel.h"
#include "server/forms/FakeRuntime.h"
#include "server/forms/FrmCorvanServerMonitor.h"

extern "C" const char* __lsan_default_suppressions();

// Leaks of system libraries that Qt's platform plugins load; not ours to fix.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libxcb\n";
}

namespace {

struct PlcSimForMonitor {
    benchsupport::ServerAtPlcSim server{"monitor-bench"};
    formstest::FakeRuntime runtime;

    PlcSimForMonitor() {
        benchsupport::Application();
        if (server.ready)
            server.strg->ReadAllInfoItems();
    }
};

PlcSimForMonitor* gPlcSim = nullptr;  // made and used on the main (GUI) thread only

PlcSimForMonitor& PlcSim() {
    if (gPlcSim == nullptr) {
        gPlcSim = new PlcSimForMonitor;
        // plcsim goes at exit, while the application object still exists.
        std::atexit([] {
            delete gPlcSim;
            gPlcSim = nullptr;
        });
    }
    return *gPlcSim;
}

double Milliseconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

using benchsupport::Percentile;

void BM_ServerMonitorUpdateDisplay(benchmark::State& state) {
    PlcSimForMonitor& p = PlcSim();
    if (!p.server.ready) {
        state.SkipWithError("plcsim did not come up");
        return;
    }
    p.runtime.commands.clear();
    for (int i = 0; i < state.range(0); ++i)
        p.runtime.commands.push_back({3, i, "job " + std::to_string(i), i == 0, "Start", "eye"});
    p.runtime.exchange = p.server.strg.get();
    auto monitor = std::make_unique<Corvan::TFrm_CorvanServerMonitor>(p.runtime);
    monitor->show();
    for (Corvan::TCategoryPanel* panel : monitor->Panels)
        panel->SetCollapsed(false);
    QCoreApplication::processEvents();

    std::vector<double> updates;  // UpdateDisplay alone, without the repaint
    const auto tick = [&] {
        const auto start = std::chrono::steady_clock::now();
        monitor->UpdateDisplay();
        updates.push_back(Milliseconds(start));
        QCoreApplication::processEvents();  // the repaint the tick asked for
        return Milliseconds(start);
    };
    const double cold = tick();
    std::vector<double> warm;
    uint32_t round = 0;
    for (auto _ : state) {
        // The status listener's reads happen on its own thread; they are not part of the tick.
        state.PauseTiming();
        p.server.strg->ReadAllInfoItems();
        if (!p.runtime.commands.empty())
            p.runtime.commands.front().AdditionalInfo = "eye " + std::to_string(++round % 7);
        state.ResumeTiming();
        warm.push_back(tick());
    }
    monitor.reset();
    QCoreApplication::processEvents();
    if (warm.empty())
        return;
    std::vector<double> all = warm;
    all.push_back(cold);
    state.counters["cold_ms"] = cold;
    state.counters["warm_p50_ms"] = Percentile(warm, 50);
    state.counters["warm_p99_ms"] = Percentile(warm, 99);
    state.counters["p99_all_ms"] = Percentile(all, 99);
    state.counters["max_ms"] = Percentile(all, 100);
    state.counters["update_only_p99_ms"] = Percentile(updates, 99);
    state.counters["ticks"] = static_cast<double>(all.size());
}

}  // namespace

BENCHMARK(BM_ServerMonitorUpdateDisplay)->Arg(0)->Arg(10)->Arg(100)->MinTime(1.0);
