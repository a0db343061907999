// The server link against the stand-in server library: loading by absolute path, the version
// checks, the polling thread with its observers, the callbacks feeding execution listeners, and
// the action-and-wait helpers.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "src/machine/BnrEventListener.h"
#include "src/machine/BnrInterface.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"
#include "support/FakeMachine.h"
#include "support/LogFolder.h"

namespace {

// Members are destroyed in reverse order, so the link goes first, then the machine that answers
// it, then the library handle. The handle and the link use the same path, so the machine installed
// through one answers the calls made through the other.
class BnrLinkFixture : public testing::Test {
protected:
    void SetUp() override {
        // Program time runs twenty times faster than real time: a Sleep(300) in these tests takes
        // about 15 ms.
        NUtils::NClock::SetSpeed(20.0);
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // against a library that did not open.
        ASSERT_TRUE(mLibrary.IsOpen());
        mLibrary.Install(&mMachine);
    }
    // Objects local to a test body are already destroyed when this runs, while the link may still
    // be polling. A test must therefore clear its observer slots and remove its listeners itself.
    void TearDown() override { mLink.Close(); }

    testsupport::FakeServerLibrary mLibrary{TARVO_FAKE_SERVER_PATH};
    fakeserver::FakeMachine mMachine;
    BnrInterface mLink{TARVO_FAKE_SERVER_PATH};
};

// Counts the updates of one slot and remembers the hints.
class CountingObserver : public NObserver {
public:
    // Runs on the link's polling thread while the test thread reads the hints, hence the lock.
    void Update(NObservable*, NHint hint) override {
        const std::lock_guard<std::mutex> lock(mLock);
        mHints.push_back(hint);
    }
    // Returns a copy made under the lock, so the caller can index it freely. Each call is a new
    // snapshot, and two calls in one condition may differ.
    std::vector<NHint> Hints() {
        const std::lock_guard<std::mutex> lock(mLock);
        return mHints;
    }

private:
    // guards mHints
    std::mutex mLock;
    std::vector<NHint> mHints;
};

// Program milliseconds a test waits at most for a state it needs: 10 s real at the rig's speed.
constexpr uint32_t kGenerousMs = 200000;

// Polls the condition every 10 program milliseconds. The condition is tested before the clock, so
// a state that already holds succeeds whatever the limit, and false means it was still unmet after
// the limit had passed.
bool WaitUntil(const std::function<bool()>& done, uint32_t programMs) {
    const uint32_t start = GetMilliseconds();
    while (!done()) {
        if (GetElapsedMilliseconds(start) > programMs) {
            return false;
        }
        NUtils::NClock::Sleep(10);
    }
    return true;
}

}  // namespace

TEST_F(BnrLinkFixture, ConnectBindsRegistersCallbacksAndOpensModeTwo) {
    mLink.Connect();
    EXPECT_TRUE(mLink.IsLoaded());
    EXPECT_TRUE(mLink.IsConnected());
    EXPECT_TRUE(mMachine.HasCallBacks());
    // Filtering by name leaves other calls to the server out of the list, so the size also proves
    // that each of the two was made exactly once.
    const auto calls = mMachine.CallsOf({"SetCallBackFunctions", "OpenConnection"});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "SetCallBackFunctions") << "callbacks are in place before the connection";
    EXPECT_EQ(calls[1], "OpenConnection 2");
    EXPECT_EQ(mLink.GetPlcVersionNumber(), 274432u);
    EXPECT_EQ(mLink.GetDllVersionNumber(), 10000000u);
}

