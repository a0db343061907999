// The probe's recorded rows: their noise follows the recording, not the task's reads before it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/plcsim/PlcConfig.h"
#include "platform/plcsim/ProbeModel.h"
#include "platform/plcsim/Workpiece.h"

namespace {

using plcsim::MachinePosition;
using plcsim::PlcConfig;
using plcsim::ProbeModel;
using plcsim::ProbeReading;
using plcsim::Workpiece;

using Counts = std::pair<int32_t, int32_t>;

// Two probing programs of `rows` rows each on a lens, after the task read the probe `readsBefore`
// times; the task reads once more before every row, as it does at each step.
std::vector<std::vector<Counts>> RecordTwoPrograms(int readsBefore, int rows) {
    const PlcConfig config;
    ProbeModel probe(config);
    probe.SetNoise(5.0);
    probe.Unit().SetState(1);
    probe.UpperTip().SetState(0);
    probe.LowerTip().SetState(0);
    Workpiece lens;
    std::string error;
    EXPECT_TRUE(lens.Configure({{"kind", "lens"}}, error)) << error;
    const MachinePosition at{config.x0 + 20.0, config.y0, config.z0, config.b0, config.c0};
    for (int i = 0; i < readsBefore; ++i) {
        probe.Read(at, lens);
    }
    std::vector<std::vector<Counts>> programs;
    for (int program = 0; program < 2; ++program) {
        probe.BeginProgram();
        programs.emplace_back();
        for (int row = 0; row < rows; ++row) {
            probe.Read(at, lens);
            const ProbeReading reading = probe.ReadRow(at, lens);
            EXPECT_FALSE(reading.unreachable);
            programs.back().emplace_back(reading.upper, reading.lower);
        }
    }
    return programs;
}

TEST(ProbeModel, ARecordingsNoiseIsTheSameHoweverManyReadsCameBeforeIt) {
    const auto first = RecordTwoPrograms(0, 20);
    for (const int readsBefore : {1, 2, 1000}) {
        EXPECT_EQ(RecordTwoPrograms(readsBefore, 20), first) << readsBefore << " reads before";
    }
    // Still noise: the rows of one place differ, and the next program draws anew.
    const std::set<Counts> distinct(first[0].begin(), first[0].end());
    EXPECT_GT(distinct.size(), 1U);
    EXPECT_NE(first[1], first[0]);
}

}  // namespace

namespace {

// A probe file that cannot be written whole (its folder's disk full: the part file on /dev/full)
// fails, and leaves no part file behind.
TEST(ProbeModel, AProbeFileNotWrittenWholeLeavesNoPartFile) {
    const PlcConfig config;
    ProbeModel probe(config);
    probe.StartStations();
    probe.AddRow(MachinePosition{}, ProbeReading{}, false);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("plcsim-full-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink("/dev/full", folder / "probe_data.txt.part");
    std::string error;
    EXPECT_FALSE(probe.Finish(folder.string(), error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::symlink_status(folder / "probe_data.txt.part")));
    EXPECT_FALSE(std::filesystem::exists(folder / "probe_data.txt"));
    std::filesystem::remove_all(folder);
}

}  // namespace
