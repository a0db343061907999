// The stopwatch, the named events and semaphores, the server clock's waits in a test rig, the
// shared routines and the checked formatter.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/simtime/SimTime.h"
#include "server/base/ServerClock.h"
#include "server/base/ServerServices.h"
#include "server/base/Timer.h"
#include "server/base/VdlFormat.h"
#include "server/base/Vdl_SyncObjects.h"
#include "server/base/procs.h"
#include "support/ServerClockSpeed.h"
#include "support/WaitFor.h"

using namespace Corvan;

TEST(TStopUhr, TimeOutAndRemainingTimeFollowTheClock) {
    testsupport::ServerClockSpeed fast(1000.0);
    // What the stopwatch answers is set against the clock's own reading around it, so that a
    // test thread that is held up between the calls sees the same rule.
    const int64_t before = TServerClock::GetMicroseconds();
    TStopUhr s = TStopUhr::CreateTO(5000);
    const bool timedOut = s.IsTimeOut();
    const int64_t rest = s.RestzeitMS();
    const int64_t passedMs = (TServerClock::GetMicroseconds() - before) / 1000;
    EXPECT_LE(rest, 5000);
    EXPECT_GE(rest, 5000 - passedMs - 1) << "the remaining time is the time-out less what passed";
    if (passedMs < 5000) {
        EXPECT_FALSE(timedOut) << "not before its 5 s";
    }
    while (!s.IsTimeOut())
        TServerClock::Sleep(10);
    EXPECT_LE(s.RestzeitMS(), 0);
    EXPECT_TRUE(s.IsElapsedMS(5000));
    TStopUhr none;
    EXPECT_EQ(none.RestzeitMS(), 0) << "no time-out: no remaining time";
}

TEST(TStopUhr, StoppedTimeDoesNotCount) {
    testsupport::ServerClockSpeed fast(1000.0);
    TStopUhr s = TStopUhr::CreateTO(0);
    s.SetStop(true);
    const int64_t frozen = s.GetDelayTimeMS();
    // 5 s on this clock.
    const int64_t stoppedAt = TServerClock::GetMicroseconds();
    while (TServerClock::GetMicroseconds() - stoppedAt < 5000000)
        TServerClock::Sleep(10);
    EXPECT_EQ(s.GetDelayTimeMS(), frozen);
    // After the resume the stopwatch counts on from where it stood: no more than the clock
    // shows since the resume, whatever that is, and not the 5 s it stood still.
    const int64_t resumedAt = TServerClock::GetMicroseconds();
    s.SetStop(false);
    const int64_t after = s.GetDelayTimeMS();
    const int64_t sinceResumeMs = (TServerClock::GetMicroseconds() - resumedAt) / 1000;
    EXPECT_LE(after, frozen + sinceResumeMs + 1) << "the stopped span is not counted";
    EXPECT_GE(after, frozen);
}

TEST(VdlSyncObjects, SemaphoreEnterAnswersAcquiredOrTimeOut) {
    tVdlSemaphore s("TestSemaphoreA", 1, 1);
    EXPECT_EQ(s.Enter(0), kWaitObject0);
    EXPECT_EQ(s.Enter(0), kWaitTimeout);
    s.Leave();
    EXPECT_THROW(s.Leave(), EVdlEventObject) << "leaving more than the maximum fails";
}

TEST(VdlSyncObjects, AnUnlimitedEnterOnAHeldSemaphoreRaisesAfterSixSeconds) {
    testsupport::ServerClockSpeed fast(100.0);
    tVdlSemaphore holder("BRRequest", 1, 1);
    ASSERT_EQ(holder.Enter(0), kWaitObject0);
    tVdlSemaphore same("BRRequest", 1, 1);  // the same named semaphore
    std::string message;
    std::thread worker([&] {
        try {
            same.Enter(-1);
        } catch (const EVdlEventObject& e) {
            message = e.what();
        }
    });
    worker.join();
    EXPECT_EQ(message, "Function: \"Enter\" of Semaphore object \"BRRequest\" fails");
    holder.Leave();
}

