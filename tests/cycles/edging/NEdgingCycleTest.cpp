// The edging cycle's frame on the in-process fake of the machine over scripted plans: states,
// hints and events of clean, refused, failing and stopped runs; questions and pauses answered;
// stops that release a pending wait; the unattended start and its refusals; unwritten programs; a
// nested tool change that never ends. The runs on the machine itself (a lens probed and cut, a
// stop while cutting, the tray and cell loaders' edging cycles) are on plcsim in
// NEdgingCycleLensTest, NEdgingCycleAcceptanceTest, NAutomationCycleTest and NBlocklessCycleTest.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cycles/FakeEdgingRig.h"
#include "cycles/GeneratorRig.h"
#include "src/cycles/edging/NEdgingCycle.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/nc/NToolPathGCodeGenerator.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NMessageService.h"
#include "support/WaitFor.h"

TARVO_SUITES_WITHOUT_SIMULATOR(EdgingCycleFrame);

namespace {

using testsupport::EdgingObserver;
using testsupport::FakeCycleMachine;
using testsupport::ScriptedPhase;

// The fake refuses a locked machine with the machine's own number.
static_assert(FakeCycleMachine::kLocked == NMachine::kLocked);

class EdgingCycleFrame : public testsupport::FakeEdgingRig {
protected:
    // Runs the cycle to its end with an observer that answers (or not) and gives the hints.
    std::vector<NHint> Run(NEdgingCycle& cycle, bool answer = true) {
        EdgingObserver observer(cycle, answer);
        cycle.Attach(&observer);
        cycle.Start();
        EXPECT_TRUE(WaitForEnd(cycle));
        cycle.Detach(&observer);
        return observer.Hints();
    }

    bool LoggedSince(size_t from, const char* text) const {
        return CycleLog().find(text, from) != std::string::npos;
    }

    // The programs the cycle had the motion board run.
    size_t ProgramsRun() const { return mMachine->motion.Programs().size(); }

