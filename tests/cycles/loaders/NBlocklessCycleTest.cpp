// The blockless-loading machine on a cell, the test playing the job screen. End to end, racsim
// plays the cell's controller and plcsim the machine (B axis, industrial lens clamp); the
// machine's logic (the order in which commands are taken, refusals, error mapping) runs on the
// in-process fake of the machine and of the cell's link. Edging cycles run over a scripted plan
// of one phase without machine work (or the plan a case needs).

#include "src/cycles/loaders/NBlocklessCycle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cycles/EdgingRig.h"
#include "cycles/FakeCycleRig.h"
#include "src/cycles/edging/NEdgingCycle.h"
#include "src/job/NJob.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NRacIo.h"
#include "support/RacSimProcess.h"

TARVO_SUITES_WITHOUT_SIMULATOR(BlocklessLogic);

using testsupport::ScriptedPhase;
using testsupport::ScriptedPlanner;

namespace {

using Phases = std::vector<std::shared_ptr<NPhaseToolPath>>;

const std::vector<std::string> kLensWalk = {
    "START_LENS_LOADING", "MOVE_TO_LOAD_POS", "TAKE_LENS",    "LENS_TAKEN",
    "START_CYCLE",        "CYCLE_RUNNING",    "READY",        "START_LENS_UNLOADING",
    "MOVE_TO_UNLOAD_POS", "RELEASE_LENS",     "LENS_RELEASED"};

std::vector<std::string> Walk(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// The value of an attribute in one element of a control reply.
std::string Attribute(const std::string& element, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const size_t at = element.find(key);
    if (at == std::string::npos) {
        return std::string();
    }
    const size_t from = at + key.size();
    return element.substr(from, element.find('"', from) - from);
}

// A phase that asks the operator, of the kind kQuestionKind.
constexpr int32_t kQuestionKind = 7;
std::shared_ptr<NPhaseToolPath> QuestionPhase() {
    auto phase = ScriptedPhase(0, NEdgingCycle::kVerifyDrillingPhase, false, true);
    phase->SetSubIndex(kQuestionKind);
    return phase;
}

class Blockless : public testsupport::CycleRig {
protected:
    // racsim with its main cycle READY, a started cell machine over plcsim with a lens on the
    // chuck (the chuck vacuum is sensed only with a workpiece), linked to the cell.
    void StartCell(bool online = true) {
        testsupport::RacSimOptions options = testsupport::RacSimAt(kScale);
        options.mainState = "READY";
        mCell = std::make_unique<testsupport::RacSimProcess>(options);
        ASSERT_TRUE(mCell->IsRunning()) << mCell->Failure();
        WriteHardware({{"automationInstalled", "true"}, {"loaderType", "2"}, {"bAxisType", "1"}},
                      {{"controllerAddress", "127.0.0.1"},
                       {"controllerPort", mCell->PortText()},
                       {"barcodeDevice", "/dev/null-scanner"}});
        if (online) {
            mBeforeBuild = {"<Workpiece kind=\"lens\"/>"};
            BuildAtPlc();
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_NE(mMachine, nullptr);
            // The start gives the drives a fixed half second to report on, which a loaded test
            // machine may miss once; the operator would start again.
            for (int attempt = 0; attempt < 2 && mMachine->GetState() != NPart::PART_READY;
                 ++attempt) {
                StartAndWait();
            }
            ASSERT_EQ(mMachine->GetState(), NPart::PART_READY)
                << "error " << mMachine->GetErrorCode();
        } else {
            NUtils::NClock::SetSpeed(kScale);
            mMachine = std::make_unique<NMachine>(
                (std::filesystem::current_path() / "missing" / "libCorvanServer.so").string(),
                TARVO_LIBRAC_PATH);
            ASSERT_TRUE(mMachine->IsOffline());
            // The link to the cell is there before the machine publishes its first state.
            ASSERT_NE(mMachine->GetRacIo(), nullptr);
            ASSERT_TRUE(Eventually([&] { return mMachine->GetRacIo()->IsConnected(); }));
        }
        ASSERT_NE(mMachine->GetRacIo(), nullptr);
    }

    void TearDown() override {
        mCycle.reset();
        CycleRig::TearDown();
        mCell.reset();
    }

    // The machine over a scripted plan of these phases for every lens.
    void MakeCycle(Phases phases = {ScriptedPhase(0, 4, false)}) {
        NMachine* machine = mMachine.get();
        mCycle = std::make_unique<NBlocklessCycle>(
            nullptr, machine, &mJob,
            [machine, phases](NCycleMachine*, NEye* eye, NCycleParams* params) {
                return std::make_unique<NEdgingCycle>(
                    machine, eye, *params, NEdgingCycle::kByBlockless,
                    std::make_unique<ScriptedPlanner>(phases, 0, 1));
            });
        mCycle->SetCycleParams(&mParams);
    }

    NBlocklessCycleStatus& Status() { return mCycle->GetBlocklessStatus(); }
    std::string State() { return Status().mCycleState.GetValue(); }
    // The machine entered the state and the cell saw it.
    bool Reaches(const std::string& state) {
        return Eventually(
            [&] {
                return State() == state &&
                       mCell->Get("path=\"/cycle/Edger/status/CycleState\"") == state;
            },
            kLongMs);
    }

    // Program milliseconds for what includes an edging cycle on plcsim.
    static constexpr uint32_t kLongMs = 600000;

    std::string CellControl(const std::string& request) { return mCell->Control(request); }
    // The cell's 1001 once START_RAC has moved the machine to the loading position: the cell
    // gives a command only so long (10 s) to be taken, which START_RAC's moves should not eat.
    void StartRac() {
        ASSERT_TRUE(Eventually(
            [&] { return CycleLogCount("End execution of state: START_RAC") > mRacStarts; },
            kLongMs));
        ++mRacStarts;
        RunScenario("start");
    }

    // Runs a scenario of the cell and waits until it is done.
    void RunScenario(const std::string& name, const std::string& attributes = "") {
        ASSERT_EQ(CellControl("<Run scenario=\"" + name + "\" " + attributes + "/>"), "<Ok/>");
        ASSERT_TRUE(Eventually([&] { return mCell->Get("scenario=\"" + name + "\"") != "running"; },
                               kLongMs));
        ASSERT_EQ(mCell->Get("scenario=\"" + name + "\""), "done");
    }

    // The elements of racsim's log with this name, as text.
    std::vector<std::string> CellLog(const std::string& name) {
        const std::string reply = CellControl("<Log since=\"0\"/>");
        std::vector<std::string> out;
        const std::string head = "<" + name + " ";
        for (size_t at = reply.find(head); at != std::string::npos; at = reply.find(head, at + 1)) {
            out.push_back(reply.substr(at, reply.find("/>", at) - at));
        }
        return out;
    }
    // The values the edger wrote to a path, in order.
    std::vector<std::string> Written(const std::string& path) {
        std::vector<std::string> out;
        for (const std::string& set : CellLog("Set")) {
            if (Attribute(set, "path") == path && Attribute(set, "from") != "racsim") {
                out.push_back(Attribute(set, "value"));
            }
        }
        return out;
    }
    // The state names published (the link's first value of the path is empty).
    std::vector<std::string> Published() {
        std::vector<std::string> names = Written("/cycle/Edger/status/CycleState");
        std::erase(names, std::string());
        return names;
    }
    std::string LastPublished() {
        const std::vector<std::string> names = Published();
        return names.empty() ? std::string() : names.back();
    }
    // The edger lowered the command flag this often.
    size_t Takes() { return Written("/cycle/Edger/command/newCommand").size(); }

    bool EdgingCycleEnded() {
        NEdgingCycle* edging = mCycle->GetEdgingCycle();
        return edging == nullptr || !edging->IsRunning();
    }

    std::unique_ptr<testsupport::RacSimProcess> mCell;
    NJob mJob;
    NCycleParams mParams;
    std::unique_ptr<NBlocklessCycle> mCycle;
    size_t mRacStarts = 0;
};

TEST_F(Blockless, ALensWalksThroughTheCellsCommandsAndIsEdgedOnce) {
    ASSERT_NO_FATAL_FAILURE(StartCell());
    MakeCycle();
    ASSERT_TRUE(Reaches("START_RAC"));
    StartRac();
    ASSERT_TRUE(Reaches("READY"));
    EXPECT_EQ(mCell->Get("path=\"/cycle/Main/command/commandId\""), "5000");
    const size_t chuckVacuumBefore = Requests(129);
    RunScenario("lens", "angle=\"30\" eye=\"2\" next-job=\"x\"");
    ASSERT_TRUE(Reaches("READY"));

    EXPECT_EQ(Published(),
              Walk({{"PREPARE_AUTOMATION", "START_RAC", "READY"}, kLensWalk, {"READY"}}));
    EXPECT_EQ(Takes(), 7u) << "1001 and the six commands of the lens, nothing else";
    EXPECT_DOUBLE_EQ(Status().mChuckAngle.GetValue(), 30.0);
    EXPECT_EQ(Status().mEyeToCut.GetValue(), 2);
    EXPECT_TRUE(Status().mLoadNextJob.GetValue());
    EXPECT_EQ(Status().mCycleOrMachineErrorCode.GetValue(), 0);
    EXPECT_EQ(Status().mErrorCode.GetValue(), 0);
    // The chuck vacuum was turned on for loading and unloading and off for the release.
    EXPECT_GE(Requests(129) - chuckVacuumBefore, 3u);
    ASSERT_NE(mCycle->GetEdgingCycle(), nullptr);
    EXPECT_EQ(mCycle->GetEdgingCycle()->GetState(), NCycle::kFinished);
    EXPECT_EQ(mCycle->GetEdgingCycle()->GetStartMode(), NEdgingCycle::kByBlockless);
    EXPECT_FALSE(mMachine->IsLocked());
    for (const char* line :
         {"Rotating chuck to load angle (30.0 deg).", "Closing the lens clamp.",
          "Closing automation door.", "Rotating chuck to unload angle (30.0 deg).",
          "Turning the chuck vacuum off."}) {
        EXPECT_TRUE(CycleLogged(line)) << line;
    }

    mCycle->RequestStop();
    ASSERT_TRUE(mCycle->WaitForEnd(60000));
    EXPECT_TRUE(Eventually(
        [&] { return mCell->Get("path=\"/cycle/Edger/status/StopRequested\"") == "1"; }));
}

// The offline walk has no plcsim and is quick: its suite runs under the thread sanitizer too.
using BlocklessOffline = Blockless;

TEST_F(BlocklessOffline, AnOfflineMachineWalksThroughEveryStateWithoutMoving) {
    ASSERT_NO_FATAL_FAILURE(StartCell(false));
    MakeCycle();
    StartRac();
    RunScenario("lens");
    ASSERT_TRUE(Reaches("READY"));
    EXPECT_EQ(Published(),
              Walk({{"PREPARE_AUTOMATION", "START_RAC", "READY"}, kLensWalk, {"READY"}}));
    EXPECT_EQ(mCycle->GetEdgingCycle(), nullptr) << "no edging cycle without the machine";
    EXPECT_TRUE(CycleLogged("Turning the chuck vacuum off."));
}

// The machine's logic on the in-process fake: the test writes the cell's commands through the
// fake link, one once the one before was taken; the edging cycles run on the fake machine.
class BlocklessLogic : public testsupport::FakeCycleRig {
protected:
    static constexpr const char* kStatePath = "/cycle/Edger/status/CycleState";

    void SetUp() override {
        FakeCycleRig::SetUp();
        mMachine->loaderInstalled = true;
        mMachine->loaderType = 2;
        mMachine->cellInstalled = true;
    }
    void TearDown() override {
        mCycle.reset();
        FakeCycleRig::TearDown();
    }

    void MakeCycle(Phases phases = {ScriptedPhase(0, 4, false)}) {
        mCycle = std::make_unique<NBlocklessCycle>(
            nullptr, static_cast<NCycleMachine*>(mMachine.get()), &mJob,
            [phases](NCycleMachine* machine, NEye* eye, NCycleParams* params) {
                return std::make_unique<NEdgingCycle>(
                    machine, eye, *params, NEdgingCycle::kByBlockless,
                    std::make_unique<ScriptedPlanner>(phases, 0, 1));
            });
        mCycle->SetCycleParams(&mParams);
    }

    testsupport::FakeCellLink& Cell() { return mMachine->cell; }
    NBlocklessCycleStatus& Status() { return mCycle->GetBlocklessStatus(); }
    std::string State() { return Status().mCycleState.GetValue(); }
    // The machine entered the state and the cell saw it.
    bool Reaches(const std::string& state) {
        return Eventually([&] { return State() == state && Cell().Get(kStatePath) == state; });
    }
    bool Taken() {
        return Eventually([&] { return !Cell().IsPending(); });
    }
    // The cell writes a command once the one before was taken.
    void Send(int id, double angle = 0.0, int number = 0, const std::string& text = {}) {
        ASSERT_TRUE(Taken()) << "before " << id;
        Cell().Send(id, angle, number, text);
    }
    // The cell's lens: loading at the angle, the lens on the chuck, edging of the eye (a text:
    // load the next job); with `unload`, unloading at the same angle until the cell is done.
    void RunLens(bool unload, double angle = 0.0, int eye = 0, const std::string& nextJob = {}) {
        Send(NBlocklessCycle::kLoad, angle);
        Send(NBlocklessCycle::kLensOnChuck);
        Send(NBlocklessCycle::kStartEdging, 0.0, eye, nextJob);
        if (unload) {
            Send(NBlocklessCycle::kUnload, angle);
            Send(NBlocklessCycle::kFinishedLensHeld);
            Send(NBlocklessCycle::kUnloadDone);
            ASSERT_TRUE(Taken());
        }
    }
    // The state names published (the first value of the path is empty on the link).
    std::vector<std::string> Published() {
        std::vector<std::string> names = Cell().Written(kStatePath);
        std::erase(names, std::string());
        return names;
    }
    std::string LastPublished() {
        const std::vector<std::string> names = Published();
        return names.empty() ? std::string() : names.back();
    }
    // The edger lowered the command flag this often.
    size_t Takes() { return Cell().Written(testsupport::FakeCellLink::kNewCommandPath).size(); }
    bool EdgingCycleEnded() {
        NEdgingCycle* edging = mCycle->GetEdgingCycle();
        return edging == nullptr || !edging->IsRunning();
    }
    bool StopAndWait() {
        mCycle->RequestStop();
        return mCycle->WaitForEnd(ProgramMs(kGenerousRealMs));
    }

    NJob mJob;
    NCycleParams mParams;
    std::unique_ptr<NBlocklessCycle> mCycle;
};

TEST_F(BlocklessLogic, TheCellsErrorIsPublishedAndHeldUntilTheStop) {
    MakeCycle();
    Send(NBlocklessCycle::kCellReady);
    ASSERT_TRUE(Reaches("READY"));
    EXPECT_EQ(Cell().Get("/cycle/Main/command/commandId"), "5000");
    Send(NBlocklessCycle::kCellError, 0.0, 4711);
    ASSERT_TRUE(Reaches("RAC_ERROR_PROCESSED"));
    EXPECT_TRUE(Eventually([&] { return Status().mErrorCode.GetValue() == 4711; }));
    ASSERT_TRUE(StopAndWait());
    EXPECT_EQ(Published(), (std::vector<std::string>{"PREPARE_AUTOMATION", "START_RAC", "READY",
                                                     "RAC_ERROR", "RAC_ERROR_PROCESSED"}));
    EXPECT_EQ(Cell().Get("/cycle/Edger/status/StopRequested"), "1");
}

// The job screen's part while an edging cycle runs: errors end in the error state (the machine
// unlocked only after the edging cycle ended), questions are published for the screen to answer,
// planned pauses are resumed by the machine itself.
TEST_F(BlocklessLogic, TheEdgingCyclesErrorsQuestionsAndPausesReachTheJobScreen) {
    const struct {
        const char* name;
        Phases phases;
        bool question;
        int32_t cycleError;
        std::string after;
    } cases[] = {
        {"a phase without points fails the edging cycle",
         {ScriptedPhase(0, NEdgingCycle::kRoughingPhase, true)},
         false,
         NEdgingCycle::kPhaseWithoutPoints,
         "NBlocklessErrorState"},
        {"a question and a pause",
         {QuestionPhase(), ScriptedPhase(1, NEdgingCycle::kPausingPhase, true)},
         true,
         0,
         "READY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCycle(c.phases);
        Send(NBlocklessCycle::kCellReady);
        ASSERT_NO_FATAL_FAILURE(RunLens(false));
        if (c.question) {
            ASSERT_TRUE(Eventually([&] { return Status().mQuestionCode.GetValue() != 0; }));
            EXPECT_EQ(Status().mQuestionCode.GetValue(), kQuestionKind);
            EXPECT_EQ(State(), "CYCLE_RUNNING") << "the question waits for the screen";
            mCycle->GetEdgingCycle()->Resume();
        }
        ASSERT_TRUE(Reaches(c.after)) << State();
        EXPECT_EQ(Status().mCycleOrMachineErrorCode.GetValue(), c.cycleError);
        ASSERT_TRUE(Eventually([&] { return !mMachine->IsLocked(); }));
        EXPECT_TRUE(EdgingCycleEnded());
        EXPECT_EQ(mMachine->calls.Count("machine.Lock"), mMachine->calls.Count("machine.Unlock"));
        if (c.cycleError != 0) {
            EXPECT_EQ(LastPublished(), "NBlocklessErrorState");
            EXPECT_EQ(mCycle->GetEdgingCycle()->GetCycleErrorCode(), c.cycleError);
        } else {
            // The cell unloads the lens and is done.
            Send(NBlocklessCycle::kUnload);
            Send(NBlocklessCycle::kFinishedLensHeld);
            Send(NBlocklessCycle::kUnloadDone);
            ASSERT_TRUE(Taken());
            ASSERT_TRUE(Reaches("READY"));
        }
        ASSERT_TRUE(StopAndWait());
        mCycle.reset();
        Cell().Send(0);
        Cell().AcknowledgeEdgerCommand();
    }
}

TEST_F(BlocklessLogic, WithoutCycleParametersNoEdgingCycleIsStartedAndTheMachineStaysUnlocked) {
    MakeCycle();
    mCycle->SetCycleParams(nullptr);
    Send(NBlocklessCycle::kCellReady);
    ASSERT_NO_FATAL_FAILURE(RunLens(false));
    ASSERT_TRUE(Reaches("NBlocklessErrorState"));
    EXPECT_EQ(Status().mErrorCode.GetValue(), NBlocklessCycle::kNoJobData);
    EXPECT_EQ(mCycle->GetEdgingCycle(), nullptr);
    EXPECT_FALSE(mMachine->IsLocked());
    EXPECT_EQ(mMachine->calls.Count("machine.Lock"), 0u);
    EXPECT_EQ(LastPublished(), "NBlocklessErrorState");
}

// Commands written at random moments, also while the machine is busy in a state that does not
// await them, stay pending until the state that awaits them takes them; READY drops (and logs)
// one it never awaits.
TEST_F(BlocklessLogic, CommandsSentAtAnyMomentAreTakenByTheStateThatAwaitsThem) {
    MakeCycle();
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> pause(0, 40);
    struct Sent {
        int id;
        double angle;
    };
    // Two lenses: the first ends straight into loading the second (1005 in LENS_RELEASED).
    const Sent walk[] = {{1001, 0},  {1005, 10}, {1006, 0}, {1007, 0},  {1002, 10}, {1003, 0},
                         {1005, 20}, {1006, 0},  {1007, 0}, {1002, 20}, {1003, 0},  {1004, 0}};
    for (const Sent& sent : walk) {
        ASSERT_TRUE(Taken()) << sent.id;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        Cell().Send(sent.id, sent.angle);
    }
    ASSERT_TRUE(Taken());
    ASSERT_TRUE(Reaches("READY"));
    EXPECT_EQ(Published(),
              Walk({{"PREPARE_AUTOMATION", "START_RAC", "READY"},
                    kLensWalk,
                    {"START_LENS_LOADING", "MOVE_TO_LOAD_POS", "TAKE_LENS", "LENS_TAKEN",
                     "START_CYCLE", "CYCLE_RUNNING", "READY", "START_LENS_UNLOADING",
                     "MOVE_TO_UNLOAD_POS", "RELEASE_LENS", "LENS_RELEASED", "READY"}}));
    EXPECT_EQ(Takes(), std::size(walk));
    EXPECT_FALSE(CycleLogged("discarded"));
    EXPECT_FALSE(Status().mLoadNextJob.GetValue()) << "1007 without a text loads no next job";
    EXPECT_EQ(Status().mErrorCode.GetValue(), 0);
    EXPECT_DOUBLE_EQ(Status().mChuckAngle.GetValue(), 20.0);
    // Each command's angle is its own, though the next command followed at once.
    for (const char* line :
         {"Rotating chuck to load angle (10.0 deg).", "Rotating chuck to unload angle (10.0 deg).",
          "Rotating chuck to load angle (20.0 deg).",
          "Rotating chuck to unload angle (20.0 deg)."}) {
        EXPECT_TRUE(CycleLogged(line)) << line;
    }

    // A command READY never awaits is taken and dropped, logged.
    Cell().Send(1006);
    ASSERT_TRUE(Taken());
    EXPECT_TRUE(Eventually([&] {
        return CycleLogged("Command 1006 from the cell is not awaited in READY; discarded.");
    }));
    EXPECT_EQ(State(), "READY");
}

TEST_F(BlocklessLogic, AChuckAngleOutsideNinetyDegreesLeadsToTheErrorStateBeforeAnythingMoves) {
    for (const double angle : {120.0, -90.5}) {
        SCOPED_TRACE(angle);
        MakeCycle();
        Send(NBlocklessCycle::kCellReady);
        ASSERT_TRUE(Reaches("READY"));
        const double b = mMachine->GetCoordinateSystem()->GetAxisPosition().mB;
        const size_t clampCalls = mMachine->calls.Count("clamp.Open");
        Send(NBlocklessCycle::kLoad, angle);
        ASSERT_TRUE(Reaches("NBlocklessErrorState"));
        EXPECT_EQ(Status().mErrorCode.GetValue(), NBlocklessCycle::kValueRefused);
        EXPECT_DOUBLE_EQ(Status().mChuckAngle.GetStoredValue(), angle);
        EXPECT_FALSE(CycleLogged("Rotating chuck to load angle"));
        EXPECT_NEAR(mMachine->GetCoordinateSystem()->GetAxisPosition().mB, b, 1e-6);
        EXPECT_EQ(mMachine->calls.Count("clamp.Open"), clampCalls);
        ASSERT_TRUE(StopAndWait());
        mCycle.reset();
    }
}

// Unloading waits for the chuck to hold the lens by its vacuum: bounded, and a stop ends it.
TEST_F(BlocklessLogic, AChuckVacuumThatNeverComesEndsTheUnloading) {
    mMachine->clamp.lensOnChuck = false;
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "timed out");
        // The stop comes while the state waits for the vacuum.
        mMachine->clamp.whenChuckVacuumOn = [this, stop] {
            if (stop) {
                mCycle->RequestStop();
            }
        };
        MakeCycle();
        Send(NBlocklessCycle::kCellReady);
        ASSERT_TRUE(Reaches("READY"));
        Send(NBlocklessCycle::kUnload, 0.0);
        if (stop) {
            ASSERT_TRUE(mCycle->WaitForEnd(ProgramMs(kGenerousRealMs)));
            EXPECT_EQ(CycleLogCount("Turning the chuck vacuum on."), 2u);
            EXPECT_TRUE(CycleLogged("Stopped while waiting for the chuck vacuum."));
            EXPECT_EQ(Status().mErrorCode.GetValue(), 0);
        } else {
            ASSERT_TRUE(Reaches("NBlocklessErrorState"));
            EXPECT_EQ(Status().mErrorCode.GetValue(), NBlocklessCycle::kChuckVacuumTimedOut);
            EXPECT_FALSE(CycleLogged("Opening the lens clamp."))
                << "the clamp stays closed on a lens the chuck does not hold";
            EXPECT_EQ(mMachine->calls.Count("clamp.Open"), 0u);
            ASSERT_TRUE(StopAndWait());
        }
        EXPECT_NE(LastPublished(), "MOVE_TO_UNLOAD_POS");
        mCycle.reset();
    }
}

// The states drive the machine in the order of the cell's commands: the chuck turned before the
// loader door opens, the lens clamped only once the cell put the lens on the chuck, the loader
// door closed before the edging cycle locks the machine.
TEST_F(BlocklessLogic, ALensWalksThroughTheCellsCommandsOnTheFake) {
    MakeCycle();
    Send(NBlocklessCycle::kCellReady);
    ASSERT_TRUE(Reaches("READY"));
    EXPECT_TRUE(mMachine->door.closed) << "START_RAC closes the front door";
    EXPECT_TRUE(mMachine->loaderDoor.open) << "START_RAC opens the automation door";
    ASSERT_NO_FATAL_FAILURE(RunLens(true, 30.0, 2, "x"));
    ASSERT_TRUE(Reaches("READY"));
    EXPECT_EQ(Published(),
              Walk({{"PREPARE_AUTOMATION", "START_RAC", "READY"}, kLensWalk, {"READY"}}));
    EXPECT_EQ(Takes(), 7u);
    EXPECT_DOUBLE_EQ(Status().mChuckAngle.GetValue(), 30.0);
    EXPECT_EQ(Status().mEyeToCut.GetValue(), 2);
    EXPECT_TRUE(Status().mLoadNextJob.GetValue());
    EXPECT_EQ(mMachine->calls.Count("clamp.TurnChuckVacuumOn"), 2u);
    EXPECT_EQ(mMachine->calls.Count("clamp.TurnChuckVacuumOff"), 1u);
    const size_t close = mMachine->calls.Find("loaderDoor.Close");
    const size_t lock = mMachine->calls.Find("machine.Lock");
    ASSERT_NE(close, std::string::npos);
    EXPECT_LT(mMachine->calls.Find("clamp.Close"), close);
    EXPECT_LT(close, lock);
    EXPECT_NE(mMachine->calls.Find("machine.Unlock", lock), std::string::npos);
    EXPECT_FALSE(mMachine->IsLocked());
    ASSERT_NE(mCycle->GetEdgingCycle(), nullptr);
    EXPECT_EQ(mCycle->GetEdgingCycle()->GetState(), NCycle::kFinished);
    EXPECT_EQ(mCycle->GetEdgingCycle()->GetParts(), mMachine.get()) << "built on the fake's parts";
}
}  // namespace
