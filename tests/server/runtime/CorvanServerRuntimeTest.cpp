// CorvanServer through its exports against plcsim: connection and callbacks, Execute and the
// command queue, the single actions with their state predicates, parameters and timers, motion,
// and the server configuration file.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "CorvanServerFixture.h"
#include "server/runtime/CorvanActions.h"
#include "server/runtime/CorvanCommands.h"
#include "server/runtime/CorvanRuntime.h"

using testsupport::CorvanServerFixture;
using testsupport::HostReport;
using testsupport::HostReports;

namespace {

class CorvanServerRuntime : public CorvanServerFixture {};

TEST_F(CorvanServerRuntime, ConnectsOnceReadsThePlcVersionAndClosesWithOneConnection) {
    Connect();
    EXPECT_EQ(OpenConnection(2), 0);  // already connected: nothing again
    int32_t a = -1, b = -1, c = -1, d = -1;
    GetPlcVersion(&a, &b, &c, &d);
    EXPECT_EQ(std::vector<int32_t>({a, b, c, d}), std::vector<int32_t>({0, 27, 44, 32}));
    // Mode 2 sends the A-axis limits -130/40 and no spindle type; plcsim logs a request when its
    // task has taken it.
    ASSERT_TRUE(WaitFor([&] { return !Requests(122).empty(); })) << "request 122 logged";
    // The command thread and the status listener run.
    const uint32_t passes = GetCommandThreadCount();
    EXPECT_TRUE(WaitFor([&] { return GetCommandThreadCount() > passes + 2; }));
    EXPECT_TRUE(WaitFor([] { return GetStatusListenerThreadCount() > 0; }));
    // Once, even after several passes of the threads.
    const auto limits = Requests(122);
    ASSERT_EQ(limits.size(), 1u);
    EXPECT_NE(limits[0].find("p2=\"-130.000\""), std::string::npos) << limits[0];
    EXPECT_TRUE(Requests(121).empty());

    EXPECT_EQ(CloseConnection(), 0);
    EXPECT_EQ(GetCommandThreadCount(), 0u);
    // Closing again: 301, and the host hears of it through a message box.
    EXPECT_EQ(CloseConnection(), 301);
    EXPECT_TRUE(WaitForReport(-1, 301)) << ReportsText();
}

TEST_F(CorvanServerRuntime, ExecuteAnswersWithoutAConnectionAndRefusesUnknownTypes) {
    // Before OpenConnection nothing can be queued; reset and stop say so too.
    for (uint8_t type : {0, 4, 5, 27})
        EXPECT_EQ(Execute(type, 0, "x"), 101) << int{type};
    for (uint8_t type : {16, 24, 29, 255})
        EXPECT_EQ(Execute(type, 0, nullptr), 100) << int{type};
    EXPECT_EQ(Execute(2, 0, nullptr), 0);
    Connect();
    for (uint8_t type : {16, 24, 29})
        EXPECT_EQ(Execute(type, 0, nullptr), 100) << int{type};
    EXPECT_EQ(GetCommandQueueCount(), 0);
}

// A known command whose parameter names no action could never end: it is refused when it is
// prepared (a box and CMD_ERROR with 115), and the queue takes the next command.
TEST_F(CorvanServerRuntime, ACommandWithoutAnActionForItsParameterIsRefusedAndTheQueueGoesOn) {
    Connect();
    const struct {
        uint8_t type;
        int32_t parameter;
    } cases[] = {{13, 4}, {19, 7}};  // vacuum 0..3, automation commands 0..6, 50, 51
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.type});
        HostReports::Instance().Clear();
        ASSERT_EQ(Execute(c.type, c.parameter, nullptr), 0);
        EXPECT_TRUE(WaitForReport(4, c.type)) << ReportsText();
        EXPECT_TRUE(WaitForReport(-1, 115)) << ReportsText();
        EXPECT_EQ(CountReports(3), 0) << ReportsText();
        EXPECT_TRUE(WaitFor([] { return GetCommandQueueCount() == 0; }));
    }
    HostReports::Instance().Clear();
    ASSERT_EQ(Execute(13, 1, nullptr), 0);
    EXPECT_TRUE(WaitForReport(3, 13)) << ReportsText();
}

