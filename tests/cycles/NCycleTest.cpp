// The cycle frame: a clean run end to end on a started machine at plcsim (states and hints,
// lights, the lock, the front door); its logic on the fake machine's parts: the order of its
// steps, the three kinds of failure in each step, a refused start, stops, and cycles run inside
// another.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "cycles/CycleRig.h"
#include "cycles/FakeCycleRig.h"
#include "src/cycles/NCycle.h"
#include "src/cycles/NCycleException.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/model/NMachine.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"

// Drives the frame of NCycle with a ScriptedCycle, whose preparation and body are callbacks
// supplied by each test. Both fixtures share one pattern: Run attaches a HintRecorder, starts the
// cycle, waits for its end and returns the hints, which the tests compare as whole sequences.
// CycleFrame does this on a started simulated machine, CycleFrameLogic on a fake whose parts
// record their calls and can be told to refuse or fail. Callbacks must be set before the start,
// because the cycle runs them on its own thread, and a cycle object serves for a single run.
TARVO_SUITES_WITHOUT_SIMULATOR(CycleFrameLogic);

namespace {

using testsupport::HintRecorder;

// A cycle whose preparation and body run the given steps (nothing by default) after the base's
// own preparation.
class ScriptedCycle : public NCycle {
public:
    explicit ScriptedCycle(NCycleMachine* machine) : NCycle(machine, this) {}
    // Waits here and not in the base, because the thread still uses the callbacks and the
    // overrides of this class, and both are gone once this destructor has returned.
    ~ScriptedCycle() override { WaitForEnd(); }

    // Runs last in the preparation; an exception thrown from it is a failure of the preparation
    // step.
    std::function<void()> prepare;
    // Receives the cycle itself, so that a body can poll IsStopping and leave when a stop is asked
    // for.
    std::function<void(ScriptedCycle&)> body;
    bool stopSeen = false;

protected:
    // The base goes first, so a throwing prepare finds the door closed and the clamp already over
    // the chuck. That is the state a failed preparation has to be recovered from.
    void GetCycleReadyToStart() override {
        NCycle::GetCycleReadyToStart();
        if (prepare) {
            prepare();
        }
    }
    void RunCycle() override {
        if (body) {
            body(*this);
        }
    }
};

// The machine here is the full one, so these tests cover what the fake can't show, such as the
// real readiness check and the lights.
class CycleFrame : public testsupport::CycleRig {
protected:
    void SetUp() override {
        CycleRig::SetUp();
        StartMachine();
    }

