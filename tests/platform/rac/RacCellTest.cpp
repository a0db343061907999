// The cell's main cycle as the edger meets it at machine start, and the commands the cell gives
// the edger and the job-data machine, played against a scripted edger.

#include <gtest/gtest.h>

#include "tests/platform/rac/RacFixture.h"

namespace {

using ractest::RacTest;
using ractest::ScriptedEdger;
using testsupport::RacTestClient;

// Looks at the cell from the edger's side. The RacCell tests watch the main cycle's variables,
// send it commands and compare the notifications in the order they came. The RacScenario tests
// start scenarios or single sends through the cell's control requests, mostly with a scripted
// edger connected, and compare what it took or what the variables hold. In both directions a
// command is an id with its parameters plus the flag newCommand: the sender sets the flag to true
// and the receiver takes the command by setting it back to false.
constexpr unsigned kMainState = 19;
// The ids are handed in with the watches and come back in each notification, which is how the
// tests tell states from flags. They have to differ from each other.
constexpr unsigned kMainNewCommand = 30;

class RacCell : public RacTest {
protected:
    // Both tests call this before Connect. The first notification then brings the state the cycle
    // is already in, so the list of states begins with that one.
    void WatchMainCycle() {
        ASSERT_EQ(rac.WatchString("/cycle/Main/status/CycleState", kMainState), 0);
        ASSERT_EQ(rac.WatchBool("/cycle/Main/command/newCommand", kMainNewCommand), 0);
        ASSERT_EQ(rac.StartWatchingInt("/cycle/Main/command/commandId", 0, nullptr), 0);
    }
    // The id is written before the flag, because the flag is what makes the cell act. The other
    // way round it could take the command with the previous id.
    void SendMainCommand(int id) {
        ASSERT_EQ(rac.SendInt("/cycle/Main/command/commandId", id), 0);
        ASSERT_EQ(rac.SendBool("/cycle/Main/command/newCommand", true), 0);
    }
    // Gives the whole history since the start, not just the latest state, so the tests wait for
    // the list to reach a length.
    std::vector<std::string> MainStates() {
        std::vector<std::string> states;
        for (const auto& note : rac.Notifications()) {
            if (note.id == kMainState)
                states.push_back(std::get<std::string>(note.value));
        }
        return states;
    }
};

TEST_F(RacCell, ResetRunsThroughResettingToReadyAfterTwoSecondsOfCellTime) {
    constexpr double kScale = 20;
    Start(kScale);
    WatchMainCycle();
    Connect();
    ASSERT_TRUE(RacTestClient::WaitFor([&] { return MainStates().size() == 1; }, 3000));
    EXPECT_EQ(MainStates().front(), "WAIT_FOR_RESET");

    // The cell's time is the rig's.
    const int64_t sent = simtime::NowMicros();
    // The time was taken before the command went out, so the measured span includes all of the
    // cell's wait and the check for at least 2 s cannot fail through a late start.
    SendMainCommand(9998);
    ASSERT_TRUE(WaitCell([&] { return MainStates().size() == 3; }, 4000));
    const int64_t cellMicros = simtime::NowMicros() - sent;
    EXPECT_EQ(MainStates(), (std::vector<std::string>{"WAIT_FOR_RESET", "RESETTING", "READY"}));
    EXPECT_GE(cellMicros, 2000000) << "READY not before 2000 ms of cell time";
    // The command was taken first: the flag the edger set came back false before RESETTING.
    const auto notes = rac.Notifications();
    // Flag and state changes go into one list, since the order between the two variables is what
    // matters here. The "true" is the edger's own write, reported back to it.
    std::vector<std::string> order;
    for (const auto& note : notes) {
        if (note.id == kMainNewCommand)
            order.push_back(std::get<bool>(note.value) ? "true" : "false");
        if (note.id == kMainState)
            order.push_back(std::get<std::string>(note.value));
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"WAIT_FOR_RESET", "true", "false", "RESETTING", "READY"}));
    // A reset from READY runs the same way.
    SendMainCommand(9998);
    // Three states from the first run plus RESETTING and READY from the second make 5.
    ASSERT_TRUE(WaitCell([&] { return MainStates().size() == 5; }, 4000));
    EXPECT_EQ(MainStates().back(), "READY");
}

TEST_F(RacCell, BlocklessStartIsRecordedAndTakenWithoutChangingTheMainCycle) {
    Start(20, "READY");
    WatchMainCycle();
    Connect();
    SendMainCommand(5000);
    // Two notifications are the set flag and its return to false, so at 2 the cell has taken the
    // command.
    ASSERT_TRUE(RacTestClient::WaitFor([&] { return rac.Count(kMainNewCommand) == 2; }, 3000));
    EXPECT_EQ(rac.Latest(kMainNewCommand), rac::Value(false));
    EXPECT_EQ(MainStates(), std::vector<std::string>{"READY"});
    EXPECT_NE(Log().find("cycle=\"Main\" id=\"5000\""), std::string::npos) << Log();
}

