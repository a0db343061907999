// The conveyor over the stand-in machine: each tray move's steps (a table of moves), the moves'
// time-outs, flushes, the stoppers' threads, the inlet's tray count and the tray locker.

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "AutomationRig.h"
#include "src/machine/parts/NConveyor.h"

using fakeserver::FakeMachine;

// Holds a conveyor built on the rig's link. Its scanner path lies in the temporary directory and
// names no existing device, so no bar codes arrive. The stoppers' threads are not running unless a
// test starts them with StartStopperThreads.
class ConveyorTest : public testsupport::AutomationRig {
protected:
    void SetUp() override {
        AutomationRig::SetUp();
        mConveyor = std::make_unique<NConveyor>(&mLink, mDir.Path() + "/no-scanner");
    }
    // The conveyor keeps the address of mLink, so it goes before the rig that owns the link is
    // torn down.
    void TearDown() override {
        mConveyor.reset();
        AutomationRig::TearDown();
    }
    // Sets a stopper's tray sensor (1..4) and waits until the polling thread has told the
    // conveyor.
    void SetSensed(int stopper, bool sensed) {
        // The machine numbers stoppers from 1 and the conveyor indexes them from 0: SetSensed(4,
        // true) sets the sensor of stopper 4 and waits on GetStopper(3), the inlet.
        mMachine.SetState(FakeMachine::StopperKey("IsTraySensed", stopper), sensed ? 1 : 0);
        EXPECT_TRUE(Eventually([&] {
            return mConveyor->GetStopper(stopper - 1).IsSensed() == sensed;
        })) << "stopper "
            << stopper;
    }
    // Leaves out the counter resets and the stoppers' own lock and unlock calls, so the expected
    // lists hold the belt and tray locker steps alone, in the order they were sent.
    std::vector<std::string> BeltAndTray() {
        return mMachine.CallsOf(
            {"BeltForward", "BeltReverse", "BeltStop", "LockTray", "UnlockTray"});
    }

    testsupport::TempDir mDir;
    std::unique_ptr<NConveyor> mConveyor;
};

// One row of the move table: the state the machine is in before the move, and what the move must
// send and log.
struct MoveCase {
    const char* name;
    int from;
    int to;
    // the trays sensed (stopper numbers) and the counters of stoppers 1 to 3
    std::vector<int> sensed;
    // Index 0 belongs to stopper 1. The backward moves need a count of 2 at the target's stopper:
    // B to A has {2, 0, 0}, C to B has {0, 2, 0}. The forward moves run with zeros.
    int32_t counters[3];
    std::vector<std::string> calls;
    const char* line;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MoveCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class TrayMove : public ConveyorTest, public testing::WithParamInterface<MoveCase> {};

// The sensors and counters already show the finished move before it starts, so MoveTray can run on
// the test's own thread without anything changing the machine meanwhile.
TEST_P(TrayMove, RunsItsStepsAndReachesTheTarget) {
    const MoveCase& c = GetParam();
    for (const int stopper : c.sensed) {
        SetSensed(stopper, true);
    }
    mMachine.SetState("GetTraysSensedAtStopper1", c.counters[0]);
    mMachine.SetState("GetTraysSensedAtStopper2", c.counters[1]);
    mMachine.SetState("GetTraysSensedAtStopper3", c.counters[2]);
    mConveyor->SetPosition(c.from);
    // Cleared after the preparation, so the exact comparison of calls below sees nothing but the
    // move.
    mMachine.ClearCalls();
    mConveyor->MoveTray(c.to);
    EXPECT_EQ(mConveyor->GetPosition(), c.to);
    EXPECT_EQ(BeltAndTray(), c.calls);
    EXPECT_TRUE(mMachine.Called("ResetTraysSensedCounters"));
    // An aborted move runs through its remaining steps too, so reaching the end proves little
    // without this check.
    EXPECT_FALSE(mConveyor->IsTimedOut()) << "every wait of the move was met";
    EXPECT_TRUE(mConveyor->IsMoveDone());
    EXPECT_TRUE(LoggedAutomation(c.line));
}

// Forward moves send only LockTray. Backward moves reverse the belt, stop it, run it forward again
// and then lock: C to B goes from 3 to 2 with stopper 2 sensed and its counter at 2. The lambda
// turns each row's name into the test's suffix, so names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    ConveyorTest, TrayMove,
    testing::Values(MoveCase{"AtoB", 1, 2, {2}, {0, 0, 0}, {"LockTray"}, "Pos A to Pos B"},
                    MoveCase{"AtoC", 1, 3, {3}, {0, 0, 0}, {"LockTray"}, "Pos A to Pos C"},
                    MoveCase{"BtoA",
                             2,
                             1,
                             {1},
                             {2, 0, 0},
                             {"BeltReverse", "BeltStop", "BeltForward", "LockTray"},
                             "Pos B to Pos A"},
                    MoveCase{"BtoC", 2, 3, {3}, {0, 0, 0}, {"LockTray"}, "Pos B to Pos C"},
                    MoveCase{"CtoA",
                             3,
                             1,
                             {1},
                             {2, 0, 0},
                             {"BeltReverse", "BeltStop", "BeltForward", "LockTray"},
                             "Pos C to Pos A"},
                    MoveCase{"CtoB",
                             3,
                             2,
                             {2},
                             {0, 2, 0},
                             {"BeltReverse", "BeltStop", "BeltForward", "LockTray"},
                             "Pos C to Pos B"}),
    [](const testing::TestParamInfo<MoveCase>& param) { return std::string(param.param.name); });