// A command whose action is held at its start (as closing the tool store is during a tool
// change) and never starts still ends: its next pass reports CMD_ERROR with 104 to the host and
// ends the command as failed, so the queue never waits on it for good.
TEST_F(CorvanServerRuntime, ACommandWhoseActionNeverStartedEndsWithCmdError104) {
    Connect();
    using Corvan::TCorvanRequestAction;
    TCorvanRequestAction::TDef held;
    held.hold = [] { return true; };
    Corvan::TCorvanCommand command(Corvan::hcToolStorage, 0, "");
    command.FAction = std::make_unique<TCorvanRequestAction>("Held", 0, held);
    command.FPrepared = true;
    std::string error;
    ASSERT_EQ(command.Start(error), 0) << error;
    EXPECT_EQ(command.FAction->Status(), Corvan::hasUnknown);
    EXPECT_EQ(command.Update(), Corvan::hcsError);
    HostReport failed;
    ASSERT_TRUE(WaitForReport(4, Corvan::hcToolStorage, &failed)) << ReportsText();
    EXPECT_EQ(failed.text, command.Description() + " ended in an unknown state.");
    EXPECT_EQ(CountReports(3), 0) << ReportsText();
}

// An export call holds the runtime it reached for its whole length: the library's end (or a
// restart) on another thread finishes it and takes it away, but the call still reads the object
// it holds, and the object goes only with the last holder.
TEST_F(CorvanServerRuntime, ARuntimeHeldByAnExportCallOutlivesTheLibrarysEnd) {
    Connect();
    std::shared_ptr<Corvan::TCorvanRuntime> held = Corvan::HoldRuntime();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held.get(), Corvan::CurrentRuntime());
    held->Probe.Change([](Corvan::TCorvanProbeValues& v) { v.FZ0 = 4.25; });
    EXPECT_EQ(GetZ0(), 4.25);
    Corvan::CorvanLibraryFinish();
    EXPECT_EQ(Corvan::CurrentRuntime(), nullptr);
    EXPECT_EQ(Corvan::HoldRuntime(), nullptr);
    EXPECT_EQ(GetZ0(), 0.0) << "an export without a runtime answers its default";
    EXPECT_FALSE(held->Flags.ServerActive.load()) << "the runtime was finished";
    EXPECT_EQ(held->Probe.Get().FZ0, 4.25) << "the held runtime is still there";
    EXPECT_EQ(held->PlcView.load(), nullptr);
    EXPECT_EQ(held.use_count(), 1) << "the last holder";
    held.reset();
    StartLibrary();
}

// Negative pauses of the server's threads in its configuration file are taken as none: the
// threads keep running and commands are carried out.
TEST_F(CorvanServerRuntime, NegativeThreadPausesInTheConfigurationAreTakenAsNone) {
    Corvan::CorvanLibraryFinish();
    std::ofstream(folder + "/CorvanServer.ini")
        << "[Options]\nStatusListenerThreadSleep=-5\nCommandThreadSleep=-5\n"
           "NCStatusListenerThreadSleep=-5\n";
    StartLibrary();
    Connect();
    const uint32_t passes = GetCommandThreadCount();
    EXPECT_TRUE(WaitFor([&] { return GetCommandThreadCount() > passes + 2; }));
    const uint32_t listened = GetStatusListenerThreadCount();
    EXPECT_TRUE(WaitFor([&] { return GetStatusListenerThreadCount() > listened + 2; }));
    ASSERT_EQ(Execute(13, 1, nullptr), 0);
    EXPECT_TRUE(WaitForReport(3, 13)) << ReportsText();
    TurnOnDrives();
    ASSERT_TRUE(WaitFor([] { return IsDrivesOn() != 0; }));
    WriteProgram("Short", "G01 X2 F6000\nM30\n");
    ASSERT_EQ(Execute(27, 0, "Short"), 0);
    EXPECT_TRUE(WaitForReport(3, 27)) << ReportsText();
}

