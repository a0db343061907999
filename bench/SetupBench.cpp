// Saving and loading a setup file the size of a full material catalogue: 250 groups of 60
// parameters (half integers, half reals).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "src/utils/core/NFormat.h"
#include "src/utils/core/NLog.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/setup/NSetupSystem.h"

namespace {

constexpr int kGroups = 250;
constexpr int kParamsPerGroup = 60;

class LargeTree {
public:
    LargeTree() {
        mFolder = (std::filesystem::temp_directory_path() /
                   NUtils::FormatC("tarvo-bench-setup-%d", static_cast<int>(::getpid())))
                      .string();
        std::filesystem::create_directories(mFolder);
        NLog::SetFolder(mFolder);
        mSetup.SetBaseFolder(mFolder + "/");
        for (int g = 0; g < kGroups; ++g) {
            const std::string address = NUtils::FormatC("materials.xml:/Material%03d/", g + 1);
            for (int p = 0; p < kParamsPerGroup; ++p) {
                std::unique_ptr<NParam> param;
                if (p % 2 == 0) {
                    auto ip = std::make_unique<NIntParam>();
                    ip->Init(p, 0, 100000, NUtils::FormatC("Value%02d", p), true);
                    param = std::move(ip);
                } else {
                    auto dp = std::make_unique<NDoubleParam>();
                    dp->Init(p * 0.25, 0.0, 1000.0, NUtils::FormatC("Value%02d", p));
                    param = std::move(dp);
                }
                mSetup.RegisterParam(address, param.get());
                mParams.push_back({address, std::move(param)});
            }
        }
    }
    ~LargeTree() {
        for (auto& [address, param] : mParams) {
            mSetup.UnregisterParam(address, param.get());
        }
        std::error_code ec;
        std::filesystem::remove_all(mFolder, ec);
    }
    NSetupSystem& Setup() { return mSetup; }
    std::string Path() const { return mFolder + "/materials.xml"; }

private:
    std::string mFolder;
    NSetupSystem mSetup;
    std::vector<std::pair<std::string, std::unique_ptr<NParam>>> mParams;
};

void BM_SetupSaveLargeFile(benchmark::State& state) {
    LargeTree tree;
    for (auto _ : state) {
        if (!tree.Setup().SaveFiles(false)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(tree.Path()));
    state.counters["params"] = kGroups * kParamsPerGroup;
}
BENCHMARK(BM_SetupSaveLargeFile)->Unit(benchmark::kMillisecond);

void BM_SetupLoadLargeFile(benchmark::State& state) {
    LargeTree tree;
    tree.Setup().SaveFiles(false);
    for (auto _ : state) {
        tree.Setup().Load("materials.xml:/");
    }
    state.counters["params"] = kGroups * kParamsPerGroup;
}
BENCHMARK(BM_SetupLoadLargeFile)->Unit(benchmark::kMillisecond);

}  // namespace
