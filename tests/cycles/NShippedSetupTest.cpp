// The shipped data folder: its reference machine ("machine.xml", "tools.xml") is the reference
// machine writer's output, and the simulated PLC's configuration beside it agrees with those
// settings value by value, as the machine reads them. And the copy of the shipped files into a
// data folder, which never replaces a file of the machine's own.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/plcsim/PlcConfig.h"
#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NToolStore.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "support/TempDir.h"
#include "tools/refmachine/ReferenceMachine.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kShipped = TARVO_SHIPPED_SETUP_DIR;

// Each test starts without a setup folder in the data folder.
class ShippedSetup : public testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        for (const char* folder : {"setup", "fresh", "other"}) {
            fs::remove_all(folder, ec);
        }
    }
};

TEST_F(ShippedSetup, TheReferenceMachineIsItsWritersOutput) {
    testsupport::TempDir written;
    testsupport::TempDir scratch;
    std::string error;
    ASSERT_TRUE(refmachine::Write(written.Path(), scratch.Path() + "/model", error)) << error;
    for (const char* name : {"machine.xml", "tools.xml", "plcsim.conf"}) {
        SCOPED_TRACE(name);
        const std::string shipped = testsupport::ReadFile(std::string(kShipped) + "/" + name);
        EXPECT_FALSE(shipped.empty());
        EXPECT_EQ(shipped, testsupport::ReadFile(written / name))
            << "run the reference_machine program to write data/setup again";
    }
}

// The machine built over a copy of the shipped folder reads its settings; plcsim reads its
// configuration; each pair agrees.
TEST_F(ShippedSetup, ThePlcsTrueGeometryEqualsTheSettings) {
    const std::vector<std::string> copied =
        NMachineFolders::CopyMissingSetupFiles(kShipped, "setup");
    for (const char* name : {"machine.xml", "tools.xml", "MaterialDefaults.xml", "plcsim.conf"}) {
        EXPECT_NE(std::find(copied.begin(), copied.end(), name), copied.end()) << name;
    }
    NMachine machine((fs::current_path() / "missing" / "libCorvanServer.so").string());
    NCoordinateSystem* settings = machine.GetCoordinateSystem();
    const auto setting = [settings](const char* name) {
        return settings->GetOffset(name)->GetValue();
    };
    plcsim::PlcConfig plc;
    std::string error;
    ASSERT_TRUE(plc.Load("setup/plcsim.conf", error)) << error;

    EXPECT_DOUBLE_EQ(plc.x0, setting("probeXoffset"));
    EXPECT_DOUBLE_EQ(plc.y0, setting("probeYoffset"));
    EXPECT_DOUBLE_EQ(plc.z0, setting("probeZoffset"));
    EXPECT_DOUBLE_EQ(plc.c0, setting("chuckCoffset"));
    EXPECT_DOUBLE_EQ(plc.b0, setting("chuckBoffset"));
    EXPECT_DOUBLE_EQ(plc.padZ0, setting("probePadZoffset"));
    EXPECT_DOUBLE_EQ(plc.toolSensorZ, setting("toolSensorZPosition"));
    EXPECT_DOUBLE_EQ(plc.holderX, setting("firstToolXposition"));
    EXPECT_DOUBLE_EQ(plc.holderY, setting("firstToolYposition"));
    EXPECT_DOUBLE_EQ(plc.holderZ, setting("firstToolZposition"));
    EXPECT_DOUBLE_EQ(plc.holderDistance, setting("toolDistance"));
    // The pad's zero lies on the pad; the tips, closed 50 mm beyond it, close beside the pad.
    EXPECT_GE(setting("probePadXoffset"), plc.padXMin);
    EXPECT_LE(setting("probePadXoffset"), plc.padXMax);
    EXPECT_GT(setting("probePadXoffset") + 50.0, plc.padXMax);
    EXPECT_GE(setting("probePadYoffset"), plc.padYMin);
    EXPECT_LE(setting("probePadYoffset"), plc.padYMax);
    // The raised probes stand where the collision model's geometry has them.
    EXPECT_NEAR(setting("chuckZoffset") - setting("probeZoffset"),
                CDS::NCollisionConfig().mProbeOffsetZ, 1e-9);
    EXPECT_DOUBLE_EQ(setting("probeZoffset"), 36.53);
    EXPECT_DOUBLE_EQ(setting("firstToolZposition"), 60.0);
    EXPECT_DOUBLE_EQ(setting("chuckXoffset"), 53.0);

    // Every holder: its tool's length is plcsim's tool length there; the drill is 65 mm.
    NListOfTools* tools = machine.GetToolStore()->GetTools();
    int used = 0;
    for (int32_t holder = 1; holder <= 7; ++holder) {
        const NTool* tool = tools->GetToolAtPosition(holder);
        if (tool == nullptr) {
            continue;
        }
        ++used;
        EXPECT_DOUBLE_EQ(plc.ToolLength(holder), tool->GetLength()) << "holder " << holder;
        EXPECT_EQ(plc.holderToolLengths.count(holder), 1U) << "holder " << holder;
    }
    EXPECT_EQ(used, 4) << "cutter, polish wheel, mill, drill-mill";
    EXPECT_EQ(plc.holderToolLengths.size(), 4U)
        << "no length for a holder the machine leaves empty";
    EXPECT_EQ(tools->GetTool(4)->GetPosition(), 4);
    EXPECT_DOUBLE_EQ(tools->GetTool(4)->GetLength(), 65.0);
    // The spindle's warm-up runs on the machine's mill (without one it ends in 6408).
    ASSERT_NO_THROW(tools->GetInstalledMill());
    EXPECT_EQ(tools->GetInstalledMill()->GetPosition(), 3);
}

