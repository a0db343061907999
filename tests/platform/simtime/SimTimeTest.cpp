// The rig's one simulated time: its scale, its holds for late periodic threads, one time for
// every process, and the limits that keep a rig going when a thread or process is gone.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/simtime/SimTime.h"

namespace {

void RealSleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Runs body in a child process and answers its exit status (0: the body's checks held).
template <class Body>
int InChild(Body body) {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// A pass that beats once and then blocks in a wait of the given kind whose end lies 5 simulated
// seconds ahead, until Answer(); meanwhile the test looks at the time for 350 real ms (three and
// a half graces: 3.5 simulated seconds, were the time not held).
class BlockedPass {
public:
    BlockedPass(int64_t period, int64_t allowance, simtime::Awaiting awaiting) {
        mThread = std::thread([this, period, allowance, awaiting] {
            simtime::Pacer pacer("waiting pass", period, allowance);
            realBeat = std::chrono::steady_clock::now();
            pacer.Beat();
            afterBeat = simtime::NowMicros();
            std::unique_lock<std::mutex> guard(mLock);
            const simtime::BlockedWait blocked(simtime::NowMicros() + 5000000, awaiting);
            mWaiting = true;
            mChanged.wait(guard, [this] { return mAnswered; });
        });
        while (!mWaiting)
            RealSleepMs(1);
    }
    ~BlockedPass() { Answer(); }
    BlockedPass(const BlockedPass&) = delete;
    BlockedPass& operator=(const BlockedPass&) = delete;

    // The time seen after looking at it for 350 real ms.
    int64_t LookAtTheTime() {
        for (int i = 0; i < 70; ++i) {
            RealSleepMs(5);
            simtime::NowMicros();
        }
        return simtime::NowMicros();
    }
    void Answer() {
        if (!mThread.joinable())
            return;
        {
            std::lock_guard<std::mutex> guard(mLock);
            mAnswered = true;
        }
        mChanged.notify_all();
        mThread.join();
    }

    std::atomic<int64_t> afterBeat{0};
    std::chrono::steady_clock::time_point realBeat;

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mAnswered = false;
    std::atomic<bool> mWaiting{false};
    std::thread mThread;
};

class SharedTime : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(simtime::Active()) << "the test main makes the page"; }
    void TearDown() override {
        simtime::SetAutoAdvance(false);
        simtime::SetScale(1.0);
    }
};

TEST_F(SharedTime, RunsAtTheRigsScaleAndNeverGoesBack) {
    simtime::SetScale(20.0);
    const int64_t start = simtime::NowMicros();
    int64_t last = start;
    for (int i = 0; i < 20; ++i) {
        RealSleepMs(1);
        const int64_t now = simtime::NowMicros();
        ASSERT_GE(now, last) << "the time went back";
        last = now;
    }
    EXPECT_GE(last - start, 20 * 20 * 1000) << "20 real ms at scale 20 are at least 400 ms";
    simtime::SleepUntil(last + 100000);
    EXPECT_GE(simtime::NowMicros(), last + 100000);
}

// An idle thread's wait looks at the time a few times a second, not fifty: while auto-advance is
// off only a rise of the scale can bring its end sooner, and a rise lets every long slice that
// began before it end first. Under auto-advance the slices stay short, as a jump may bring the
// end at any moment.
TEST_F(SharedTime, LongWaitsSleepLongUntilARiseOfTheScale) {
    simtime::SetScale(1.0);
    const int64_t end = simtime::NowMicros() + 2000000;
    EXPECT_GT(simtime::RealSliceNanoseconds(end), 20000000) << "a 2 s wait at scale 1";
    EXPECT_LE(simtime::RealSliceNanoseconds(end), 100000000);

    // The waiter keeps looking, as an idle thread does, while the rise waits for its first slice.
    std::atomic<int64_t> sliceEndNs{0};
    std::atomic<bool> sliced{false};
    std::atomic<bool> stop{false};
    std::thread waiter([&] {
        while (!stop) {
            const int64_t startNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count();
            const int64_t slice = simtime::RealSliceNanoseconds(end);
            if (!sliced)
                sliceEndNs = startNs + slice;
            sliced = true;
            std::this_thread::sleep_for(std::chrono::nanoseconds(slice));
        }
    });
    while (!sliced)
        RealSleepMs(1);
    simtime::SetScale(50.0);
    const int64_t raisedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    EXPECT_GE(raisedNs, sliceEndNs.load()) << "the scale rose while a slice taken at the old "
                                              "scale was still under way";
    stop = true;
    waiter.join();
    EXPECT_LE(simtime::RealSliceNanoseconds(simtime::NowMicros() + 2000000 * 50), 100000000);

    simtime::SetAutoAdvance(true);
    EXPECT_LE(simtime::RealSliceNanoseconds(simtime::NowMicros() + 2000000 * 50), 20000000)
        << "under auto-advance";
}

TEST_F(SharedTime, HoldsForALatePacerAndGoesOnFromWhereItHeld) {
    simtime::SetScale(10.0);
    const simtime::Statistics before = simtime::ReadStatistics();
    simtime::Pacer pacer("late thread", 10000, 10000);
    // The beat lies between the two readings, however long this thread is held up between them.
    const int64_t beforeBeat = simtime::NowMicros();
    pacer.Beat();
    const int64_t afterBeat = simtime::NowMicros();
    // 100 real ms are a simulated second at this scale; the pacer allows 20 ms.
    RealSleepMs(100);
    const int64_t held = simtime::NowMicros();
    EXPECT_LE(held, afterBeat + 20000) << "the time ran past a late pacer's allowance";
    EXPECT_GE(held, beforeBeat + 20000) << "the time held before the allowance was used";
    RealSleepMs(20);
    EXPECT_EQ(simtime::NowMicros(), held) << "the time moved while the pacer stayed late";
    EXPECT_GT(simtime::ReadStatistics().holds, before.holds);

    // From the beat on the time goes on from where it held: no further than the real time
    // from the beat on allows at the scale (a jump would add the 120 real ms of the hold).
    const auto realBeat = std::chrono::steady_clock::now();
    pacer.Beat();
    const int64_t resumed = simtime::NowMicros();
    const auto realSince = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - realBeat)
                               .count();
    EXPECT_LE(resumed - held, realSince * 10 + 100)
        << "the time jumped over the hold instead of going on";
    // The pacer runs on, beating: the time goes on. (A beat allows 2 real ms at this scale: a
    // thread held up for longer after it, as under the race checker, holds the time once more at
    // the beat's deadline until its next beat, so a single look after a sleep proves nothing.)
    int64_t later = simtime::NowMicros();
    for (int i = 0; i < 1000 && later <= resumed; ++i) {
        RealSleepMs(1);
        pacer.Beat();
        later = simtime::NowMicros();
    }
    EXPECT_GT(later, resumed) << "the time did not go on after the beat";
}