TEST_F(CorvanServerRuntime, OpenConnectionWithoutThePlcAnswersRefusedAndQueuesNothing) {
    plc.reset();
    const int32_t result = OpenConnection(2);
    EXPECT_TRUE(result == 1 || result == 300) << result;
    EXPECT_EQ(Execute(5, 1, nullptr), 101);
    EXPECT_EQ(GetCommandThreadCount(), 0u);
}

// Each command kind of Execute that carries one action: the machine reaches its state and the
// host hears CMD_OK with the command type.
struct ExecuteCase {
    uint8_t type;
    int32_t parameter;
    const char* description;
    std::function<bool()> reached;
};

TEST_F(CorvanServerRuntime, EachActionCommandReachesItsStateAndReportsCmdOk) {
    Connect();
    const std::vector<ExecuteCase> cases = {
        {17, 0, "Open door", [] { return IsFrontDoorOpen() != 0; }},
        {14, 1, "Open lens clamp", [] { return IsLensClampOpen() != 0; }},
        {14, 0, "Close lens clamp", [] { return IsLensClampClosed() != 0; }},
        {12, 1, "Mist on", [] { return GetPLCRequestResult(60) == 1; }},
        {12, 0, "Mist off", [] { return GetPLCRequestResult(60) == 0; }},
        {13, 1, "Vacuum on", [] { return GetPLCRequestResult(64) == 1; }},
        {13, 0, "Vacuum off", [] { return GetPLCRequestResult(64) == 0; }},
        {8, 1, "Open tool clamp", [] { return IsSpindleClampOpen() != 0; }},
        {8, 0, "Close tool clamp", [] { return IsSpindleClampClosed() != 0; }},
        {6, 3, "Tool number (3)", [] { return GetPLCInfo(51) == 3; }},
        {5, 1, "Open tool storage", [] { return IsToolStoreOpen() != 0; }},
        {5, 0, "Close tool storage", [] { return IsToolStoreClosed() != 0; }},
        {17, 1, "Close door", [] { return IsFrontDoorClosed() != 0; }},
        {11, 1, "Spindle on", [] { return IsSpindleOn() != 0; }},
        {11, 0, "Spindle off", [] { return IsSpindleOff() != 0; }},
    };
    for (const ExecuteCase& c : cases) {
        SCOPED_TRACE(c.description);
        HostReports::Instance().Clear();
        ASSERT_EQ(Execute(c.type, c.parameter, nullptr), 0);
        HostReport done;
        ASSERT_TRUE(WaitForReport(3, c.type, &done)) << ReportsText();
        EXPECT_EQ(done.text, c.description);
        EXPECT_TRUE(WaitFor(c.reached));
        EXPECT_EQ(CountReports(4), 0) << ReportsText();
    }
    EXPECT_TRUE(WaitFor([] { return GetCommandQueueCount() == 0; }));
}

// The single actions answer the handshake at once; the cached predicates follow the machine.
struct SingleActionCase {
    const char* name;
    int32_t (*action)();
    CorvanBool (*reached)();
};