TEST_F(BnrLinkFixture, VersionsBelowTheMinimumAreRefusedWithTheirNumbers) {
    mMachine.SetDllVersion(0, 22, 28, 223);
    try {
        // Connect reports a refused version by throwing. If it returns instead, FAIL ends the test
        // at once.
        mLink.Connect();
        FAIL() << "an old library is refused";
    } catch (const NException& e) {
        EXPECT_EQ(e.GetNumber(), BnrInterface::kDllTooOld);
    }
    EXPECT_FALSE(mLink.IsDllVersionOk());
    EXPECT_FALSE(mLink.IsConnected());
    mLink.Close();

    BnrInterface second(TARVO_FAKE_SERVER_PATH);
    // The library is now one step above the refused 223 in its last part and is accepted, so the
    // refusal that follows can only come from the PLC version.
    mMachine.SetDllVersion(0, 22, 28, 224);
    mMachine.SetPlcVersion(0, 27, 44, 31);
    try {
        second.Connect();
        FAIL() << "an old PLC program is refused";
    } catch (const NException& e) {
        EXPECT_EQ(e.GetNumber(), BnrInterface::kPlcTooOld);
    }
    EXPECT_TRUE(second.IsDllVersionOk());
    EXPECT_FALSE(second.IsPlcVersionOk());
    second.Close();
}

TEST_F(BnrLinkFixture, CloseUnloadsAndALaterConnectLoadsAgain) {
    mLink.Connect();
    mLink.Close();
    EXPECT_FALSE(mLink.IsLoaded());
    EXPECT_TRUE(mMachine.Called("CloseConnection"));
    // The machine was installed once, in SetUp, and must answer the second connection without
    // being installed again.
    mLink.Connect();
    EXPECT_TRUE(mLink.IsLoaded());
    EXPECT_TRUE(mLink.IsConnected());
}

TEST_F(BnrLinkFixture, RefusedConnectionLeavesTheMachineOffline) {
    // A nonzero answer to OpenConnection is a refusal. Unlike a version that is too old, it does
    // not make Connect throw; the caller has to ask IsConnected.
    mMachine.SetOpenConnectionAnswer(3);
    mLink.Connect();
    EXPECT_FALSE(mLink.IsConnected());
    EXPECT_FALSE(mLink.IsConnectOk());
}

TEST(BnrInterface, RelativeOrMissingLibraryStaysOfflineAndInert) {
    for (const char* path : {"libCorvanServer.so", "", "/nonexistent/libCorvanServer.so"}) {
        // Connect fails quietly here, and the calls after it must still be harmless: a state reads
        // false, a position reads 0, an action does nothing, and Close accepts a link that never
        // loaded.
        BnrInterface link(path);
        EXPECT_NO_THROW(link.Connect()) << path;
        EXPECT_FALSE(link.IsLoaded()) << path;
        EXPECT_FALSE(link.ReadState(BnrState::IsFrontDoorOpen));
        EXPECT_EQ(link.GetAxisPosition(0), 0.0);
        EXPECT_NO_THROW(link.CallAction(BnrAction::OpenFrontDoor));
        link.Close();
    }
}

TEST(BnrInterface, MissingExportIsInertWhileTheRestWorks) {
    testsupport::FakeServerLibrary library(TARVO_FAKE_SERVER_NOPROBE_PATH);
    ASSERT_TRUE(library.IsOpen());
    fakeserver::FakeMachine machine;
    library.Install(&machine);
    BnrInterface link(TARVO_FAKE_SERVER_NOPROBE_PATH);
    link.Connect();
    ASSERT_TRUE(link.IsConnected());
    // The machine itself says the probe is raised, so a false answer can only come from the export
    // the link could not bind.
    machine.SetState("IsProbeRaised", 1);
    EXPECT_FALSE(link.ReadState(BnrState::IsProbeRaised)) << "the missing export answers false";
    EXPECT_TRUE(link.ReadState(BnrState::IsFrontDoorOpen));
    link.Close();
}