// Adds nothing to the fixture; it gives the scenario tests a suite name of their own.
class RacScenario : public RacTest {};

TEST_F(RacScenario, LensCommandsGoOneByOneEachInTheStateThatAwaitsIt) {
    Start(50);
    Connect();
    ScriptedEdger edger(rac);
    edger.Start("READY");
    ASSERT_EQ(cell->Control("<Run scenario=\"lens\" angle=\"12.5\" eye=\"2\" next-job=\"J42\"/>"),
              "<Ok/>");
    // Waits for the end of "running" and not for "done", so a scenario that fails ends the wait at
    // once and the next check shows its reason.
    ASSERT_TRUE(
        RacTestClient::WaitFor([&] { return cell->Get("scenario=\"lens\"") != "running"; }, 5000));
    EXPECT_EQ(cell->Get("scenario=\"lens\""), "done");
    const auto taken = edger.TakenCommands();
    ASSERT_EQ(taken.size(), 6u);
    // The order of the lens's way and not of the numbers: the three load commands 1005 to 1007
    // come before the unload group 1002 to 1004.
    const int ids[] = {1005, 1006, 1007, 1002, 1003, 1004};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(taken[i].id, ids[i]);
    EXPECT_EQ(taken[0].doubleA, 12.5) << "the load angle";
    EXPECT_EQ(taken[2].intA, 2) << "the eye";
    EXPECT_EQ(taken[2].stringA, "J42") << "the next job";
    EXPECT_EQ(taken[3].doubleA, 12.5) << "the unload angle";
    // Command 1007 carried "J42" two commands earlier. The empty string shows that the parameters
    // are written anew for each command.
    EXPECT_EQ(taken[4].stringA, "") << "no parameter left over from an earlier command";
    EXPECT_TRUE(edger.Discarded().empty()) << "no command came in a state that discards it";
    EXPECT_TRUE(RacTestClient::WaitFor([&] { return edger.State() == "READY"; }, 3000));
}

TEST_F(RacScenario, StartAndErrorWaitForTheirStatesAndCarryTheirParameters) {
    Start(50);
    Connect();
    ScriptedEdger edger(rac);
    // Starts in a state other than the one command 1001 waits for, so the scenario has to hold the
    // command back.
    edger.Start("PREPARE_AUTOMATION");
    ASSERT_EQ(cell->Control("<Run scenario=\"start\"/>"), "<Ok/>");
    SleepCell(2000);  // far inside the scenario's limit for a state
    EXPECT_EQ(cell->Get("scenario=\"start\""), "running") << "1001 waits for START_RAC";
    EXPECT_TRUE(edger.TakenCommands().empty());
    // Only this change of state releases the command; the scenario was started long before it.
    edger.Enter("START_RAC");
    ASSERT_TRUE(
        RacTestClient::WaitFor([&] { return cell->Get("scenario=\"start\"") == "done"; }, 5000));
    // Sent only after the first scenario is done, as a second one is refused while another runs on
    // the edger's commands.
    ASSERT_EQ(cell->Control("<Run scenario=\"error\" code=\"4711\"/>"), "<Ok/>");
    ASSERT_TRUE(
        RacTestClient::WaitFor([&] { return cell->Get("scenario=\"error\"") == "done"; }, 5000));
    const auto taken = edger.TakenCommands();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].id, 1001);
    EXPECT_EQ(taken[1].id, 1008);
    EXPECT_EQ(taken[1].intA, 4711);
    EXPECT_TRUE(
        RacTestClient::WaitFor([&] { return edger.State() == "RAC_ERROR_PROCESSED"; }, 3000));
}

TEST_F(RacScenario, JobDataIsAskedForByBarcodeAndRecordedBeforeItIsTaken) {
    Start(50);
    Connect();
    ScriptedEdger edger(rac);
    edger.Start("READY", "READY");
    ASSERT_EQ(cell->Control("<Run scenario=\"job\" barcode=\"123456\"/>"), "<Ok/>");
    ASSERT_TRUE(
        RacTestClient::WaitFor([&] { return cell->Get("scenario=\"job\"") != "running"; }, 5000));
    EXPECT_EQ(cell->Get("scenario=\"job\""), "done");
    const auto taken = edger.TakenCommands();
    ASSERT_EQ(taken.size(), 2u);
    // The barcode goes out with the first command, 2001; 2002 follows as a command of its own.
    EXPECT_EQ(taken[0].id, 2001);
    EXPECT_EQ(taken[0].stringA, "123456");
    EXPECT_EQ(taken[1].id, 2002);
    EXPECT_TRUE(RacTestClient::WaitFor([&] { return edger.JobState() == "READY"; }, 3000));
    const std::string log = Log();
    // One unbroken piece of the log line, so the order of the attributes and the form of the
    // numbers count too: 1.5 and not 1.50, 0 and not 0.0.
    EXPECT_NE(log.find("barcode=\"123456\" Do=\"66\" RightLensType=\"SV\" LeftLensType=\"PAL\" "
                       "RightSpherePower=\"-2.25\" LeftSpherePower=\"1.5\" "
                       "RightCylinderPower=\"-0.75\" LeftCylinderPower=\"0\"/>"),
              std::string::npos)
        << log;
}