TEST_F(SharedTime, NoReaderSeesItGoBackWhileHoldsComeAndGo) {
    // Readers look without the lock while no pacer holds the time; a pacer that is late now and
    // then starts and ends holds underneath them, goes into blocked waits that run past its
    // deadline and comes out of them late, and the scale changes once.
    simtime::SetScale(10.0);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> latest{0};  // the latest time any reader was answered
    std::atomic<int> wentBack{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            int64_t own = 0;
            while (!stop) {
                // Answered before this look began: this look may not answer less.
                const int64_t seen = latest.load();
                const int64_t now = simtime::NowMicros();
                if (now < own || now < seen)
                    ++wentBack;
                own = now;
                int64_t expected = latest.load();
                while (now > expected && !latest.compare_exchange_weak(expected, now)) {
                }
            }
        });
    }
    const simtime::Statistics before = simtime::ReadStatistics();
    {
        simtime::Pacer pacer("sometimes late", 2000, 1000);
        for (int i = 0; i < 60; ++i) {
            pacer.Beat();
            // 3 ms sim allowed; every third round sleeps 1 real ms (10 ms sim): late.
            RealSleepMs(i % 3 == 0 ? 1 : 0);
            // Every third round a blocked sleep far past the deadline: late when it ends.
            if (i % 3 == 1)
                simtime::SleepUntil(simtime::NowMicros() + 20000);
            if (i == 30)
                simtime::SetScale(20.0);
        }
    }
    stop = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(wentBack.load(), 0) << "a reader was answered a time before an earlier answer";
    EXPECT_GT(simtime::ReadStatistics().holds, before.holds) << "the pacer never held";
}

