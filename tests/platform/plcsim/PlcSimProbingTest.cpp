// Probing a virtual lens: the probe file's rows against the lens they were taken on.

#include <cmath>
#include <cstdio>
#include <sstream>

#include "PlcSimFixture.h"

namespace {

using plcsimtest::F64At;

// The true machine geometry and probe of plcsim's defaults.
constexpr double kX0 = 185.0;
constexpr double kY0 = 7.0;
constexpr double kZ0 = 2.68;
constexpr double kC0 = 31.0;
constexpr double kB0 = -31.5;
constexpr double kZero = 20000.0;
constexpr double kFactor = 635.0;
constexpr double kPi = 3.14159265358979323846;

struct Row {
    double x = 0;
    double second = 0;
    double z = 0;
    int lower = 0;
    int upper = 0;
};

std::vector<Row> Rows(const std::string& text) {
    std::vector<Row> rows;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        Row r;
        if (std::sscanf(line.c_str(), "%lf %lf %lf %d %d", &r.x, &r.second, &r.z, &r.lower,
                        &r.upper) == 5)
            rows.push_back(r);
    }
    return rows;
}

std::string Fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// A probing program in the shape the machine cycles write: to the safe position, lower the
// unit, to the first point, close the tips, record while C turns the lens once under the tips
// at a radius in inverse time, then finish, raise and end. B stands level.
std::string TurnProgram(double radius, int points, bool stations, double z) {
    std::string out = "F36000.000\nS0.000000\n";
    auto move = [&](double x, double c, const std::string& feed) {
        out += "G01 X" + Fixed(x) + " Y" + Fixed(kY0) + " Z" + Fixed(z) + " A" + Fixed(kB0) + " C" +
               Fixed(c) + " F" + feed + "\n";
    };
    move(kX0 + 60.0, kC0, "15000.000");
    out += "M206\n";
    move(kX0 + radius, kC0, "15000.000");
    out += "M210\n";
    out += stations ? "M213\n" : "M204\n";
    out += "G93\n";
    for (int i = 0; i <= points; ++i) {
        move(kX0 + radius, kC0 - 360.0 * i / points, "120.000");
        if (stations)
            out += "M214\n";
    }
    out += "G94\nF15000.000\n";
    if (stations)
        out += "M212\n";
    out += "M205\n";
    move(kX0 + 60.0, kC0, "15000.000");
    out += "M207\nM30\n";
    return out;
}

class PlcSimProbing : public plcsimtest::PlcSimTest {
protected:
    void SetUp() override {
        Start(50, 0.2);
        // Decentred so that the faces are not symmetric about the chuck.
        ASSERT_EQ(plc->Control("<Workpiece kind=\"lens\" dx=\"1.5\" dy=\"-2\"/>"), "<Ok/>");
        ASSERT_EQ(Request(67, 0, 100.0, "", 0), 0) << "100 samples/s, C in column 2";
    }

    // Each row against the lens: both faces within tolerance. The row's second column is C;
    // Y stood at the chuck centre.
    void ExpectRowsOnTheLens(const std::vector<Row>& rows, double tolerance) {
        const double r1 = 88.33;
        const double r2 = 132.5;
        const double ct = 4.0;
        for (const Row& row : rows) {
            const double px = row.x - kX0;
            const double theta = (kC0 - row.second) * kPi / 180.0;
            const double x = px * std::cos(theta);
            const double y = px * std::sin(theta);
            const double r = std::hypot(x - 1.5, y + 2.0);
            const double upper = r2 - std::sqrt(r2 * r2 - r * r);
            const double lower = -ct + r1 - std::sqrt(r1 * r1 - r * r);
            const double unit = kZ0 - row.z;
            const double seenUpper = (row.upper - kZero) / kFactor + unit;
            const double seenLower = (row.lower - kZero) / kFactor + unit;
            EXPECT_NEAR(seenUpper, upper, tolerance) << "row at X " << row.x << " C " << row.second;
            EXPECT_NEAR(seenLower, lower, tolerance) << "row at X " << row.x << " C " << row.second;
        }
    }
};

TEST_F(PlcSimProbing, StationRowsMatchTheLensWithinFiveMicrons) {
    WriteProgram("G000100", TurnProgram(20.0, 36, true, kZ0 + 2.0));
    ASSERT_EQ(RunProgram("G000100", 60000), 3) << LastError();
    const auto rows = Rows(ReadNcFile("probe_data.txt"));
    ASSERT_EQ(rows.size(), 37u) << "one row per M214";
    ExpectRowsOnTheLens(rows, 0.005);
}

TEST_F(PlcSimProbing, ContinuousRowsMatchTheLensAndComeOncePerSample) {
    WriteProgram("G000101", TurnProgram(25.0, 24, false, kZ0 + 1.5));
    ASSERT_EQ(RunProgram("G000101", 60000), 3);
    const std::string text = ReadNcFile("probe_data.txt");
    const auto rows = Rows(text);
    // 25 blocks of 0.5 s (the first one turns nothing), scaled by the NC time factor 0.2:
    // 2.5 s at 100 samples per second, and the row at the start.
    EXPECT_EQ(rows.size(), 251u);
    ExpectRowsOnTheLens(rows, 0.005);
    // The row format: three numbers with three decimals, two integers, LF.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\r'), std::string::npos);
    char x[32], y[32], z[32];
    int lower = 0, upper = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "%31s %31s %31s %d %d", x, y, z, &lower, &upper), 5);
    EXPECT_EQ(std::string(x).substr(std::string(x).find('.')).size(), 4u);
}

