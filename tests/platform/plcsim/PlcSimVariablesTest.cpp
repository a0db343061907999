// plcsim's variables as the server sees them: names, counts, sizes and byte layouts.

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "PlcSimFixture.h"

namespace {

using plcsimtest::AxisOffsets;
using plcsimtest::F64At;
using plcsimtest::I32At;

// The tests read plcsim's variables through the client and compare the raw bytes with expected
// counts, sizes and offsets. Changes are caused by requests, variable writes or control commands,
// and effects that take time are awaited with WaitPlc. The fixture has no SetUp of its own, so a
// test calls Start before it touches client or plc. The element count test instead runs its own
// process and client, because it needs another configuration.
class PlcSimVariables : public plcsimtest::PlcSimTest {};

// The size is in bytes per element, so a whole variable is count times size: BRAchsenInfo reads as
// 16 * 79 = 1264 bytes.
struct VariableCase {
    const char* name;
    int count;
    int size;
};

TEST_F(PlcSimVariables, ListAndReadsGiveEveryVariableItsCountAndSize) {
    Start(50);
    const VariableCase kCases[] = {
        {"BRRequestSync", 1, 4}, {"BRRequest", 1, 42},    {"BRRequestStatus", 256, 8},
        {"BRConfig", 256, 4},    {"BRTimer", 256, 4},     {"BRWatchDogTimer", 1, 1},
        {"BRInfo", 256, 4},      {"BRInput", 256, 1},     {"BROutput", 256, 1},
        {"BRAnalogIn", 4, 8},    {"BRAnalogOut", 4, 8},   {"BRAchsenInfo", 16, 79},
        {"BRErrorSync", 1, 4},   {"BRError", 1, 264},     {"BRProbeConfig", 64, 8},
        {"BRAxesConfig", 64, 4}, {"BRToolConfig", 64, 8},
    };
    const auto list = client.Read(client.Cpu(), 36);
    ASSERT_EQ(list.error, 0);
    ASSERT_FALSE(list.data.empty());
    EXPECT_EQ(list.data.back(), 0) << "NUL-terminated";
    // Built from a bare pointer, the text ends at the first zero byte, hence the checks on the
    // data before it.
    std::string text(reinterpret_cast<const char*>(list.data.data()));
    // Entries are separated by tabs and keyed by the text before their first space. A repeated
    // name would overwrite its entry, so the size counts distinct names.
    std::map<std::string, std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line, '\t'))
        lines[line.substr(0, line.find(' '))] = line;
    EXPECT_EQ(lines.size(), 17u);
    for (const VariableCase& v : kCases) {
        SCOPED_TRACE(v.name);
        ASSERT_EQ(lines.count(v.name), 1u);
        // The closing space makes the count exact: " VN=1 " is not found in " VN=16 ". The size in
        // bytes is pinned by the read below.
        EXPECT_NE(lines[v.name].find(" VN=" + std::to_string(v.count) + " "), std::string::npos)
            << lines[v.name];
        EXPECT_NE(lines[v.name].find(" VL=" + std::to_string(v.size)), std::string::npos);
        EXPECT_EQ(client.ReadVariable(v.name).size(), static_cast<size_t>(v.count * v.size));
    }
    EXPECT_NE(lines["BRAchsenInfo"].find("VT=struct"), std::string::npos);
    EXPECT_NE(lines["BRInput"].find("VT=boolean"), std::string::npos);
    EXPECT_NE(lines["BRAnalogIn"].find("VT=f64"), std::string::npos);
}