TEST_F(SharedTime, AnIdlePacerHoldsNothing) {
    simtime::SetScale(10.0);
    simtime::Pacer pacer("waiting thread", 10000, 10000);
    pacer.Idle();
    const int64_t start = simtime::NowMicros();
    RealSleepMs(50);
    EXPECT_GE(simtime::NowMicros() - start, 400000) << "an idle pacer held the time";
}

TEST_F(SharedTime, APassBlockedInAWaitOnTheTimeHoldsItOnlyUntilTheWaitEnds) {
    // A pass that overran its period and then sleeps on the rig's time far past its deadline:
    // the time must run on to the sleep's end (with the late pacer holding at its deadline, only
    // the hold limit would end the sleep). Once the sleep has ended and the pass runs on, the
    // pacer holds again until it beats.
    simtime::SetScale(10.0);
    const simtime::Statistics before = simtime::ReadStatistics();
    int64_t woke = 0;
    int64_t heldAfter = 0;
    int64_t stillHeld = 0;
    std::thread pass([&] {
        simtime::Pacer pacer("overrunning pass", 10000, 10000);
        const int64_t beat = simtime::NowMicros();
        pacer.Beat();
        simtime::SleepUntil(beat + 500000);  // 25 times its period and allowance
        woke = simtime::NowMicros();
        RealSleepMs(20);  // 200 ms at this scale, were the time not held
        heldAfter = simtime::NowMicros();
        RealSleepMs(20);
        stillHeld = simtime::NowMicros();
        pacer.Beat();
    });
    pass.join();
    const simtime::Statistics after = simtime::ReadStatistics();
    EXPECT_EQ(after.passedOver, before.passedOver)
        << "the sleeping pass held the time until it was passed over (" << after.lastPassedOver
        << ")";
    EXPECT_LE(heldAfter, woke + 10000 + 1000) << "the late pass did not hold after its sleep";
    EXPECT_EQ(stillHeld, heldAfter) << "the time moved while the pass stayed late";
}

TEST_F(SharedTime, APassWaitingForAnotherThreadHoldsOnlyForTheGraceAndOnlyItsOwnPacerSteps) {
    // The paced thread waits (no time-out) for a thread that first sleeps half a simulated
    // second on the rig's time: that sleep ends only if the time steps past the waiting pacer
    // (by its allowance, 100 ms here, once per grace).
    simtime::SetScale(10.0);
    const simtime::Statistics before = simtime::ReadStatistics();
    std::mutex lock;
    std::condition_variable changed;
    bool answered = false;
    std::atomic<bool> waiting{false};
    std::thread pass([&] {
        simtime::Pacer pacer("waiting pass", 10000, 100000);
        pacer.Beat();
        std::unique_lock<std::mutex> guard(lock);
        const simtime::BlockedWait blocked(simtime::kUntilWoken);
        waiting = true;
        changed.wait(guard, [&] { return answered; });
    });
    while (!waiting)
        RealSleepMs(1);
    {
        // A blocked wait of a thread that beats no pacer steps no one's: a late pacer of this
        // thread still holds the time while another thread is blocked.
        simtime::Pacer own("answering thread", 10000, 10000);
        own.Beat();
        const int64_t beat = simtime::NowMicros();
        std::thread other([] {
            const simtime::BlockedWait blocked(simtime::kUntilWoken);
            RealSleepMs(60);
        });
        other.join();
        EXPECT_LE(simtime::NowMicros(), beat + 20000)
            << "another thread's blocked wait freed this thread's pacer";
    }
    simtime::SleepUntil(simtime::NowMicros() + 500000);
    {
        std::lock_guard<std::mutex> guard(lock);
        answered = true;
    }
    changed.notify_all();
    pass.join();
    const simtime::Statistics after = simtime::ReadStatistics();
    EXPECT_EQ(after.passedOver, before.passedOver)
        << "the waiting pass held the time until it was passed over (" << after.lastPassedOver
        << ")";
    EXPECT_GT(after.blockedSteps, before.blockedSteps);
}

