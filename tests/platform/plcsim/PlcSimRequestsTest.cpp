// The request handshake and the request codes, through libpvicom as the server sends them.

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <utility>

#include "PlcSimFixture.h"

namespace {

using plcsimtest::AxisOffsets;
using plcsimtest::F64At;
using plcsimtest::I32At;

class PlcSimHandshake : public plcsimtest::PlcSimTest {
protected:
    void SetUp() override { Start(50); }
};

struct HandshakeCase {
    const char* what;
    const char* fault;  // control element set first, or ""
    int code;
    int p1;
    double p2;
    int expected;  // BRRequestSync after the request
};

class PlcSimHandshakeTable : public PlcSimHandshake,
                             public testing::WithParamInterface<HandshakeCase> {};

TEST_P(PlcSimHandshakeTable, AnswersTakenOrRefused) {
    const HandshakeCase& c = GetParam();
    if (*c.fault != '\0') {
        ASSERT_EQ(plc->Control(c.fault), "<Ok/>");
    }
    EXPECT_EQ(Request(c.code, c.p1, c.p2), c.expected) << c.what;
    // Whatever the answer, the next request starts at once and is taken.
    EXPECT_EQ(Request(51, 3), 0);
    EXPECT_EQ(Info(51), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlcSimHandshakeTable,
    testing::Values(
        HandshakeCase{"taken", "", 51, 4, 0.0, 0},
        HandshakeCase{"unknown code", "", 200, 0, 0.0, 1},
        HandshakeCase{"refused by the fault", "<Fault kind=\"refuse\" code=\"52\" count=\"1\"/>",
                      52, 1, 0.0, 1},
        HandshakeCase{"a move with the drives off", "", 45, 0, 10.0, 1},
        HandshakeCase{"homing a sixth axis", "", 40, 1, 5.0, 1},
        HandshakeCase{"tool 8", "", 55, 8, 0.0, 1},
        HandshakeCase{"deselect while a start is refused in state 0", "", 4, 1, 0.0, 1}));

TEST_F(PlcSimHandshake, ARefusalChangesNothing) {
    const auto before = client.RequestStatus(55);
    ASSERT_EQ(Request(55, 9), 1);
    EXPECT_EQ(client.RequestStatus(55), before);
    EXPECT_EQ(Info(51), -1);
}

TEST_F(PlcSimHandshake, TheStartEffectIsVisibleWhenTheRequestIsTaken) {
    DrivesOn();
    ASSERT_EQ(Request(45, 0, 200.0, "", 2, 50.0), 0);
    EXPECT_EQ(Status(45), 1) << "the move runs as soon as the request is taken";
    ASSERT_EQ(Request(52, 1), 0);
    EXPECT_EQ(Status(52), 1);
}

// At a time scale of 5, with the PLC holding a timed-out request for 20 s (4 s real), so that the
// hold outlasts the server's wait of 5 s (1 s real) by far on a loaded machine too.
class PlcSimHandshakeSlow : public plcsimtest::PlcSimTest {
protected:
    void SetUp() override {
        const std::string config = std::filesystem::current_path().string() + "/hold.conf";
        std::ofstream(config) << "duration.handshake-hold = 20000\n";
        Start(5, 1.0, {"--config", config});
    }
};

TEST_F(PlcSimHandshakeSlow, ATimedOutRequestHoldsTheSyncThenThePlcIsIdleAgain) {
    ASSERT_EQ(plc->Control("<Fault kind=\"handshake-timeout\" code=\"52\" count=\"1\"/>"), "<Ok/>");
    // The server gives up after 5 s (here: 5000 PLC ms); the PLC still holds the request.
    EXPECT_EQ(client.SendRequest(52, 1, 0.0, "", 0, 0.0, 5000 / 5), -1);
    EXPECT_EQ(client.ReadI32("BRRequestSync", 0), 2) << "held past the server's 5 s";
    EXPECT_EQ(Status(52), 0) << "not taken";
    ASSERT_TRUE(WaitPlc([&] { return client.ReadI32("BRRequestSync", 0) == 0; }, 20000));
    EXPECT_EQ(Request(52, 1), 0) << "the fault was for one request";
    const std::string log = plc->Control("<Log since=\"0\"/>");
    EXPECT_NE(
        log.find("code=\"52\" p1=\"1\" p2=\"0.000\" p3=\"\" p4=\"0\" p5=\"0.000\" sync=\"2\""),
        std::string::npos)
        << log;
}

TEST_F(PlcSimHandshake, EveryRequestIsLoggedWithItsFieldsAndAnswer) {
    ASSERT_EQ(Request(51, 2, 1.5, "CP_Z;CN_Z", 7, 250.0), 0);
    ASSERT_EQ(Request(200), 1);
    const std::string log = plc->Control("<Log since=\"0\"/>");
    const std::regex entry(
        "<Req seq=\"1\" code=\"51\" p1=\"2\" p2=\"1.500\" p3=\"CP_Z;CN_Z\" p4=\"7\" "
        "p5=\"250.000\" sync=\"0\" t=\"[0-9]+\"/><Req seq=\"2\" code=\"200\" .* sync=\"1\" "
        "t=\"[0-9]+\"/><Ok/>");
    EXPECT_TRUE(std::regex_match(log, entry)) << log;
    EXPECT_EQ(plc->Control("<Log since=\"2\"/>"), "<Ok/>");
}

// ----------------------------------------------------------------------------------------------

class PlcSimRequests : public plcsimtest::PlcSimTest {
protected:
    void SetUp() override { Start(50); }
};

struct SwitchCase {
    int code;
    int value;
    double duration;  // PLC ms
    // Its Result is an end-position sensor: on its way it shows neither end (-1).
    bool sensesEnds;
};

// At a time scale of 4, so that "still on its way" is seen on a loaded machine too.
class PlcSimSwitches : public plcsimtest::PlcSimTest,
                       public testing::WithParamInterface<SwitchCase> {
protected:
    void SetUp() override { Start(4); }
};

TEST_P(PlcSimSwitches, StatusAtOnceResultWhenThePartArrives) {
    const SwitchCase& c = GetParam();
    const int before = Result(c.code);
    ASSERT_EQ(Request(c.code, c.value), 0);
    EXPECT_EQ(Status(c.code), c.value) << "Status := Param1 at once";
    if (c.duration >= 300) {
        const int early = Result(c.code);
        // A refused request sent after that read dates it on the PLC's own clock: when less
        // than the part's time had passed since the request, the part was still on its way.
        ASSERT_EQ(Request(200), 1);
        const double since = LoggedAt(200) - LoggedAt(c.code);
        ASSERT_GE(since, 0.0);
        if (since + 1.0 < c.duration) {
            EXPECT_EQ(early, c.sensesEnds ? -1 : before)
                << "still on its way " << since << " PLC ms after the request";
        }
    }
    EXPECT_TRUE(WaitPlc([&] { return Result(c.code) == c.value; }, c.duration + 200));
}

INSTANTIATE_TEST_SUITE_P(
    Parts, PlcSimSwitches,
    testing::Values(SwitchCase{52, 1, 1200, false}, SwitchCase{56, 1, 400, true},
                    SwitchCase{61, 1, 350, true}, SwitchCase{54, 1, 900, true},
                    SwitchCase{62, 1, 550, true}, SwitchCase{57, 1, 800, true},
                    SwitchCase{64, 1, 200, false}, SwitchCase{63, 0, 650, true},
                    SwitchCase{65, 1, 800, true}, SwitchCase{98, 0, 1700, true},
                    SwitchCase{80, 1, 750, false}, SwitchCase{46, 1, 200, false},
                    SwitchCase{58, 1, 100, false}, SwitchCase{128, 1, 100, false}));

TEST_F(PlcSimRequests, PairedSwitchesDropTheirPartner) {
    ASSERT_EQ(Request(79, 1), 0);
    ASSERT_TRUE(WaitPlc([&] { return Result(79) == 1; }, 1500));
    ASSERT_EQ(Request(80, 1), 0);
    ASSERT_TRUE(WaitPlc([&] { return Result(80) == 1; }, 1000));
    EXPECT_EQ(Result(79), 0) << "arm up drops when arm down is reached";
}

TEST_F(PlcSimRequests, SwitchesDriveTheirInputs) {
    ASSERT_EQ(Request(64, 1), 0);
    ASSERT_TRUE(WaitPlc([&] { return Input(7); }, 400)) << "vacuum good";
    ASSERT_EQ(Request(63, 0, 1.0), 0) << "close the upper tip only";
    ASSERT_TRUE(WaitPlc([&] { return !Input(20); }, 800));
    EXPECT_TRUE(Input(21)) << "the lower tip stays open";
    // The tool vice by spindle type: type 1, open, then closed without a tool.
    ASSERT_EQ(Request(121, 1, 2.0), 0);
    EXPECT_EQ(Result(121), 1);
    ASSERT_EQ(Request(57, 1), 0);
    ASSERT_TRUE(WaitPlc([&] { return Result(57) == 1; }, 1000));
    EXPECT_TRUE(!Input(24) && Input(25) && !Input(26) && Input(27));
    ASSERT_EQ(Request(57, 0), 0);
    ASSERT_TRUE(WaitPlc([&] { return Result(57) == 0; }, 1500));
    EXPECT_TRUE(Input(24) && !Input(25) && Input(26) && !Input(27));
    ASSERT_EQ(Request(15, 1, 12.0), 0) << "monitor output 12";
    EXPECT_EQ(client.ReadVariable("BROutput")[12], 1);
}

TEST_F(PlcSimRequests, ValueAndProgressRequestsEndWithTheirResult) {
    ASSERT_EQ(Request(66, 70), 0);
    EXPECT_TRUE(WaitPlc([&] { return Result(66) == 70; }, 700)) << "chuck pressure";
    ASSERT_EQ(Request(70, 31), 0);
    EXPECT_TRUE(WaitPlc([&] { return Result(70) == 1; }, 300)) << "simulated motors";
    const int pid = Result(127);
    ASSERT_EQ(Request(127, 0, 1.0, "", 2, 3.0), 0);
    EXPECT_TRUE(WaitPlc([&] { return Result(127) == pid + 1; }, 200)) << "PID counter";
    ASSERT_EQ(Request(69), 0);
    EXPECT_TRUE(WaitPlc([&] { return Status(69) == 0; }, 700));
    ASSERT_EQ(Request(124, 2), 0);
    EXPECT_TRUE(WaitPlc([&] { return Status(124) == 0 && Result(124) == 1; }, 1300));
    ASSERT_EQ(Request(119, 3, 4.0), 0);
    const auto early = client.RequestStatus(119);
    // Dated on the PLC's clock by a refused request sent after the read: while the 5 s of an
    // unload and load have not passed, the request shows active without a result.
    ASSERT_EQ(Request(200), 1);
    if (LoggedAt(200) - LoggedAt(119) + 1.0 < 5000.0) {
        EXPECT_EQ(early, std::make_pair(1, 0)) << "active";
    }
    EXPECT_TRUE(WaitPlc(
        [&] { return client.RequestStatus(119) == std::make_pair(1, 0) ? false : true; }, 6000));
    EXPECT_EQ(client.RequestStatus(119), std::make_pair(0, 1));
    EXPECT_EQ(Info(63), 3);
    EXPECT_EQ(Info(64), 4);
}

TEST_F(PlcSimRequests, SpindleRampsWithTheDoorClosedAndRefusesToTurnWithItOpen) {
    ASSERT_EQ(Request(30, 1, 12000.0), 0);
    EXPECT_TRUE(WaitPlc([&] { return client.ReadI32("BRErrorSync", 0) == 1; }, 200));
    EXPECT_EQ(I32At(client.ReadVariable("BRError"), 0), 101) << "spindle with the door open";
    EXPECT_TRUE(Input(2)) << "still stopped";
    ASSERT_EQ(client.WriteI32("BRErrorSync", 0), 0);
    CloseDoor();
    ASSERT_EQ(Request(30, 1, 12000.0), 0);
    EXPECT_EQ(Status(30), 1);
    ASSERT_TRUE(WaitPlc([&] { return Result(30) == 1; }, 1500));
    EXPECT_EQ(I32At(AxisRecord(0), AxisOffsets::kRpm), 12000);
    EXPECT_FALSE(Input(2));
    ASSERT_EQ(Request(30, 0), 0);
    ASSERT_TRUE(WaitPlc([&] { return Result(30) == 0 && Input(2); }, 3500));
}

// At a time scale of 10, so the sensor's pulse of one second is seen on a loaded machine too.
class PlcSimTools : public plcsimtest::PlcSimTest {
protected:
    void SetUp() override { Start(10); }
};

TEST_F(PlcSimTools, ToolChangeAndToolLength) {
    ASSERT_EQ(plc->Control("<Tool holder=\"4\" present=\"0\"/>"), "<Ok/>");
    ASSERT_EQ(plc->Control("<Tool holder=\"3\" length=\"62.5\"/>"), "<Ok/>");
    ASSERT_EQ(Request(55, 2), 0);
    EXPECT_EQ(Status(55), 1);
    ASSERT_TRUE(WaitPlc([&] { return Status(55) == 0; }, 8500));
    EXPECT_EQ(Info(51), 2);
    ASSERT_EQ(Request(55, 4), 0);
    ASSERT_TRUE(WaitPlc([&] { return Status(55) == 0; }, 8500));
    EXPECT_EQ(Info(51), 0) << "an empty holder";
    // Tool length: change to tool 3, touch the sensor (BRInfo[67] pulses), Z TriggerPos.
    ASSERT_EQ(Request(50, 3, 1.0), 0);
    ASSERT_TRUE(WaitPlc([&] { return Info(67) == 1; }, 15000));
    ASSERT_TRUE(WaitPlc([&] { return Status(50) == 0; }, 2000));
    EXPECT_EQ(Info(67), 0);
    EXPECT_EQ(Info(51), 3);
    EXPECT_DOUBLE_EQ(F64At(AxisRecord(2), AxisOffsets::kTriggerPos), 103.0 - 62.5);
}

// A holder's own tool length from the configuration; the others keep the configured default.
class PlcSimToolLengths : public plcsimtest::PlcSimTest {
protected:
    void SetUp() override {
        {
            std::ofstream out(kConfig);
            out << "tool-length = 61.0\ntool-length.4 = 65.0\n";
        }
        Start(10, 1.0, {"--config", kConfig});
    }
    static constexpr const char* kConfig = "plcsim-tools.conf";
};

TEST_F(PlcSimToolLengths, AHoldersLengthComesFromTheConfiguration) {
    for (const auto& [holder, length] : {std::pair{4, 65.0}, std::pair{2, 61.0}}) {
        ASSERT_EQ(Request(50, holder, 1.0), 0);
        ASSERT_TRUE(WaitPlc([&] { return Status(50) == 0 && Info(51) == holder; }, 20000));
        EXPECT_DOUBLE_EQ(F64At(AxisRecord(2), AxisOffsets::kTriggerPos), 103.0 - length)
            << "holder " << holder;
    }
    // A holder outside the store, or a length that is none, is refused.
    for (const char* bad : {"tool-length.8 = 60\n", "tool-length.3 = 0\n"}) {
        const std::string file = std::string("bad-") + kConfig;
        {
            std::ofstream out(file);
            out << bad;
        }
        testsupport::PlcSimOptions options = testsupport::PlcSimAt(10);
        options.extraArgs = {"--config", file};
        testsupport::PlcSimProcess refused(options);
        EXPECT_FALSE(refused.IsRunning()) << bad;
    }
}

// The industrial clamp has no pivot: its open end sensor is the pivot's over-chuck sensor, which
// follows the clamp and, on its way, shows neither end. The plain clamp's pivot keeps its own.
class PlcSimIndustrialClamp : public plcsimtest::PlcSimTest {
protected:
    void SetUp() override {
        {
            std::ofstream out(kConfig);
            out << "industrial-clamp = 1\n";
        }
        Start(10, 1.0, {"--config", kConfig});
    }
    static constexpr const char* kConfig = "plcsim-industrial.conf";
};

TEST_F(PlcSimIndustrialClamp, TheOpenClampReadsOverTheChuck) {
    ASSERT_TRUE(WaitPlc([&] { return Result(61) == 0; }, 500)) << "closed after a cold start";
    for (const int value : {1, 0, 1}) {
        ASSERT_EQ(Request(56, value), 0);
        ASSERT_TRUE(WaitPlc([&] { return Result(61) == value; }, 2000)) << "clamp " << value;
        EXPECT_EQ(Result(56), value);
    }
    // Configured as neither 0 nor 1, the key is refused.
    {
        std::ofstream out(std::string("bad-") + kConfig);
        out << "industrial-clamp = yes\n";
    }
    testsupport::PlcSimOptions options = testsupport::PlcSimAt(10);
    options.extraArgs = {"--config", std::string("bad-") + kConfig};
    testsupport::PlcSimProcess refused(options);
    EXPECT_FALSE(refused.IsRunning());
}

TEST_F(PlcSimRequests, ThePlainClampLeavesThePivotAlone) {
    ASSERT_EQ(Request(56, 1), 0);
    ASSERT_TRUE(WaitPlc([&] { return Result(56) == 1; }, 2000));
    EXPECT_EQ(Result(61), 0);
}

// The lens at the chuck is sensed through the chuck's vacuum, and goes with it.
TEST_F(PlcSimRequests, TheLensAtTheChuckGoesWithTheVacuum) {
    ASSERT_EQ(plc->Control("<Workpiece kind=\"lens\"/>"), "<Ok/>");
    EXPECT_EQ(Info(86), 0);
    ASSERT_EQ(Request(129, 1), 0);
    ASSERT_TRUE(WaitPlc([&] { return Info(86) == 1; }, 500));
    ASSERT_EQ(Request(129, 0), 0);
    ASSERT_TRUE(WaitPlc([&] { return Info(86) == 0; }, 500)) << "vacuum off: no lens sensed";
    ASSERT_EQ(plc->Control("<Workpiece kind=\"none\"/>"), "<Ok/>");
    ASSERT_EQ(Request(129, 1), 0);
    ASSERT_TRUE(WaitPlc([&] { return Result(129) == 1; }, 500));
    EXPECT_EQ(Info(86), 0) << "vacuum on an empty chuck";
}

// The demo workpiece, as an operator handles lenses: laid into the empty chuck when the front
// door closes after it was open, or when the lens clamp closes on nothing; taken out at the next
// opening of the door once a program has cut it (the spindle turned while a program ran), and a
// fresh one laid in at the close after. A lens read by request 131 tells the chuck's content.
class PlcSimDemoWorkpiece : public plcsimtest::PlcSimTest {
protected:
    void SetUp() override {
        {
            std::ofstream out(kConfig);
            out << "demo-workpiece.ct = 4.5\ndemo-workpiece = lens\n"
                   "demo-workpiece.front-radius = 132.5\n";
        }
        Start(10, 1.0, {"--config", kConfig});
    }
    bool LensInChuck() {
        EXPECT_EQ(Request(131), 0);
        return Info(87) == 1;
    }
    void Door(int closed) {
        ASSERT_EQ(Request(52, closed), 0);
        ASSERT_TRUE(WaitPlc([&] { return Status(52) == closed && Result(52) == closed; }, 3000));
    }
    void Clamp(int open) {
        ASSERT_EQ(Request(56, open), 0);
        ASSERT_TRUE(WaitPlc([&] { return Result(56) == open && Status(56) == open; }, 2000));
    }
    static constexpr const char* kConfig = "plcsim-demo.conf";
};

TEST_F(PlcSimDemoWorkpiece, PlacedByTheDoorOrTheClampAndTakenOutOnceCut) {
    EXPECT_FALSE(LensInChuck()) << "nothing before the operator's hand";
    Door(1);
    EXPECT_TRUE(LensInChuck()) << "the door opened (at start) and closed";
    // Opened and closed again without a cut, the lens stays.
    Door(0);
    EXPECT_TRUE(LensInChuck());
    Door(1);
    // A program that turns the spindle over the lens cuts it: the next opening takes it out.
    WriteProgram("Cut", "S8000\nM209\nG01 X10 F600\nS0\nM209\nM30\n");
    DrivesOn();
    ASSERT_EQ(RunProgram("Cut", 20000), 3) << LastError();
    EXPECT_TRUE(LensInChuck()) << "still in the chuck while the door is closed";
    Door(0);
    EXPECT_FALSE(LensInChuck()) << "the cut lens is taken out";
    // The clamp closing on the empty chuck lays a fresh lens in: the configured one.
    Clamp(1);
    EXPECT_FALSE(LensInChuck());
    Clamp(0);
    EXPECT_TRUE(LensInChuck());
    Door(1);
    EXPECT_TRUE(LensInChuck());

    // A lens the control port puts in replaces it; the probe reads the configured thickness of
    // the demo lens otherwise (not checked here: the probing tests cover the faces).
    ASSERT_EQ(plc->Control("<Workpiece kind=\"none\"/>"), "<Ok/>");
    EXPECT_FALSE(LensInChuck());
}

// The probe unit lowered (a probing stopped by an E-stop leaves it so, the lens taken out by
// hand): the door's close lays no lens between its tips; once the unit is raised it does again.
TEST_F(PlcSimDemoWorkpiece, NoLensIsLaidInWhileTheProbeUnitIsLowered) {
    Door(1);
    ASSERT_TRUE(LensInChuck());
    ASSERT_EQ(Request(65, 1), 0);
    ASSERT_TRUE(WaitPlc([&] { return Result(65) == 1; }, 3000)) << "the unit lowered";
    ASSERT_EQ(plc->Control("<Workpiece kind=\"none\"/>"), "<Ok/>");
    Door(0);
    Door(1);
    EXPECT_FALSE(LensInChuck()) << "no lens between the lowered tips";
    ASSERT_EQ(Request(65, 0), 0);
    ASSERT_TRUE(WaitPlc([&] { return Result(65) == 0; }, 3000)) << "the unit raised";
    Door(0);
    Door(1);
    EXPECT_TRUE(LensInChuck());
}

// A demo workpiece the configuration names must be a workpiece: an unknown kind, a parameter
// it lacks, a value that is not a number, or parameters without a kind are refused at start.
TEST(PlcSimDemoWorkpieceConfig, AnUnknownKindOrParameterIsRefused) {
    for (const char* bad :
         {"demo-workpiece = disk\n", "demo-workpiece = lens\ndemo-workpiece.radius = 3\n",
          "demo-workpiece = lens\ndemo-workpiece.ct = thick\n", "demo-workpiece.ct = 4\n"}) {
        const std::string file = "plcsim-bad-demo.conf";
        {
            std::ofstream out(file);
            out << bad;
        }
        testsupport::PlcSimOptions options = testsupport::PlcSimAt(10);
        options.extraArgs = {"--config", file};
        testsupport::PlcSimProcess refused(options);
        EXPECT_FALSE(refused.IsRunning()) << bad;
    }
}

// At a holder of the tool store the spindle's tool follows the vice: opened there it stays in
// the holder, closed there on an empty spindle the spindle takes the holder's tool. Elsewhere the
// vice leaves the spindle's tool alone.
TEST_F(PlcSimTools, TheSpindlesToolFollowsTheViceAtAHolder) {
    DrivesOn();
    const auto moveTo = [&](int axis, double target) {
        ASSERT_EQ(Request(45, axis, target, "", 2, 200.0), 0);
        ASSERT_TRUE(WaitPlc(
            [&] { return Status(45) == 0 && std::fabs(IstPos(axis) - target) < 0.001; }, 5000));
    };
    const auto vice = [&](int open) {
        ASSERT_EQ(Request(57, open), 0);
        ASSERT_TRUE(WaitPlc([&] { return Result(57) == open; }, 2000));
    };
    ASSERT_EQ(Request(51, 2), 0);
    // Holder 2 of the default geometry.
    moveTo(0, 181.88);
    moveTo(1, 0.4);
    moveTo(2, 104.12);
    vice(1);
    EXPECT_EQ(Info(51), 0) << "opened at its holder, the tool stays there";
    vice(0);
    EXPECT_EQ(Info(51), 2) << "closed at a full holder, the spindle takes its tool";
    vice(1);
    ASSERT_EQ(plc->Control("<Tool holder=\"2\" present=\"0\"/>"), "<Ok/>");
    vice(0);
    EXPECT_EQ(Info(51), 0) << "closed at an empty holder, the spindle stays empty";
    ASSERT_EQ(Request(51, 3), 0);
    moveTo(2, 69.12);
    vice(1);
    EXPECT_EQ(Info(51), 3) << "away from the holders the tool stays in the open vice";
}

TEST_F(PlcSimTools, TheOperatorPutsToolsIntoTheOpenViceAndHoldsTheToolSensorDown) {
    EXPECT_NE(plc->Control("<Vice tool=\"2\"/>").find("closed"), std::string::npos);
    ASSERT_EQ(Request(57, 1), 0);
    ASSERT_TRUE(WaitPlc([&] { return Result(57) == 1; }, 2000));
    ASSERT_EQ(plc->Control("<Vice tool=\"0\"/>"), "<Ok/>");
    EXPECT_TRUE(WaitPlc([&] { return Info(51) == 0; }, 50)) << "the tool was taken out";
    ASSERT_EQ(plc->Control("<Vice tool=\"2\"/>"), "<Ok/>");
    EXPECT_TRUE(WaitPlc([&] { return Info(51) == 2; }, 50)) << "tool 2 put in: " << Info(51);
    EXPECT_NE(plc->Control("<Vice tool=\"3\"/>").find("holds"), std::string::npos);
    EXPECT_NE(plc->Control("<Vice tool=\"8\"/>").find("Error"), std::string::npos);

    EXPECT_EQ(Info(67), 0);
    ASSERT_EQ(plc->Control("<ToolSensor pressed=\"1\"/>"), "<Ok/>");
    EXPECT_TRUE(WaitPlc([&] { return Info(67) == 1; }, 50)) << "held down";
    ASSERT_EQ(plc->Control("<ToolSensor pressed=\"0\"/>"), "<Ok/>");
    EXPECT_TRUE(WaitPlc([&] { return Info(67) == 0; }, 50)) << "let go";
}

TEST_F(PlcSimRequests, ErrorsQueueUntilTheServerTakesThemAndAcknowledgeEndsTheErrorState) {
    for (int n = 1; n <= 3; ++n)
        ASSERT_EQ(plc->Control("<Error number=\"" + std::to_string(9100 + n) + "\"/>"), "<Ok/>");
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(WaitPlc([&] { return client.ReadI32("BRErrorSync", 0) == 1; }, 200));
        EXPECT_EQ(I32At(client.ReadVariable("BRError"), 0), 9100 + n) << "in order";
        ASSERT_EQ(client.WriteI32("BRErrorSync", 0), 0);
    }
    EXPECT_EQ(Info(66), 1);
    ASSERT_EQ(Request(0, 2), 0);
    EXPECT_EQ(Info(66), 0);
}

}  // namespace