// Callers waiting for a held semaphore get it in the order they came; a caller that leaves and
// enters again at once queues behind those already waiting instead of taking its count back.
TEST(VdlSyncObjects, AHeldSemaphoreIsHandedOverInArrivalOrder) {
    constexpr int kLongWaitMs = 600000;  // ends no wait of this test
    tVdlSemaphore holder("TestSemaphoreFifo", 1, 1);
    ASSERT_EQ(holder.Enter(0), kWaitObject0);
    std::mutex lock;  // guards order
    std::vector<int> order;
    auto record = [&](int caller) {
        std::lock_guard<std::mutex> guard(lock);
        order.push_back(caller);
    };
    std::vector<std::thread> callers;
    for (int caller = 0; caller < 4; ++caller) {
        callers.emplace_back([&, caller] {
            tVdlSemaphore same("TestSemaphoreFifo", 1, 1);
            ASSERT_EQ(same.Enter(kLongWaitMs), kWaitObject0);
            record(caller);
            same.Leave();
            if (caller == 0) {
                // Back at once, while callers 1 to 3 still wait: last in the queue.
                ASSERT_EQ(same.Enter(kLongWaitMs), kWaitObject0);
                record(caller);
                same.Leave();
            }
        });
        EXPECT_TRUE(testsupport::WaitForReal([&] { return holder.Waiting() == caller + 1; }))
            << "caller " << caller << " queues";
    }
    holder.Leave();
    for (std::thread& t : callers)
        t.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 0})) << "served in arrival order";
    EXPECT_EQ(holder.Waiting(), 0);
    EXPECT_EQ(holder.Enter(0), kWaitObject0) << "the count is back after the last leave";
    holder.Leave();
}

// A queued caller whose wait ends leaves the queue with a time-out, without the count; the count
// goes to the caller still waiting and comes back when that one leaves.
TEST(VdlSyncObjects, AQueuedCallerStillTimesOutWithoutTakingTheCount) {
    testsupport::ServerClockSpeed fast(100.0);
    tVdlSemaphore holder("TestSemaphoreQueueTimeOut", 1, 1);
    ASSERT_EQ(holder.Enter(0), kWaitObject0);
    std::atomic<int> longWait{-1};
    std::thread first([&] {
        tVdlSemaphore same("TestSemaphoreQueueTimeOut", 1, 1);
        longWait = same.Enter(60000000);  // ends no wait of this test
        if (longWait == kWaitObject0)
            same.Leave();
    });
    EXPECT_TRUE(testsupport::WaitForReal([&] { return holder.Waiting() == 1; }));
    int shortWait = -1;
    std::thread second([&] {
        tVdlSemaphore same("TestSemaphoreQueueTimeOut", 1, 1);
        shortWait = same.Enter(2000);  // queued behind the first, until its 2 s end
    });
    second.join();
    EXPECT_EQ(shortWait, kWaitTimeout) << "a time-out holds while queued";
    EXPECT_EQ(holder.Waiting(), 1) << "the caller that gave up left the queue";
    EXPECT_EQ(longWait.load(), -1) << "nothing was handed over yet";
    holder.Leave();
    first.join();
    EXPECT_EQ(longWait.load(), kWaitObject0) << "the count went to the caller still waiting";
    EXPECT_EQ(holder.Waiting(), 0);
    EXPECT_EQ(holder.Enter(0), kWaitObject0) << "and came back when it left";
    holder.Leave();
}

TEST(VdlSyncObjects, AutoResetEventWakesOneWaiterOnce) {
    tVdlEventObject e("", true, false);
    EXPECT_EQ(e.WaitForEvent(0), kWaitTimeout);
    e.SetEvent();
    EXPECT_EQ(e.WaitForEvent(0), kWaitObject0);
    EXPECT_EQ(e.WaitForEvent(0), kWaitTimeout) << "an auto-reset event resets when taken";
    tVdlEventObject manual("", false, true);
    EXPECT_EQ(manual.WaitForEvent(0), kWaitObject0);
    EXPECT_EQ(manual.WaitForEvent(0), kWaitObject0);
}