// A new conveyor stands at position 0. MoveTray has no start to move from, so it leaves belt,
// locker and position alone but still resets the counters.
TEST_F(ConveyorTest, MoveFromNoPositionOnlyResetsTheCounters) {
    mConveyor->MoveTray(NConveyor::kPositionB);
    EXPECT_EQ(mConveyor->GetPosition(), NConveyor::kNoPosition);
    EXPECT_TRUE(BeltAndTray().empty());
    EXPECT_TRUE(mMachine.Called("ResetTraysSensedCounters"));
    EXPECT_TRUE(LoggedAutomation("Starting Position: 0"));
}

TEST_F(ConveyorTest, WaitForMoveDoneAbortsAMoveThatNeverCompletes) {
    mConveyor->SetPosition(NConveyor::kPositionA);
    // MoveTray blocks until its steps are through, so it runs on a second thread while this one
    // plays the watcher.
    auto move = std::async(std::launch::async, [&] { mConveyor->MoveTray(NConveyor::kPositionB); });
    // Without this wait the watcher could ask before the other thread has begun the move and find
    // nothing in progress.
    ASSERT_TRUE(Eventually([&] { return !mConveyor->IsMoveDone(); }));
    EXPECT_FALSE(mConveyor->WaitForMoveDone()) << "no tray ever reaches stopper 2";
    EXPECT_TRUE(mConveyor->IsTimedOut());
    EXPECT_TRUE(mConveyor->IsAborted());
    // Joins the move's thread; only then is it certain that the remaining steps have run.
    move.get();
    EXPECT_TRUE(mConveyor->IsMoveDone()) << "the aborted move completes its remaining steps";
    mConveyor->ClearAbort();
    EXPECT_FALSE(mConveyor->IsTimedOut());
    EXPECT_FALSE(mConveyor->IsAborted());
}

TEST_F(ConveyorTest, AMoveBoundsItsOwnWaitsWhenNobodyWatchesIt) {
    mConveyor->SetPosition(NConveyor::kPositionA);
    const uint32_t start = GetMilliseconds();
    mConveyor->MoveTray(NConveyor::kPositionC);
    // The move came back by itself: one wait ran out its limit and aborted the move, whose
    // remaining waits then ended at once.
    EXPECT_TRUE(mConveyor->IsTimedOut());
    EXPECT_TRUE(mConveyor->IsAborted()) << "the move aborted itself";
    EXPECT_GE(GetElapsedMilliseconds(start), NConveyor::kWaitLimitMs);
    EXPECT_TRUE(mConveyor->IsMoveDone());
}

