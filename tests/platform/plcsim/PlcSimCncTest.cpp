// The CNC: programs of the G-code subset selected, started, run to completion, halted,
// stopped and aborted; select errors naming file and line.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "PlcSimFixture.h"

namespace {

using plcsimtest::I32At;

class PlcSimCnc : public plcsimtest::PlcSimTest {
protected:
    void SetUp() override { Start(50, 0.05); }
};

// Every word of the subset: G00, G01 (feed per minute, with A, B, C and a line without blanks),
// G92, G93/G94, F, S, N, G801/G802 around lines, and every M-code.
const char* const kEveryWord =
    "F36000.000\r\n"
    "S0.000000\r\n"
    "N1 G92 X0.000 Y0.000 Z0.000 A0.000 C0.000\r\n"
    "N2 G00 X100.000000 Y10 Z5\r\n"
    "\r\n"
    "G01 X110.000 F6000.000\r\n"
    "G01 X110.000 Y20.000  F6000.000\r\n"
    "G01 B5.000 F600.000\r\n"
    "G01 C90.000 F36000.000\r\n"
    "G93\r\n"
    "G01 X120.000000 Y20.000000 Z5.000000 A5.000000 C180.000000 F600.000\r\n"
    "G94\r\n"
    "G801 CE=400.0 BC2\r\n"
    "G01 X121 F6000\r\n"
    "G802 BC2\r\n"
    "S20000.000000\r\n"
    "M209\r\n"
    "M200\r\n"
    "M201\r\n"
    "M202\r\n"
    "M203\r\n"
    "G00 Z7.000000 M206\r\n"
    "M210\r\n"
    "M204\r\n"
    "M215\r\n"
    "M216\r\n"
    "M213\r\n"
    "M214\r\n"
    "M212\r\n"
    "M211\r\n"
    "M217\r\n"
    "M208\r\n"
    "M205\r\n"
    "M207\r\n"
    "S0\r\n"
    "M209\r\n"
    "G92X10.000000Y0.000000Z0.000000A0.000000C0.000000\r\n"
    "G00X0\r\n"
    "M30\r\n";

TEST_F(PlcSimCnc, RunsEveryWordOfTheSubsetToCompletion) {
    CloseDoor();
    WriteProgram("G000001", kEveryWord);
    ASSERT_EQ(RunProgram("G000001", 40000), 3) << plc->Get("var=\"cnc\"");
    EXPECT_NEAR(IstPos(0), 10.0, 1e-9) << "programmed 0 + work offset 10";
    EXPECT_NEAR(IstPos(1), 20.0, 1e-9);
    EXPECT_NEAR(IstPos(2), 7.0, 1e-9);
    EXPECT_NEAR(IstPos(3), 5.0, 1e-9);
    EXPECT_NEAR(IstPos(4), 180.0, 1e-9);
    EXPECT_EQ(Info(68), 1) << "probing finished stays set after the end";
    EXPECT_TRUE(std::filesystem::exists(plc->NcDir() + "/probe_data.txt"));
    EXPECT_FALSE(std::filesystem::exists(plc->NcDir() + "/probe_data.txt.part"));
    EXPECT_EQ(Result(30), 0) << "the spindle stopped at S0";
    EXPECT_EQ(Result(65), 0) << "the probe unit raised by M207";
    EXPECT_TRUE(Input(20) && Input(21)) << "tips open";
    EXPECT_EQ(client.ReadI32("BRErrorSync", 0), 0) << "no error";
    // Deselect ends the program's finished flag.
    ASSERT_EQ(Request(3, 1), 0);
    EXPECT_TRUE(WaitPlc([&] { return Info(11) == 0 && Info(68) == 0; }, 500));
}

TEST_F(PlcSimCnc, TheWarmUpLoopRunsUntilStopped) {
    WriteProgram("axeswu",
                 "S0\nF1000\nR1=1\n$WHILE R1\nG01 X355.000000 C180.000000\n"
                 "G01 Y160.000000 Z87.000000 A-90.000000 C0.000000\n"
                 "G01 Y4.000000 Z1.000000 A0.000000 C180.000000\nG01 X60.000000 C0.000000\n"
                 "$ENDWHILE\nM30\n");
    ASSERT_TRUE(StartProgram("axeswu"));
    // The program has 10 blocks; past 30 begun the loop has gone round several times.
    auto blocksRun = [&] {
        const std::string cnc = plc->Get("var=\"cnc\"");
        return std::atoi(cnc.substr(cnc.rfind(';') + 1).c_str());
    };
    ASSERT_TRUE(WaitPlc([&] { return blocksRun() > 30; }, 60000));
    EXPECT_EQ(Info(11), 2) << "still running";
    ASSERT_EQ(Request(5, 1), 0);
    ASSERT_TRUE(WaitPlc([&] { return Info(11) == 5; }, 1000)) << "stopped after 300 ms";
    ASSERT_TRUE(WaitPlc([&] { return Status(5) == 0; }, 200));
    EXPECT_EQ(client.ReadI32("BRErrorSync", 0), 0) << "a stop is no error";
}

// A stop ends the current sequence whatever the CNC's state: the spindle a finished program
// left turning, or one started by its own request, ramps down (the server's stop waits for the
// spindle to stand before it goes on).
TEST_F(PlcSimCnc, AStopStandsTheSpindleInEveryState) {
    CloseDoor();
    WriteProgram("G000003", "S12000\nM209\nG01 X20.000 F6000.000\nM30\n");
    ASSERT_EQ(RunProgram("G000003", 40000), 3);
    ASSERT_FALSE(Input(2)) << "the finished program left its spindle turning";
    ASSERT_EQ(Request(5, 1), 0);
    EXPECT_TRUE(WaitPlc([&] { return Status(5) == 0 && Input(2); }, 10000))
        << "finished: the spindle stands after the stop";
    EXPECT_EQ(Info(11), 3) << "the finished program stays finished";

    ASSERT_EQ(Request(3, 1), 0);
    ASSERT_TRUE(WaitPlc([&] { return Info(11) == 0; }, 500));
    ASSERT_EQ(Request(30, 1, 9000.0), 0);
    ASSERT_TRUE(WaitPlc([&] { return Result(30) == 1; }, 10000));
    ASSERT_EQ(Request(5, 1), 0);
    EXPECT_TRUE(WaitPlc([&] { return Status(5) == 0 && Input(2); }, 10000))
        << "nothing selected: the spindle stands after the stop";
    EXPECT_EQ(client.ReadI32("BRErrorSync", 0), 0) << "a stop is no error";
}

TEST_F(PlcSimCnc, HaltSuspendsTheMotionAndStartResumesIt) {
    WriteProgram("G000002", "F60\nG01 X300.000 F60.000\nM30\n");
    ASSERT_TRUE(StartProgram("G000002"));
    SleepPlc(300);
    ASSERT_EQ(Request(6, 1), 0);
    ASSERT_TRUE(WaitPlc([&] { return Info(11) == 4; }, 200));
    const double held = IstPos(0);
    SleepPlc(300);
    EXPECT_DOUBLE_EQ(IstPos(0), held);
    EXPECT_EQ(Request(2, 1, 0.0, "G000002"), 1) << "no select while suspended";
    ASSERT_EQ(Request(4, 1), 0);
    EXPECT_EQ(Info(11), 2);
    ASSERT_TRUE(WaitPlc([&] { return Info(11) == 3; }, 40000));
    EXPECT_NEAR(IstPos(0), 300.0, 1e-9);
}

TEST_F(PlcSimCnc, AnNcErrorIsRaisedBeforeTheProgramShowsAborted) {
    WriteProgram("G000003", "G00 X50\nG00 X450\nM30\n");
    ASSERT_TRUE(StartProgram("G000003"));
    ASSERT_TRUE(WaitPlc([&] { return client.ReadI32("BRErrorSync", 0) == 1; }, 1000));
    const auto error = client.ReadVariable("BRError");
    EXPECT_EQ(I32At(error, 0), 9003) << "soft limit";
    EXPECT_EQ(I32At(error, 4), 50) << "source NC";
    EXPECT_NE(std::string(reinterpret_cast<const char*>(error.data() + 9)).find("line 2"),
              std::string::npos);
    EXPECT_EQ(Info(11), 2) << "the error first, the aborted state once it is taken";
    ASSERT_EQ(client.WriteI32("BRErrorSync", 0), 0);
    EXPECT_TRUE(WaitPlc([&] { return Info(11) == 5; }, 200));
    EXPECT_NEAR(IstPos(0), 50.0, 1e-9) << "the bad block did not move";
}

struct SelectCase {
    const char* what;
    const char* file;  // written into the NC folder, or "" for none
    const char* text;
    const char* name;  // selected
    int error;
    const char* mentions;
};

// 256 characters before the line end.
const char* const kOverlongLine =
    "G01 X1.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000 F100\n";

class PlcSimCncSelect : public PlcSimCnc, public testing::WithParamInterface<SelectCase> {};

TEST_P(PlcSimCncSelect, ABadProgramLeavesTheStateAtZeroWithItsError) {
    const SelectCase& c = GetParam();
    if (*c.file != '\0') {
        WriteProgram(c.file, c.text);
    }
    // A file beside the NC folder, which no name may reach.
    std::ofstream(std::filesystem::path(plc->NcDir()).parent_path() / "outside.cnc") << "M30\n";
    ASSERT_EQ(Request(2, 1, 0.0, c.name), 0) << c.what;
    ASSERT_TRUE(WaitPlc([&] { return client.ReadI32("BRErrorSync", 0) == 1; }, 500)) << c.what;
    const auto error = client.ReadVariable("BRError");
    EXPECT_EQ(I32At(error, 0), c.error) << c.what;
    const std::string text(reinterpret_cast<const char*>(error.data() + 9));
    EXPECT_NE(text.find(c.mentions), std::string::npos) << text;
    ASSERT_TRUE(WaitPlc([&] { return Status(2) == 0; }, 500));
    EXPECT_EQ(Info(11), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlcSimCncSelect,
    testing::Values(
        SelectCase{"missing", "", "", "G000009", 9001, "G000009.cnc"},
        SelectCase{"outside the folder", "", "", "../outside", 9001, "not allowed"},
        SelectCase{"lower case", "G000010", "G00 X1\ng01 x2\n", "G000010", 9002,
                   "G000010.cnc line 2"},
        SelectCase{"unknown G", "G000011", "F100\n\nG02 X1\n", "G000011", 9002, "line 3"},
        SelectCase{"unknown M", "G000012", "M99\n", "G000012", 9002, "line 1"},
        SelectCase{"loop not closed", "G000013", "R1=1\n$WHILE R1\nG00 X1\n", "G000013", 9002,
                   "line 2"},
        SelectCase{"G93 without a feed", "G000014", "G93\nG01 X1 F0\n", "G000014", 9002, "line 2"},
        SelectCase{"overlong line", "G000015", kOverlongLine, "G000015", 9002, "line 1"}));

TEST_F(PlcSimCnc, SelectFindsTheProgramInAnyCaseAndStartCanSelectByItself) {
    WriteProgram("Reset", "G00 X20\nM30\n");
    ASSERT_EQ(RunProgram("RESET", 5000), 3);
    EXPECT_NEAR(IstPos(0), 20.0, 1e-9);
    // Start with a name selects and starts in one, from any state but active.
    WriteProgram("ProbePos", "G00 X30\nM30\n");
    ASSERT_EQ(Request(4, 1, 1.0, "ProbePos"), 0);
    ASSERT_TRUE(WaitPlc([&] { return Info(11) == 3; }, 5000));
    EXPECT_NEAR(IstPos(0), 30.0, 1e-9);
}

TEST_F(PlcSimCnc, RequestsOutsideTheirStatesAreRefused) {
    EXPECT_EQ(Request(4, 1), 1) << "nothing selected to start";
    EXPECT_EQ(Request(6, 1), 1) << "nothing to halt";
    WriteProgram("G000020", "G01 X300 F6\nM30\n");
    ASSERT_TRUE(StartProgram("G000020"));
    EXPECT_EQ(Request(2, 1, 0.0, "G000020"), 1) << "no select while active";
    EXPECT_EQ(Request(3, 1), 1) << "no deselect while active";
    EXPECT_EQ(Request(45, 0, 10.0, "", 2, 50.0), 1) << "no single move under the CNC";
    ASSERT_EQ(Request(1, 1), 0) << "reset NC ends it";
    EXPECT_TRUE(WaitPlc([&] { return Info(11) == 0; }, 200));
}

// C is a modulo axis in a program: each C word moves the shortest way to its angle, so a path
// written modulo 360 crosses 0 by its small step, a sweep past 360 turns on forward, and half a
// turn goes forward. The axis record shows the angle along the path turned; a select brings it
// back into one turn without motion.
TEST_F(PlcSimCnc, CWordsMoveTheShortestWayAndASelectReducesTheTurn) {
    struct Case {
        const char* program;
        double end;  // unwrapped, from the start angle reduced at the select
        const char* what;
    };
    const Case cases[] = {
        {"G01 C0 F36000\nC90\nC180\nC270\nC360\nC450\nM30\n", 450.0,
         "from 0 one and a quarter turns forward"},
        {"G01 C120 F36000\nC240\nC0\nC90\nM30\n", 450.0,
         "selected at 90, then across 0 forward by 120, not back by 240"},
        {"G01 C270 F36000\nC90\nC80\nC350\nM30\n", 350.0,
         "half a turn forward twice (90, 270, 450), back by 10, then back by 90"},
        {"G92 C100\nG01 C-10 F36000\nM30\n", 450.0,
         "the work offset counts: 90 lies 100 forward of 350"},
        {"M30\n", 90.0, "the select brought 450 into one turn"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string name = "G0000" + std::to_string(30 + n++);
        WriteProgram(name, c.program);
        ASSERT_EQ(RunProgram(name, 5000), 3) << LastError();
        EXPECT_NEAR(IstPos(4), c.end, 1e-9) << c.what;
    }
}

// A unit a program lowers shows neither end state on its way: not raised from the moment it
// starts, lowered only once it has arrived.
// At a time scale of 4 and real part times, so that the unit is seen on its way.
class PlcSimCncSlow : public PlcSimCnc {
protected:
    void SetUp() override { Start(4); }
};

TEST_F(PlcSimCncSlow, TheProbeUnitOnItsWayShowsNeitherEnd) {
    WriteProgram("G000035", "M206\nM207\nM30\n");
    ASSERT_EQ(Result(65), 0) << "raised at rest";
    ASSERT_TRUE(StartProgram("G000035"));
    std::vector<int> seen;
    // The state is read before the unit, so the last reading is taken after the program's end.
    WaitPlc(
        [&] {
            const bool ended = Info(11) == 3;
            const int result = Result(65);
            if (seen.empty() || seen.back() != result) {
                seen.push_back(result);
            }
            return ended && result != -1;
        },
        10000);
    ASSERT_EQ(Info(11), 3);
    // -1 on its way; whether the short rest at 1 is caught depends on the polling.
    EXPECT_NE(std::find(seen.begin(), seen.end(), -1), seen.end()) << "seen on its way";
    EXPECT_EQ(seen.back(), 0) << "raised again at rest";
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_FALSE(seen[i - 1] == 0 && seen[i] == 1) << "never from raised straight to lowered";
        EXPECT_FALSE(seen[i - 1] == 1 && seen[i] == 0) << "never from lowered straight to raised";
    }
}

}  // namespace