// The status pass that overran: it waits for the settings-file lock, whose holder sits in a
// retry pause on the server clock, then for a PVI answer that never comes. Neither wait may
// hold the rig's time with the pass's own pacer, or each would end only once the rig passed
// the pacer over (after seconds of real time).
TEST(ServerClockInARig, APacedPassWaitingForALockOrATimeOutHoldsNoTime) {
    ASSERT_TRUE(simtime::Active()) << "the test main makes the page";
    testsupport::ServerClockSpeed fast(10.0);
    const simtime::Statistics before = simtime::ReadStatistics();
    TServerWaitedMutex<std::recursive_mutex> files;
    std::atomic<bool> held{false};
    std::thread holder([&] {
        std::lock_guard<TServerWaitedMutex<std::recursive_mutex>> guard(files);
        held = true;
        TServerClock::Sleep(500);  // a retry pause, far beyond the pass's period and allowance
    });
    ASSERT_TRUE(testsupport::WaitForReal([&] { return held.load(); }));
    bool answered = true;
    std::thread pass([&] {
        TServerPacer pacer("overrunning status pass", 20);
        pacer.Beat(10);
        { std::lock_guard<TServerWaitedMutex<std::recursive_mutex>> guard(files); }
        std::mutex lock;
        std::condition_variable answer;
        std::unique_lock<std::mutex> guard(lock);
        answered = TServerClock::WaitFor(answer, guard, 1000, [] { return false; });
        guard.unlock();
        pacer.Beat(10);
    });
    pass.join();
    holder.join();
    EXPECT_FALSE(answered) << "the answer's wait ended by its time-out";
    const simtime::Statistics after = simtime::ReadStatistics();
    EXPECT_EQ(after.passedOver, before.passedOver)
        << "a waiting pass held the time until it was passed over (" << after.lastPassedOver << ")";
}

TEST(Procs, NumbersTakeEitherSeparator) {
    EXPECT_DOUBLE_EQ(StrToFloatDef("1,5", 0), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloatDef("1.5", 0), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloatDef("?", 7), 7);
    EXPECT_DOUBLE_EQ(StrToFloatDef("abc", 7), 7);
    EXPECT_THROW(StrToFloatDot("x"), std::invalid_argument);
    EXPECT_EQ(FloatToStrFixed(3, 2.5), "2.500");
    EXPECT_EQ(FloatToStrFixed(3, -0.0001), "0.000");
}

TEST(Procs, FloatCheckAcceptsAndRejectsByItsSyntax) {
    std::vector<std::string> boxes;
    SetServerMessageBoxHandler([&](int, const std::string& text, int) {
        boxes.push_back(text);
        return 0;
    });
    struct Case {
        const char* text;
        bool valid;
    };
    for (const Case& c : {Case{"-1.5e+3", true}, Case{"2E5", true}, Case{"1.2.3", false},
                          Case{"1e5e", false}, Case{"1+5", false}, Case{"e5", false}}) {
        const double v = StrToFloatCheck(c.text, true, -99);
        EXPECT_EQ(v != -99, c.valid) << c.text;
    }
    EXPECT_DOUBLE_EQ(StrToFloatCheck("-1.5e+3", true, 0), -1500);
    EXPECT_TRUE(boxes.empty()) << "no box when asked for none";
    StrToFloatCheck("1.2.3", false, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "1.2.3 is not float !");
    SetServerMessageBoxHandler(nullptr);
}

TEST(Procs, AnglesAndNames) {
    EXPECT_NEAR(NormalizeAngle(1, 360), 0, 1e-9);
    EXPECT_NEAR(NormalizeAngle(2, 0), 360, 1e-9);
    EXPECT_NEAR(NormalizeAngle(0, -90), 270, 1e-9);
    EXPECT_NEAR(NormalizeAngle(0, 360), 360, 1e-9);
    EXPECT_EQ(FileNameWithoutExt("/a/b/name.tar.gz"), "name");
    EXPECT_TRUE(IsBitSet(4, 34)) << "bit numbers wrap at 32";
    const TVec2Kar r = Vec2Rotate({1, 0}, DegToRad(90));
    EXPECT_NEAR(r.x, 0, 1e-12);
    EXPECT_NEAR(r.y, 1, 1e-12);
}

TEST(VdlFormat, FillsConversionsFromTypedValues) {
    const TFormatResult r =
        VdlFormat("%s P1=%d P2=%.3f %0.1f%%", {std::string("Move"), int64_t{3}, 2.5, 1.25});
    EXPECT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.text, "Move P1=3 P2=2.500 1.2%");
}

TEST(VdlFormat, RejectsAMismatchInsteadOfReadingGarbage) {
    struct Case {
        const char* format;
        std::vector<TFormatArg> args;
    };
    const std::vector<Case> cases = {
        {"%d", {std::string("text")}},    // a text for an integer
        {"%s %s", {std::string("one")}},  // a missing value
        {"%n", {int64_t{1}}},             // a conversion that writes memory
        {"%x", {int64_t{1}}},             // not one of ours
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(VdlFormat(c.format, c.args).Ok()) << c.format;
    }
    // The forgiving form keeps every value.
    EXPECT_EQ(FormatText("Error %d", {std::string("E7")}), "Error %d E7");
    EXPECT_EQ(FormatText("No conversion", {std::string("left out")}), "No conversion");
}