    // Runs a cycle to its end and answers the hints its observers received.
    std::vector<NHint> Run(ScriptedCycle& cycle, bool withoutMachine = false) {
        HintRecorder hints;
        cycle.Attach(&hints);
        // The recorder is attached before the start so that the first hint isn't missed, and
        // detached after the end because it is a local that dies with this call.
        withoutMachine ? cycle.StartWithoutMachine() : cycle.Start();
        EXPECT_TRUE(WaitForEnd(cycle));
        cycle.Detach(&hints);
        return hints.Hints();
    }
};

// Repeats Run of CycleFrame over the other rig. ScriptedCycle takes an NCycleMachine, so the same
// cycle class runs on either machine.
class CycleFrameLogic : public testsupport::FakeCycleRig {
protected:
    // Runs a cycle to its end and answers the hints its observers received.
    std::vector<NHint> Run(ScriptedCycle& cycle, bool withoutMachine = false) {
        HintRecorder hints;
        cycle.Attach(&hints);
        withoutMachine ? cycle.StartWithoutMachine() : cycle.Start();
        EXPECT_TRUE(WaitForEnd(cycle));
        cycle.Detach(&hints);
        return hints.Hints();
    }
};

TEST_F(CycleFrame, ACleanRunPassesEveryStateAndLeavesTheMachineUnlockedWithTheDoorOpen) {
    ScriptedCycle cycle(mMachine.get());
    EXPECT_EQ(cycle.GetState(), NCycle::kReady);
    // The flags start at the failing value, so a body that never ran fails the checks below as
    // well.
    bool lockedInBody = false;
    bool doorClosedInBody = false;
    cycle.body = [&](ScriptedCycle&) {
        lockedInBody = mMachine->IsLocked();
        doorClosedInBody = mMachine->GetFrontDoor()->IsClosed();
        // Another cycle is refused while this one holds the machine.
        EXPECT_FALSE(mMachine->IsReadyToStartACycle(false, false));
    };
    // 2 announces the preparation, 3 the body, 5 the ending and 6 the end of the run. The
    // comparison is exact, so an additional, missing or swapped hint fails the test.
    EXPECT_EQ(Run(cycle), (std::vector<NHint>{2, 3, 5, 6}));
    EXPECT_FALSE(cycle.IsInError());
    EXPECT_TRUE(lockedInBody);
    EXPECT_TRUE(doorClosedInBody);
    EXPECT_FALSE(mMachine->IsLocked());
    EXPECT_TRUE(Eventually([this] { return !mMachine->GetFrontDoor()->IsClosed(); }));
    EXPECT_TRUE(mMachine->GetTowerLights()->IsOn(NTowerLights::YELLOW));
    EXPECT_FALSE(mMachine->GetTowerLights()->IsOn(NTowerLights::GREEN));
    for (const char* line :
         {"Checking machine is ready for cycle", "Getting cycle ready to start",
          "Turning on vacuum", "Closing front door", "Raising lens", "Ending cycle",
          "Make sure probe is raised", "Moving back home", "Lowering chuck", "Opening lens clamp",
          "Turning off vacuum", "Opening front door"}) {
        EXPECT_TRUE(CycleLogged(line)) << line;
    }
    EXPECT_TRUE(mMachine->IsReadyToStartACycle(false, true));

    // A cycle runs once.
    cycle.Start();
    // The second start is only logged as refused; the state stays that of the finished run.
    EXPECT_TRUE(CycleLogged("can't start: cycle not ready"));
    EXPECT_EQ(cycle.GetState(), NCycle::kFinished);
}

TEST_F(CycleFrameLogic, FailuresInEachStepEndInTheirErrorStateAndKeepTheirNumbers) {
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> body;
        std::vector<NHint> hints;
        // The exception's type picks the field: the number of an NCycleException lands here and
        // that of an NException in machineError, while the other one stays 0. An exception of a
        // foreign type has no number and is reported as machine error 1.
        int32_t cycleError;
        int32_t machineError;
        // True just for the NCycleException cases, which are also the ones with hint 5 after 1000.
        // After the other exceptions the frame goes from 1000 straight to 6.
        bool ended;  // the ending step ran
    } cases[] = {
        {"recoverable in preparation",
         [] { throw NCycleException(6401); },
         nullptr,
         {2, 1000, 5, 6},
         6401,
         0,
         true},
        {"unrecoverable in preparation",
         [] { throw NException(31002, ""); },
         nullptr,
         {2, 1000, 6},
         0,
         31002,
         false},
        {"recoverable in the body",
         nullptr,
         [] { throw NCycleException(6302); },
         {2, 3, 1000, 5, 6},
         6302,
         0,
         true},
        {"unrecoverable in the body",
         nullptr,
         [] { throw NException(32000, ""); },
         {2, 3, 1000, 6},
         0,
         32000,
         false},
        {"foreign exception in the body",
         nullptr,
         [] { throw std::runtime_error("x"); },
         {2, 3, 1000, 6},
         0,
         1,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log grows over all the cases, so each one searches only from where it began.
        // Otherwise the second case, which expects no ending, would find the "Ending cycle" of the
        // first.
        const size_t from = CycleLog().size();
        const auto logged = [&](const char* text) {
            return CycleLog().find(text, from) != std::string::npos;
        };
        ScriptedCycle cycle(mMachine.get());
        cycle.prepare = c.prepare;
        // An empty body must stay empty: wrapped in the lambda it would look set to RunCycle, and
        // calling it would throw std::bad_function_call, turning a preparation case into a body
        // failure.
        if (c.body) {
            cycle.body = [&c](ScriptedCycle&) { c.body(); };
        }
        EXPECT_EQ(Run(cycle), c.hints);
        EXPECT_TRUE(cycle.IsInError());
        EXPECT_EQ(cycle.GetCycleErrorCode(), c.cycleError);
        EXPECT_EQ(cycle.GetMachineErrorCode(), c.machineError);
        // The final state is the same as after a clean run, so a caller learns of the failure from
        // IsInError and the two codes, not from the state.
        EXPECT_EQ(cycle.GetState(), NCycle::kFinished);
        EXPECT_EQ(logged("Ending cycle"), c.ended);
        // These hold for every case, with or without the ending step: spindle off, lock released
        // and door open don't depend on it.
        EXPECT_TRUE(mMachine->GetSpindle()->IsOff());
        EXPECT_FALSE(mMachine->IsLocked());
        EXPECT_TRUE(Eventually([this] { return !mMachine->GetFrontDoor()->IsClosed(); }));
        // Stopping a cycle in error leaves the motion alone; an abrupt stop does nothing.
        cycle.Stop();
        EXPECT_TRUE(cycle.IsStopping());
        // A failure that skipped the ending leaves the clamp over the chuck: the operator's
        // reset brings it back before the next cycle.
        NLensClampPart* clamp = mMachine->GetLensClamp();
        // Cases that ran the ending already have the clamp outside. For the rest the lens is
        // lowered before the clamp turns away, the same order as in the frame's own ending.
        if (!clamp->IsOutsideChuck()) {
            clamp->LowerLens(clamp->GetInitialPressure(), true, false);
            clamp->TurnOutsideChuck(true, false);
        }
        EXPECT_TRUE(logged("Stopping a cycle in error is not allowed."));
    }
}

TEST_F(CycleFrameLogic, ARefusedStartLeavesAnotherCyclesLockAndSkipsTheWholeFrame) {
    mMachine->Lock();
    ScriptedCycle cycle(mMachine.get());
    bool ran = false;
    cycle.body = [&ran](ScriptedCycle&) { ran = true; };
    // The end is told as of any run, while the state keeps telling the refusal.
    EXPECT_EQ(Run(cycle), (std::vector<NHint>{1000, 6}));
    EXPECT_EQ(cycle.GetMachineErrorCode(), NMachine::kLocked);
    EXPECT_EQ(cycle.GetState(), NCycle::kUnrecoverableError);
    EXPECT_FALSE(ran);
    // The lock belongs to whoever took it.
    EXPECT_TRUE(mMachine->IsLocked());
    EXPECT_TRUE(mMachine->GetTowerLights()->IsBlinking(NTowerLights::RED));
    EXPECT_FALSE(CycleLogged("Getting cycle ready to start"));
    mMachine->Unlock();
}

TEST_F(CycleFrameLogic, ACycleRunInsideAnotherNeitherChecksNorLocksNorOpensTheDoor) {
    ScriptedCycle cycle(mMachine.get());
    // Starts as true so that the check below also fails if the body never ran.
    bool lockedInBody = true;
    cycle.body = [&](ScriptedCycle&) { lockedInBody = mMachine->IsLocked(); };
    // Running without the machine drops the check and the lock, but preparation and ending still
    // take place, as hints 2 and 5 show.
    EXPECT_EQ(Run(cycle, true), (std::vector<NHint>{2, 3, 5, 6}));
    EXPECT_TRUE(cycle.IsWithoutMachine());
    EXPECT_FALSE(lockedInBody);
    EXPECT_FALSE(CycleLogged("Checking machine is ready for cycle"));
}

TEST_F(CycleFrameLogic, AStopInTheBodyEndsTheCycleOnTheDirectWayHomeWithoutError) {
    ScriptedCycle cycle(mMachine.get());
    // Never returns unless a stop is requested, so the end of this run can only come from Stop.
    cycle.body = [](ScriptedCycle& self) {
        while (!self.IsStopping()) {
            NUtils::NClock::Sleep(50);
        }
    };
    HintRecorder hints;
    cycle.Attach(&hints);
    cycle.Start();
    // Run would block until the end, so this test starts the cycle by hand. Waiting for the
    // running state makes the stop land in the body and not in the preparation.
    ASSERT_TRUE(Eventually([&cycle] { return cycle.GetState() == NCycle::kRunning; }));
    cycle.Stop();
    ASSERT_TRUE(WaitForEnd(cycle));
    cycle.Detach(&hints);
    EXPECT_EQ(hints.Hints(), (std::vector<NHint>{2, 3, 5, 6}));
    EXPECT_FALSE(cycle.IsInError())
        << cycle.GetMachineErrorCode() << " " << cycle.GetCycleErrorCode();
    EXPECT_TRUE(CycleLogged("Cycle Stopping"));
    EXPECT_TRUE(CycleLogged("Moving back home"));
    EXPECT_TRUE(mMachine->GetCoordinateSystem()->IsAtPosition(
        mMachine->GetCoordinateSystem()->GetPresetAxisPosition(0), 0.05, 0.05, false));
    EXPECT_FALSE(mMachine->IsLocked());
}

TEST_F(CycleFrameLogic, PreparesAndEndsThePartsInTheirOrderAroundTheBody) {
    ScriptedCycle cycle(mMachine.get());
    // The body leaves its own mark in the call record, which separates the calls of the
    // preparation from those of the ending.
    cycle.body = [this](ScriptedCycle&) { mMachine->calls.Act("body"); };
    EXPECT_EQ(Run(cycle), (std::vector<NHint>{2, 3, 5, 6}));
    // Preparation closes the door before it raises the lens, and turns the vacuum on both before
    // the clamp moves and after the lens is up. The ending raises the probe before the axes travel
    // home, and the door opens before the lock is released.
    const std::vector<std::string> expected = {"machine.IsReadyToStartACycle",
                                               "machine.Lock",
                                               "vacuum.TurnOn",
                                               "spindle.CheckToolKnown",
                                               "clamp.TurnOverChuck",
                                               "door.Close",
                                               "clamp.RaiseLens",
                                               "vacuum.TurnOn",
                                               "body",
                                               "probe.Raise",
                                               "motion.ExecuteGCodeFile",
                                               "clamp.LowerLens",
                                               "clamp.TurnOutsideChuck",
                                               "vacuum.TurnOff",
                                               "door.Open",
                                               "machine.Unlock"};
    EXPECT_EQ(mMachine->calls.Calls(), expected) << "the frame's steps in their order";
    // The way home is one NC program.
    ASSERT_EQ(mMachine->motion.Programs().size(), 1u);
    EXPECT_TRUE(mMachine->lights.IsOn(NLightsPart::YELLOW));
    EXPECT_FALSE(mMachine->lights.IsOn(NLightsPart::GREEN));
}

TEST_F(CycleFrameLogic, RefusalsOfTheReadinessTestEndTheFrameBeforeItsFirstStep) {
    for (const int32_t refusal :
         {NMachine::kFrontDoorClosed, NMachine::kNotHomed, NMachine::kProbeNotRaised}) {
        SCOPED_TRACE(refusal);
        // One fake serves all the refusals, so the calls of the previous round are cleared; a new
        // cycle is made each time because a cycle runs once.
        mMachine->calls.Clear();
        mMachine->refusal = refusal;
        ScriptedCycle cycle(mMachine.get());
        EXPECT_EQ(Run(cycle), (std::vector<NHint>{1000, 6}));
        EXPECT_EQ(cycle.GetMachineErrorCode(), refusal);
        EXPECT_EQ(cycle.GetState(), NCycle::kUnrecoverableError);
        EXPECT_EQ(mMachine->calls.Calls(),
                  (std::vector<std::string>{"machine.IsReadyToStartACycle"}))
            << "a refused cycle neither locks the machine nor moves a part";
        EXPECT_TRUE(mMachine->lights.IsBlinking(NLightsPart::RED));
    }
}

TEST_F(CycleFrameLogic, AWayHomeThatFailsEndsUnrecoverablyWithItsResultAndStillOpensTheDoor) {
    mMachine->motion.programResult = NMotionResult::kTimeout;
    ScriptedCycle cycle(mMachine.get());
    // The 1000 after 5 places the failure in the ending: preparation and body had passed before
    // the program home returned its timeout.
    EXPECT_EQ(Run(cycle), (std::vector<NHint>{2, 3, 5, 1000, 6}));
    EXPECT_EQ(cycle.GetMachineErrorCode(), NMotionResult::kTimeout);
    EXPECT_EQ(cycle.GetCycleErrorCode(), 0);
    EXPECT_FALSE(mMachine->IsLocked());
    EXPECT_FALSE(mMachine->door.IsClosed());
    // Lowering the lens comes after the way home, so it is skipped, while the door and the lock
    // checked above are handled even when the ending breaks off.
    EXPECT_EQ(mMachine->calls.Count("clamp.LowerLens"), 0u) << "the ending stops at the failure";
    EXPECT_TRUE(Logged("GCode execution didn't succeed. Error = 2"));
}

// A stop that catches the ending on its program home: the ending goes home on the direct way,
// so that the next cycle finds the axes at home, and the stop is no error.
TEST_F(CycleFrameLogic, AStopOnTheWayHomeStillEndsAtHome) {
    NCoordinateSystem* coordinates = mMachine->GetCoordinateSystem();
    const NCS_AxisPosition home = coordinates->GetPresetAxisPosition(0);
    ScriptedCycle cycle(mMachine.get());
    // Moves X away from home by 80 first; if the axes had never left, the position check at the
    // end would prove nothing.
    cycle.body = [&](ScriptedCycle&) {
        NCS_AxisPosition away = home;
        away.mX += 80.0;
        coordinates->MoveTo(away, 250.0, mMachine->GetCollisionConfig(), 1);
    };
    mMachine->motion.programResult = NMotionResult::kStopped;
    // The hook requests the stop while the program home is running. Together with the stopped
    // result this counts as a stop, whereas a timeout at the same point is an unrecoverable error.
    mMachine->motion.whileRunning = [&cycle] { cycle.Stop(); };
    EXPECT_EQ(Run(cycle), (std::vector<NHint>{2, 3, 5, 6}));
    mMachine->motion.whileRunning = nullptr;
    EXPECT_FALSE(cycle.IsInError()) << cycle.GetMachineErrorCode();
    EXPECT_TRUE(coordinates->IsAtPosition(home, 0.05, 0.05, false));
    EXPECT_FALSE(mMachine->IsLocked());
    EXPECT_FALSE(mMachine->door.IsClosed());
}

// The refusal test compares the fake's code with the constant of NMachine, so a difference between
// the two breaks the build here.
static_assert(testsupport::FakeCycleMachine::kLocked == NMachine::kLocked,
              "the fake refuses a locked machine as the machine does");

}  // namespace