TEST_F(ConveyorTest, FlushAllRunsTheBeltAndEmptiesTheCount) {
    // The tray starts locked, which is why the flush begins with UnlockTray.
    mMachine.SetState("IsTrayLocked", 1);
    mConveyor->SetPosition(NConveyor::kPositionC);
    mConveyor->FlushAllTrays();
    EXPECT_EQ(BeltAndTray(), (std::vector<std::string>{"UnlockTray", "BeltForward", "BeltStop"}));
    EXPECT_EQ(mConveyor->GetTrayCount(), 0);
    EXPECT_EQ(mConveyor->GetPosition(), NConveyor::kPositionA);
    // After the flush the inlet, index 3, may let two new trays in, while stoppers 1 to 3 have
    // nothing left to pass.
    EXPECT_EQ(mConveyor->GetStopper(3).GetMaxTrays(), 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mConveyor->GetStopper(i).GetMaxTrays(), 0);
    }
}

TEST_F(ConveyorTest, FlushOneFromAMovesToBFirst) {
    SetSensed(2, true);
    // Set beforehand, like the tray at stopper 2, so that both the move to B and the flush after
    // it find their conditions met and no wait runs out.
    mMachine.SetState("GetTraysSensedAtStopper3", 2);
    mConveyor->SetPosition(NConveyor::kPositionA);
    mConveyor->FlushOneTray();
    EXPECT_EQ(mConveyor->GetPosition(), NConveyor::kPositionB);
    EXPECT_TRUE(LoggedAutomation("Pos A to Pos B"));
    EXPECT_TRUE(LoggedAutomation("Flushing 1 tray"));
    EXPECT_EQ(mConveyor->GetStopper(3).GetMaxTrays(), 2) << "no tray left: the inlet passes 2";
    EXPECT_FALSE(mConveyor->IsTimedOut());
}

TEST_F(ConveyorTest, BeltDirectionIsTrackedUnlessRaw) {
    mConveyor->WriteIOConveyor(NConveyor::kReverse, false);
    EXPECT_TRUE(mConveyor->IsBeltRunning());
    EXPECT_EQ(mConveyor->GetBeltDirection(), NConveyor::kReverse);
    mConveyor->StopBelt();
    EXPECT_FALSE(mConveyor->IsBeltRunning());
    // Stopping clears the running flag but keeps the last direction.
    EXPECT_EQ(mConveyor->GetBeltDirection(), NConveyor::kReverse);
    // A raw write still sends BeltForward, but neither the running flag nor the direction follows
    // it.
    mConveyor->WriteIOConveyor(NConveyor::kForward, true);
    EXPECT_FALSE(mConveyor->IsBeltRunning());
    // 7 is no direction the conveyor knows: nothing is sent, so the list below ends with the raw
    // BeltForward.
    mConveyor->WriteIOConveyor(7, false);
    EXPECT_EQ(BeltAndTray(), (std::vector<std::string>{"BeltReverse", "BeltStop", "BeltForward"}));
}

TEST_F(ConveyorTest, StopperPassesItsTraysAndRaisesAgain) {
    NStopper& stopper = mConveyor->GetStopper(0);
    mConveyor->StartStopperThreads();
    SetSensed(1, true);
    // Allows one tray through. The stopper's thread lowers it and counts the sensed tray, taking
    // the allowance from 1 to 0.
    stopper.SetMaxTrays(1);
    ASSERT_TRUE(Eventually([&] { return stopper.GetMaxTrays() == 0; }))
        << "the sensed tray is counted through";
    EXPECT_TRUE(mMachine.Called("ConveyorUnlock 1"));
    // The tray has to leave the sensor before the stopper is expected up again.
    SetSensed(1, false);
    EXPECT_TRUE(Eventually([&] { return stopper.IsRaised(); })) << "nothing left to pass: raised";
    EXPECT_TRUE(mMachine.Called("ConveyorLock 1"));
    EXPECT_TRUE(mConveyor->StopStopperThreads()) << "the threads stop and join";
}