TEST_F(PlcSimProbing, WithTheColumnFlagTheSecondColumnIsY) {
    ASSERT_EQ(Request(67, 0, 100.0, "", 1), 0);
    WriteProgram("G000102", TurnProgram(20.0, 4, true, kZ0 + 2.0));
    ASSERT_EQ(RunProgram("G000102", 60000), 3);
    const auto rows = Rows(ReadNcFile("probe_data.txt"));
    ASSERT_EQ(rows.size(), 5u);
    for (const Row& row : rows)
        EXPECT_DOUBLE_EQ(row.second, kY0);
}

TEST_F(PlcSimProbing, ProbingFinishedComesWithACompleteFileBeforeTheEnd) {
    // After the probing the program goes on until it is stopped, so that the flag is seen
    // while it runs however late the test looks.
    std::string program = TurnProgram(20.0, 12, true, kZ0 + 2.0);
    program = program.substr(0, program.find("M207\n")) + "M207\nR1=1\n$WHILE R1\nG01 X" +
              Fixed(kX0 + 50.0) + " F600\nG01 X" + Fixed(kX0 + 60.0) + " F600\n$ENDWHILE\nM30\n";
    WriteProgram("G000103", program);
    ASSERT_TRUE(StartProgram("G000103"));
    ASSERT_TRUE(WaitPlc([&] { return Info(68) == 1; }, 60000));
    EXPECT_EQ(Info(11), 2) << "the flag comes while the program still runs";
    const auto rows = Rows(ReadNcFile("probe_data.txt"));
    EXPECT_EQ(rows.size(), 13u) << "the file is whole when the flag is up";
    ASSERT_EQ(Request(5, 1), 0);
    ASSERT_TRUE(WaitPlc([&] { return Info(11) == 5; }, 5000));
    EXPECT_EQ(Rows(ReadNcFile("probe_data.txt")).size(), 13u) << "a later stop keeps the file";
}

TEST_F(PlcSimProbing, TipsClosedOnNothingMeetAndTheirDifferenceIsMeasured) {
    ASSERT_EQ(plc->Control("<Workpiece kind=\"none\"/>"), "<Ok/>");
    ASSERT_EQ(Request(63, 0), 0);
    ASSERT_TRUE(WaitPlc([&] { return Result(63) == 0; }, 1000));
    ASSERT_TRUE(WaitPlc([&] { return Info(71) == 50; }, 200)) << "the gap of 0.05 mm in um";
    EXPECT_NEAR(Info(69), 0.05 * kFactor, 2.5) << "and in counts";
    const auto analog = client.ReadVariable("BRAnalogIn");
    EXPECT_NEAR(F64At(analog, 0) - F64At(analog, 8), 0.05 * kFactor, 2.5);
    // The raw values can be fixed from the control port, and released again.
    ASSERT_EQ(plc->Control("<Probe upper=\"21000\" lower=\"19000\"/>"), "<Ok/>");
    std::vector<uint8_t> fixed;
    EXPECT_TRUE(WaitPlc(
        [&] {
            fixed = client.ReadVariable("BRAnalogIn");
            return F64At(fixed, 0) == 21000.0 && F64At(fixed, 8) == 19000.0;
        },
        50))
        << F64At(fixed, 0) << " " << F64At(fixed, 8);
    ASSERT_EQ(plc->Control("<Probe clear=\"1\"/>"), "<Ok/>");
}

TEST_F(PlcSimProbing, ProbeCalibrationRecordsElevenHeightsOnThePad) {
    std::vector<uint8_t> config(512, 0);
    const double z0 = kZ0;
    std::memcpy(config.data() + 11 * 8, &z0, 8);
    ASSERT_EQ(client.WriteVariable("BRProbeConfig", config), 0);
    ASSERT_EQ(Request(68, 1, 5.0), 0);
    EXPECT_EQ(Status(68), 1);
    ASSERT_TRUE(WaitPlc([&] { return Status(68) == 0; }, 10000));
    const auto rows = Rows(ReadNcFile("probe_data.txt"));
    ASSERT_EQ(rows.size(), 11u);
    SCOPED_TRACE(ReadNcFile("probe_data.txt"));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_NEAR(rows[i].z, kZ0 - 5.0 + static_cast<double>(i), 1e-9);
        if (i > 0) {
            // Both tips move 1 mm per mm of Z on the pad: the slope is the counts per mm.
            EXPECT_NEAR(rows[i].upper - rows[i - 1].upper, kFactor, 3.0);
            EXPECT_NEAR(rows[i].lower - rows[i - 1].lower, kFactor, 3.0);
        }
    }
}

}  // namespace