TEST_F(SharedTime, ALatePassWaitingForAnotherThreadLetsTheTimeStepNotRunToTheWaitsEnd) {
    // A pass late in a wait for an answer whose time-out lies 5 simulated seconds ahead (an
    // answer from a loaded peer): the time may step on by the pacer's allowance once per grace
    // (100 real ms), but must not run on towards the time-out, or a pass that polls a sensor
    // would miss what passes it while it waits.
    simtime::SetScale(10.0);
    const simtime::Statistics before = simtime::ReadStatistics();
    constexpr int64_t kPeriod = 10000;
    constexpr int64_t kAllowance = 50000;
    BlockedPass pass(kPeriod, kAllowance, simtime::Awaiting::kAnotherThread);
    const int64_t seen = pass.LookAtTheTime();
    const auto realMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - pass.realBeat)
                            .count();
    pass.Answer();
    const int64_t afterBeat = pass.afterBeat;
    // One step at most per grace of real time since the beat, and one more for rounding.
    const int64_t steps = realMs / 100 + 1;
    EXPECT_LE(seen, afterBeat + kPeriod + kAllowance + steps * kAllowance)
        << "the time ran on towards the wait's end (" << realMs << " real ms)";
    EXPECT_GT(seen, afterBeat + kPeriod + kAllowance) << "the time stood still";
    const simtime::Statistics after = simtime::ReadStatistics();
    EXPECT_GT(after.blockedSteps, before.blockedSteps);
    EXPECT_EQ(after.passedOver, before.passedOver)
        << "the waiting pass was passed over (" << after.lastPassedOver << ")";
}

TEST_F(SharedTime, ALatePassWaitingForAnAnswerHoldsTheTimeBeyondTheGrace) {
    // A peer answers without the time: an answer that is late is the load's, and the time must
    // not run on while the late pass waits for it (it holds until the answer, or until the hold
    // limit passes it over).
    simtime::SetScale(10.0);
    const simtime::Statistics before = simtime::ReadStatistics();
    BlockedPass pass(10000, 50000, simtime::Awaiting::kAnswer);
    const int64_t seen = pass.LookAtTheTime();
    pass.Answer();
    const int64_t afterBeat = pass.afterBeat;
    EXPECT_LE(seen, afterBeat + 10000 + 50000)
        << "the time ran on while the pass awaited an answer";
    const simtime::Statistics after = simtime::ReadStatistics();
    EXPECT_EQ(after.blockedSteps, before.blockedSteps);
    EXPECT_EQ(after.passedOver, before.passedOver);
}

TEST_F(SharedTime, ALatePassPollingWithShortAnsweredWaitsLetsTheTimeRun) {
    // A pass that overran its period and then polls a value with reads answered at once (short
    // waits for another thread, each well within the grace), as the server polls the PLC's
    // command slot: the value changes only once the time has run on (the PLC's next task, here a
    // thread sleeping on the time). The polling thread is running, not starved: the time must
    // run while it polls, and the poll must see the change long before its own time-out.
    simtime::SetScale(10.0);
    const simtime::Statistics before = simtime::ReadStatistics();
    std::atomic<bool> changed{false};
    std::atomic<bool> passReady{false};
    const int64_t start = simtime::NowMicros();
    std::thread plc([&] {
        while (!passReady)
            RealSleepMs(1);
        simtime::SleepUntil(start + 200000);
        changed = true;
    });
    bool seen = false;
    bool timedOut = false;
    std::thread pass([&] {
        simtime::Pacer pacer("polling pass", 10000, 10000);
        pacer.Beat();
        RealSleepMs(10);  // the pass overruns: 100 ms at this scale, were the time not held
        passReady = true;
        const int64_t timeout = simtime::NowMicros() + 5000000;
        // A real bound, only so that a time that stands still fails the test instead of hanging.
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < guard) {
            {
                const simtime::BlockedWait read(simtime::NowMicros() + 5000000,
                                                simtime::Awaiting::kAnswer);
                std::this_thread::yield();  // the answer, at once
            }
            if (changed) {
                seen = true;
                break;
            }
            if (simtime::NowMicros() > timeout) {
                timedOut = true;
                break;
            }
        }
        pacer.Beat();
    });
    pass.join();
    plc.join();
    EXPECT_TRUE(seen) << "the time stood still while the late pass polled";
    EXPECT_FALSE(timedOut) << "the poll timed out before the change";
    const simtime::Statistics after = simtime::ReadStatistics();
    EXPECT_EQ(after.passedOver, before.passedOver)
        << "the polling pass held the time until it was passed over (" << after.lastPassedOver
        << ")";
}

