// The loader test on plcsim: the endurance loop and its count; on the fake machine's parts the
// step run, the conveyor-only run of an automation cell and a lens lost on the way into the
// machine.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "cycles/FakeCycleRig.h"
#include "cycles/LoaderRig.h"
#include "src/cycles/loaders/NAutomationTest.h"

TARVO_SUITES_WITHOUT_SIMULATOR(LoaderTestLogic);

namespace {

class LoaderTest : public testsupport::LoaderRig {
protected:
    // Starts the test (machine checks and lock) and, once it runs, puts a tray with two lenses
    // at the first stopper.
    void StartWithTray(NAutomationTest& test, bool tray = true) {
        test.Attach(&mHints);
        test.Start();
        ASSERT_TRUE(Eventually([&test] { return test.GetState() == NCycle::kRunning; }));
        if (tray) {
            PlaceTray(1, 11, 12);
        }
    }
    // The state changes among the hints; hint 0 tells of progress and may come at any time.
    std::vector<NHint> StateHints() const {
        std::vector<NHint> hints = mHints.Hints();
        std::erase(hints, NHint{0});
        return hints;
    }

    testsupport::HintRecorder mHints;
};

// Every loop ends with the lenses where they started and the tray back at the first stopper;
// the count rises once a loop and observers hear 0 for it.
TEST_F(LoaderTest, TheEnduranceRunCountsItsLoopsUntilStopped) {
    StartLoader(0);
    NAutomationTest test(mMachine.get());
    test.SetEnduranceMode(true);
    StartWithTray(test);
    ASSERT_TRUE(Eventually([&test] { return test.GetLoopCount() >= 2; }, 600000))
        << Lenses() << "\nstate " << test.GetState() << " error " << test.GetMachineErrorCode();
    test.Stop();
    ASSERT_TRUE(WaitForEnd(test));
    EXPECT_FALSE(test.IsInError()) << test.GetMachineErrorCode();
    EXPECT_GE(test.GetLoopCount(), 2);
    const std::string lenses = Lenses();
    EXPECT_NE(lenses.find("cup1=0 cup2=0 chuck=0"), std::string::npos) << lenses;
    EXPECT_NE(lenses.find("11/12"), std::string::npos) << lenses;
    EXPECT_EQ(lenses.substr(lenses.rfind(' ') + 1), "dropped=") << lenses;
    EXPECT_TRUE(test.IsEnduranceMode());
}

// ---- the loader test's logic on the fake machine's parts

class LoaderTestLogic : public testsupport::FakeCycleRig {
protected:
    // The loader of this kind with a tray at the first stopper whose places A and B hold lenses
    // 11 and 12.
    void InstallLoader(int kind) {
        mMachine->loaderInstalled = true;
        mMachine->loaderType = kind;
        mMachine->loaderArm.SetPlaceLens(1, 11);
        mMachine->loaderArm.SetPlaceLens(2, 12);
        mMachine->conveyor.stoppers[0].sensed = true;
    }
    void StartTest(NAutomationTest& test) {
        test.Attach(&mHints);
        test.Start();
    }
    // The state changes among the hints; hint 0 tells of progress and may come at any time.
    std::vector<NHint> StateHints() const {
        std::vector<NHint> hints = mHints.Hints();
        std::erase(hints, NHint{0});
        return hints;
    }
    size_t ArmCalls() const {
        size_t count = 0;
        for (const std::string& call : mMachine->calls.Calls()) {
            count += call.rfind("arm.", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    testsupport::HintRecorder mHints;
};

// In step mode every arm step waits in state 4 for the next step, and NextStep lets exactly one
// pause pass (state 3, then 4 at the next one).
TEST_F(LoaderTestLogic, TheStepRunWaitsBeforeEachStepAndGoesOnOneStepAtATime) {
    InstallLoader(1);
    NAutomationTest test(static_cast<NCycleMachine*>(mMachine.get()));
    test.SetStepMode(true);
    StartTest(test);
    ASSERT_TRUE(Eventually([&test] { return test.IsWaitingForStep(); }));
    EXPECT_EQ(test.GetState(), NAutomationTest::kWaitingForStep);
    const size_t armDowns = mMachine->calls.Count("arm.MoveAutomationArmDown");
    const size_t taps = mMachine->calls.Count("arm.Tap");
    // The first step after the pause lowers the arm (after the tray move), the second taps the
    // lens (up and down again).
    for (int step = 1; step <= 3; ++step) {
        const size_t before = StateHints().size();
        test.NextStep();
        ASSERT_TRUE(Eventually(
            [&] { return test.IsWaitingForStep() && StateHints().size() >= before + 2; }));
        const std::vector<NHint> hints = StateHints();
        EXPECT_EQ(hints[before], NCycle::kRunning);
        EXPECT_EQ(hints.back(), NAutomationTest::kWaitingForStep);
    }
    EXPECT_EQ(mMachine->calls.Count("arm.MoveAutomationArmDown"), armDowns + 1);
    EXPECT_EQ(mMachine->calls.Count("arm.Tap"), taps + 1);
    // NextStep while running is nothing; a stop releases the pending pause and the ending runs.
    test.Stop();
    ASSERT_TRUE(WaitForEnd(test));
    EXPECT_FALSE(test.IsWaitingForStep());
    EXPECT_EQ(test.GetState(), NCycle::kFinished);
    const std::vector<NHint> hints = mHints.Hints();
    EXPECT_NE(std::find(hints.begin(), hints.end(), NCycle::kEnding), hints.end());
}

// A stop during a step pause ends the run: the pause is let go with the stop, and the step pause
// that may follow sees the stop and does not wait for a next step nobody will give. Several
// rounds, as the cycle may reach its next pause before or after the stop is seen.
TEST_F(LoaderTestLogic, AStopDuringAStepPauseEndsTheRun) {
    InstallLoader(1);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        NAutomationTest test(static_cast<NCycleMachine*>(mMachine.get()));
        test.SetStepMode(true);
        test.Start();
        ASSERT_TRUE(Eventually([&test] { return test.IsWaitingForStep(); }));
        test.Stop();
        ASSERT_TRUE(WaitForEnd(test));
        EXPECT_EQ(test.GetState(), NCycle::kFinished);
        EXPECT_FALSE(test.IsWaitingForStep());
    }
}

// An automation cell's loader test moves only the tray: to B, back to A, in reverse and forward
// again to the first stopper, once a loop.
TEST_F(LoaderTestLogic, ACellRunMovesOnlyTheConveyor) {
    InstallLoader(2);
    NAutomationTest test(static_cast<NCycleMachine*>(mMachine.get()));
    StartTest(test);
    ASSERT_TRUE(Eventually([&test] { return test.GetLoopCount() >= 1; }))
        << "state " << test.GetState();
    test.Stop();
    ASSERT_TRUE(WaitForEnd(test));
    EXPECT_FALSE(test.IsInError()) << test.GetMachineErrorCode();
    EXPECT_EQ(ArmCalls(), 0u) << "the arm never moved";
    const std::vector<std::string> calls = mMachine->calls.Calls();
    const size_t b = mMachine->calls.Find("conveyor.MoveTray 2");
    ASSERT_NE(b, std::string::npos);
    ASSERT_LT(b + 3, calls.size());
    EXPECT_EQ(calls[b + 1], "conveyor.MoveTray 1");
    EXPECT_EQ(calls[b + 2], "conveyor.WriteIOConveyor 2");
    EXPECT_EQ(calls[b + 3], "conveyor.WriteIOConveyor 1");
    EXPECT_EQ(mMachine->loaderArm.PlaceLens(1), 11);
    EXPECT_EQ(mMachine->loaderArm.PlaceLens(2), 12);
}

TEST_F(LoaderTestLogic, ALensLostBeforeItReachesTheChuckEndsTheRunWith20030) {
    InstallLoader(0);
    // The lens falls off cup 1 when the arm rises with it.
    mMachine->loaderArm.DropLensOn(1, "arm.MoveAutomationArmUp");
    NAutomationTest test(static_cast<NCycleMachine*>(mMachine.get()));
    StartTest(test);
    ASSERT_TRUE(WaitForEnd(test));
    EXPECT_EQ(test.GetMachineErrorCode(), NAutomationTest::kLensLost);
    EXPECT_EQ(test.GetLoopCount(), 0);
    EXPECT_EQ(mMachine->loaderArm.Dropped(), std::vector<int>{11});
}

}  // namespace
