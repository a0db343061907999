// Fault injection through the control port: each kind and what the server then sees. The link
// faults (link-drop, link-freeze, exit) are in libpvicom's tests; handshake-timeout and refuse
// in the handshake tests.

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "PlcSimFixture.h"

namespace {

using plcsimtest::AxisOffsets;
using plcsimtest::F64At;
using plcsimtest::I32At;

// Gives each test its own running plcsim and a short way to inject faults. A test sets a fault
// over the control port, then reads its effect through the PVI client. Where a change is expected,
// the tests poll with WaitPlc; where nothing may happen, they let PLC time pass with SleepPlc and
// look once, because a poll for the old state would succeed at once.
class PlcSimFaults : public plcsimtest::PlcSimTest {
protected:
    // Time scale 50, and an NC time factor of 0.05 that shortens program motion: a 30 s cut takes
    // 1.5 s of PLC time. When Start fails fatally, googletest skips the test body.
    void SetUp() override { Start(50, 0.05); }
    // Callers quote the attribute values themselves, since the string goes into the element
    // unchanged. A refused fault ends this helper but not the calling test.
    void Fault(const std::string& attributes) {
        ASSERT_EQ(plc->Control("<Fault " + attributes + "/>"), "<Ok/>") << attributes;
    }
};

TEST_F(PlcSimFaults, DropAnswerLeavesOneReadUnanswered) {
    Fault("kind=\"drop-answer\" var=\"BRInfo\" op=\"read\" count=\"1\"");
    const uint32_t info = client.VariableHandle("BRInfo");
    // Must be the first BRInfo read after the fault. An Info() or Status-style poll of BRInfo in
    // between would use up the count of 1. Result 0 with nothing arrived tells a lost answer from
    // a failed call.
    const auto dropped = client.Read(info, 11, 1000);
    EXPECT_EQ(dropped.result, 0);
    EXPECT_FALSE(dropped.arrived);
    EXPECT_TRUE(client.Read(client.VariableHandle("BRInput"), 11, 1000).arrived) << "other vars";
    EXPECT_TRUE(client.Read(info, 11, 1000).arrived) << "the count is used up";
}

TEST_F(PlcSimFaults, PlcErrorIsRaisedLikeAnyError) {
    Fault("kind=\"plc-error\" number=\"1002\" source=\"101\" text=\"loader\"");
    // BRErrorSync at 1 announces a filled BRError, so the record is read after this wait. Its code
    // lies at byte 0, its source at byte 4 and its text at byte 9, where LastError picks it up.
    ASSERT_TRUE(WaitPlc([&] { return client.ReadI32("BRErrorSync", 0) == 1; }, 200));
    EXPECT_EQ(LastError(), "1002: loader");
    EXPECT_EQ(I32At(client.ReadVariable("BRError"), 4), 101);
}

TEST_F(PlcSimFaults, CncAbortAtABlockRaisesItsErrorThenAborts) {
    WriteProgram("G000200", "G00 X10\nG00 X20\nG00 X30\nM30\n");
    Fault("kind=\"cnc-abort\" at-block=\"2\" error=\"9002\"");
    ASSERT_TRUE(StartProgram("G000200"));
    ASSERT_TRUE(WaitPlc([&] { return client.ReadI32("BRErrorSync", 0) == 1; }, 500));
    EXPECT_EQ(I32At(client.ReadVariable("BRError"), 0), 9002);
    EXPECT_NE(Info(11), 5) << "the error comes first";
    // Writing 0 acknowledges the error. State 5 is expected after this step, so the check that the
    // program has not yet aborted has to stand before it.
    ASSERT_EQ(client.WriteI32("BRErrorSync", 0), 0);
    ASSERT_TRUE(WaitPlc([&] { return Info(11) == 5; }, 200));
    // X10 is the end of the first move: the abort at block 2 comes before that block moves the
    // axis towards X20.
    EXPECT_NEAR(IstPos(0), 10.0, 1e-9);
}

TEST_F(PlcSimFaults, CncAbortAfterATimeAbortsWithoutAnError) {
    // 300 mm at 600 mm/min take 30 s, or 1.5 s with the NC time factor, so an abort after 500 ms
    // falls inside the move. A much shorter path could finish first and end in state 3.
    WriteProgram("G000201", "F600\nG01 X300 F600\nM30\n");
    Fault("kind=\"cnc-abort\" after-ms=\"500\"");
    ASSERT_TRUE(StartProgram("G000201"));
    ASSERT_TRUE(WaitPlc([&] { return Info(11) == 5; }, 2000));
    EXPECT_EQ(client.ReadI32("BRErrorSync", 0), 0);
    EXPECT_LT(IstPos(0), 300.0);
}

TEST_F(PlcSimFaults, SelectFailsLeavesTheStateAtZeroWithoutAnError) {
    WriteProgram("G000202", "M30\n");
    Fault("kind=\"select-fails\"");
    // The request itself is still accepted with 0; the failure shows only in the CNC state, which
    // never reaches 1. StartProgram would merely report false here, so the select is sent by hand.
    ASSERT_EQ(Request(2, 1, 0.0, "G000202"), 0);
    SleepPlc(1000);
    EXPECT_EQ(Info(11), 0);
    EXPECT_EQ(client.ReadI32("BRErrorSync", 0), 0);
    ASSERT_EQ(plc->Control("<Clear/>"), "<Ok/>");
    ASSERT_EQ(Request(2, 1, 0.0, "G000202"), 0);
    EXPECT_TRUE(WaitPlc([&] { return Info(11) == 1; }, 500));
}

TEST_F(PlcSimFaults, FellOffEmptiesTheChuckAfterSomeRows) {
    ASSERT_EQ(plc->Control("<Workpiece kind=\"lens\"/>"), "<Ok/>");
    Fault("kind=\"fell-off\" after-rows=\"3\"");
    // Five M214 give five rows. The point lies 20 mm from the chuck centre in X (185 + 20), where
    // the tips still touch the lens.
    WriteProgram("G000203",
                 "G01 X205 Y7 Z4.68 A-31.5 C31 F15000\nM206\nM210\nM213\n"
                 "M214\nM214\nM214\nM214\nM214\nM212\nM205\nM30\n");
    ASSERT_EQ(RunProgram("G000203", 20000), 3) << LastError();
    std::stringstream rows(ReadNcFile("probe_data.txt"));
    std::vector<int> spans;
    std::string line;
    while (std::getline(rows, line)) {
        double x, c, z;
        int lower, upper;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf %d %d", &x, &c, &z, &lower, &upper), 5);
        // The file lists the lower tip before the upper. At 635 counts per mm, 4 mm of glass give
        // about 2540 counts, while tips closed on nothing keep a gap of 0.05 mm, about 32 counts.
        // The limits 2000 and 50 lie between the two.
        spans.push_back(upper - lower);
    }
    ASSERT_EQ(spans.size(), 5u);
    EXPECT_GT(spans[0], 2000) << "on the lens the tips are about 4 mm apart";
    EXPECT_LT(spans[4], 50) << "fallen off: the tips meet";
}

// Each task draws the noise anew; the raw value is read every other task or so.
TEST_F(PlcSimFaults, ProbeNoiseWidensTheSpreadOfTheRawValues) {
    // The spread of the upper tip's raw value over `samples` reads, ended early once it reaches
    // `enough`.
    auto spread = [&](int samples, double enough) {
        // The inverted start values make the first difference negative, so the loop is entered;
        // after one sample low and high are equal and the spread is 0.
        double low = 1e9;
        double high = -1e9;
        for (int i = 0; i < samples && high - low < enough; ++i) {
            const double upper = F64At(client.ReadVariable("BRAnalogIn"), 0);
            low = std::min(low, upper);
            high = std::max(high, upper);
            SleepPlc(20);
        }
        return high - low;
    };
    // The huge second argument switches off the early end, so all 20 samples count towards the
    // upper bound.
    EXPECT_LE(spread(20, 1e9), 2.0) << "plus or minus one count";
    Fault("kind=\"probe-noise\" counts=\"10\"");
    // Plus or minus ten counts: a spread of 7 comes within a few draws.
    EXPECT_GE(spread(200, 7.0), 7.0);
}

// The drift moves one tip's counts with the PLC time from the moment it is set; the other tip
// and a cleared fault read as before.
TEST_F(PlcSimFaults, TipDriftMovesOneTipsCountsWithThePlcTimeUntilCleared) {
    const auto read = [&](int tip) { return F64At(client.ReadVariable("BRAnalogIn"), tip * 8); };
    // Both baselines are taken before the fault, as the drift starts the moment it is set.
    const double upper = read(0);
    const double lower = read(1);
    Fault("kind=\"tip-drift\" tip=\"upper\" counts-per-s=\"-1000\"");
    // The PLC's task publishes the inputs in its own rhythm: wait for a second's worth of drift.
    EXPECT_TRUE(WaitPlc([&] { return read(0) <= upper - 900.0; }, 3000)) << "the upper tip drifts";
    // Each reading may be off by one count of noise, so two readings of a resting tip can differ
    // by 2; the tolerance of 3 covers that.
    EXPECT_NEAR(read(1), lower, 3.0) << "the lower tip stays";
    ASSERT_EQ(plc->Control("<Clear/>"), "<Ok/>");
    EXPECT_TRUE(WaitPlc([&] { return std::fabs(read(0) - upper) <= 3.0; }, 1000));
    EXPECT_EQ(plc->Control("<Fault kind=\"tip-drift\" tip=\"middle\" counts-per-s=\"1\"/>"),
              "<Error=\"tip is upper or lower\"/>");
    // The rate has no default: leaving it out is refused with the same message as a bad value.
    EXPECT_EQ(plc->Control("<Fault kind=\"tip-drift\" tip=\"lower\"/>"),
              "<Error=\"counts-per-s is -10000..10000\"/>");
}

TEST_F(PlcSimFaults, AStuckPartNeverArrivesAndRaisesItsTimeOut) {
    std::vector<uint8_t> timers(1024, 0);
    const int32_t doorLimit = 2000;
    std::memcpy(timers.data(), &doorLimit, 4);  // BRTimer[0], the door
    ASSERT_EQ(client.WriteVariable("BRTimer", timers), 0);
    Fault("kind=\"stuck\" part=\"door\"");
    ASSERT_EQ(Request(52, 1), 0);
    // Stays below the 2000 ms door limit, so the door is seen open before the time-out is raised;
    // the wait below then spans the limit.
    SleepPlc(1500);
    EXPECT_EQ(Result(52), 0) << "never arrives: the door still reads open";
    ASSERT_TRUE(WaitPlc([&] { return client.ReadI32("BRErrorSync", 0) == 1; }, 1500));
    EXPECT_EQ(I32At(client.ReadVariable("BRError"), 0), 9010);
    EXPECT_EQ(I32At(client.ReadVariable("BRError"), 4), 100);
    // A stuck axis stays where it is.
    DrivesOn();
    // Set after DrivesOn, so that the missing motion is due to the fault and not to drives that
    // are off. Status 1 with the position unchanged shows a move still pending.
    Fault("kind=\"stuck\" part=\"X\"");
    ASSERT_EQ(Request(45, 0, 50.0, "", 2, 100.0), 0);
    SleepPlc(1000);
    EXPECT_EQ(Status(45), 1);
    EXPECT_DOUBLE_EQ(IstPos(0), 0.0);
    EXPECT_EQ(plc->Control("<Fault kind=\"stuck\" part=\"nothing\"/>"),
              "<Error=\"unknown part nothing\"/>");
}

// A lens left between the tips: the unit stands lowered at once, the closed tips rest on the
// lens's faces its thickness apart and no closed difference is measured; cleared, they meet.
TEST_F(PlcSimFaults, ALensBetweenTheTipsKeepsThemApartUntilCleared) {
    constexpr double kFactor = 635.0;  // counts per mm of both tips
    // The difference of the two tips cancels their common zero offset. A 3 mm lens gives 3 * 635 =
    // 1905 counts, and 1905 / 635 = 3.0 mm.
    const auto apart = [&] {
        const auto analog = client.ReadVariable("BRAnalogIn");
        return (F64At(analog, 0) - F64At(analog, 8)) / kFactor;
    };
    // The unit has to be seen raised first, or the lowered reading below would prove nothing about
    // the fault.
    ASSERT_TRUE(WaitPlc([&] { return Result(65) == 0; }, 50)) << "raised after the start";
    Fault("kind=\"lens-between-tips\" thickness=\"3.0\"");
    EXPECT_TRUE(WaitPlc([&] { return Result(65) == 1; }, 50)) << "the unit stands lowered";
    ASSERT_EQ(Request(63, 0), 0);
    ASSERT_TRUE(WaitPlc([&] { return Result(63) == 0; }, 1000)) << "the tips report closed";
    EXPECT_TRUE(WaitPlc([&] { return std::fabs(apart() - 3.0) < 0.01; }, 50)) << apart();
    // INT32_MIN marks a difference that was not measured; once the tips meet, the same entry holds
    // the gap in micrometres, 50 for 0.05 mm.
    EXPECT_EQ(Info(71), INT32_MIN) << "no closed difference measured on the lens";
    // Raised with the tips closed, the lens goes with them.
    ASSERT_EQ(Request(65, 0), 0);
    ASSERT_TRUE(WaitPlc([&] { return Result(65) == 0; }, 3000));
    EXPECT_NEAR(apart(), 3.0, 0.01);
    ASSERT_EQ(plc->Control("<Clear/>"), "<Ok/>");
    EXPECT_TRUE(WaitPlc([&] { return Info(71) == 50; }, 50)) << "the tips meet again";
    EXPECT_NEAR(apart(), 0.05, 0.01);
    // Zero is refused, so the lower bound of the range is exclusive.
    EXPECT_EQ(plc->Control("<Fault kind=\"lens-between-tips\" thickness=\"0\"/>"),
              "<Error=\"thickness is a length in mm, 0..50\"/>");
    EXPECT_EQ(plc->Control("<Fault kind=\"lens-between-tips\" lowered=\"2\"/>"),
              "<Error=\"lowered is 0 or 1\"/>");
}

TEST_F(PlcSimFaults, EStopAbortsTheRunningProgram) {
    // At F60 the move lasts 300 s, 15 s after the NC time factor, so the program is still cutting
    // when the emergency stop comes 200 ms later.
    WriteProgram("G000204", "F60\nG01 X300 F60\nM30\n");
    ASSERT_TRUE(StartProgram("G000204"));
    SleepPlc(200);
    Fault("kind=\"estop\" on=\"1\"");
    ASSERT_TRUE(WaitPlc([&] { return Info(11) == 5; }, 200));
    EXPECT_EQ(Info(53), 1);
    Fault("kind=\"estop\" on=\"0\"");
    EXPECT_EQ(Info(53), 0);
}

// The front door pulled open and the top cover lifted by hand, while a program cuts with the
// spindle turning and while nothing moves: the interlock stops the spindle and the program with
// the PLC's error only in the first case; the cover keeps the spindle from starting until shut.
TEST_F(PlcSimFaults, ADoorOrCoverOpenedByHandStopsTheSpindleAndTheProgramWithThePlcError) {
    struct Case {
        const char* part;
        bool running;
        int32_t error;
    };
    // Index 2 reads 1 while the spindle stands and 0 while it turns.
    auto input = [&](int index) { return client.ReadVariable("BRInput")[index]; };
    for (const Case& c : {Case{"door", true, 102}, Case{"cover", true, 101}, Case{"door", false, 0},
                          Case{"cover", false, 0}}) {
        SCOPED_TRACE(std::string(c.part) + (c.running ? " while cutting" : " at rest"));
        // Drops the fault of the previous round; otherwise a door still held open by hand could
        // keep the close request below from completing.
        ASSERT_EQ(plc->Control("<Clear/>"), "<Ok/>");
        ASSERT_EQ(Request(52, 1), 0);
        ASSERT_TRUE(WaitPlc([&] { return Result(52) == 1; }, 3000));
        if (c.running) {
            WriteProgram("G000210", "S3000\nM209\nF60\nG01 X300 F60\nM30\n");
            ASSERT_TRUE(StartProgram("G000210"));
            // Waits for both the turning spindle and the running state, so that the opening hits a
            // real cut.
            ASSERT_TRUE(WaitPlc([&] { return input(2) == 0 && Info(11) == 2; }, 5000));
        }
        Fault(std::string("kind=\"opened-by-hand\" part=\"") + c.part + "\"");
        if (c.running) {
            ASSERT_TRUE(WaitPlc([&] { return client.ReadI32("BRErrorSync", 0) == 1; }, 200));
            EXPECT_EQ(I32At(client.ReadVariable("BRError"), 0), c.error);
            EXPECT_NE(Info(11), 5) << "the error comes first";
            ASSERT_EQ(client.WriteI32("BRErrorSync", 0), 0);
            EXPECT_TRUE(WaitPlc([&] { return Info(11) == 5; }, 200)) << "the program aborted";
            EXPECT_TRUE(WaitPlc([&] { return input(2) == 1; }, 5000)) << "the spindle stands";
        } else {
            SleepPlc(200);
            EXPECT_EQ(client.ReadI32("BRErrorSync", 0), 0) << "nothing moved, nothing raised";
        }
        if (std::string(c.part) == "door") {
            EXPECT_EQ(Result(52), 0) << "the door is open";
            // The target falls back to open together with the actual state, so no close request is
            // left pending.
            EXPECT_EQ(client.RequestStatus(52).first, 0) << "and so is its target";
        } else {
            EXPECT_EQ(Info(52), 1) << "the cover reads open";
            // The start request is accepted with 0 all the same; the refusal comes as error 101 in
            // BRError.
            EXPECT_EQ(Request(30, 1, 3000.0), 0);
            SleepPlc(200);
            EXPECT_EQ(input(2), 1) << "no spindle start under the open cover";
            ASSERT_EQ(client.ReadI32("BRErrorSync", 0), 1);
            EXPECT_EQ(I32At(client.ReadVariable("BRError"), 0), 101);
            // The next round relies on this acknowledgement too: a flag left at 1 would break its
            // check that nothing was raised.
            ASSERT_EQ(client.WriteI32("BRErrorSync", 0), 0);
            Fault("kind=\"opened-by-hand\" part=\"cover\" open=\"0\"");
            EXPECT_EQ(Info(52), 0) << "shut again";
        }
    }
    EXPECT_EQ(plc->Control("<Fault kind=\"opened-by-hand\" part=\"lid\"/>"),
              "<Error=\"part is door or cover\"/>");
}

TEST_F(PlcSimFaults, WatchdogStuckKeepsTheWatchdogSet) {
    Fault("kind=\"watchdog-stuck\"");
    ASSERT_EQ(client.WriteVariable("BRWatchDogTimer", {1}), 0);
    // A fixed span, because the byte already reads 1 and a poll for 1 would pass at once.
    SleepPlc(2000);
    EXPECT_EQ(client.ReadVariable("BRWatchDogTimer")[0], 1);
}

TEST_F(PlcSimFaults, AStuckToolSensorReadsPressedUntilCleared) {
    EXPECT_TRUE(WaitPlc([&] { return Info(67) == 0; }, 50)) << Info(67);
    Fault("kind=\"stuck\" part=\"tool-sensor\"");
    EXPECT_TRUE(WaitPlc([&] { return Info(67) == 1; }, 50)) << "pressed";
    ASSERT_EQ(plc->Control("<Clear/>"), "<Ok/>");
    EXPECT_TRUE(WaitPlc([&] { return Info(67) == 0; }, 50)) << "released once cleared";
}

TEST_F(PlcSimFaults, SupplyFaultsSetTheirInputsUntilCleared) {
    auto input = [&](int index) { return client.ReadVariable("BRInput")[index]; };
    // The two inputs have opposite senses: air reads 1 when good, water reads 1 when low. The
    // int{} in the message prints the bytes as numbers, not characters.
    EXPECT_TRUE(WaitPlc([&] { return input(1) == 1 && input(4) == 0; }, 50))
        << "air good, water good: " << int{input(1)} << " " << int{input(4)};
    // Both faults hold at the same time; the second does not replace the first, and one Clear
    // lifts both.
    Fault("kind=\"water-low\"");
    Fault("kind=\"air-low\"");
    EXPECT_TRUE(WaitPlc([&] { return input(1) == 0 && input(4) == 1; }, 50))
        << "air low, water low: " << int{input(1)} << " " << int{input(4)};
    ASSERT_EQ(plc->Control("<Clear/>"), "<Ok/>");
    EXPECT_TRUE(WaitPlc([&] { return input(1) == 1 && input(4) == 0; }, 50))
        << "good again once cleared: " << int{input(1)} << " " << int{input(4)};
}

TEST_F(PlcSimFaults, VersionAndMissingAxesChangeWhatTheServerReads) {
    Fault("kind=\"version\" value=\"0.27.44.31\"");
    // The last three parts are packed into one integer: 27 * 65536 + 44 * 256 + 31 = 1780767.
    // Without the fault the last part is 32.
    EXPECT_TRUE(WaitPlc([&] { return Info(0) == ((27 << 16) | (44 << 8) | 31); }, 50)) << Info(0);
    Fault("kind=\"axes-missing\"");
    const auto x = AxisRecord(0);
    // A missing axis keeps its place in BRAchsenInfo: the record is still there at full size, with
    // its present flag and the first byte of its name at 0.
    EXPECT_EQ(x[AxisOffsets::kPresent], 0);
    EXPECT_EQ(x[AxisOffsets::kName], 0);
    ASSERT_EQ(plc->Control("<Clear/>"), "<Ok/>");
    EXPECT_TRUE(WaitPlc([&] { return Info(0) == ((27 << 16) | (44 << 8) | 32); }, 50)) << Info(0);
    EXPECT_TRUE(WaitPlc([&] { return AxisRecord(0)[AxisOffsets::kPresent] == 1; }, 50));
}

TEST_F(PlcSimFaults, UnknownFaultsAndBadAttributesAreRefused) {
    // Calls Control directly, since Fault insists on an Ok answer. Attributes are checked when the
    // fault is set, so a misspelt variable is refused here instead of leaving a fault that never
    // matches.
    EXPECT_EQ(plc->Control("<Fault kind=\"meteor\"/>"), "<Error=\"unknown fault meteor\"/>");
    EXPECT_EQ(plc->Control("<Fault kind=\"refuse\" code=\"x\"/>"),
              "<Error=\"code is a request code\"/>");
    EXPECT_EQ(plc->Control("<Fault kind=\"drop-answer\" var=\"BRNothing\"/>"),
              "<Error=\"unknown variable BRNothing\"/>");
}

}  // namespace