TEST_F(SharedTime, AWaitForAnotherThreadHoldsForTheGraceASleepDoesNot) {
    // A page of its own in a child process whose hold limit makes the grace 2 s of real time:
    // an answer that comes within it finds the time where the late pass left it.
    const std::string path = std::string(::getenv(simtime::kEnvironmentVariable)) + ".grace";
    EXPECT_EQ(InChild([&] {
                  std::string error;
                  if (!simtime::CreatePage(path, 10.0, 100000.0, error))
                      return 1;
                  simtime::Pacer pacer("late pass", 10000, 10000);
                  pacer.Beat();
                  const int64_t beat = simtime::NowMicros();
                  {
                      const simtime::BlockedWait waiting(simtime::kUntilWoken);
                      RealSleepMs(50);  // half a simulated second, were the time not held
                      if (simtime::NowMicros() > beat + 20000)
                          return 2;  // not held while waiting for another thread
                  }
                  // Short waits answered at once, within the grace: the late pass still has its
                  // period, however often it comes back.
                  for (int i = 0; i < 20; ++i) {
                      const simtime::BlockedWait read(simtime::NowMicros() + 5000000);
                      RealSleepMs(1);
                  }
                  if (simtime::NowMicros() > beat + 20000)
                      return 4;  // short waits within the grace let the time run
                  // A sleep far past the deadline ends: nothing but the time can end it.
                  simtime::SleepUntil(beat + 1000000);
                  const simtime::Statistics s = simtime::ReadStatistics();
                  return s.passedOver == 0 && s.blockedSteps == 0 ? 0 : 3;
              }),
              0)
        << "1: no page, 2: no hold within the grace, 3: passed over or stepped, 4: no hold "
           "across short waits within the grace";
}