// The copy fills in only what is missing: a file of the machine's own stays as it is, and the
// copy leaves nothing else behind. Without the shipped folder it reports and copies nothing.
TEST_F(ShippedSetup, TheCopyFillsInMissingFilesOnly) {
    testsupport::TempDir shipped;
    for (const char* name : {"machine.xml", "tools.xml"}) {
        std::ofstream(shipped / name) << "shipped " << name;
    }
    fs::create_directories("setup");
    std::ofstream("setup/machine.xml") << "own";
    std::vector<std::string> problems;
    const std::vector<std::string> copied =
        NMachineFolders::CopyMissingSetupFiles(shipped.Path(), "setup", &problems);
    EXPECT_EQ(copied, std::vector<std::string>{"tools.xml"});
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(testsupport::ReadFile("setup/machine.xml"), "own");
    EXPECT_EQ(testsupport::ReadFile("setup/tools.xml"), "shipped tools.xml");
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("setup")) {
        ++files;
    }
    EXPECT_EQ(files, 2U) << "no temporary file left";
    // Once there, nothing is copied again.
    EXPECT_TRUE(NMachineFolders::CopyMissingSetupFiles(shipped.Path(), "setup").empty());

    // A setup folder that does not exist yet is made; a shipped file that cannot be read is
    // reported and the others still come.
    ::chmod((shipped / "tools.xml").c_str(), 0);
    const bool unreadable = !std::ifstream(shipped / "tools.xml").is_open();
    problems.clear();
    const std::vector<std::string> fresh =
        NMachineFolders::CopyMissingSetupFiles(shipped.Path(), "fresh/setup", &problems);
    EXPECT_EQ(testsupport::ReadFile("fresh/setup/machine.xml"), "shipped machine.xml");
    if (unreadable) {  // (not when the tests run as the superuser)
        EXPECT_EQ(fresh, std::vector<std::string>{"machine.xml"});
        ASSERT_EQ(problems.size(), 1U);
        EXPECT_EQ(problems[0].rfind("tools.xml: ", 0), 0U) << problems[0];
        EXPECT_FALSE(fs::exists("fresh/setup/tools.xml"));
    }
    EXPECT_TRUE(NMachineFolders::CopyMissingSetupFiles(shipped.Path() + "/none", "other", &problems)
                    .empty());
    EXPECT_FALSE(problems.empty());
}

}  // namespace
