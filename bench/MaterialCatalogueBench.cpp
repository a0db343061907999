// Saving and loading a full material catalogue: 250 materials, each with every settings record
// for every tool of the built-in tool catalogue.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/utils/core/NLog.h"
#include "src/utils/setup/NSetupSystem.h"

namespace {

// A setup folder of its own holding a full catalogue, built once.
struct FullCatalogue {
    FullCatalogue() {
        folder = (std::filesystem::temp_directory_path() / "tarvo-bench-materials").string();
        // A run before this one may have left files here; they go first, so the catalogue starts
        // from an empty folder.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        NLog::SetFolder(folder);
        setup.SetBaseFolder(folder + "/");
        tools = std::make_unique<NListOfTools>(7, &setup);
        NListOfMaterials& list = *tools->GetMaterials();
        for (int32_t n = 1; n <= NListOfMaterials::kMaxMaterials; ++n) {
            NMaterial::NValues values = NMaterial::LoaderValues();
            // Gives each material a different value: 11 for n = 1, 14 for n = 2, 758 for n = 250.
            values[20] = 11 + 3 * (n - 1);
            list.AddMaterial(
                std::make_unique<NMaterial>(n, "Material " + std::to_string(n), values, &setup));
            // Tool ids may have gaps, so an id without a tool is skipped.
            for (int32_t id = 1; id <= tools->GetHighestToolId(); ++id) {
                if (const NTool* tool = tools->GetTool(id)) {
                    list.CreateToolSettings(n, *tool);
                }
            }
        }
        // Puts the files on disk during construction, so the loading benchmarks find them even
        // when a filter leaves the saving benchmark out.
        setup.SaveFiles(false);
    }
    std::string folder;
    NSetupSystem setup;
    // Declared after setup, whose address it was given, so it is destroyed before setup.
    std::unique_ptr<NListOfTools> tools;
};

FullCatalogue& Catalogue() {
    // Built on the first call and then shared by the benchmarks here. Each calls this ahead of its
    // loop, so the build is not timed.
    static FullCatalogue catalogue;
    return catalogue;
}

void BM_SaveFullMaterialCatalogue(benchmark::State& state) {
    FullCatalogue& c = Catalogue();
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.setup.SaveFiles(false));
    }
    state.counters["materials"] = static_cast<double>(c.tools->GetMaterials()->GetMaterialCount());
    state.counters["records"] = static_cast<double>(c.tools->GetMaterials()->GetSettings().size());
}
BENCHMARK(BM_SaveFullMaterialCatalogue)->Unit(benchmark::kMillisecond);

void BM_LoadFullMaterialCatalogue(benchmark::State& state) {
    FullCatalogue& c = Catalogue();
    for (auto _ : state) {
        c.setup.Load("materials.xml:/");
        c.setup.Load("counters.xml:/");
    }
}
BENCHMARK(BM_LoadFullMaterialCatalogue)->Unit(benchmark::kMillisecond);

// Start-up: the tool catalogue and the material catalogue built from the files on disk.
void BM_BuildCataloguesFromFullFiles(benchmark::State& state) {
    FullCatalogue& c = Catalogue();
    for (auto _ : state) {
        // A new setup and tool list in each iteration leave the shared objects out of it; only the
        // folder is reused. Both are destroyed at the end of the loop body, so their teardown is
        // timed too.
        NSetupSystem setup;
        setup.SetBaseFolder(c.folder + "/");
        NListOfTools tools(7, &setup);
        benchmark::DoNotOptimize(tools.GetMaterials()->GetMaterialCount());
    }
}
BENCHMARK(BM_BuildCataloguesFromFullFiles)->Unit(benchmark::kMillisecond);

}  // namespace