TEST_F(SharedTime, IsOneTimeForEveryProcessAndAGoneProcessHoldsNothing) {
    simtime::SetScale(10.0);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    {
        // This process has taken its ids before the fork: the child's pacer must carry its own.
        simtime::Pacer parents("parent", 10000, 10000);
        parents.Beat();
    }
    const int64_t before = simtime::NowMicros();
    const pid_t child = ::fork();
    if (child == 0) {
        // A pacer that never beats, in a process that then ends without a word.
        simtime::Pacer pacer("child", 10000, 10000);
        const int64_t seen = simtime::NowMicros();
        [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &seen, sizeof seen);
        RealSleepMs(100);
        ::_exit(0);
    }
    int64_t childTime = 0;
    ASSERT_EQ(::read(pipeFds[0], &childTime, sizeof childTime),
              static_cast<ssize_t>(sizeof childTime));
    const int64_t after = simtime::NowMicros();
    EXPECT_LE(before, childTime);
    EXPECT_LE(childTime, after);
    RealSleepMs(60);
    EXPECT_LE(simtime::NowMicros(), childTime + 20000 + 1000)
        << "the other process's late pacer did not hold this process's time";
    int status = 0;
    ::waitpid(child, &status, 0);
    const int64_t gone = simtime::NowMicros();
    RealSleepMs(20);
    EXPECT_GE(simtime::NowMicros() - gone, 100000) << "a gone process's pacer still holds";
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

TEST_F(SharedTime, PassesOverAPacerLateBeyondTheHoldLimit) {
    // A page of its own in a child process, with a short hold limit.
    const std::string path = std::string(::getenv(simtime::kEnvironmentVariable)) + ".limit";
    EXPECT_EQ(InChild([&] {
                  std::string error;
                  if (!simtime::CreatePage(path, 10.0, 100.0, error))
                      return 1;
                  simtime::Pacer pacer("blocked thread", 10000, 10000);
                  const int64_t start = simtime::NowMicros();
                  RealSleepMs(50);
                  if (simtime::NowMicros() > start + 21000)
                      return 2;  // not held at first
                  RealSleepMs(200);
                  simtime::NowMicros();  // the look that passes it over
                  RealSleepMs(20);
                  if (simtime::NowMicros() < start + 100000)
                      return 3;  // still held after the limit
                  const simtime::Statistics s = simtime::ReadStatistics();
                  if (s.passedOver != 1 || s.lastPassedOver != "blocked thread")
                      return 4;
                  pacer.Beat();  // it runs again: it holds again when late
                  const int64_t beat = simtime::NowMicros();
                  RealSleepMs(50);
                  return simtime::NowMicros() <= beat + 21000 ? 0 : 5;
              }),
              0)
        << "1: no page, 2: no hold, 3: held beyond the limit, 4: not counted, 5: no hold after "
           "the next beat";
}

// Auto-advance. The test's own thread is a thread of the rig (the test main declares it).

// A thread of the rig that sleeps on the time to each of the given ends in turn and notes the
// time it wakes at.
class Sleeper {
public:
    explicit Sleeper(std::vector<int64_t> ends) : mEnds(std::move(ends)), mWoke(mEnds.size()) {
        mThread = std::thread([this] {
            const simtime::RigThread rig("sleeper");
            mStarted = true;
            for (size_t i = 0; i < mEnds.size(); ++i) {
                simtime::SleepUntil(mEnds[i]);
                mWoke[i] = simtime::NowMicros();
            }
        });
        while (!mStarted)
            RealSleepMs(1);
    }
    ~Sleeper() { Join(); }
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;

    const std::vector<int64_t>& Woke() {
        Join();
        return mWoke;
    }

private:
    void Join() {
        if (mThread.joinable())
            mThread.join();
    }
    std::vector<int64_t> mEnds;
    std::vector<int64_t> mWoke;
    std::atomic<bool> mStarted{false};
    std::thread mThread;
};

TEST_F(SharedTime, AutoAdvanceJumpsOnlyWhenEveryThreadOfTheRigWaits) {
    // At a hundredth of real time, 20 simulated seconds would take over half an hour.
    simtime::SetScale(0.01);
    simtime::SetAutoAdvance(true);
    const simtime::Statistics before = simtime::ReadStatistics();
    const int64_t start = simtime::NowMicros();
    {
        // A thread of the rig that runs (in no wait on the time) for 100 real ms: no jump
        // meanwhile, though the other thread and this one sleep.
        Sleeper sleeper({start + 20000000});
        std::atomic<bool> running{false};
        std::atomic<bool> done{false};
        int64_t simRan = 0;
        int64_t realRanUs = 0;
        std::thread worker([&] {
            const simtime::RigThread rig("worker");
            running = true;
            const auto realStart = std::chrono::steady_clock::now();
            const int64_t simStart = simtime::NowMicros();
            RealSleepMs(100);
            simRan = simtime::NowMicros() - simStart;
            realRanUs = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - realStart)
                            .count();
            done = true;
        });
        while (!running)
            RealSleepMs(1);
        simtime::SleepUntil(start + 10000000);
        EXPECT_TRUE(done) << "the time jumped while a thread of the rig ran";
        worker.join();
        EXPECT_LE(simRan, realRanUs / 100 + 1) << "the time jumped while a thread of the rig ran";
        EXPECT_GE(simtime::NowMicros(), start + 10000000);
        simtime::SleepUntil(start + 20000000);
        EXPECT_GE(sleeper.Woke()[0], start + 20000000);
    }
    EXPECT_GT(simtime::ReadStatistics().jumps, before.jumps);
}

TEST_F(SharedTime, AutoAdvanceNeverJumpsPastTheNextEndNorBack) {
    // Threads of the rig sleep to interleaved ends; each wakes at its end, before the next end
    // of any other (at this scale the time would need 100 real s per simulated second to run
    // there), and no look at the time goes back.
    simtime::SetScale(0.01);
    simtime::SetAutoAdvance(true);
    std::atomic<bool> stop{false};
    std::atomic<int> wentBack{0};
    std::thread reader([&] {
        int64_t last = 0;
        while (!stop) {
            const int64_t now = simtime::NowMicros();
            if (now < last)
                ++wentBack;
            last = now;
            RealSleepMs(0);
        }
    });
    const int64_t t0 = simtime::NowMicros() + 1000000;
    constexpr int64_t kSecond = 1000000;
    std::vector<int64_t> firstEnds = {t0, t0 + 2 * kSecond, t0 + 4 * kSecond};
    std::vector<int64_t> secondEnds = {t0 + kSecond, t0 + 3 * kSecond, t0 + 5 * kSecond};
    {
        Sleeper first(firstEnds);
        Sleeper second(secondEnds);
        simtime::SleepUntil(t0 + 6 * kSecond);
        const std::vector<int64_t>& a = first.Woke();
        const std::vector<int64_t>& b = second.Woke();
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_GE(a[i], firstEnds[i]);
            EXPECT_LT(a[i], secondEnds[i]) << "jumped past the other sleeper's end " << i;
            EXPECT_GE(b[i], secondEnds[i]);
            EXPECT_LT(b[i], firstEnds[i] + 2 * kSecond) << "jumped past an end " << i;
        }
    }
    EXPECT_GE(simtime::NowMicros(), t0 + 6 * kSecond);
    stop = true;
    reader.join();
    EXPECT_EQ(wentBack.load(), 0) << "the time went back";
}