TEST_F(CorvanServerRuntime, SingleActionsAreTakenAndTheirPredicatesFollow) {
    Connect();
    const std::vector<SingleActionCase> cases = {
        {"OpenFrontDoor", OpenFrontDoor, IsFrontDoorOpen},
        {"CloseFrontDoor", CloseFrontDoor, IsFrontDoorClosed},
        {"OpenLensClamp", OpenLensClamp, IsLensClampOpen},
        {"CloseLensClamp", CloseLensClamp, IsLensClampClosed},
        {"PivotLensClampOverChuck", PivotLensClampOverChuck, IsPivotLensClampOverChuck},
        {"PivotLensClampOpen", PivotLensClampOpen, IsPivotLensClampOpen},
        {"OpenToolStore", OpenToolStore, IsToolStoreOpen},
        {"ExtendToolStore", ExtendToolStore, IsToolStoreExtended},
        {"RetractToolStore", RetractToolStore, IsToolStoreRetracted},
        {"CloseToolStore", CloseToolStore, IsToolStoreClosed},
        {"OpenSpindleClamp", OpenSpindleClamp, IsSpindleClampOpen},
        {"CloseSpindleClamp", CloseSpindleClamp, IsSpindleClampClosed},
        {"LowerProbe", LowerProbe, IsProbeLowered},
        {"OpenProbes", OpenProbes, IsUpperProbeOpen},
        {"CloseProbes", CloseProbes, IsUpperProbeClosed},
        {"RaiseProbe", RaiseProbe, IsProbeRaised},
        {"EnableRemote", EnableRemote, IsRemoteEnabled},
    };
    for (const SingleActionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.action(), 0);
        EXPECT_TRUE(WaitFor([&] { return c.reached() != 0; }));
    }
    EXPECT_EQ(DisableRemote(), 0);
    EXPECT_TRUE(WaitFor([] { return IsRemoteEnabled() == 0; }));
    // Every single request is in plcsim's log, taken.
    EXPECT_FALSE(Requests(52).empty());
}

TEST_F(CorvanServerRuntime, SingleActionsWithoutAConnectionAnswerPlcNotAvailable) {
    EXPECT_NE(OpenFrontDoor(), 0);
    EXPECT_TRUE(Requests(52).empty());
}

TEST_F(CorvanServerRuntime, MotionExportsHomeAndMoveAnAxis) {
    Connect();
    TurnOnDrives();
    ASSERT_TRUE(WaitFor([] { return IsDrivesOn() != 0; }));
    EXPECT_TRUE(HomeAxis(0));
    ASSERT_TRUE(WaitFor([] { return IsAxisHome(0) != 0; })) << ReportsText();
    AbsoluteMove(0, 25.0, 175.0, 0.0);
    ASSERT_TRUE(WaitFor([] { return std::fabs(GetAxisPosition(0) - 25.0) < 1e-3; }))
        << GetAxisPosition(0);
    EXPECT_TRUE(WaitFor([] { return IsMoveAxisActive() == 0; }));
    // A jog runs until a speed of 0 stops it.
    VelocityMove(1, 50.0, 0.0);
    int32_t axis = -1, mode = 0;
    EXPECT_TRUE(WaitFor([&] {
        GetVelocityMoveStatus(&axis, &mode);
        return axis == 1 && mode != 0;
    }));
    VelocityMove(1, 0.0, 0.0);
    EXPECT_TRUE(WaitFor([&] {
        GetVelocityMoveStatus(&axis, &mode);
        return axis == -1 && mode == 0;
    }));
}

// Parameters of the server's configuration: each getter answers what its setter stored. At
// unload the server, tool and probe settings go to "CorvanServer.ini"; a new start in the
// host's mode reads the server and probe settings back (tool settings and the calibration
// position come from the host there, not from the file).
struct RealParameter {
    const char* name;
    void (*set)(double);
    double (*get)();
    double value;
    bool keptInTheFile;
};