TEST_F(BnrLinkFixture, ActionAndWaitActsOnlyWhenNeededAndReportsTimeOuts) {
    mLink.Connect();
    // ActionAndWait returns true for a time-out and false when the state is reached or already
    // held, so the EXPECT_FALSE lines here are the successes.
    EXPECT_FALSE(mLink.ActionAndWait(BnrAction::OpenFrontDoor, BnrState::IsFrontDoorOpen, 5000,
                                     "open door"));
    EXPECT_FALSE(mMachine.Called("OpenFrontDoor")) << "already open: nothing is sent";
    EXPECT_FALSE(mLink.ActionAndWait(BnrAction::CloseFrontDoor, BnrState::IsFrontDoorClosed, 5000,
                                     "close door"));
    EXPECT_TRUE(mMachine.Called("CloseFrontDoor"));
    EXPECT_TRUE(mLink.ReadState(BnrState::IsFrontDoorClosed));

    // The stuck action never brings about its state, so the wait can only end by its limit of 1000
    // program milliseconds.
    mMachine.Stuck("CloseLensClamp");
    const uint32_t start = GetMilliseconds();
    // The wait is bounded: it ends by itself, with the time-out's answer, the clamp not closed.
    EXPECT_TRUE(mLink.ActionAndWait(BnrAction::CloseLensClamp, BnrState::IsLensClampClosed, 1000,
                                    "close clamp"))
        << "the wait ends with its time-out";
    EXPECT_GE(GetElapsedMilliseconds(start), 1000u);
    EXPECT_FALSE(mLink.ReadState(BnrState::IsLensClampClosed));

    const NTimeOutData measured = mLink.MeasureAction(NTimeOutData(), BnrAction::OpenToolStore,
                                                      BnrState::IsToolStoreOpen, "open store");
    EXPECT_GE(measured.GetMeasured(), static_cast<int32_t>(fakeserver::FakeMachine::kMotionMs));
}

// The polling thread as a suite of its own, so that the thread sanitizer runs it.
// The stand-in machine itself: a state the test sets after a motion fell due is the newer one,
// whether or not anything read the machine in between.
TEST(FakeMachineStates, AStateSetAfterAMotionFellDueIsNotOverwrittenByIt) {
    fakeserver::FakeMachine machine;
    fakeserver::FakeCall close;
    close.name = "CloseFrontDoor";
    machine.Call(close);
    // Twice the motion time, so the closing is certainly due, yet nothing has read the machine
    // since the command.
    NUtils::NClock::Sleep(2 * fakeserver::FakeMachine::kMotionMs);
    // If the due motion were applied only at the next read, it would set this state back to 1. It
    // has to land before the newer value is stored, which leaves the door neither closed nor open.
    machine.SetState("IsFrontDoorClosed", 0);
    fakeserver::FakeCall read;
    read.name = "IsFrontDoorClosed";
    EXPECT_EQ(machine.Call(read).i, 0);
    read.name = "IsFrontDoorOpen";
    EXPECT_EQ(machine.Call(read).i, 0) << "the motion itself landed";
}

class BnrInterfacePolling : public BnrLinkFixture {};

TEST_F(BnrInterfacePolling, TellsTheWatchingObserverOfEachChange) {
    mLink.Connect();
    CountingObserver door;
    CountingObserver clamp;
    mLink.SetStateObserver(BnrState::IsFrontDoorClosed, &door);
    mLink.SetStateObserver(BnrState::IsLensClampClosed, &clamp);
    // A new observer hears once from the next pass, whatever the state.
    ASSERT_TRUE(WaitUntil([&] { return door.Hints().size() == 1 && clamp.Hints().size() == 1; },
                          kGenerousMs));
    mMachine.SetState("IsFrontDoorClosed", 1);
    ASSERT_TRUE(WaitUntil([&] { return door.Hints().size() == 2; }, kGenerousMs));
    // Sent only after the change to 1 was heard; two changes between the same two passes could
    // cancel out and go unnoticed.
    mMachine.SetState("IsFrontDoorClosed", 0);
    ASSERT_TRUE(WaitUntil([&] { return door.Hints().size() == 3; }, kGenerousMs));
    // Entry 0 is the call every new observer gets, so entry 1 is the first real change.
    EXPECT_EQ(door.Hints()[1], BnrState::IsFrontDoorClosed);
    NUtils::NClock::Sleep(300);
    EXPECT_EQ(clamp.Hints().size(), 1u) << "an unchanged state tells nobody";

    mLink.ClearStateObserver(BnrState::IsFrontDoorClosed);
    mMachine.SetState("IsFrontDoorClosed", 1);
    NUtils::NClock::Sleep(300);
    EXPECT_EQ(door.Hints().size(), 3u) << "a cleared slot is no longer told";
    mLink.ClearStateObserver(BnrState::IsLensClampClosed);
}