TEST_F(SharedTime, AutoAdvanceWaitsTheGraceForAThreadWaitingOnAnotherThread) {
    // A thread of the rig waits (with a time-out) for another thread: what it waits for may be
    // in flight, so it counts as running for the grace (50 real ms for the rig's hold limit of
    // 5 s), after which the time jumps to the earlier end, here this thread's sleep.
    simtime::SetScale(0.01);
    simtime::SetAutoAdvance(true);
    std::mutex lock;
    std::condition_variable changed;
    bool answered = false;
    std::atomic<bool> waiting{false};
    std::chrono::steady_clock::time_point waitBegan;
    const int64_t start = simtime::NowMicros();
    std::thread asker([&] {
        const simtime::RigThread rig("asker");
        std::unique_lock<std::mutex> guard(lock);
        waitBegan = std::chrono::steady_clock::now();
        const simtime::BlockedWait blocked(start + 60000000, simtime::Awaiting::kAnotherThread);
        waiting = true;
        changed.wait(guard, [&] { return answered; });
    });
    while (!waiting)
        RealSleepMs(1);
    simtime::SleepUntil(start + 1000000);
    const auto realWaited = std::chrono::steady_clock::now() - waitBegan;
    EXPECT_LT(simtime::NowMicros(), start + 60000000) << "jumped past this thread's end";
    {
        std::lock_guard<std::mutex> guard(lock);
        answered = true;
    }
    changed.notify_all();
    asker.join();
    EXPECT_GE(realWaited, std::chrono::milliseconds(50)) << "jumped within the grace";
}

TEST_F(SharedTime, AutoAdvanceNeverJumpsOverAnAnswerInFlight) {
    // What a peer computes comes without the time, however long it takes (a peer slowed down by
    // a sanitizer or the load): while a thread of the rig or outside it waits for an answer, or a
    // link marks a request in flight, the time runs at the scale and does not jump, though this
    // thread sleeps on the time. Once nothing is in flight, it jumps again. A link marked while
    // the time did not jump yet is in flight all the same once it does.
    simtime::SetScale(1.0);
    struct Case {
        const char* what;
        bool inFlight;  // else a wait for an answer
        bool ofTheRig;
        bool markedBeforeAutoAdvance;
    };
    for (const Case& c :
         {Case{"a request in flight", true, false, false},
          Case{"a request in flight since before auto-advance", true, false, true},
          Case{"a thread of the rig waiting for an answer", false, true, false},
          Case{"a thread outside the rig waiting for an answer", false, false, false}}) {
        SCOPED_TRACE(c.what);
        simtime::SetAutoAdvance(!c.markedBeforeAutoAdvance);
        std::mutex lock;
        std::condition_variable changed;
        bool answered = false;
        std::atomic<bool> waiting{false};
        std::optional<simtime::InFlight> link;
        std::thread asker;
        const int64_t start = simtime::NowMicros();
        if (c.inFlight) {
            link.emplace("link");
            link->Mark(true);
            simtime::SetAutoAdvance(true);
        } else {
            asker = std::thread([&] {
                std::optional<simtime::RigThread> rig;
                if (c.ofTheRig)
                    rig.emplace("asker");
                std::unique_lock<std::mutex> guard(lock);
                const simtime::BlockedWait blocked(start + 60000000, simtime::Awaiting::kAnswer);
                waiting = true;
                changed.wait(guard, [&] { return answered; });
            });
            while (!waiting)
                RealSleepMs(1);
        }
        const simtime::Statistics before = simtime::ReadStatistics();
        // Four graces of a wait for another thread, in 200 steps of a millisecond.
        for (int i = 0; i < 200; ++i)
            simtime::SleepUntil(simtime::NowMicros() + 1000);
        EXPECT_EQ(simtime::ReadStatistics().jumps, before.jumps) << "jumped over the answer";
        EXPECT_LT(simtime::NowMicros(), start + 60000000);
        if (c.inFlight) {
            link->Mark(false);
        } else {
            {
                std::lock_guard<std::mutex> guard(lock);
                answered = true;
            }
            changed.notify_all();
            asker.join();
        }
        // At a hundredth of real time this would take over half an hour without a jump.
        simtime::SetScale(0.01);
        simtime::SleepUntil(simtime::NowMicros() + 20000000);
        EXPECT_GT(simtime::ReadStatistics().jumps, before.jumps) << "no jump once answered";
        simtime::SetScale(1.0);
    }
}