TEST_F(ConveyorTest, LoweredStopperWithNothingToPassIsRaisedUnlessKeptLowered) {
    NStopper& kept = mConveyor->GetStopper(1);
    NStopper& raised = mConveyor->GetStopper(2);
    kept.SetKeepLowered(true);
    mMachine.SetStoppersMove(false);
    mMachine.SetState(FakeMachine::StopperKey("IsConveyorLocked", 2), 0);
    mMachine.SetState(FakeMachine::StopperKey("IsConveyorLocked", 3), 0);
    ASSERT_TRUE(Eventually([&] { return kept.IsLowered() && raised.IsLowered(); }));
    mConveyor->StartStopperThreads();
    ASSERT_TRUE(Eventually([&] { return mMachine.Called("ConveyorLock 3"); }));
    // The bound follows the program time that really passed: a stalled test thread on a loaded
    // machine lets more of it go by than the settle asks for. Asked every 200 ms at most; a spin
    // would ask every pass (10 ms).
    // The stopper's thread is no pacer of the program time, so on a starved machine a fixed
    // settle can pass before it runs at all: the repeat is waited for.
    const int before = mMachine.Count("ConveyorLock 3");
    const int64_t start = NUtils::NClock::GetMicroseconds();
    EXPECT_TRUE(Eventually([&] { return mMachine.Count("ConveyorLock 3") > before; }))
        << "a stuck stopper is asked again";
    Settle(1000);
    const int repeats = mMachine.Count("ConveyorLock 3") - before;
    const int64_t elapsedMs = (NUtils::NClock::GetMicroseconds() - start) / 1000;
    EXPECT_FALSE(mMachine.Called("ConveyorLock 2")) << "kept lowered";
    // For 1000 ms passed the limit is 1000 / 200 + 2 = 7 requests, where a request every 10 ms
    // pass would make about 100. The 2 leaves room for requests at both ends of the span.
    EXPECT_LE(repeats, elapsedMs / 200 + 2)
        << "a stuck stopper is asked again at a bounded rate, not in a spin (" << elapsedMs
        << " ms)";
}

TEST_F(ConveyorTest, InletTraysAreCountedUpToTwo) {
    NStopper& inlet = mConveyor->GetStopper(NStopper::kInletIndex);
    mConveyor->StartStopperThreads();
    SetSensed(4, true);
    // The allowance runs from 3 down to 0, but the tray count stops at kMaxTrays, which is 2.
    inlet.SetMaxTrays(3);
    ASSERT_TRUE(Eventually([&] { return inlet.GetMaxTrays() == 0; }));
    EXPECT_EQ(mConveyor->GetTrayCount(), NConveyor::kMaxTrays) << "three trays in, at most two";
    EXPECT_TRUE(LoggedAutomation("Increasing Tray Count"));
}

TEST_F(ConveyorTest, TrayLockerWarnsWhenAlreadyThereUnlessForced) {
    NTrayLocker& locker = mConveyor->GetTrayLocker();
    locker.Lock(false);
    EXPECT_EQ(mMachine.Count("LockTray"), 1);
    // The tray reported locked before it is released: a release waited for while the lock was
    // still on its way would see the tray released at once, and the lock land after it.
    ASSERT_TRUE(Eventually([&] { return locker.IsLocked(); }));
    locker.Lock(false);
    EXPECT_EQ(mMachine.Count("LockTray"), 1);
    EXPECT_TRUE(Logged("Can't Lock Tray: ALREADY LOCKED"));
    locker.Lock(true);
    // The count goes from 1 to 2 although the tray is already locked.
    EXPECT_EQ(mMachine.Count("LockTray"), 2) << "forced: the action goes out";
    locker.Release(false);
    ASSERT_TRUE(Eventually([&] { return locker.IsReleased(); }));
    locker.Release(false);
    EXPECT_EQ(mMachine.Count("UnlockTray"), 1);
    EXPECT_TRUE(Logged("Can't Release Tray: ALREADY RELEASED"));
}