TEST_F(PlcSimVariables, InfoAndInputsStartAsAColdStartedMachine) {
    Start(50);
    // One byte per version part, the first part highest: 27 * 65536 + 44 * 256 + 32 = 1780768.
    EXPECT_EQ(Info(0), (0 << 24) | (27 << 16) | (44 << 8) | 32) << "version 0.27.44.32";
    EXPECT_EQ(Info(1), 0) << "drives off";
    EXPECT_EQ(Info(2), 0) << "nothing homed";
    EXPECT_EQ(Info(3), 100) << "feed override";
    EXPECT_EQ(Info(11), 0);
    EXPECT_EQ(Info(40), 1) << "key switch automatic";
    EXPECT_EQ(Info(51), -1) << "tool unknown";
    EXPECT_EQ(Info(69), INT_MIN) << "no closed difference measured";
    EXPECT_EQ(Info(71), INT_MIN);
    EXPECT_TRUE(Input(1)) << "air pressure good";
    EXPECT_TRUE(Input(2)) << "spindle stopped";
    EXPECT_FALSE(Input(4)) << "water level not low";
    EXPECT_TRUE(Input(20) && Input(21)) << "tips open";
    // The pair is status, then result. No request 63 has been sent here, so both come from the
    // start state.
    EXPECT_EQ(client.RequestStatus(63), std::make_pair(1, 1)) << "the open tips, as status";
}

TEST_F(PlcSimVariables, AxisRecordsHoldTheirFieldsAtTheirOffsets) {
    Start(50);
    const auto data = client.ReadVariable("BRAchsenInfo");
    ASSERT_EQ(data.size(), 16u * 79u);
    const char* kNames[] = {"X", "Y", "Z", "A", "C"};
    for (int axis = 0; axis < 16; ++axis) {
        // Records lie back to back without padding, so axis 2 starts at byte 158. I32At takes the
        // vector and an offset from its start, hence the axis * 79 below.
        const uint8_t* r = data.data() + axis * AxisOffsets::kSize;
        SCOPED_TRACE(axis);
        if (axis < 5) {
            EXPECT_EQ(r[AxisOffsets::kPresent], 1);
            EXPECT_STREQ(reinterpret_cast<const char*>(r + AxisOffsets::kName), kNames[axis]);
            EXPECT_EQ(I32At(data, axis * 79 + AxisOffsets::kMode), 0) << "an axis";
            EXPECT_EQ(I32At(data, axis * 79 + AxisOffsets::kOverride), 100);
            EXPECT_EQ(r[AxisOffsets::kReferenced], 0);
        } else {
            EXPECT_EQ(r[AxisOffsets::kPresent], 0);
            EXPECT_EQ(r[AxisOffsets::kName], 0);
        }
    }
    // A move shows in IstPos, SollPos and InPos; homing in Referenziert and RefPkt.
    DrivesOn();
    // An answer of 0 means only that a request was taken. Homing is therefore awaited through the
    // referenced flag before the move is sent, and the move through its status going back to 0.
    ASSERT_EQ(Request(41, 1, 2.5), 0) << "reference point of Y";
    ASSERT_EQ(Request(40, 1, 1.0), 0) << "home Y";
    ASSERT_TRUE(WaitPlc([&] { return AxisRecord(1)[AxisOffsets::kReferenced] == 1; }, 4000));
    ASSERT_EQ(Request(45, 1, 12.25, "", 2, 100.0), 0);
    ASSERT_TRUE(WaitPlc([&] { return Status(45) == 0; }, 2000));
    // One copy of the record, so the fields compared below come from the same read.
    const auto y = AxisRecord(1);
    EXPECT_DOUBLE_EQ(F64At(y, AxisOffsets::kIstPos), 12.25);
    EXPECT_DOUBLE_EQ(F64At(y, AxisOffsets::kSollPos), 12.25);
    EXPECT_DOUBLE_EQ(F64At(y, AxisOffsets::kRestweg), 0.0);
    EXPECT_EQ(y[AxisOffsets::kInPos], 1);
    EXPECT_DOUBLE_EQ(F64At(y, AxisOffsets::kRefPkt), 2.5);
}

