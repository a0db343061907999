/*
 * Checks the life of a thread object: built without running, started by Resume, stopped by
 * Terminate or waited for by WaitForEnd. One worker blocks on a semaphore and is freed through
 * Wake, the other ignores the stop flag until the test lets it go. Affinity and the processor
 * counts of NCpu are checked as well.
 */
#include "src/utils/core/NThread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>

#include "src/utils/core/NCpu.h"
#include "src/utils/core/NSemaphore.h"

namespace {

// A worker that blocks on a signal until it is told to stop.
class BlockingWorker : public NThread {
public:
    explicit BlockingWorker(const std::string& name) : NThread(2, name) {}
    // Must stop the thread here and not in the base destructor: by then the signal would be
    // destroyed and Wake would no longer reach this class.
    ~BlockingWorker() override { Terminate(); }

    std::atomic<bool> mRan{false};
    std::string mOsName;

protected:
    void Run() override {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        mOsName = name;
        // Set after the name is stored, so a test that has seen it true may read the plain string
        // without a lock.
        mRan = true;
        while (!IsStopRequested()) {
            // A Wake that comes between the stop check and this wait is not lost: its count stays
            // in the signal and ends the wait at once.
            mSignal.Wait();
        }
    }
    void Wake() override { mSignal.Release(); }

private:
    NSemaphore mSignal{"worker", 0, 1};
};

// A worker that ignores stop requests for a while.
class StubbornWorker : public NThread {
public:
    StubbornWorker() : NThread(2, "stubborn") {}
    // Waits without a limit, so a test must set mRelease before the worker leaves its scope or it
    // hangs here.
    ~StubbornWorker() override { WaitForEnd(); }
    std::atomic<bool> mRelease{false};

protected:
    void Run() override {
        while (!mRelease) {
            NThread::Sleep(1);
        }
    }
};

}  // namespace

TEST(NThread, KeepsSixtyFourCharactersOfItsNameAndGivesTheSystemFifteen) {
    BlockingWorker worker(std::string(70, 'n'));
    EXPECT_EQ(worker.GetName(), std::string(64, 'n'));
    EXPECT_EQ(worker.Resume(), 1);
    // Only the first call starts the thread and answers 1; a repeated one answers 0.
    EXPECT_EQ(worker.Resume(), 0);
    while (!worker.mRan) {
        NThread::Sleep(1);
    }
    // Linux allows a thread name 16 bytes with the closing zero, hence 15 of the 70 characters.
    EXPECT_EQ(worker.mOsName, std::string(15, 'n'));
    EXPECT_NE(worker.GetThreadId(), 0);
}

TEST(NThread, DoesNotRunBeforeResume) {
    BlockingWorker worker("suspended");
    NThread::Sleep(20);
    EXPECT_FALSE(worker.mRan);
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_TRUE(worker.WaitForEnd(0)) << "a thread never started has nothing to wait for";
}

TEST(NThread, ResumeReturnsOnceTheBodyHasBegunSoAnOwnerStoppingAtOnceIsSeen) {
    for (int i = 0; i < 20; ++i) {
        BlockingWorker worker("quick");
        worker.Resume();
        // Read with no polling in between: the id must already be there when Resume returns.
        EXPECT_NE(worker.GetThreadId(), 0);
        EXPECT_NE(worker.Terminate(), 0);
    }
}

TEST(NThread, TerminateStopsABlockedBodyCooperatively) {
    BlockingWorker worker("blocked");
    worker.Resume();
    while (!worker.mRan) {
        NThread::Sleep(1);
    }
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_NE(worker.Terminate(), 0);
    EXPECT_FALSE(worker.IsRunning());
}

TEST(NThread, BoundedWaitAnswersFalseWhileTheBodyRuns) {
    StubbornWorker worker;
    worker.Resume();
    EXPECT_FALSE(worker.WaitForEnd(20));
    // The stop request goes out but the body never looks at it, so the 20 ms pass and the answer
    // is 0.
    EXPECT_EQ(worker.Terminate(20), 0) << "a body that ignores its stop flag is reported";
    worker.mRelease = true;
    EXPECT_TRUE(worker.WaitForEnd(10000));
}

TEST(NThread, SetAffinityAnswersThePreviousMask) {
    // One processor this process may run on: the test may itself be pinned (taskset).
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    int first = 0;
    // Looks for the lowest allowed processor that fits the 64-bit mask; pinning to a forbidden one
    // would fail.
    while (first < 64 && !CPU_ISSET(first, &allowed)) {
        ++first;
    }
    ASSERT_LT(first, 64) << "no allowed processor among the first 64";
    const uint64_t one = uint64_t{1} << first;

    BlockingWorker worker("affinity");
    EXPECT_EQ(worker.SetAffinity(one), 0u) << "no thread yet";
    worker.Resume();
    const uint64_t previous = worker.SetAffinity(one);
    EXPECT_NE(previous & one, 0u);
    // Puts the former mask back and gets the single bit set just before as the answer.
    EXPECT_EQ(worker.SetAffinity(previous), one);
}

TEST(NCpu, CountsEveryLogicalProcessorOfEachCore) {
    using R = NUtils::NCpu::Record;
    // Each of the four {0, 2, 0} records stands for one core with 2 logical processors, hence 4
    // cores and 4 x 2 = 8 in total.
    const NUtils::NCpu cpu({R{0, 2, 0}, R{0, 2, 0}, R{0, 2, 0}, R{0, 2, 0}, R{1, 0, 0}, R{2, 0, 1},
                            R{2, 0, 2}, R{2, 0, 3}, R{2, 0, 4}, R{3, 0, 0}});
    EXPECT_EQ(cpu.GetTotal(), 8) << "cores with 2 logical processors each";
    EXPECT_EQ(cpu.GetCores(), 4);
    EXPECT_EQ(cpu.GetNumaNodes(), 1);
    EXPECT_EQ(cpu.GetL1Caches(), 1);
    EXPECT_EQ(cpu.GetL2Caches(), 1);
    EXPECT_EQ(cpu.GetL3Caches(), 1);
    EXPECT_EQ(cpu.GetPackages(), 1);
}

TEST(NCpu, CountsThisMachine) {
    const NUtils::NCpu cpu;
    EXPECT_EQ(cpu.GetTotal(), static_cast<int32_t>(std::thread::hardware_concurrency()));
    EXPECT_GE(cpu.GetCores(), 1);
}
