// The NC reader on its own, and against an independent G-code reader: LinuxCNC's stand-alone
// RS274NGC interpreter from Debian (rs274, package linuxcnc-uspace), given the same programs,
// must reach the same end positions as plcsim.

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "PlcSimFixture.h"
#include "platform/plcsim/NcProgram.h"

TARVO_SUITES_WITHOUT_SIMULATOR(NcProgramReader);

namespace {

using plcsim::NcBlock;
using plcsim::NcParseError;
using plcsim::NcProgram;

TEST(NcProgramReader, ReadsBlocksLoopsAndSplinesOfTheWritersShape) {
    const std::string text =
        "F36000.000\r\n"
        "\r\n"
        "N3 G92X10.000000Y0.000000Z1.5A0C90\r\n"
        "G801 CE=400.0 BC2\r\n"
        "G01 B-2.5 F600.000 M209\r\n"
        "R1=1\r\n"
        "$WHILE R1\r\n"
        "G00 X1\r\n"
        "$ENDWHILE\r\n"
        "M30";
    NcProgram program;
    NcParseError error;
    ASSERT_TRUE(plcsim::ParseNcProgram(text, program, error)) << error.line << ": " << error.text;
    ASSERT_EQ(program.blocks.size(), 9u) << "the blank line is no block";
    EXPECT_EQ(program.lines, 10u);
    const NcBlock& offsets = program.blocks[1];
    EXPECT_EQ(offsets.line, 3);
    EXPECT_TRUE(offsets.setOffsets);
    EXPECT_EQ(offsets.axisMask, 0x1Fu);
    EXPECT_DOUBLE_EQ(offsets.axes[4], 90.0);
    EXPECT_EQ(program.blocks[2].axisMask, 0u) << "the spline words are not read";
    const NcBlock& bAxis = program.blocks[3];
    EXPECT_EQ(bAxis.axisMask, 1u << 3) << "B is the fourth axis, as A";
    EXPECT_DOUBLE_EQ(bAxis.axes[3], -2.5);
    ASSERT_EQ(bAxis.mcodes.size(), 1u);
    EXPECT_EQ(bAxis.mcodes[0], 209);
    EXPECT_EQ(program.blocks[5].kind, NcBlock::Kind::kWhile);
    EXPECT_EQ(program.blocks[5].partner, 7u);
    EXPECT_EQ(program.blocks[7].partner, 5u);
}

TEST(NcProgramReader, RefusesWhatIsOutsideTheSubsetWithItsLine) {
    const struct {
        const char* text;
        int line;
    } kCases[] = {
        {"G00 X1\nG00 X1 X2\n", 2},
        {"G00 X\n", 1},
        {"G17\n", 1},
        {"M3\n", 1},
        {"$ENDWHILE\n", 1},
        {"R1=1.5\n", 1},
        {"X10\n", 1},
        {"G00 X1 (comment)\n", 1},
        {"G92 G00 X1\n", 1},
        {"S-5\n", 1},
        // A code beyond any whole number the reader keeps is no code at all.
        {"G00\nG0099999999999999999999999 X1\n", 2},
        {"M1e30\n", 1},
        {"M7777777777777777777777\n", 1},
    };
    for (const auto& c : kCases) {
        NcProgram program;
        NcParseError error;
        EXPECT_FALSE(plcsim::ParseNcProgram(c.text, program, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_FALSE(error.text.empty());
    }
}

// ------------------------------------------------------------------------------------------------

const char* const kRs274 = "/usr/bin/rs274";

// Our dialect in RS274NGC: G92 sets a work offset here, which is G10 L2 P1 there; B is the A
// axis; the M-codes of the machine are not RS274's (M30 ends, M2 there).
std::string ToRs274(const std::string& program) {
    std::stringstream in(program);
    std::string out = "G21 G90 G94\n";
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line = std::regex_replace(line, std::regex("^N[0-9]+ "), "");
        if (line.rfind("G801", 0) == 0 || line.rfind("G802", 0) == 0)
            continue;
        line = std::regex_replace(line, std::regex("G92"), "G10 L2 P1 ");
        line = std::regex_replace(line, std::regex("M30"), "M2");
        line = std::regex_replace(line, std::regex("M2[0-9][0-9]"), "");
        line = std::regex_replace(line, std::regex("B"), "A");
        out += line + "\n";
    }
    return out;
}

// The machine position after the last motion of rs274's canonical output: the position in
// program coordinates plus the work offset in force.
// Its files go to a folder of this run's own: the programs run as parallel tests from one
// working folder.
bool Rs274EndPosition(const std::string& program, std::array<double, 5>& end, std::string& why) {
    std::string folder = (std::filesystem::temp_directory_path() / "crosscheck-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        why = "no folder for rs274's files";
        return false;
    }
    struct RemoveAfter {
        std::string folder;
        ~RemoveAfter() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } removeAfter{folder};
    const std::string input = folder + "/crosscheck.ngc";
    const std::string output = folder + "/crosscheck.out";
    const std::string logFile = folder + "/crosscheck.log";
    std::ofstream(input) << ToRs274(program);
    // rs274 keeps its tool table mapped in $HOME/.tool.mmap and truncates it on start: a shared
    // home makes one run's map vanish under another (a bus error). Each run gets its own.
    const std::string command = "HOME=" + folder + " " + kRs274 + " -g " + input + " " + output +
                                " > " + logFile + " 2>&1 < /dev/null";
    if (std::system(command.c_str()) != 0) {
        std::ifstream log(logFile);
        why = std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
        return false;
    }
    std::ifstream in(output);
    std::string line;
    std::array<double, 6> offset{};
    bool moved = false;
    end = {0, 0, 0, 0, 0};
    const std::regex numbers("\\(([-0-9., ]+)\\)");
    while (std::getline(in, line)) {
        std::smatch match;
        if (!std::regex_search(line, match, numbers))
            continue;
        std::vector<double> values;
        std::stringstream list(match[1].str());
        std::string item;
        while (std::getline(list, item, ','))
            values.push_back(std::strtod(item.c_str(), nullptr));
        if (line.find("SET_G5X_OFFSET") != std::string::npos && values.size() == 7) {
            for (int i = 0; i < 6; ++i)
                offset[static_cast<size_t>(i)] = values[static_cast<size_t>(i) + 1];
        } else if ((line.find("STRAIGHT_TRAVERSE") != std::string::npos ||
                    line.find("STRAIGHT_FEED") != std::string::npos) &&
                   values.size() >= 6) {
            // x, y, z, a, b, c: our four axes X, Y, Z, A (the B axis) and C.
            end = {values[0] + offset[0], values[1] + offset[1], values[2] + offset[2],
                   values[3] + offset[3], values[5] + offset[5]};
            moved = true;
        }
    }
    if (!moved)
        why = "rs274 made no move";
    return moved;
}

class NcReaderCrossCheck : public plcsimtest::PlcSimTest,
                           public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (::access(kRs274, X_OK) != 0)
            GTEST_SKIP() << kRs274 << " is missing (Debian package linuxcnc-uspace)";
        Start(50, 0.01);
        CloseDoor();
    }
};

