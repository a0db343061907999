// The loader test on plcsim: the endurance loop and its count, the step run, the conveyor-only
// run of an automation cell and a lens lost on the way into the machine.

#include <gtest/gtest.h>

#include <atomic>

#include "cycles/LoaderRig.h"
#include "src/cycles/NAutomationTest.h"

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

// In step mode every arm step waits in state 4 for the next step, and NextStep lets exactly one
// pause pass (state 3, then 4 at the next one).
TEST_F(LoaderTest, TheStepRunWaitsBeforeEachStepAndGoesOnOneStepAtATime) {
    StartLoader(1);
    NAutomationTest test(mMachine.get());
    test.SetStepMode(true);
    StartWithTray(test);
    ASSERT_TRUE(Eventually([&test] { return test.IsWaitingForStep(); }));
    EXPECT_EQ(test.GetState(), NAutomationTest::kWaitingForStep);
    const size_t armDowns = Requests(80);
    // The first step after the pause lowers the arm (after the tray move): one request each.
    for (int step = 1; step <= 3; ++step) {
        const size_t before = StateHints().size();
        test.NextStep();
        ASSERT_TRUE(Eventually(
            [&] { return test.IsWaitingForStep() && StateHints().size() >= before + 2; }));
        const std::vector<NHint> hints = StateHints();
        EXPECT_EQ(hints[before], NCycle::kRunning);
        EXPECT_EQ(hints.back(), NAutomationTest::kWaitingForStep);
    }
    EXPECT_EQ(Requests(80), armDowns + 2) << "the lowering and the tap's";
    // NextStep while running is nothing; a stop releases the pending pause and the ending runs.
    test.Stop();
    ASSERT_TRUE(WaitForEnd(test));
    EXPECT_FALSE(test.IsWaitingForStep());
    EXPECT_EQ(test.GetState(), NCycle::kFinished);
    const std::vector<NHint> hints = mHints.Hints();
    EXPECT_NE(std::find(hints.begin(), hints.end(), NCycle::kEnding), hints.end());
}

// An automation cell's loader test moves only the tray: to B, back to A, in reverse and forward
// again to the first stopper, once a loop.
TEST_F(LoaderTest, ACellRunMovesOnlyTheConveyor) {
    StartLoader(2);
    NAutomationTest test(mMachine.get());
    const size_t armDowns = Requests(80);
    StartWithTray(test);
    ASSERT_TRUE(Eventually([&test] { return test.GetLoopCount() >= 1; }, 600000))
        << Lenses() << "\nstate " << test.GetState();
    test.Stop();
    ASSERT_TRUE(WaitForEnd(test));
    EXPECT_FALSE(test.IsInError()) << test.GetMachineErrorCode();
    EXPECT_EQ(Requests(80), armDowns) << "the arm never moved";
    EXPECT_NE(Lenses().find("z1=11/12"), std::string::npos) << Lenses();
}

TEST_F(LoaderTest, ALensLostBeforeItReachesTheChuckEndsTheRunWith20030) {
    StartLoader(0);
    ASSERT_EQ(Control("<Fault kind=\"drop-lens\" cup=\"1\" on=\"81\"/>"), "<Ok/>");
    NAutomationTest test(mMachine.get());
    StartWithTray(test);
    ASSERT_TRUE(WaitForEnd(test));
    EXPECT_EQ(test.GetMachineErrorCode(), NAutomationTest::kLensLost);
    EXPECT_EQ(test.GetLoopCount(), 0);
    EXPECT_NE(Lenses().find("dropped=11"), std::string::npos) << Lenses();
}

}  // namespace