    // A cycle of one initial probing phase: a circle of 20 mm, a point every 10 degrees.
    std::unique_ptr<NEdgingCycle> MakeProbingCycle() {
        std::vector<NToolPathPoint> points;
        for (int i = 0; i <= 36; ++i) {
            NToolPathPoint p;
            p.SetX(20.0);
            p.SetC(i * 10.0 * kPi / 180.0);
            p.ComputeSegment(points.empty() ? nullptr : &points.back(), 20.0, true);
            points.push_back(p);
        }
        return MakeCycle({std::make_shared<NPhaseToolPath>(
            points, 0, 0.0, false, false, true, true, "Initial probing",
            NEdgingCycle::kInitialProbingPhase, 0.0, 1, 0)});
    }
};

TEST_F(EdgingCycleFrame, EachKindOfRunPassesItsStatesAndEvents) {
    const struct {
        const char* name;
        std::vector<std::shared_ptr<NPhaseToolPath>> phases;
        int32_t planningError;
        bool lockedByAnother;
        std::vector<NHint> hints;
        int32_t cycleError;
        int32_t machineError;
        int continued;
        std::vector<const char*> logged;
    } cases[] = {
        {"clean",
         {ScriptedPhase(0, 4, false)},
         0,
         false,
         {2, 3, 5, 6},
         0,
         0,
         0,
         {"Executing Phases", "Moving back home", "Opening front door"}},
        {"question and pause answered",
         {ScriptedPhase(0, NEdgingCycle::kVerifyDrillingPhase, false, true),
          ScriptedPhase(1, NEdgingCycle::kPausingPhase, true)},
         0,
         false,
         {2, 3, 2001, 2002, 5, 6},
         0,
         0,
         2,
         {"Question for User", "Question Confirmed", "Executing phase 1", "OK - Pause complete"}},
        {"planning error: the operator is told, the ending takes the stopped way",
         {ScriptedPhase(0, 4, false)},
         40,
         false,
         {2, 3, 2003, 5, 6},
         0,
         0,
         0,
         {"Toolpath Error!", "Moving back home"}},
        {"a phase without points is that phase's error",
         {ScriptedPhase(0, NEdgingCycle::kRoughingPhase, true)},
         0,
         false,
         {2, 3, 1000, 5, 6},
         NEdgingCycle::kPhaseWithoutPoints,
         0,
         0,
         {"Executing phase 0", "Recoverable error num: 6304", "Ending cycle"}},
        // A phase with machine work that the generator writes no program for: the generator
        // finishes without it, and the phase's run ends on the missing program instead of
        // waiting for it.
        {"the generator finished without the phase's program",
         {ScriptedPhase(0, NPhaseType::kFinishingData, true)},
         0,
         false,
         {2, 3, 1000, 5, 6},
         NToolPathGCodeGenerator::kProgramNotWritten,
         0,
         0,
         {"Executing phase 0", "No program for phase 0", "Recoverable error num: 40124",
          "Ending cycle"}},
        {"refused under another cycle's lock",
         {ScriptedPhase(0, 4, false)},
         0,
         true,
         {1000, 6},
         0,
         NMachine::kLocked,
         0,
         {"Checking machine is ready for cycle"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t from = CycleLog().size();
        if (c.lockedByAnother) {
            mMachine->Lock();
        }
        std::unique_ptr<NEdgingCycle> cycle = MakeCycle(c.phases, c.planningError);
        EXPECT_EQ(Run(*cycle), c.hints);
        EXPECT_EQ(cycle->GetCycleErrorCode(), c.cycleError);
        EXPECT_EQ(cycle->GetMachineErrorCode(), c.machineError);
        EXPECT_EQ(mPlanner->continued.load(), c.continued);
        EXPECT_FALSE(cycle->IsWaiting());
        for (const char* text : c.logged) {
            EXPECT_TRUE(LoggedSince(from, text)) << text;
        }
        if (c.lockedByAnother) {
            // The lock stays with whoever took it; the frame never got further.
            EXPECT_TRUE(mMachine->IsLocked());
            EXPECT_FALSE(LoggedSince(from, "Getting cycle ready to start"));
            mMachine->Unlock();
        } else {
            EXPECT_EQ(cycle->GetState(), NCycle::kFinished);
            EXPECT_FALSE(mMachine->IsLocked());
            EXPECT_NE(mLog.Read(NLogCategory::Throughput).find("Job duration = "),
                      std::string::npos);
        }
        cycle.reset();
        RestoreMachine();
        EXPECT_TRUE(Eventually([this] { return mMachine->IsReadyToStartACycle(false, true); }));
    }
}

// The statistics' trace asks through the machine's message service, as every other box of the
// cycle does.
TEST_F(EdgingCycleFrame, TheStatisticsTraceThroughTheMachinesMessageService) {
    NScriptedMessageService messages;
    mMachine->messageService = &messages;
    std::unique_ptr<NEdgingCycle> cycle =
        MakeCycle({ScriptedPhase(0, NEdgingCycle::kPausingPhase, false)});
    EXPECT_EQ(cycle->GetStatistics().GetMessageService(), &messages);
    cycle.reset();
    mMachine->messageService = nullptr;
}

// Construction starts no thread: the planning and the G-code generator start with Start, on the
// cycle's own copy of the parameters, so the screen's record may change or go meanwhile.
TEST_F(EdgingCycleFrame, NoThreadRunsBeforeStartAndThePlanningReadsTheCyclesOwnParameters) {
    mParams.SetProbeFirst(1);
    std::unique_ptr<NEdgingCycle> cycle = MakeCycle({ScriptedPhase(0, 4, false)});
    const NToolPathGCodeGenerator* generator = cycle->GetGCodeGenerator();
    EXPECT_FALSE(mPlanner->IsStarted());
    EXPECT_FALSE(generator->IsRunning());
    ASSERT_NE(mPlanner->GetCycleParams(), nullptr);
    EXPECT_NE(mPlanner->GetCycleParams(), &mParams);
    mParams.SetProbeFirst(0);
    EXPECT_EQ(mPlanner->GetCycleParams()->GetProbeFirst(), 1);
    EXPECT_EQ(Run(*cycle), (std::vector<NHint>{2, 3, 5, 6}));
    EXPECT_TRUE(mPlanner->IsStarted());
    EXPECT_TRUE(generator->IsFinished());
}

// A stop before Start leaves every thread unstarted and the start refused; the cycle goes
// without waiting for anything.
TEST_F(EdgingCycleFrame, AStopBeforeStartStartsNothing) {
    std::unique_ptr<NEdgingCycle> cycle = MakeCycle({ScriptedPhase(0, 4, false)});
    cycle->Stop();
    cycle->Start();
    EXPECT_FALSE(mPlanner->IsStarted());
    EXPECT_FALSE(cycle->GetGCodeGenerator()->IsRunning());
    EXPECT_FALSE(cycle->GetGCodeGenerator()->IsFinished());
    EXPECT_EQ(cycle->GetState(), NCycle::kReady);
    EXPECT_TRUE(CycleLogged("can't start: cycle stopped"));
    EXPECT_EQ(ProgramsRun(), 0U);
    cycle.reset();
    EXPECT_FALSE(mMachine->IsLocked());
}

TEST_F(EdgingCycleFrame, AStopReleasesAPendingPauseAndEndsWithoutError) {
    std::unique_ptr<NEdgingCycle> cycle =
        MakeCycle({ScriptedPhase(0, NEdgingCycle::kPausingPhase, true),
                   ScriptedPhase(1, NEdgingCycle::kPausingPhase, true)});
    EdgingObserver observer(*cycle, false);
    cycle->Attach(&observer);
    cycle->Start();
    ASSERT_TRUE(Eventually([&cycle] { return cycle->IsWaiting(); }));
    // An answer nobody asked for changes nothing; a stop ends the wait.
    cycle->Stop();
    ASSERT_TRUE(WaitForEnd(*cycle));
    cycle->Detach(&observer);
    EXPECT_EQ(observer.Hints(), (std::vector<NHint>{2, 3, 2002, 5, 6}));
    EXPECT_FALSE(cycle->IsInError());
    EXPECT_FALSE(cycle->IsWaiting());
    EXPECT_TRUE(CycleLogged("Stopping cycle"));
    EXPECT_TRUE(CycleLogged("Moving back home"));
    EXPECT_FALSE(mMachine->IsLocked());
}

// The operator's stop reaches the machine late (the thread that asked for it held up): the
// cycle, seeing the stop while its probing program runs with the probe down, neither opens the
// tips nor raises the probe before the machine has the stop, and then raises it.
TEST_F(EdgingCycleFrame, AStopReachesTheMachineBeforeTheCycleMovesIt) {
    std::unique_ptr<NEdgingCycle> cycle = MakeProbingCycle();
    // The program runs until it is stopped.
    mMachine->commandReports = {{BnrExecKind::kUpdate, 0, ""}};
    mMachine->motion.stopDelayMs = 3000;
    const std::string run = "machine.ExecuteCommand " + std::to_string(BnrCommand::kRunNCProgram);
    cycle->Start();
    ASSERT_TRUE(Eventually([this, &run] {
        for (const std::string& call : mMachine->calls.Calls()) {
            if (call.rfind(run, 0) == 0) {
                return true;
            }
        }
        return false;
    }));
    // The program has lowered the probe onto the lens.
    mMachine->probes.raised = false;
    const size_t from = mMachine->calls.Calls().size();
    cycle->Stop();
    ASSERT_TRUE(WaitForEnd(*cycle));
    EXPECT_FALSE(cycle->IsInError())
        << cycle->GetMachineErrorCode() << " " << cycle->GetCycleErrorCode();
    const size_t stop = mMachine->calls.Find("motion.Stop", from);
    ASSERT_NE(stop, std::string::npos);
    for (const char* call : {"probe.Open", "probe.Raise"}) {
        EXPECT_GT(mMachine->calls.Find(call, from), stop) << call;
    }
    EXPECT_TRUE(mMachine->probes.raised.load());
}

// The operator stops the cycle just as its program's start is on its way to the server (two
// threads): the stop reaches the machine after the start, which it then ends, or keeps the start
// from being sent; it never reaches the machine first and leaves the program to run after it.
TEST_F(EdgingCycleFrame, AStopAskedForWhileTheProgramStartIsOnItsWayIsNeverOvertakenByIt) {
    std::unique_ptr<NEdgingCycle> cycle = MakeProbingCycle();
    // The program runs until it is stopped.
    mMachine->commandReports = {{BnrExecKind::kUpdate, 0, ""}};
    std::thread stopper;
    mMachine->beforeCommand = [&](int32_t command) {
        if (command != BnrCommand::kRunNCProgram || stopper.joinable()) {
            return;
        }
        // The operator's stop, asked for now; the start goes on once the stop has reached the
        // machine or has had a generous while to.
        stopper = std::thread([&cycle] { cycle->Stop(); });
        testsupport::WaitForReal(
            [this] { return mMachine->calls.Find("motion.Stop") != std::string::npos; }, 2000);
    };
    cycle->Start();
    ASSERT_TRUE(WaitForEnd(*cycle));
    ASSERT_TRUE(stopper.joinable()) << "the program's start was never sent";
    stopper.join();
    mMachine->beforeCommand = nullptr;
    EXPECT_FALSE(cycle->IsInError())
        << cycle->GetMachineErrorCode() << " " << cycle->GetCycleErrorCode();
    const std::string run = "machine.ExecuteCommand " + std::to_string(BnrCommand::kRunNCProgram);
    const std::vector<std::string> calls = mMachine->calls.Calls();
    size_t start = std::string::npos;
    for (size_t i = 0; i < calls.size() && start == std::string::npos; ++i) {
        if (calls[i].rfind(run, 0) == 0) {
            start = i;
        }
    }
    const size_t stop = mMachine->calls.Find("motion.Stop");
    ASSERT_NE(stop, std::string::npos);
    if (start != std::string::npos) {
        EXPECT_LT(start, stop) << "the program was started after the stop that should end it";
    }
}

TEST_F(EdgingCycleFrame, AnUnattendedStartWaitsForTheLoaderAndEndsAtTheAutomationHome) {
    const struct {
        const char* name;
        int32_t firstTool;
        int32_t planningError;
        std::vector<NHint> hints;
    } cases[] = {
        {"first tool known", 1, 0, {2, 3, 5, 6}},
        // The wait for the first tool ends on a planning error that never names one.
        {"planning failed before a first tool", -1, 40, {2, 3, 2003, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t from = CycleLog().size();
        std::unique_ptr<NEdgingCycle> cycle =
            MakeCycle({ScriptedPhase(0, 4, false)}, c.planningError, NEdgingCycle::kByAutomation,
                      c.firstTool);
        EdgingObserver observer(*cycle, true);
        cycle->Attach(&observer);
        // The tray automation runs the edging cycle inside its own, behind the closed front
        // door that the previous lens's cycle left.
        mMachine->GetFrontDoor()->Close(true, false);
        cycle->StartWithoutMachine();
        // The loader loads the lens while the cycle waits; then it resumes the cycle.
        ASSERT_TRUE(Eventually([&cycle] { return cycle->IsWaiting(); }));
        EXPECT_EQ(cycle->GetState(), NCycle::kPreparing);
        cycle->Resume();
        ASSERT_TRUE(WaitForEnd(*cycle));
        cycle->Detach(&observer);
        EXPECT_EQ(observer.Hints(), c.hints);
        EXPECT_FALSE(cycle->IsInError())
            << cycle->GetMachineErrorCode() << " " << cycle->GetCycleErrorCode();
        for (const char* text : {"Closing lens clamp", "Moving to automation home",
                                 "Opening lens clamp", "Turning off vacuum"}) {
            EXPECT_TRUE(LoggedSince(from, text)) << text;
        }
        EXPECT_NE(mLog.Read(NLogCategory::Automation).find("AutomationCycle Done Resuming"),
                  std::string::npos);
        cycle.reset();
        // The loader takes the lens: the cycle leaves the door closed for it.
        EXPECT_TRUE(mMachine->door.IsClosed());
        RestoreMachine();
        ASSERT_TRUE(Eventually([this] { return mMachine->IsReadyToStartACycle(false, true); }));
    }
}

TEST_F(EdgingCycleFrame, AStopReleasesTheWaitForTheLoader) {
    std::unique_ptr<NEdgingCycle> cycle =
        MakeCycle({ScriptedPhase(0, 4, false)}, 0, NEdgingCycle::kByAutomation);
    mMachine->GetFrontDoor()->Close(true, false);
    cycle->StartWithoutMachine();
    ASSERT_TRUE(Eventually([&cycle] { return cycle->IsWaiting(); }));
    cycle->Stop();
    ASSERT_TRUE(WaitForEnd(*cycle));
    EXPECT_FALSE(cycle->IsInError());
    EXPECT_FALSE(CycleLogged("Closing lens clamp"));
    EXPECT_TRUE(CycleLogged("Moving to automation home"));
}

TEST_F(EdgingCycleFrame, UnattendedPreparationRefusesALowWaterLevel) {
    mMachine->waterLevelOk = false;
    std::unique_ptr<NEdgingCycle> cycle =
        MakeCycle({ScriptedPhase(0, 4, false)}, 0, NEdgingCycle::kByAutomation);
    // Started inside the automation's own cycle: no readiness test, so the preparation's own
    // check is what refuses.
    cycle->StartWithoutMachine();
    ASSERT_TRUE(WaitForEnd(*cycle));
    EXPECT_EQ(cycle->GetMachineErrorCode(), NEdgingCycle::kWaterLevelLow);
    EXPECT_FALSE(CycleLogged("Done waiting for 1st Tool"));
}

// Puts the NC folder back at the cycle's error, before its ending writes its home program.
class NcFolderAtError : public NObserver {
public:
    explicit NcFolderAtError(std::string folder) : mFolder(std::move(folder)) {}
    void Update(NObservable*, NHint hint) override {
        if (hint == NCycle::kErrorHint) {
            NMachineFolders::SetNcFolder(mFolder);
        }
    }

private:
    const std::string mFolder;
};

// A cut whose NC file cannot be written (the NC folder is a plain file): the cycle meets the
// unwritten program, ends with its recoverable error and cuts nothing. When the ending's home
// program cannot be written either, it is not run: an unrecoverable error, and nothing at all
// is run.
TEST_F(EdgingCycleFrame, AnUnwrittenProgramIsNeverRunAndItsCutIsARecoverableError) {
    const std::string ncFolder = NMachineFolders::GetNcFolder();
    const std::string blocked = (std::filesystem::current_path() / "blocked").string();
    std::ofstream(blocked) << "x";
    const struct {
        const char* name;
        bool blockedThroughTheEnding;
        std::vector<NHint> hints;
        int32_t machineError;
        size_t run;
    } cases[] = {
        {"the cut", false, {2, 3, 1000, 5, 6}, 0, 1},
        {"the cut and the ending's home",
         true,
         {2, 3, 1000, 5, 1000, 6},
         NMotionResult::kFailed,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t run = ProgramsRun();
        NMachineFolders::SetNcFolder(blocked + "/");
        std::unique_ptr<NEdgingCycle> cycle = MakeCycle({ScriptedPhase(
            0, NEdgingCycle::kRoughingPhase, true, false, 1, cyclestest::Ring(6, 34.0, 1.0))});
        NcFolderAtError restore(ncFolder);
        if (!c.blockedThroughTheEnding) {
            cycle->Attach(&restore);
        }
        const std::vector<NHint> hints = Run(*cycle);
        cycle->Detach(&restore);
        NMachineFolders::SetNcFolder(ncFolder);
        EXPECT_EQ(hints, c.hints) << CycleLog();
        EXPECT_EQ(cycle->GetCycleErrorCode(), NToolPathGCodeGenerator::kProgramNotWritten);
        EXPECT_EQ(cycle->GetMachineErrorCode(), c.machineError);
        EXPECT_EQ(ProgramsRun(), run + c.run) << "no cut run";
        EXPECT_FALSE(mMachine->IsLocked());
        cycle.reset();
        RestoreMachine();
        ASSERT_TRUE(Eventually([this] { return mMachine->IsReadyToStartACycle(false, true); }));
    }
}

// An unattended cycle that finds the automation door open before a cut: a recoverable error
// ("Automation door is already open."), and the cut is not run, so that an uncut lens does not go
// back to the tray as if it were done.
TEST_F(EdgingCycleFrame, AnOpenAutomationDoorBeforeACutIsARecoverableErrorAndNothingIsCut) {
    mMachine->automationDoorOpen = true;
    std::unique_ptr<NEdgingCycle> cycle =
        MakeCycle({ScriptedPhase(0, NEdgingCycle::kRoughingPhase, true, false, 1,
                                 cyclestest::Ring(6, 34.0, 1.0))},
                  0, NEdgingCycle::kByAutomation);
    EdgingObserver observer(*cycle, true);
    cycle->Attach(&observer);
    mMachine->GetFrontDoor()->Close(true, false);
    cycle->StartWithoutMachine();
    // The test is the loader: the lens is loaded.
    ASSERT_TRUE(Eventually([&cycle] { return cycle->IsWaiting(); }));
    cycle->Resume();
    ASSERT_TRUE(WaitForEnd(*cycle));
    cycle->Detach(&observer);
    EXPECT_EQ(observer.Hints(), (std::vector<NHint>{2, 3, 1000, 5, 6}));
    EXPECT_EQ(cycle->GetCycleErrorCode(), NEdgingCycle::kAutomationDoorOpen);
    EXPECT_EQ(cycle->GetMachineErrorCode(), 0) << "recoverable";
    EXPECT_TRUE(CycleLogged("Can't cut: automation door is open"));
    EXPECT_TRUE(CycleLogged("Moving to automation home"));
    EXPECT_EQ(ProgramsRun(), 0U) << "no program run";
}

// A tool changer that never ends by itself.
class HangingChanger : public NCycle {
public:
    explicit HangingChanger(NCycleMachine* machine) : NCycle(machine, this) {}
    ~HangingChanger() override { WaitForEnd(); }

protected:
    void GetCycleReadyToStart() override {}
    void EndCycle() override {}
    void RunCycle() override {
        while (!IsStopping()) {
            NUtils::NClock::Sleep(50);
        }
    }
};

class CycleWithHangingChanger : public NEdgingCycle {
public:
    using NEdgingCycle::NEdgingCycle;
    ~CycleWithHangingChanger() override { WaitForEnd(); }
    // Set on the cycle's thread when the changer is made.
    std::atomic<bool> changerMade{false};

protected:
    std::unique_ptr<NCycle> MakeToolChanger() override {
        changerMade.store(true);
        return std::make_unique<HangingChanger>(GetParts());
    }
};

TEST_F(EdgingCycleFrame, ANestedToolChangeThatDoesNotEndIsStoppedAndTheTakeFails) {
    std::unique_ptr<CycleWithHangingChanger> cycle = MakeCycleOf<CycleWithHangingChanger>(
        {ScriptedPhase(0, NEdgingCycle::kToolChangePhase, true, false, 0)});
    EXPECT_EQ(Run(*cycle), (std::vector<NHint>{2, 3, 1000, 6}));
    EXPECT_EQ(cycle->GetMachineErrorCode(), NEdgingCycle::kNoToolTaken);
    EXPECT_TRUE(cycle->changerMade.load());
    EXPECT_TRUE(CycleLogged("The tool change did not end within 60 s"));
}

}  // namespace