TEST_P(NcReaderCrossCheck, ReachesTheSameEndPositionAsRs274) {
    const std::string program = GetParam();
    std::array<double, 5> expected{};
    std::string why;
    ASSERT_TRUE(Rs274EndPosition(program, expected, why)) << why;
    WriteProgram("XCHECK", program);
    ASSERT_EQ(RunProgram("XCHECK", 60000), 3) << LastError();
    for (int axis = 0; axis < 4; ++axis)
        EXPECT_NEAR(IstPos(axis), expected[static_cast<size_t>(axis)], 1e-6) << "axis " << axis;
    // C is a modulo axis in a program (each C word turns the shortest way), where the reference
    // interpreter runs it as a linear axis: the two meet modulo a turn.
    const double turns = (IstPos(4) - expected[4]) / 360.0;
    EXPECT_NEAR(turns, std::round(turns), 1e-8) << "axis C at " << IstPos(4);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, NcReaderCrossCheck,
    testing::Values(
        // The server's manual reset (strategy 2) and start position.
        "G00 X145.000000\nS0\nG00 Z1.000000\nG00 Y4.000000\n"
        "G00 X60.000000 A0.000000 C0.000000\nM209\nM30\n",
        "G92 X10.000000 Y2.000000 Z-3.000000 A1.000000 C5.000000\nS20000\n"
        "G00 X100.000000 Y0 Z60.000000\nM30\n",
        // The probe start position with the unit lowered on the way.
        "S0\nG00 X170.000000 Y-5.000000 A-31.500000 C121.000000\nG00 Z12.680000 M206\n"
        "G00 X205.000000 Y2.000000\nM210\nM30\n",
        // A converted job-list program: block numbers, inverse time, splines, offsets with C+90.
        "F5000\nS0\nG92 X10.000000 Y-2.000000 Z61.000000 A0.000000 C90.000000\nG00X100.000000\n"
        "G00Z-12.000000\nM201\nG92X9.000000Y-2.500000Z61.000000A0.500000C89.000000\n"
        "G00X40.000000Y0.000000Z-12.000000A0.000000C0.000000\nF5000.000000\n"
        "G801 CE=400.0 BC2\nG93\nN1 G01 X41.000000 Y0.500000 Z-12.100000 A0.000000 C10.000000 "
        "F120.000000\nN2 G01 X41.500000 Y0.700000 Z-12.200000 A1.000000 C20.000000 F240.000000\n"
        "G802 BC2\nN3 G01 X42.000000 Y1.000000 Z-12.300000 A2.000000 C30.000000 F360.000000\n"
        "G94\nG92 X10.000000 Y-2.000000 Z61.000000 A0.000000 C0.000000\nG00X100.000000\n"
        "G00A0.000000\nM30\n",
        // Tarvo's cutting program: feed lines, full five-axis lines, single-axis lines.
        "F36000.000\nS18000.000000\nM209\n"
        "G01 X80.000000 Y0.000000 Z20.000000 A0.000000 C0.000000 F36000.000\nG93\n"
        "G01 X78.500000 Y0.100000 Z20.500000 A-3.000000 C45.000000 F3000.000\n"
        "G01 X77.250000 Y0.300000 Z20.750000 A-4.000000 C450.000000 F1500.000\nG94\n"
        "F15000.000\nG01 X90.000 F15000.000\nG01 B5.000 F15000.000\nG01 X95.000 Y3.000  "
        "F15000.000\nS0\nM209\nM30\n"));

}  // namespace
