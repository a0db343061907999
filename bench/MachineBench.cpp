// The machine model's hot paths. Collision checks: the collision model asked about every point of
// an edging path around a lens (the tool circling the lens while C turns once), 500 to 8000
// points; each iteration checks the whole path, the counters give the checks per second, the
// first (cold) check and the p50 and p99 of single checks over all runs. NC program writer: a
// program of 1000 to 16000 moves written to disk, with the collision check of every move and
// without (moves under 1 mm are written unchecked); the counters give lines per second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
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

void BM_NcProgramWriter(benchmark::State& state) {
    benchsupport::SetUpLogFolder();
    const int moves = static_cast<int>(state.range(0));
    const bool checked = state.range(1) != 0;
    const auto folder = std::filesystem::temp_directory_path() / "tarvo-bench-nc";
    std::filesystem::create_directories(folder);
    NMachineFolders::SetNcFolder(folder.string() + "/");
    NMachineFolders::SetTempFolder(folder.string() + "/");
    testsupport::MachineGeometry g;
    // Small steps around a circle of 30 mm well above the chuck.
    std::vector<NCS_AxisPosition> targets;
    for (int i = 0; i < moves; ++i) {
        const double a = 2.0 * M_PI * i / 400.0;
        targets.push_back(g.AxisAtCollision(30.0 * std::cos(a), 30.0 * std::sin(a), 150.0, 0, 0));
    }
    std::vector<double> programs;
    for (auto _ : state) {
        g.SetAxes(targets.front());
        const Clock::time_point start = Clock::now();
        BnrGCodeGenerator writer(g.cs.get(), CDS::NCollisionConfig(), "Bench");
        for (const NCS_AxisPosition& t : targets) {
            writer.WriteAxisMove(20.0, t, checked);
        }
        writer.Close();
        programs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (writer.HasError()) {
            state.SkipWithError("the program could not be written");
            return;
        }
    }
    state.counters["lines_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * moves), benchmark::Counter::kIsRate);
    state.counters["cold_ms"] = programs.front();
    std::sort(programs.begin(), programs.end());
    state.counters["p99_ms"] =
        programs[std::min(programs.size() - 1, (programs.size() * 99) / 100)];
}
BENCHMARK(BM_NcProgramWriter)
    ->ArgsProduct({{1000, 4000, 16000}, {0, 1}})
    ->ArgNames({"moves", "checked"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