TEST_F(RacScenario, ACommandNotTakenInTenSecondsFailsTheScenario) {
    Start(100);
    Connect();
    ScriptedEdger edger(rac);
    // Set before Start, so that there is no moment in which the edger could still take a command.
    edger.SetDeaf(true);
    // The edger is already in the state 1001 waits for. The command is therefore written, and the
    // only thing that can run out is the time for taking it.
    edger.Start("START_RAC");
    ASSERT_EQ(cell->Control("<Run scenario=\"start\"/>"), "<Ok/>");
    // rfind with position 0 looks at the start of the text only, so this tests for a reply that
    // begins with <Error=.
    EXPECT_EQ(cell->Control("<Run scenario=\"error\" code=\"1\"/>").rfind("<Error=", 0), 0u)
        << "one scenario at a time on the edger's commands";
    // Cell time: the limit of 10000 ms plus 2000 ms of margin.
    ASSERT_TRUE(WaitCell([&] { return cell->Get("scenario=\"start\"") != "running"; }, 12000));
    EXPECT_EQ(cell->Get("scenario=\"start\""),
              "failed: command 1001: the Edger cycle did not take command 1001 within 10000 ms");
    // A command that timed out is not withdrawn; its flag stays set.
    EXPECT_EQ(Get("/cycle/Edger/command/newCommand"), "1");
}

// <Send/> writes a command at once, whatever the edger's state (here one that awaits nothing),
// with its parameters; a second one is refused while the first is still pending.
TEST_F(RacScenario, SendWritesACommandAtOnceInAnyStateButNeverOverAPendingOne) {
    Start(50);
    Connect();
    ScriptedEdger edger(rac);
    // A deaf edger leaves the flag set, which keeps the first command pending for the second send
    // to run into.
    edger.SetDeaf(true);
    edger.Start("CYCLE_RUNNING");
    ASSERT_EQ(cell->Control("<Send id=\"1005\" double=\"-12.5\" int=\"3\" string=\"J\"/>"),
              "<Ok/>");
    EXPECT_EQ(Get("/cycle/Edger/command/commandId"), "1005");
    EXPECT_EQ(Get("/cycle/Edger/command/doubleParameterA"), "-12.5");
    EXPECT_EQ(Get("/cycle/Edger/command/intParameterA"), "3");
    EXPECT_EQ(Get("/cycle/Edger/command/stringParameterA"), "J");
    EXPECT_EQ(Get("/cycle/Edger/command/newCommand"), "1");
    EXPECT_EQ(cell->Control("<Send id=\"1006\"/>").rfind("<Error=", 0), 0u);
    EXPECT_EQ(Get("/cycle/Edger/command/commandId"), "1005") << "the pending one stays";

    // The test clears the flag itself, in place of the deaf edger, and so ends the pending
    // command.
    ASSERT_EQ(rac.SendBool("/cycle/Edger/command/newCommand", false), 0);
    ASSERT_TRUE(RacTestClient::WaitFor(
        [&] { return Get("/cycle/Edger/command/newCommand") == "0"; }, 5000));
    // Goes to the job data's own command variables, apart from those of the Edger cycle used so
    // far.
    ASSERT_EQ(cell->Control("<Send cycle=\"JobData\" id=\"2001\" string=\"123\"/>"), "<Ok/>");
    EXPECT_EQ(Get("/cycle/JobData/command/commandId"), "2001");
    EXPECT_EQ(Get("/cycle/JobData/command/stringParameterA"), "123");
    // In turn: no id, an id that is no number, a cycle that cannot be sent to, and a parameter
    // that is no number. The Edger cycle's flag is clear by now, so a pending command is not the
    // reason for the refusals.
    for (const char* request : {"<Send/>", "<Send id=\"x\"/>", "<Send id=\"1\" cycle=\"Main\"/>",
                                "<Send id=\"1\" double=\"up\"/>"})
        EXPECT_EQ(cell->Control(request).rfind("<Error=", 0), 0u) << request;
    EXPECT_NE(Log().find("<Send "), std::string::npos) << "every send is logged";
}

TEST_F(RacScenario, BadScenarioRequestsAreRefused) {
    Start();
    // No edger is connected here, so the refusals depend on the request alone: an unknown
    // scenario, a missing code, an empty barcode, an angle that is no number and a time limit of
    // 0.
    for (const char* request :
         {"<Run scenario=\"dance\"/>", "<Run scenario=\"error\"/>",
          "<Run scenario=\"job\" barcode=\"\"/>", "<Run scenario=\"lens\" angle=\"left\"/>",
          "<Run scenario=\"lens\" wait-ms=\"0\"/>"})
        EXPECT_EQ(cell->Control(request).rfind("<Error=", 0), 0u) << request;
    // Two of the refused requests named the lens scenario, and neither left a trace in its state.
    EXPECT_EQ(cell->Get("scenario=\"lens\""), "idle");
}

}  // namespace
