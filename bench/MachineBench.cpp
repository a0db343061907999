// The machine model's hot paths. Collision checks: the collision model asked about every point of
// an edging path around a lens (the tool circling the lens while C turns once), 500 to 8000
// points; each iteration checks the whole path, the counters give the checks per second, the
// first (cold) check and the p50 and p99 of single checks over all runs. NC program writer: a
// program of 1000 to 16000 moves written to disk, with the collision check of every move and
// without (moves under 1 mm are written unchecked); the counters give wall-clock lines per second
// with and without the program's close.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchFolder.h"
#include "machine/MachineGeometry.h"
#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/NCollisionDetection.h"
#include "src/machine/NMachineFolders.h"

namespace {

using Clock = std::chrono::steady_clock;

// The tool beside a rounded-rectangle lens, clear of the chuck, the spindle tilted by 5 degrees.
std::vector<CDS::NCollisionPosition> EdgingPath(int n) {
    std::vector<CDS::NCollisionPosition> path;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        CDS::NCollisionPosition p;
        p.x = 30.0 + 4.0 * std::cos(2.0 * a);
        p.y = 0.0;
        p.z = 90.0 + std::sin(a);
        p.b = -5.0;
        p.c = 360.0 * i / n;
        path.push_back(p);
    }
    return path;
}

void Percentiles(benchmark::State& state, std::vector<double> us) {
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, (us.size() * 99) / 100)];
}

void BM_CollisionChecksOnAnEdgingPath(benchmark::State& state) {
    benchsupport::SetUpLogFolder();
    const int n = static_cast<int>(state.range(0));
    const std::vector<CDS::NCollisionPosition> path = EdgingPath(n);
    const CDS::NCollisionConfig config;
    CDS::NCollisionDetection model;
    std::vector<double> single;
    single.reserve(static_cast<size_t>(n) * 16);
    double cold = -1.0;
    int64_t collisions = 0;
    for (auto _ : state) {
        for (const CDS::NCollisionPosition& p : path) {
            const Clock::time_point start = Clock::now();
            collisions += model.Collides(p, config) ? 1 : 0;
            const double us =
                std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            if (cold < 0.0) {
                cold = us;
            }
            single.push_back(us);
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["checks_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * n),
                                                        benchmark::Counter::kIsRate);
    state.counters["cold_us"] = cold;
    state.counters["colliding"] = static_cast<double>(collisions) / state.iterations();
    Percentiles(state, single);
}
BENCHMARK(BM_CollisionChecksOnAnEdgingPath)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->ArgName("points")
    ->Unit(benchmark::kMillisecond);

// One program per iteration, timed on the wall clock: the moves written to the file (the disk
// included), then the close, which writes "M30", closes the file, waits a fixed 50 ms so that the
// file is complete before the machine reads it, and copies it to "last.cnc". Counters:
// lines_per_s, the whole program's lines over its wall-clock time; write_lines_per_s, the same
// without the close; close_ms, the close's own time (p50 and p99), of which 50 ms are the wait;
// and the first (cold) program and the p99 over every program, in milliseconds.
void BM_NcProgramWriter(benchmark::State& state) {
    const int moves = static_cast<int>(state.range(0));
    const bool checked = state.range(1) != 0;
    const std::string folder = benchsupport::SubFolder("nc-program-writer");
    NMachineFolders::SetNcFolder(folder + "/");
    NMachineFolders::SetTempFolder(folder + "/");
    testsupport::MachineGeometry g;
    // Small steps around a circle of 30 mm well above the chuck.
    std::vector<NCS_AxisPosition> targets;
    for (int i = 0; i < moves; ++i) {
        const double a = 2.0 * M_PI * i / 400.0;
        targets.push_back(g.AxisAtCollision(30.0 * std::cos(a), 30.0 * std::sin(a), 150.0, 0, 0));
    }
    std::vector<double> programs;
    std::vector<double> closes;
    double writing = 0.0;
    double whole = 0.0;
    for (auto _ : state) {
        g.SetAxes(targets.front());
        const Clock::time_point start = Clock::now();
        BnrGCodeGenerator writer(g.cs.get(), CDS::NCollisionConfig(), "Bench");
        for (const NCS_AxisPosition& t : targets) {
            writer.WriteAxisMove(20.0, t, checked);
        }
        const Clock::time_point written = Clock::now();
        writer.Close();
        const Clock::time_point closed = Clock::now();
        const double writeMs = std::chrono::duration<double, std::milli>(written - start).count();
        const double closeMs = std::chrono::duration<double, std::milli>(closed - written).count();
        writing += writeMs;
        whole += writeMs + closeMs;
        programs.push_back(writeMs + closeMs);
        closes.push_back(closeMs);
        if (writer.HasError()) {
            state.SkipWithError("the program could not be written");
            return;
        }
    }
    const double lines = static_cast<double>(state.iterations()) * moves;
    state.counters["lines_per_s"] = whole > 0.0 ? lines * 1000.0 / whole : 0.0;
    state.counters["write_lines_per_s"] = writing > 0.0 ? lines * 1000.0 / writing : 0.0;
    state.counters["cold_ms"] = programs.front();
    std::vector<double> sorted = programs;
    std::sort(sorted.begin(), sorted.end());
    state.counters["p99_ms"] = sorted[std::min(sorted.size() - 1, (sorted.size() * 99) / 100)];
    std::sort(closes.begin(), closes.end());
    state.counters["close_p50_ms"] = closes[closes.size() / 2];
    state.counters["close_p99_ms"] =
        closes[std::min(closes.size() - 1, (closes.size() * 99) / 100)];
}
BENCHMARK(BM_NcProgramWriter)
    ->ArgsProduct({{1000, 4000, 16000}, {0, 1}})
    ->ArgNames({"moves", "checked"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