TEST_F(BnrInterfacePolling, CloseStopsThePollAndALaterConnectPollsAgain) {
    mLink.Connect();
    CountingObserver door;
    mLink.SetStateObserver(BnrState::IsFrontDoorClosed, &door);
    ASSERT_TRUE(WaitUntil([&] { return door.Hints().size() == 1; }, kGenerousMs));
    mLink.Close();
    mMachine.SetState("IsFrontDoorClosed", 1);
    NUtils::NClock::Sleep(300);
    EXPECT_EQ(door.Hints().size(), 1u) << "nothing polls a closed link";

    // The observer is not set again: its slot outlives Close, and the second hint arrives through
    // the registration made before it.
    mLink.Connect();
    ASSERT_TRUE(mLink.IsConnected());
    EXPECT_TRUE(WaitUntil([&] { return door.Hints().size() == 2; }, kGenerousMs))
        << "a connected link polls again: the change made while closed is heard";
    mLink.ClearStateObserver(BnrState::IsFrontDoorClosed);
}

// An observer that holds the polling pass until it is released.
class HoldingObserver : public NObserver {
public:
    // Blocks the thread that calls it, so the polling pass cannot end until the test sets
    // mReleased. Both flags are atomic because the two threads share them without a lock.
    void Update(NObservable*, NHint) override {
        mEntered.store(true);
        while (!mReleased.load()) {
            NUtils::NClock::Sleep(1);
        }
    }
    std::atomic<bool> mEntered{false};
    std::atomic<bool> mReleased{false};
};

TEST_F(BnrInterfacePolling, IsGoneOnlyOnceItsThreadHasLeftAPassThatOutlastsTheTimeOut) {
    // A pass held in an observer beyond the link's bounded waits: the link must not be freed
    // under its thread, which still runs the pass and then reads the link's stop flag.
    testsupport::LogFolder log;
    // Held by pointer so that the test chooses the moment of destruction, while the observer and
    // the log still exist.
    auto link = std::make_unique<BnrInterface>(TARVO_FAKE_SERVER_PATH);
    link->Connect();
    ASSERT_TRUE(link->IsConnected());
    HoldingObserver held;
    link->SetStateObserver(BnrState::IsFrontDoorClosed, &held);
    // The link must not be destroyed before the pass is really inside the observer, or there would
    // be nothing to wait for.
    ASSERT_TRUE(WaitUntil([&] { return held.mEntered.load(); }, kGenerousMs));
    // Releases the pass only after the log shows that the link's bounded wait has run out. The
    // store follows even if that message never comes, after 800000 program milliseconds (40 s
    // real), so the test cannot hang.
    std::thread releaser([&] {
        EXPECT_TRUE(WaitUntil(
            [&] { return log.Count(NLogCategory::Sys, "BnrIo thread did not end in time") > 0; },
            4 * kGenerousMs));
        held.mReleased.store(true);
    });
    // The destructor has to block here past its time-out. Had it returned early, mReleased would
    // still be false on the next line.
    link.reset();
    EXPECT_TRUE(held.mReleased.load()) << "the link waited for its thread to leave the pass";
    releaser.join();
}

TEST_F(BnrInterfacePolling, AChangeBeforeTheFirstPassReachesANewObserver) {
    mLink.Connect();
    // Let the pass see the state closed once, with nobody watching yet.
    CountingObserver first;
    mMachine.SetState("IsFrontDoorClosed", 1);
    mLink.SetStateObserver(BnrState::IsFrontDoorClosed, &first);
    ASSERT_TRUE(WaitUntil([&] { return first.Hints().size() == 1; }, kGenerousMs));
    mLink.ClearStateObserver(BnrState::IsFrontDoorClosed);
    // The state goes back to its cached value before the new observer's first pass.
    mMachine.SetState("IsFrontDoorClosed", 0);
    mMachine.SetState("IsFrontDoorClosed", 1);
    // A pass may have missed the short change to 0 and still hold 1 as the last value, so
    // comparing values alone might tell this observer nothing. Being newly set must be enough for
    // one call.
    CountingObserver second;
    mLink.SetStateObserver(BnrState::IsFrontDoorClosed, &second);
    EXPECT_TRUE(WaitUntil([&] { return second.Hints().size() == 1; }, kGenerousMs));
    mLink.ClearStateObserver(BnrState::IsFrontDoorClosed);
}