TEST_F(CorvanServerRuntime, ParametersRoundTripThroughTheServerConfigurationFile) {
    Connect();
    const std::vector<RealParameter> reals = {
        {"Z0", SetZ0, GetZ0, 2.75, true},
        {"CalibrationSpeed", SetCalibrationSpeed, GetCalibrationSpeed, 3.5, true},
        {"FactorZAnalogUpper", SetFactorZAnalogUpper, GetFactorZAnalogUpper, 0.0015, true},
        {"CAxisLoadPos", SetCAxisLoadPos, GetCAxisLoadPos, 45.5, true},
        {"Tool1PositionX", SetTool1PositionX, GetTool1PositionX, 101.5, false},
        {"SensorZPosition", SetSensorZPosition, GetSensorZPosition, -12.25, false},
        {"XBias", SetXBias, GetXBias, 0.125, false},
        {"ProbeCalibPosX", SetProbeCalibPosX, GetProbeCalibPosX, 180.5, false},
        {"ThinLensThreshold", SetThinLensThreshold, GetThinLensThreshold, 1.5, false},
    };
    for (const RealParameter& p : reals) {
        p.set(p.value);
        EXPECT_DOUBLE_EQ(p.get(), p.value) << p.name;
    }
    SetProbeType(2);
    EXPECT_EQ(GetProbeType(), 2);
    SetDefaultTool(4);
    EXPECT_EQ(GetDefaultTool(), 4);
    SetToolLength(3, 12.5);
    SetToolLength(9, 99.0);  // not a tool: nothing changes
    EXPECT_DOUBLE_EQ(GetToolLength(3), 12.5);
    EXPECT_DOUBLE_EQ(GetToolLength(9), 0.0);
    SetResetPos(2, -5.5);
    EXPECT_DOUBLE_EQ(GetResetPos(2), -5.5);

    EXPECT_EQ(CloseConnection(), 0);
    Corvan::CorvanLibraryFinish();
    std::ifstream file(folder + "/CorvanServer.ini");
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("ToolLength3=12.5"), std::string::npos) << text;
    EXPECT_NE(text.find("Z0=2.75"), std::string::npos) << text;

    StartLibrary();
    Connect();
    for (const RealParameter& p : reals) {
        if (p.keptInTheFile) {
            EXPECT_DOUBLE_EQ(p.get(), p.value) << p.name;
        }
    }
    EXPECT_EQ(GetProbeType(), 2);
    EXPECT_DOUBLE_EQ(GetResetPos(2), -5.5);
}

TEST_F(CorvanServerRuntime, AChangedTimerIsDownloadedToThePlcAtOnce) {
    Connect();
    SetLensClampTime(1234);
    EXPECT_TRUE(WaitFor([&] { return plc->Get("var=\"BRTimer\" index=\"12\"") == "1234"; }))
        << plc->Get("var=\"BRTimer\" index=\"12\"");
    SetChuckPressure(40);
    EXPECT_TRUE(WaitFor([] { return GetPLCRequestResult(66) == 40; }));
}

TEST_F(CorvanServerRuntime, RawPlcRequestsAreSentAndLogged) {
    Connect();
    EXPECT_TRUE(SendPLCRequest(51, 5, 0.0, "", 0, 0.0));
    EXPECT_TRUE(WaitFor([] { return GetPLCInfo(51) == 5; }));
    EXPECT_EQ(GetPLCRequestStatus(300), 0);
    EXPECT_EQ(GetPLCInfo(-1), 0);
    std::string text;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= 13 && name.compare(name.size() - 13, 13, "CorvanLog.txt") == 0) {
            std::ifstream log(entry.path());
            text.append(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
        }
    }
    EXPECT_NE(text.find("SendPLCRequest"), std::string::npos) << text;
}

// A host that keeps the library loaded between connections opens one again after closing it: to
// the same PLC, and then, from another data folder, to another plcsim whose settings only that
// folder holds. Each new connection answers requests; the host's callbacks stay registered.
TEST_F(CorvanServerRuntime, OpensAgainAfterACloseWithTheSettingsOfTheCurrentFolder) {
    Connect();
    EXPECT_EQ(CloseConnection(), 0);
    Connect();
    EXPECT_TRUE(SendPLCRequest(51, 6, 0.0, "", 0, 0.0));
    EXPECT_TRUE(WaitFor([] { return GetPLCInfo(51) == 6; }));
    EXPECT_EQ(CloseConnection(), 0);
    plc.reset();

    const std::string first = folder;
    folder = first + "/again";
    ncFolder = folder + "/mnt";
    std::filesystem::create_directories(ncFolder);
    std::filesystem::current_path(folder);
    testsupport::PlcSimOptions options = testsupport::PlcSimAt(kScale, NcTimeFactor());
    options.ncDir = ncFolder;
    plc = std::make_unique<testsupport::PlcSimProcess>(options);
    ASSERT_TRUE(plc->IsRunning()) << plc->Failure();
    ASSERT_TRUE(plc->WaitUntilRunning());
    WriteSettings(plc->PviPort());
    HostReports::Instance().Clear();
    Connect();
    EXPECT_TRUE(SendPLCRequest(51, 7, 0.0, "", 0, 0.0));
    EXPECT_TRUE(WaitFor([] { return GetPLCInfo(51) == 7; }));
    EXPECT_EQ(Requests(51).size(), 1u);
    EXPECT_TRUE(WaitForReport(5, 0)) << ReportsText();
    // The server's files follow the folder: its log is the new folder's.
    EXPECT_TRUE(std::filesystem::exists(folder + "/logs")) << folder;
}

