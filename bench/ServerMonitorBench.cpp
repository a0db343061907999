// The server monitor's display tick on the GUI thread against plcsim at real time, with every
// panel open: the time of one UpdateDisplay (all grids, labels and status bars rewritten from the
// cached PLC variables), p50 and p99 over all ticks, for a growing command queue. The first call
// (cold) is reported apart. Goal: p99 under 10 ms, so that Tarvo's screens sharing the thread
// stay responsive.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "BenchServerAtPlcSim.h"
#include "server/forms/CategoryPanel.h"
#include "server/forms/FakeRuntime.h"
#include "server/forms/FrmCorvanServerMonitor.h"

extern "C" const char* __lsan_default_suppressions();

// Leaks of system libraries that Qt's platform plugins load; not ours to fix.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libxcb\n";
}

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "tarvo_bench";
    static char* argv[] = {name, nullptr};
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never destroyed: Qt's input devices cannot outlive the application object at exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

struct MonitorAtPlcSim {
    benchsupport::ServerAtPlcSim server{"monitor-bench"};
    formstest::FakeRuntime runtime;
    std::unique_ptr<Corvan::TFrm_CorvanServerMonitor> monitor;
    bool ready = false;
    double coldMs = 0.0;

    MonitorAtPlcSim() {
        App();
        ready = server.ready;
        if (!ready)
            return;
        server.strg->ReadAllInfoItems();
        monitor = std::make_unique<Corvan::TFrm_CorvanServerMonitor>(runtime, server.strg.get());
        monitor->show();
        for (Corvan::TCategoryPanel* panel : monitor->Panels)
            panel->SetCollapsed(false);
        QCoreApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        monitor->UpdateDisplay();
        QCoreApplication::processEvents();
        coldMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
    }
    ~MonitorAtPlcSim() { monitor.reset(); }
};

MonitorAtPlcSim* gMonitor = nullptr;  // made and used on the main (GUI) thread only

MonitorAtPlcSim& Monitor() {
    if (gMonitor == nullptr) {
        gMonitor = new MonitorAtPlcSim;
        // The window and plcsim go at exit, while the application object still exists.
        std::atexit([] {
            delete gMonitor;
            gMonitor = nullptr;
        });
    }
    return *gMonitor;
}

void BM_ServerMonitorUpdateDisplay(benchmark::State& state) {
    MonitorAtPlcSim& m = Monitor();
    if (!m.ready) {
        state.SkipWithError("plcsim did not come up");
        return;
    }
    m.runtime.commands.clear();
    for (int i = 0; i < state.range(0); ++i)
        m.runtime.commands.push_back({3, i, "job " + std::to_string(i), i == 0, "Start", "eye"});
    std::vector<double> ticks;
    for (auto _ : state) {
        // The status listener's reads happen on its own thread; they are not part of the tick.
        state.PauseTiming();
        m.server.strg->ReadAllInfoItems();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        m.monitor->UpdateDisplay();
        QCoreApplication::processEvents();  // the repaint the tick asked for
        ticks.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(ticks.begin(), ticks.end());
    if (!ticks.empty()) {
        state.counters["p50_ms"] = ticks[ticks.size() / 2];
        state.counters["p99_ms"] = ticks[std::min(ticks.size() - 1, ticks.size() * 99 / 100)];
        state.counters["cold_ms"] = m.coldMs;
        state.counters["ticks"] = static_cast<double>(ticks.size());
    }
}

}  // namespace

BENCHMARK(BM_ServerMonitorUpdateDisplay)->Arg(0)->Arg(10)->Arg(100)->MinTime(1.0);