TEST_F(PlcSimVariables, ErrorRecordCarriesNumberSourceAndText) {
    Start(50);
    ASSERT_EQ(plc->Control("<Error number=\"9002\" source=\"50\" text=\"bad line\"/>"), "<Ok/>");
    // BRErrorSync at 1 announces a record in BRError, so the record is read only after that.
    ASSERT_TRUE(WaitPlc([&] { return client.ReadI32("BRErrorSync", 0) == 1; }, 500));
    const auto error = client.ReadVariable("BRError");
    ASSERT_EQ(error.size(), 264u);
    EXPECT_EQ(I32At(error, 0), 9002);
    EXPECT_EQ(I32At(error, 4), 50);
    // The number is at byte 0, the source at 4, the text's length at 8 and the text from 9. "bad
    // line" has 8 characters, and reading it as a C string also needs a zero after them.
    EXPECT_EQ(error[8], 8) << "length byte";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(error.data() + 9)), "bad line");
    EXPECT_EQ(Info(66), 1) << "error state";
}

TEST_F(PlcSimVariables, ServerVariablesKeepWhatIsWrittenAndPlcVariablesTheirOwnValues) {
    Start(50);
    std::vector<uint8_t> timer(1024, 0);
    // Little-endian: element 16 starts at byte 64, and 0xDC followed by 0x05 is 0x05DC = 1500.
    timer[16 * 4] = 0xDC;  // BRTimer[16] = 1500
    timer[16 * 4 + 1] = 0x05;
    ASSERT_EQ(client.WriteVariable("BRTimer", timer), 0);
    EXPECT_EQ(client.ReadVariable("BRTimer"), timer);
    std::vector<uint8_t> probe(512, 0);
    const double z0 = 2.68;
    // Element 11 of the 64 doubles starts at byte 88.
    std::memcpy(probe.data() + 11 * 8, &z0, 8);
    ASSERT_EQ(client.WriteVariable("BRProbeConfig", probe), 0);
    EXPECT_EQ(client.ReadVariable("BRProbeConfig"), probe);
    // A write to BRInfo is taken, and the PLC's values stand.
    ASSERT_EQ(client.WriteVariable("BRInfo", std::vector<uint8_t>(1024, 0)), 0);
    EXPECT_TRUE(WaitPlc([&] { return Info(3) == 100; }, 50)) << "the feed override stands";
    // The wrong length is refused, and changes nothing.
    EXPECT_EQ(client.WriteVariable("BRTimer", std::vector<uint8_t>(1020, 0)), 19006);
    EXPECT_EQ(client.ReadVariable("BRTimer"), timer);
}

TEST_F(PlcSimVariables, AnElementCountFromTheConfigIsTheVariablesCount) {
    const std::string config = "plcsim-count.conf";
    {
        // The inner block closes the stream, so the file is complete on disk before the process is
        // started with it.
        std::ofstream out(config);
        out << "# BRInfo as a shorter PLC program has it\ncount.BRInfo = 128\n";
    }
    testsupport::PlcSimOptions options = testsupport::PlcSimAt(50);
    options.extraArgs = {"--config", config};
    testsupport::PlcSimProcess shortInfo(options);
    ASSERT_TRUE(shortInfo.IsRunning()) << shortInfo.Failure();
    testsupport::PviTestClient pvi;
    ASSERT_EQ(pvi.Initialize(shortInfo.InitText()), 0);
    // Initialize returning 0 is not enough to go on: the event is awaited before the tree is
    // connected.
    ASSERT_TRUE(pvi.WaitForEvent(242, 10000));
    ASSERT_TRUE(pvi.ConnectTree());
    const auto list = pvi.Read(pvi.Cpu(), 36);
    EXPECT_NE(
        std::string(reinterpret_cast<const char*>(list.data.data())).find("BRInfo VT=i32 VN=128"),
        std::string::npos);
    // Variable gives 0 when the link is refused, so the count asked for must match the PLC's. With
    // 128 elements of 4 bytes the read then gives 512.
    EXPECT_EQ(pvi.Variable("BRInfo", 256, "VT=i32"), 0u) << "the old count is refused";
    ASSERT_NE(pvi.Variable("BRInfo", 128, "VT=i32"), 0u);
    EXPECT_EQ(pvi.ReadVariable("BRInfo").size(), 512u);
}