// What the PLC reports on its own reaches the host: status changes as UPDATE, one START per press
// of the start button, PLC errors as RUNTIME ERROR (the axis named in the text, the number kept
// in every later status), and information errors only as a message box.
TEST_F(CorvanServerRuntime, PlcEventsReachTheHostThroughTheStatusListenerAndTheErrorHandler) {
    Connect();
    ASSERT_TRUE(WaitForReport(5, 0)) << ReportsText();
    const auto updates = [] {
        std::vector<std::string> texts;
        for (const HostReport& r : Reports()) {
            if (r.function == 5)
                texts.push_back(r.text);
        }
        return texts;
    };

    HostReports::Instance().Clear();
    plc->Control("<Set var=\"BRInfo\" index=\"3\" value=\"50\"/>");
    ASSERT_TRUE(WaitFor([&] { return !updates().empty(); })) << ReportsText();
    EXPECT_NE(updates().back().find(";FEEDRATE=50;"), std::string::npos) << updates().back();

    for (int press = 0; press < 2; ++press) {
        plc->Control("<Button name=\"start\" pressed=\"1\"/>");
        ASSERT_TRUE(WaitFor([&] { return CountReports(6) == press + 1; })) << ReportsText();
        // Held down while the listener makes passes: a held button is one press.
        const uint32_t held = GetStatusListenerThreadCount();
        ASSERT_TRUE(WaitFor([&] { return GetStatusListenerThreadCount() >= held + 2; }));
        plc->Control("<Button name=\"start\" pressed=\"0\"/>");
        // The listener has seen the release once a whole pass began after the server saw it.
        ASSERT_TRUE(WaitFor([] { return IsStartPressed() == 0; }));
        const uint32_t passes = GetStatusListenerThreadCount();
        ASSERT_TRUE(WaitFor([&] { return GetStatusListenerThreadCount() >= passes + 2; }));
        EXPECT_EQ(CountReports(6), press + 1);
    }

    HostReports::Instance().Clear();
    plc->Control("<Error number=\"305\" source=\"2\" text=\"Axis Index  2 lag error\"/>");
    HostReport error;
    ASSERT_TRUE(WaitForReport(7, 305, &error)) << ReportsText();
    EXPECT_EQ(error.text, "Z axis: Axis Index  2 (Z) lag error");
    ASSERT_TRUE(WaitFor([&] {
        const auto texts = updates();
        return !texts.empty() && texts.back().rfind("ERROR=305;", 0) == 0;
    })) << ReportsText();
    EXPECT_EQ(AcknowledgeErrors(), 0);

    HostReports::Instance().Clear();
    plc->Control("<Error number=\"7100\" source=\"101\" text=\"Lubrication due\"/>");
    EXPECT_TRUE(WaitForReport(-1, 7100)) << ReportsText();
    // The listener has made whole passes since the message box: still no RUNTIME ERROR.
    const uint32_t passes = GetStatusListenerThreadCount();
    ASSERT_TRUE(WaitFor([&] { return GetStatusListenerThreadCount() >= passes + 2; }));
    EXPECT_EQ(CountReports(7), 0) << ReportsText();
}

}  // namespace