TEST_F(SharedTime, AutoAdvanceStillHoldsForALatePacer) {
    // A pass that beat and then waits for another thread: once the grace has passed every thread
    // of the rig waits, but the time jumps no further than the pacer's deadline and holds there
    // (stepping on by the pacer's allowance once per hold grace) until the pass is answered.
    simtime::SetScale(0.01);
    simtime::SetAutoAdvance(true);
    const simtime::Statistics before = simtime::ReadStatistics();
    const int64_t start = simtime::NowMicros();
    std::mutex lock;
    std::condition_variable changed;
    bool answered = false;
    std::atomic<int64_t> afterBeat{0};
    std::atomic<int64_t> seenWhileLate{0};
    std::atomic<bool> waiting{false};
    std::thread pass([&] {
        simtime::Pacer pacer("waiting pass", 10000, 10000);
        pacer.Beat();
        afterBeat = simtime::NowMicros();
        {
            std::unique_lock<std::mutex> guard(lock);
            const simtime::BlockedWait blocked(simtime::NowMicros() + 60000000,
                                               simtime::Awaiting::kAnotherThread);
            waiting = true;
            changed.wait(guard, [&] { return answered; });
        }
    });
    std::atomic<uint64_t> stepsWhileLate{0};
    while (!waiting)
        RealSleepMs(1);
    // Not a thread of the rig: looks at the time a while after the wait began, then answers.
    std::thread answerer([&] {
        RealSleepMs(300);
        seenWhileLate = simtime::NowMicros();
        stepsWhileLate = simtime::ReadStatistics().blockedSteps - before.blockedSteps;
        {
            std::lock_guard<std::mutex> guard(lock);
            answered = true;
        }
        changed.notify_all();
    });
    simtime::SleepUntil(start + 5000000);
    answerer.join();
    pass.join();
    EXPECT_LE(seenWhileLate.load(),
              afterBeat + 20000 + static_cast<int64_t>(stepsWhileLate.load()) * 10000)
        << "jumped past a late pacer's deadline";
    EXPECT_GT(simtime::ReadStatistics().holds, before.holds);
}

TEST_F(SharedTime, AutoAdvanceCountsNothingOfAGoneProcess) {
    // A thread of the rig in another process that runs (never waits) keeps the time from
    // jumping while that process lives; once the process is gone, unannounced, it counts for
    // nothing.
    simtime::SetScale(1.0);
    simtime::SetAutoAdvance(true);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const simtime::RigThread rig("other process");
        const char ready = 1;
        [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &ready, 1);
        for (;;)
            ::pause();
    }
    char ready = 0;
    ASSERT_EQ(::read(pipeFds[0], &ready, 1), 1);
    const simtime::Statistics before = simtime::ReadStatistics();
    const int64_t start = simtime::NowMicros();
    {
        // Both threads of the rig in this process sleep on the time, but the child's runs.
        Sleeper sleeper({start + 20000000});
        simtime::SleepUntil(start + 50000);
        EXPECT_EQ(simtime::ReadStatistics().jumps, before.jumps)
            << "jumped while a thread of another process ran";
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // At a hundredth of real time the rest would take over half an hour without a jump.
        simtime::SetScale(0.01);
        simtime::SleepUntil(start + 20000000);
    }
    EXPECT_GT(simtime::ReadStatistics().jumps, before.jumps) << "a gone process kept the jump";
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

}  // namespace
