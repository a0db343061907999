// The setup system on its largest file: a full material catalogue as the program makes it, 250
// materials each with every settings record of every tool of the built-in tool catalogue
// ("materials.xml", some 27 MB). Saving it (with the flush to the disk), how long another thread
// waits for the setup lock while a save runs, loading, and the start-up that builds the tool and
// the material catalogue from the files.
//
// Every call is timed: "cold_ms" is the first call in the process (its memory not yet taken
// from the system, which on some machines costs as much as the work), "p50_ms", "p99_ms" and
// "max_ms" are over all calls, the first included.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchFolder.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/utils/setup/NSetupSystem.h"

namespace {

// A setup folder of its own holding a full catalogue, built once and saved.
struct FullCatalogue {
    FullCatalogue() {
        folder = benchsupport::SubFolder("setup");
        setup.SetBaseFolder(folder + "/");
        tools = std::make_unique<NListOfTools>(7, &setup);
        NListOfMaterials& list = *tools->GetMaterials();
        for (int32_t n = 1; n <= NListOfMaterials::kMaxMaterials; ++n) {
            NMaterial::NValues values = NMaterial::LoaderValues();
            values[20] = 11 + 3 * (n - 1);
            list.AddMaterial(
                std::make_unique<NMaterial>(n, "Material " + std::to_string(n), values, &setup));
            for (int32_t id = 1; id <= tools->GetHighestToolId(); ++id) {
                if (const NTool* tool = tools->GetTool(id)) {
                    list.CreateToolSettings(n, *tool);
                }
            }
        }
        setup.SaveFiles(false);
    }
    std::string Path() const { return folder + "/materials.xml"; }

    std::string folder;
    NSetupSystem setup;
    std::unique_ptr<NListOfTools> tools;
};

FullCatalogue& Catalogue() {
    static FullCatalogue catalogue;
    return catalogue;
}

// The duration of every call of one benchmark, reported as its figures.
class CallTimes {
public:
    template <typename F>
    void Time(F&& call) {
        const auto start = std::chrono::steady_clock::now();
        call();
        mMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    void Report(benchmark::State& state) const {
        if (mMs.empty()) {
            return;
        }
        std::vector<double> sorted = mMs;
        std::sort(sorted.begin(), sorted.end());
        const auto at = [&sorted](double q) {
            return sorted[std::min(sorted.size() - 1,
                                   static_cast<size_t>(q * static_cast<double>(sorted.size())))];
        };
        state.counters["cold_ms"] = mMs.front();
        state.counters["p50_ms"] = at(0.5);
        state.counters["p99_ms"] = at(0.99);
        state.counters["max_ms"] = sorted.back();
        state.counters["calls"] = static_cast<double>(mMs.size());
    }

private:
    std::vector<double> mMs;
};

void Describe(benchmark::State& state, FullCatalogue& c) {
    state.counters["materials"] = static_cast<double>(c.tools->GetMaterials()->GetMaterialCount());
    state.counters["records"] = static_cast<double>(c.tools->GetMaterials()->GetSettings().size());
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(c.Path())) / 1e6;
}

// A value of the catalogue changes and the changed file is saved, as the auto-save thread does:
// "materials.xml" written again, flushed to the disk before it replaces the old one.
bool ChangeAndSave(FullCatalogue& c, int64_t round) {
    NMaterial* m = c.tools->GetMaterials()->FindMaterial(1 + static_cast<int32_t>(round % 250));
    m->mLmatid.SetValue(m->mLmatid.GetValue() == 11.0 ? 12.0 : 11.0);
    return c.setup.SaveFiles(true);
}

void BM_SetupSaveLargeFile(benchmark::State& state) {
    FullCatalogue& c = Catalogue();
    int64_t round = 0;
    CallTimes times;
    for (auto _ : state) {
        bool saved = false;
        times.Time([&] { saved = ChangeAndSave(c, round++); });
        if (!saved) {
            state.SkipWithError("save failed");
            break;
        }
    }
    Describe(state, c);
    times.Report(state);
}
BENCHMARK(BM_SetupSaveLargeFile)->Unit(benchmark::kMillisecond)->Iterations(30);

long InvoluntarySwitches() {
    struct rusage usage {};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

// While saves run, another thread takes the setup lock over and over (as a thread registering
// or loading would); the figure is the longest it waited, over all saves. A call during which the
// (shared) machine took the processor away from the prober measures the machine, not the lock:
// such calls are left out and counted.
void BM_SetupLockWaitDuringSave(benchmark::State& state) {
    FullCatalogue& c = Catalogue();
    std::atomic<bool> saving{true};
    std::atomic<int64_t> longestNs{0};
    std::atomic<int64_t> preempted{0};
    std::thread prober([&] {
        while (saving.load()) {
            const long switches = InvoluntarySwitches();
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(c.setup.GetFileCount());
            const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count();
            if (InvoluntarySwitches() != switches) {
                ++preempted;
            } else if (ns > longestNs.load()) {
                longestNs.store(ns);
            }
        }
    });
    int64_t round = 0;
    for (auto _ : state) {
        ChangeAndSave(c, round++);
    }
    saving.store(false);
    prober.join();
    state.counters["lock_wait_max_ms"] = static_cast<double>(longestNs.load()) / 1e6;
    state.counters["preempted_calls"] = static_cast<double>(preempted.load());
}
BENCHMARK(BM_SetupLockWaitDuringSave)->Unit(benchmark::kMillisecond);

void BM_SetupLoadLargeFile(benchmark::State& state) {
    FullCatalogue& c = Catalogue();
    CallTimes times;
    for (auto _ : state) {
        times.Time([&] { c.setup.Load("materials.xml:/"); });
    }
    Describe(state, c);
    times.Report(state);
}
BENCHMARK(BM_SetupLoadLargeFile)->Unit(benchmark::kMillisecond)->Iterations(30);

// Start-up: the tool catalogue and the material catalogue built from the files on disk.
// The catalogues are let go outside the timed part: the program builds them once.
void BM_BuildCataloguesFromFullFiles(benchmark::State& state) {
    FullCatalogue& c = Catalogue();
    CallTimes times;
    for (auto _ : state) {
        auto setup = std::make_unique<NSetupSystem>();
        setup->SetBaseFolder(c.folder + "/");
        std::unique_ptr<NListOfTools> tools;
        times.Time([&] { tools = std::make_unique<NListOfTools>(7, setup.get()); });
        if (tools->GetMaterials()->GetMaterialCount() != NListOfMaterials::kMaxMaterials) {
            state.SkipWithError("the catalogue did not read back whole");
            break;
        }
        state.PauseTiming();
        tools.reset();
        setup.reset();
        state.ResumeTiming();
    }
    times.Report(state);
}
BENCHMARK(BM_BuildCataloguesFromFullFiles)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