TEST_F(PlcSimVariables, WatchdogIsClearedASecondAfterTheServerSetsIt) {
    Start(50);
    ASSERT_EQ(client.WriteVariable("BRWatchDogTimer", {1}), 0);
    // At a scale of 50, one second of PLC time is 20 ms of real time, so this read has to follow
    // the write at once to still see the 1.
    EXPECT_EQ(client.ReadVariable("BRWatchDogTimer"), std::vector<uint8_t>{1});
    EXPECT_TRUE(WaitPlc([&] { return client.ReadVariable("BRWatchDogTimer")[0] == 0; }, 1000));
}

TEST_F(PlcSimVariables, ModuleDownloadTakesAWellFormedTableAndListsIt) {
    Start(50);
    // Absolute paths keep the download text independent of the working directory of the process
    // that opens the file.
    const std::string good = std::filesystem::absolute("comp_P.tmp").string();
    const std::string bad = std::filesystem::absolute("bad_P.tmp").string();
    {
        std::ofstream out(good, std::ios::binary);
        // A table is a 32-bit pair count followed by pairs of floats: 4 + 2 * 8 = 20 bytes for the
        // good file, while the bad one ends after its 4-byte count.
        const int32_t n = 2;
        const float pairs[4] = {0.0f, 1.0f, 10000.0f, 2.0f};
        out.write(reinterpret_cast<const char*>(&n), 4);
        out.write(reinterpret_cast<const char*>(pairs), sizeof pairs);
        std::ofstream broken(bad, std::ios::binary);
        broken.write(reinterpret_cast<const char*>(&n), 4);  // promises 2 pairs, holds none
    }
    // Sends the text without a terminating zero and returns the error code of the write, 0 when
    // the module was taken.
    auto download = [&](const std::string& text) {
        return client.Write(client.Cpu(), 21, std::vector<uint8_t>(text.begin(), text.end())).error;
    };
    // Both placements of the quotes around the keys are understood.
    EXPECT_EQ(download("\"" + good + "\" \"MT=BRT MV=1.0 MN=CP_Z\" LD=Ram"), 0);
    EXPECT_EQ(download("\"" + good + "\" MT=BRT MV=1.0 MN=CN_Z LD=Ram"), 0);
    // A table shorter than its count and a file that does not exist give the same code.
    EXPECT_EQ(download("\"" + bad + "\" \"MT=BRT MV=1.0 MN=CP_X\" LD=Ram"), 19008);
    EXPECT_EQ(download("\"" + good + ".missing\" \"MT=BRT MV=1.0 MN=CP_Y\" LD=Ram"), 19008);
    const auto modules = client.Read(client.Cpu(), 34);
    ASSERT_EQ(modules.error, 0);
    // CN_Z comes first although CP_Z was downloaded before it, so the list is not in download
    // order. The refused CP_X and CP_Y leave no entry.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(modules.data.data())), "CN_Z\tCP_Z");
}

TEST_F(PlcSimVariables, CpuStatusFollowsTheRuntimeAndItsFaults) {
    Start(50);
    EXPECT_EQ(CpuStatus(), "ST=WarmStart");
    ASSERT_EQ(plc->Control("<Cpu text=\"Stop\"/>"), "<Ok/>");
    EXPECT_EQ(CpuStatus(), "ST=Stop");
    ASSERT_EQ(plc->Control("<Fault kind=\"cpu-offline\"/>"), "<Ok/>");
    // With the CPU offline the read itself fails, and CpuStatus gives the error code in place of a
    // status text.
    EXPECT_EQ(CpuStatus(), "error 19004");
    // The fault and the status text were set by separate commands, and both are dealt with before
    // the first status is expected again.
    ASSERT_EQ(plc->Control("<Clear/>"), "<Ok/>");
    ASSERT_EQ(plc->Control("<Cpu text=\"\"/>"), "<Ok/>");
    EXPECT_EQ(CpuStatus(), "ST=WarmStart");
}

}  // namespace
