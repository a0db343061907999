// The cycle frame on a started machine at plcsim: states and hints, lights, the lock, the front
// door, the three kinds of failure in each step, stops, and cycles run inside another.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "cycles/CycleRig.h"
#include "src/cycles/NCycle.h"
#include "src/cycles/NCycleException.h"
#include "src/machine/model/NMachine.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"

namespace {

using testsupport::HintRecorder;

// A cycle whose preparation and body run the given steps (nothing by default) after the base's
// own preparation.
class ScriptedCycle : public NCycle {
public:
    explicit ScriptedCycle(NMachine* machine) : NCycle(machine, this) {}
    ~ScriptedCycle() override { WaitForEnd(); }

    std::function<void()> prepare;
    std::function<void(ScriptedCycle&)> body;
    bool stopSeen = false;

protected:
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
        withoutMachine ? cycle.StartWithoutMachine() : cycle.Start();
        EXPECT_TRUE(WaitForEnd(cycle));
        cycle.Detach(&hints);
        return hints.Hints();
    }
};

TEST_F(CycleFrame, ACleanRunPassesEveryStateAndLeavesTheMachineUnlockedWithTheDoorOpen) {
    ScriptedCycle cycle(mMachine.get());
    EXPECT_EQ(cycle.GetState(), NCycle::kReady);
    bool lockedInBody = false;
    bool doorClosedInBody = false;
    cycle.body = [&](ScriptedCycle&) {
        lockedInBody = mMachine->IsLocked();
        doorClosedInBody = mMachine->GetFrontDoor()->IsClosed();
        // Another cycle is refused while this one holds the machine.
        EXPECT_FALSE(mMachine->IsReadyToStartACycle(false, false));
    };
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
    EXPECT_TRUE(CycleLogged("can't start: cycle not ready"));
    EXPECT_EQ(cycle.GetState(), NCycle::kFinished);
}

TEST_F(CycleFrame, FailuresInEachStepEndInTheirErrorStateAndKeepTheirNumbers) {
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> body;
        std::vector<NHint> hints;
        int32_t cycleError;
        int32_t machineError;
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
        const size_t from = CycleLog().size();
        const auto logged = [&](const char* text) {
            return CycleLog().find(text, from) != std::string::npos;
        };
        ScriptedCycle cycle(mMachine.get());
        cycle.prepare = c.prepare;
        if (c.body) {
            cycle.body = [&c](ScriptedCycle&) { c.body(); };
        }
        EXPECT_EQ(Run(cycle), c.hints);
        EXPECT_TRUE(cycle.IsInError());
        EXPECT_EQ(cycle.GetCycleErrorCode(), c.cycleError);
        EXPECT_EQ(cycle.GetMachineErrorCode(), c.machineError);
        EXPECT_EQ(cycle.GetState(), NCycle::kFinished);
        EXPECT_EQ(logged("Ending cycle"), c.ended);
        EXPECT_TRUE(mMachine->GetSpindle()->IsOff());
        EXPECT_FALSE(mMachine->IsLocked());
        EXPECT_TRUE(Eventually([this] { return !mMachine->GetFrontDoor()->IsClosed(); }));
        // Stopping a cycle in error leaves the motion alone; an abrupt stop does nothing.
        cycle.Stop();
        EXPECT_TRUE(cycle.IsStopping());
        // A failure that skipped the ending leaves the clamp over the chuck: the operator's
        // reset brings it back before the next cycle.
        NLensClamp* clamp = mMachine->GetLensClamp();
        if (!clamp->IsOutsideChuck()) {
            clamp->LowerLens(clamp->GetInitialPressure(), true, false);
            clamp->TurnOutsideChuck(true, false);
        }
        EXPECT_TRUE(logged("Stopping a cycle in error is not allowed."));
    }
}

TEST_F(CycleFrame, ARefusedStartLeavesAnotherCyclesLockAndSkipsTheWholeFrame) {
    mMachine->Lock();
    ScriptedCycle cycle(mMachine.get());
    bool ran = false;
    cycle.body = [&ran](ScriptedCycle&) { ran = true; };
    EXPECT_EQ(Run(cycle), (std::vector<NHint>{1000}));
    EXPECT_EQ(cycle.GetMachineErrorCode(), NMachine::kLocked);
    EXPECT_EQ(cycle.GetState(), NCycle::kUnrecoverableError);
    EXPECT_FALSE(ran);
    // The lock belongs to whoever took it.
    EXPECT_TRUE(mMachine->IsLocked());
    EXPECT_TRUE(mMachine->GetTowerLights()->IsBlinking(NTowerLights::RED));
    EXPECT_FALSE(CycleLogged("Getting cycle ready to start"));
    mMachine->Unlock();
}

TEST_F(CycleFrame, ACycleRunInsideAnotherNeitherChecksNorLocksNorOpensTheDoor) {
    ScriptedCycle cycle(mMachine.get());
    bool lockedInBody = true;
    cycle.body = [&](ScriptedCycle&) { lockedInBody = mMachine->IsLocked(); };
    EXPECT_EQ(Run(cycle, true), (std::vector<NHint>{2, 3, 5, 6}));
    EXPECT_TRUE(cycle.IsWithoutMachine());
    EXPECT_FALSE(lockedInBody);
    EXPECT_FALSE(CycleLogged("Checking machine is ready for cycle"));
}

TEST_F(CycleFrame, AStopInTheBodyEndsTheCycleOnTheDirectWayHomeWithoutError) {
    ScriptedCycle cycle(mMachine.get());
    cycle.body = [](ScriptedCycle& self) {
        while (!self.IsStopping()) {
            NUtils::NClock::Sleep(50);
        }
    };
    HintRecorder hints;
    cycle.Attach(&hints);
    cycle.Start();
    ASSERT_TRUE(Eventually([&cycle] { return cycle.GetState() == NCycle::kRunning; }, 120000));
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

}  // namespace
