// plcsim's configuration file: a number that is not finite or lies outside its range is refused
// with the file, the line and the key, and the settings it would have changed keep their values.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/plcsim/PlcConfig.h"

namespace {

// One configuration line that Load must refuse, and the key its error must name.
struct Refused {
    const char* line;
    const char* key;
};

TEST(PlcConfig, NonFiniteAndOutOfRangeNumbersAreRefusedWithTheirKeyAndLine) {
    const Refused cases[] = {
        {"duration.link-hello = nan", "duration.link-hello"},
        {"duration.link-hello = inf", "duration.link-hello"},
        {"duration.door-open = 1e300", "duration.door-open"},
        {"duration.door-open = -1", "duration.door-open"},
        {"limit.X = -inf, 400", "limit.X"},
        {"limit.Z = nan, nan", "limit.Z"},
        {"limit.Y = -10, 1e9", "limit.Y"},
        {"tool-length.3 = inf", "tool-length.3"},
        {"tool-length.3 = nan", "tool-length.3"},
        {"tool-length = nan", "tool-length"},
        {"rapid.X = inf", "rapid.X"},
        {"rapid.C = nan", "rapid.C"},
        {"rapid.Y = 0", "rapid.Y"},
        {"acceleration = -2000", "acceleration"},
        {"upper-factor = 0", "upper-factor"},
        {"x0 = -1e7", "x0"},
        {"noise = nan", "noise"},
    };
    // The two tests use different file names, so they can run side by side in one working folder.
    const std::string path = "plcsim-range.conf";
    for (const Refused& c : cases) {
        {
            // The inner scope closes the stream, so the whole text is on disk before Load opens
            // the file.
            std::ofstream out(path);
            out << "# a setting that is sound\nx0 = 185\n" << c.line << "\n";
        }
        plcsim::PlcConfig config;
        const plcsim::PlcConfig defaults;
        std::string error;
        EXPECT_FALSE(config.Load(path, error)) << c.line;
        // rfind from position 0 matches only at the start: for the zero rapid.Y the error must
        // begin "plcsim-range.conf:3: rapid.Y:", while the wording after that is free.
        EXPECT_EQ(error.rfind(path + ":3: " + c.key + ":", 0), 0u) << c.line << " -> " << error;
        EXPECT_EQ(config.Duration("link-hello"), defaults.Duration("link-hello")) << c.line;
        EXPECT_EQ(config.rapidRates, defaults.rapidRates) << c.line;
    }
    std::filesystem::remove(path);
}

TEST(PlcConfig, TheShippedMachinesFileAndTheLargestValuesAreRead) {
    plcsim::PlcConfig config;
    std::string error;
    ASSERT_TRUE(config.Load(TARVO_FIXTURES_DIR "/../../data/setup/plcsim.conf", error)) << error;
    const std::string path = "plcsim-largest.conf";
    {
        std::ofstream out(path);
        // These values sit exactly on the bounds, which are therefore inclusive: 86400000 ms is
        // one day. A duration may be 0, unlike the rapid rate refused above.
        out << "duration.link-hello = 86400000\nlimit.X = -1e6, 1e6\nrapid.X = 1e6\n"
               "duration.pid = 0\n";
    }
    // Loaded into the config that already holds the shipped settings, so the checks below look
    // only at keys this second file sets.
    ASSERT_TRUE(config.Load(path, error)) << error;
    EXPECT_EQ(config.Duration("link-hello"), plcsim::PlcConfig::kMaxDurationMs);
    EXPECT_EQ(config.limits[0].max, plcsim::PlcConfig::kMaxMagnitude);
    EXPECT_EQ(config.Duration("pid"), 0.0);
    std::filesystem::remove(path);
}

}  // namespace
