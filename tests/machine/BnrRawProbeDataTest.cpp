// The probe file as the PLC writes it: which lines give rows, the two column modes, the archive
// copy, and the conversion of the rows into probe data through a probe's calibration and offsets.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "machine/MachineGeometry.h"
#include "src/machine/BnrRawProbeData.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/NMachineProbeData.h"
#include "src/machine/NProbe.h"
#include "support/TempDir.h"

namespace {

// The folders are static settings of NMachineFolders and outlive a test, so SetUp points them at
// this test's own temporary directory before a reader is built. The mnt directory is created
// because opening a file for writing does not create its folder.
class RawProbeFile : public testing::Test {
protected:
    void SetUp() override {
        NMachineFolders::SetNcFolder(mDir.Path() + "/mnt/");
        NMachineFolders::SetTempFolder(mDir.Path() + "/temp/");
        std::filesystem::create_directories(mDir.Path() + "/mnt");
    }
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before a reader opens it. Opening also truncates, so a second Write replaces the
    // earlier text.
    void Write(const std::string& text) const { std::ofstream(File()) << text; }
    std::string File() const { return mDir.Path() + "/mnt/" + BnrRawProbeData::kFileName; }

    testsupport::TempDir mDir;
};

}  // namespace

TEST(BnrRawProbeData, ALineGivesARowOnlyWithFiveNumbers) {
    // Expected values stand in the order x, y, c, z, upper, lower. The second column goes to c, or
    // to y in Y mode, and the other of the two must be 0: 30 gives c 30 and y 0, or y 30 and c 0.
    // Signs, tabs, exponents and a trailing carriage return are accepted, but a fraction in a
    // count column, such as 1000.5, rejects the line.
    const struct {
        const char* line;
        bool yMode;
        bool row;
        BnrRawProbePoint expected;
    } cases[] = {
        {"12.5 30 7.25 1000 2000", false, true, {12.5, 0.0, 30.0, 7.25, 2000, 1000}},
        {"12.5 30 7.25 1000 2000", true, true, {12.5, 30.0, 0.0, 7.25, 2000, 1000}},
        {"  -1.5\t+2 3e1 -4 5\r", false, true, {-1.5, 0.0, 2.0, 30.0, 5, -4}},
        {"12.5 30 7.25 1000", false, false, {}},
        {"12.5 30 seven 1000 2000", false, false, {}},
        {"12.5 30 7.25 1000.5 2000", false, false, {}},
        {"", false, false, {}},
    };
    for (const auto& c : cases) {
        BnrRawProbePoint row;
        ASSERT_EQ(BnrRawProbeData::ParseLine(c.line, c.yMode, row), c.row) << c.line;
        if (!c.row) {
            continue;
        }
        EXPECT_DOUBLE_EQ(row.x, c.expected.x) << c.line;
        EXPECT_DOUBLE_EQ(row.y, c.expected.y) << c.line;
        EXPECT_DOUBLE_EQ(row.c, c.expected.c) << c.line;
        EXPECT_DOUBLE_EQ(row.z, c.expected.z) << c.line;
        EXPECT_EQ(row.upper, c.expected.upper) << c.line << ": column 5 is the upper probe";
        EXPECT_EQ(row.lower, c.expected.lower) << c.line << ": column 4 is the lower probe";
    }
    // Positions are read as the PLC's 32-bit floats.
    BnrRawProbePoint row;
    ASSERT_TRUE(BnrRawProbeData::ParseLine("123456.789 0 0 0 0", false, row));
    // The nearest float is 123456.7890625, far enough from 123456.789 for this comparison to
    // notice a value read as a double.
    EXPECT_DOUBLE_EQ(row.x, static_cast<double>(123456.789f));
}

TEST_F(RawProbeFile, ReadsTheFileInOrderAndArchivesItWhenAsked) {
    Write("1 10 2 100 200\nnot a row\n3 20 4 300 400\n");
    const BnrRawProbeData kept(false, false);
    ASSERT_EQ(kept.GetCount(), 2u);
    // The bad middle line is skipped without ending the read, so point 1 is the third line of the
    // file.
    EXPECT_DOUBLE_EQ(kept.GetPoint(1).c, 20.0);
    EXPECT_TRUE(std::filesystem::exists(File())) << "without the archive flag the file stays";

    const BnrRawProbeData archived(false, true);
    EXPECT_EQ(archived.GetCount(), 2u);
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_EQ(testsupport::ReadFile(mDir.Path() + "/temp/last.prb"),
              "1 10 2 100 200\nnot a row\n3 20 4 300 400\n");
    const BnrRawProbeData again(false, true);
    EXPECT_EQ(again.GetCount(), 0u) << "a second reader of the pass finds nothing";

    Write("");
    const BnrRawProbeData empty(false, true);
    EXPECT_EQ(empty.GetCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(File())) << "an empty file is archived too";
    // The archive is replaced, not appended to: the rows stored by the earlier reader are gone.
    EXPECT_EQ(testsupport::ReadFile(mDir.Path() + "/temp/last.prb"), "");
}

TEST_F(RawProbeFile, ConvertsEachRowThroughTheCoordinateSystemAndTheProbe) {
    // 20635 counts on the upper tip is 1 mm with the default calibration (zero 20000, 635/mm).
    Write("10 45 5 20000 20635\n");
    for (const bool pad : {false, true}) {
        testsupport::MachineGeometry g(pad);
        NProbe upper(&g.link, NProbe::kUpper, NSetupSystem::Instance());
        upper.GetXOffset().SetValue(0.25);
        const BnrRawProbeData raw(false, false);
        const auto data = raw.ToMachineProbeData(*g.cs, upper, 0.5);
        ASSERT_EQ(data->GetCount(), 1);
        const NCS_ProbePosition probe = g.cs->AxisToProbePosition({10.0, 0.0, 5.0, 0.0, 45.0});
        const NProbePathPoint& p = data->GetPoint(0);
        EXPECT_NEAR(p.GetX(), probe.mX - 0.25, 1e-9) << "the probe's X offset is taken off";
        EXPECT_NEAR(p.GetY(), 0.0, 1e-9) << "rows over C carry no Y";
        EXPECT_NEAR(p.GetZ(), probe.mZ - 0.5, 1e-9);
        // The 0.5 passed to the conversion is taken from Z and, without the pad, added to the 1 mm
        // deflection, giving 1.5. With the pad it leaves the value alone, and the row's height
        // above the probe Z offset is subtracted instead: at an offset of 4 the value would be 1 -
        // (5 - 4) = 0.
        const double expected = pad ? 1.0 - (5.0 - g.cs->GetProbeZOffset()) : 1.0 + 0.5;
        EXPECT_NEAR(p.GetProbeValue(), expected, 1e-9) << (pad ? "probe pad" : "plain");
    }
    std::filesystem::remove(File());
    testsupport::MachineGeometry g;
    NProbe lower(&g.link, NProbe::kLower, NSetupSystem::Instance());
    EXPECT_EQ(BnrRawProbeData(false, false).ToMachineProbeData(*g.cs, lower, 0.0)->GetCount(), 0)
        << "a missing file gives empty probe data";
}