TEST_F(BnrInterfacePolling, ObserversComeAndGoWhileThePollRuns) {
    mLink.Connect();
    CountingObserver observer;
    std::atomic<bool> stop{false};
    std::thread flipper([&] {
        int value = 0;
        while (!stop.load()) {
            // The value alternates 1, 0, 1 and so on, so each write is a real change for the poll
            // to find.
            mMachine.SetState("IsSpindleOn", value ^= 1);
            NUtils::NClock::Sleep(20);
        }
    });
    for (int i = 0; i < 20; ++i) {
        mLink.SetStateObserver(BnrState::IsSpindleOn, &observer);
        // Only the first round waits for a call; the later ones just race registration against the
        // poll. The check is not a fatal one, since returning early would destroy a thread that is
        // still joinable and end the whole program.
        if (i == 0) {
            // Heard at least once, however the polling thread is scheduled.
            EXPECT_TRUE(WaitUntil([&] { return !observer.Hints().empty(); }, kGenerousMs));
        } else {
            NUtils::NClock::Sleep(30);
        }
        mLink.ClearStateObserver(BnrState::IsSpindleOn);
    }
    stop.store(true);
    flipper.join();
    // Taken after the last clear. The count can stay fixed only if no update is still under way
    // once ClearStateObserver has returned.
    const size_t seen = observer.Hints().size();
    NUtils::NClock::Sleep(200);
    EXPECT_EQ(observer.Hints().size(), seen) << "nothing is told after the slot is cleared";
    EXPECT_GT(seen, 0u);
}

class BnrInterfaceCallbacks : public BnrLinkFixture {};

TEST_F(BnrInterfaceCallbacks, ListenerRegisteredBeforeTheCommandCatchesAQuickAnswer) {
    mLink.Connect();
    // The answer comes at once, on the server's thread.
    mMachine.SetReply(BnrCommand::kReadSettings, {BnrExecKind::kCmdOk, 0, "Settings", {}, {}});
    mLink.SendParameters();
    EXPECT_TRUE(mMachine.Called("Execute 25 0"));

    BnrEventListener listener(BnrCommand::kSpindle);
    mLink.AddEventListener(&listener);
    // Carries a different command number from the listener's, so it must pass the listener by.
    mMachine.Report(BnrExecKind::kCmdOk, BnrCommand::kStop, "Stop", 0);
    // Without this wait the check below could pass merely because the report had not yet arrived.
    mMachine.WaitForReports();
    EXPECT_FALSE(listener.IsFinished()) << "another command's answer is not ours";
    mMachine.Report(BnrExecKind::kCmdError, BnrCommand::kSpindle, "Spindle failed", 0);
    // WaitForEnd takes seconds, so the limit of 200000 ms becomes 200. An error ends the wait just
    // as a success does; HasFailed tells them apart.
    EXPECT_TRUE(listener.WaitForEnd(kGenerousMs / 1000));
    EXPECT_TRUE(listener.HasFailed());
    EXPECT_EQ(listener.GetErrorText(), "Spindle failed");
    // The link was given the listener's address, so it must let go of it before the listener
    // leaves scope.
    mLink.RemoveEventListener(&listener);
}

TEST_F(BnrInterfaceCallbacks, ListenersComeAndGoWhileReportsArrive) {
    mLink.Connect();
    std::atomic<bool> stop{false};
    // Reports without a pause, so that adding and removing listeners keeps colliding with
    // deliveries.
    std::thread reporter([&] {
        while (!stop.load()) {
            mMachine.ReportNow(BnrExecKind::kUpdate, 0, "tick");
        }
    });
    for (int i = 0; i < 50; ++i) {
        BnrEventListener listener(BnrCommand::kRunNCProgram);
        mLink.AddEventListener(&listener);
        // The listener is destroyed right after this call, so no report may still be using it when
        // the call returns. The test has no expectations of its own; it passes by running through
        // without a crash or a reported data race.
        mLink.RemoveEventListener(&listener);
    }
    stop.store(true);
    reporter.join();
}
