/*
 * Drives NToolPath through two planners written for the tests. RecordingPlanner writes calls down
 * as text, so forwarding and shutdown can be compared with an expected list; ThreadPlanner runs a
 * real thread that publishes phases and blocks until the machine side continues. NToolPath owns
 * its planner and gives it a semaphore, which the planner releases once the phase count can be
 * read. Destroying the queue requests the end and repeats WaitForThreadEnd until it answers true.
 * State that a test reads after that is held through a shared pointer, because the planner is gone
 * by then.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/toolpath/NToolPath.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NThread.h"
#include "support/LogFolder.h"
#include "support/TempDir.h"

namespace {

// A planner that only records what it is asked.
class RecordingPlanner : public NToolPathPlanner {
public:
    // The calls, kept where the test can read them after the queue deleted the planner.
    std::shared_ptr<std::vector<std::string>> record = std::make_shared<std::vector<std::string>>();
    // Bound to the vector that record owns, so it must be declared after record: members are
    // initialised in declaration order. Once the planner is deleted, only a copy of record may be
    // used.
    std::vector<std::string>& calls = *record;
    NEye* eye = nullptr;
    NListOfTools* tools = nullptr;
    NCycleParams* cycleParams = nullptr;
    NSemaphore* phaseCount = nullptr;
    uint64_t mask = 0;
    uint32_t phases = 0;
    int endWaits = 0;  // WaitForThreadEnd answers false this many times first

    void SetJob(NEye* e, NListOfTools* t, NCycleParams* c) override {
        eye = e;
        tools = t;
        cycleParams = c;
        calls.push_back("SetJob");
    }
    // Leaves no entry in calls, so it does not shift positions such as calls.at(1). Tests release
    // this semaphore themselves to act as a planner that has finished its plan.
    void SetPhaseCountSemaphore(NSemaphore* s) override { phaseCount = s; }
    void SetCollisionChecker(NToolPathCollisionChecker*) override {
        calls.push_back("SetCollisionChecker");
    }
    void SetDataFile(const std::string& name, int32_t mode) override {
        calls.push_back("SetDataFile " + name + " " + std::to_string(mode));
    }
    void SetProgressCallback(NProgressCallback callback) override {
        calls.push_back(callback == nullptr ? "SetProgressCallback none" : "SetProgressCallback");
    }
    void SetDebugDump(const NDebugDump& dump) override {
        calls.push_back(std::string("SetDebugDump ") + (dump.IsEnabled() ? "on" : "off"));
    }
    void RestrictToProcessors(uint64_t m) override { mask = m; }
    void StartThread() override { calls.push_back("StartThread"); }
    uint32_t GetPhaseCount() const override { return phases; }
    int32_t GetFirstTool() const override { return 4; }
    std::shared_ptr<const NPhaseToolPath> FindPhaseToolPath(int32_t index) override {
        calls.push_back("FindPhaseToolPath " + std::to_string(index));
        return nullptr;
    }
    int32_t PopPhaseTool() override { return -1; }
    std::unique_ptr<NPhaseToolPath> PopPhaseToolPath() override { return nullptr; }
    bool IsCalculating() override { return true; }
    bool WaitForExecutablePhase() override { return false; }
    // Front is dereferenced and must not be null; back is ignored. std::to_string writes a double
    // with six decimals, so an offset of 0.5 is recorded as 0.500000.
    void SetProbeData(const std::vector<NProbePathPoint>* front,
                      const std::vector<NProbePathPoint>*, bool noLens, bool, bool,
                      double offset) override {
        calls.push_back("SetProbeData " + std::to_string(front->size()) + " " +
                        std::to_string(noLens) + " " + std::to_string(offset));
    }
    void ContinuePhase() override { calls.push_back("ContinuePhase"); }
    void ResetFollowingPhases() override { calls.push_back("ResetFollowingPhases"); }
    // The three values differ from each other, so a getter forwarded to the wrong planner method
    // would show.
    double GetCollisionTiltReduction() const override { return 1.5; }
    double GetLimitTiltReduction() const override { return 2.5; }
    double GetMaxEdgeThinning() const override { return 0.25; }
    int32_t GetErrorCode() const override { return 7000; }
    bool HasError() const override { return true; }
    void Abort() override { calls.push_back("Abort"); }
    void RequestEnd() override { calls.push_back("RequestEnd"); }
    bool WaitForThreadEnd(uint32_t) override {
        calls.push_back("WaitForThreadEnd");
        // Compares first and then decrements: with endWaits at 2 the answers are false, false,
        // true, which records three calls. At the default of 0 the first call already answers
        // true.
        return endWaits-- <= 0;
    }
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(NToolPath, HandsTheJobToThePlannerAndKeepsProcessorZeroFree) {
    for (const int32_t processors : {4, 1}) {
        // Constructed inside the loop because the pass with one processor expects the CPU line to
        // be absent, so the log must not carry over from the pass with four.
        testsupport::LogFolder logs;
        auto planner = std::make_unique<RecordingPlanner>();
        // Taken before the move. Moving a unique_ptr leaves the object where it is, so the
        // reference holds for as long as toolPath keeps the planner.
        RecordingPlanner& p = *planner;
        // Made-up addresses that the planner stores and the test compares; nothing here may
        // dereference them.
        auto* eye = reinterpret_cast<NEye*>(0x10);
        auto* tools = reinterpret_cast<NListOfTools*>(0x20);
        auto* cycle = reinterpret_cast<NCycleParams*>(0x30);
        {
            NToolPath toolPath(std::move(planner), eye, tools, cycle, processors);
            EXPECT_EQ(p.eye, eye);
            EXPECT_EQ(p.tools, tools);
            EXPECT_EQ(p.cycleParams, cycle);
            EXPECT_NE(p.phaseCount, nullptr);
            EXPECT_EQ(p.calls.at(1), "SetProgressCallback none");
            // Mask 2 is binary 10: bit 1 is set for logical CPU 1 and bit 0 stays clear. With a
            // single processor there is no other to move to, and the mask stays 0.
            EXPECT_EQ(p.mask, processors > 1 ? 2u : 0u) << processors;
            // Flushed first, so that the lines are in the file when it is read.
            NLog::Instance().FlushAll();
            const std::string log = testsupport::ReadFile(logs / "tpl.log");
            EXPECT_TRUE(Contains(log, "========================================"));
            EXPECT_TRUE(Contains(log, "Start new tool path."));
            // Compared with the condition instead of expected true, so the line must also be
            // missing when there is one processor.
            EXPECT_EQ(Contains(log, "Tool path thread will run from logical CPU #1"),
                      processors > 1)
                << processors;
        }
    }
}

TEST(NToolPath, PhaseCountWaitsForThePlanOnce) {
    auto planner = std::make_unique<RecordingPlanner>();
    RecordingPlanner& p = *planner;
    NToolPath toolPath(std::move(planner), nullptr, nullptr, nullptr, 1);
    // With false the call does not block; -1 tells a plan that is not ready from a plan with 0
    // phases.
    EXPECT_EQ(toolPath.WaitForPhaseCount(false), -1) << "no plan yet";
    // The count is set before the release, because a caller that gets past the semaphore reads it
    // at once.
    p.phases = 6;
    p.phaseCount->Release();
    // A single release serves this call and the two after it, so a successful wait must not use up
    // the signal for later callers.
    EXPECT_EQ(toolPath.WaitForPhaseCount(false), 6);
    EXPECT_EQ(toolPath.WaitForPhaseCount(true), 6) << "every later call passes at once";
    EXPECT_EQ(toolPath.WaitForPhaseCount(false), 6);
}

TEST(NToolPath, ForwardsTheCyclesRequestsToThePlanner) {
    auto planner = std::make_unique<RecordingPlanner>();
    RecordingPlanner& p = *planner;
    // This copy keeps the vector alive after the inner scope has destroyed the queue and the
    // planner with it.
    const auto record = p.record;
    {
        NToolPath toolPath(std::move(planner), nullptr, nullptr, nullptr, 1);
        // Drops the calls made by the constructor, so that the list below starts with the first
        // forwarded request.
        p.calls.clear();
        toolPath.SetCollisionChecker(nullptr);
        // The character is passed as a number: 'R' is 82 in ASCII, which is what the record shows.
        toolPath.SetDataFile("jobs/42.xml", 'R');
        toolPath.SetDebugDump(NDebugDump(false, "temp"));
        toolPath.Start();
        EXPECT_EQ(toolPath.FindPhaseToolPath(9), nullptr) << "an index beyond the plan";
        const std::vector<NProbePathPoint> front(3), back(2);
        toolPath.SendProbeData(&front, &back, true, false, false, 0.5);
        toolPath.ContinuePhase();
        toolPath.ResetFollowingPhases();
        toolPath.Abort();
        EXPECT_EQ(toolPath.GetFirstTool(), 4);
        EXPECT_EQ(toolPath.GetErrorCode(), 7000);
        EXPECT_TRUE(toolPath.HasError());
        EXPECT_EQ(toolPath.PopPhaseTool(), -1);
        EXPECT_EQ(toolPath.PopPhaseToolPath(), nullptr);
        EXPECT_TRUE(toolPath.IsCalculating());
        EXPECT_FALSE(toolPath.WaitForExecutablePhase());
        EXPECT_EQ(toolPath.GetCollisionTiltReduction(), 1.5);
        EXPECT_EQ(toolPath.GetLimitTiltReduction(), 2.5);
        EXPECT_EQ(toolPath.GetMaxEdgeThinning(), 0.25);
        // The order must match the calls above. The getters, the Pop calls and both phase queries
        // are missing from the list because the planner does not record them.
        const std::vector<std::string> expected = {
            "SetCollisionChecker", "SetDataFile jobs/42.xml 82", "SetDebugDump off",
            "StartThread",         "FindPhaseToolPath 9",        "SetProbeData 3 1 0.500000",
            "ContinuePhase",       "ResetFollowingPhases",       "Abort"};
        EXPECT_EQ(p.calls, expected);
        // Cleared again so that the record holds nothing but what the destructor does; two
        // refusals from WaitForThreadEnd then force it to ask a third time.
        p.calls.clear();
        p.endWaits = 2;
    }
    EXPECT_EQ(*record, (std::vector<std::string>{"RequestEnd", "WaitForThreadEnd",
                                                 "WaitForThreadEnd", "WaitForThreadEnd"}))
        << "the queue asks the thread to end and returns only once it has";
}

// A planning thread of its own: plans a number of phases, publishes each and waits for the
// machine before the next, as the planning does for phases that need the machine.
class ThreadPlanner : public NThread, public NToolPathPlanner {
public:
    // With waitBeforePlanning the thread blocks before it publishes the phase count, which lets a
    // test hold a cycle in WaitForPhaseCount.
    explicit ThreadPlanner(int phases, bool waitBeforePlanning = false)
        : NThread(0, "NToolPathThread"), mPhases(phases), mWaitFirst(waitBeforePlanning) {}
    // Terminate is called while mMachine, mLock and mFinished still exist. When the destructor of
    // NThread runs, the members that Run uses and the Wake override are already gone.
    ~ThreadPlanner() override { Terminate(); }

    // Set when the body returns; shared, so that it can be read after the queue deleted us.
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);

    void SetJob(NEye*, NListOfTools*, NCycleParams*) override {}
    // Must be called before the thread starts and before Abort, since both Run and Abort use the
    // pointer without a null test.
    void SetPhaseCountSemaphore(NSemaphore* s) override { mPhaseCount = s; }
    void SetCollisionChecker(NToolPathCollisionChecker*) override {}
    void SetDataFile(const std::string&, int32_t) override {}
    void SetProgressCallback(NProgressCallback) override {}
    void SetDebugDump(const NDebugDump&) override {}
    void RestrictToProcessors(uint64_t) override {}
    void StartThread() override { Resume(); }
    uint32_t GetPhaseCount() const override {
        std::lock_guard<std::mutex> hold(mLock);
        return mPlanned;
    }
    int32_t GetFirstTool() const override { return -1; }
    // Searches by the index stored in the path, not by position. The lock covers only the search;
    // the shared pointer keeps the path alive for the caller afterwards.
    std::shared_ptr<const NPhaseToolPath> FindPhaseToolPath(int32_t index) override {
        std::lock_guard<std::mutex> hold(mLock);
        for (const auto& path : mFinished) {
            if (path->GetIndex() == index) {
                return path;
            }
        }
        return nullptr;
    }
    int32_t PopPhaseTool() override { return -1; }
    std::unique_ptr<NPhaseToolPath> PopPhaseToolPath() override { return nullptr; }
    // A successful wait takes one release, so each release makes one call answer false; after that
    // the answer is true again until the next release.
    bool IsCalculating() override { return mCalcComplete.WaitFor(1) != NSemaphore::kTaken; }
    bool WaitForExecutablePhase() override { return false; }
    void SetProbeData(const std::vector<NProbePathPoint>*, const std::vector<NProbePathPoint>*,
                      bool, bool, bool, double) override {
        // Probe data counts as the machine's answer, so it lets the next phase begin just as
        // ContinuePhase does.
        mMachine.Release();
    }
    void ContinuePhase() override { mMachine.Release(); }
    void ResetFollowingPhases() override {}
    double GetCollisionTiltReduction() const override { return 0.0; }
    double GetLimitTiltReduction() const override { return 0.0; }
    double GetMaxEdgeThinning() const override { return 0.0; }
    int32_t GetErrorCode() const override { return 0; }
    bool HasError() const override { return false; }
    // The flag is set before the releases, so a thread woken by them already sees it. The phase
    // count semaphore is released so that a cycle waiting for a plan is not left blocked.
    void Abort() override {
        mAbort = true;
        mPhaseCount->Release();
        mCalcComplete.Release();
    }
    // Adds to Abort the release of mMachine, which frees a planner blocked between phases. That
    // release comes last, so Run finds both stop conditions set when it wakes.
    void RequestEnd() override {
        Abort();
        RequestStop();
        mMachine.Release();
    }
    bool WaitForThreadEnd(uint32_t timeoutMs) override { return WaitForEnd(timeoutMs); }

protected:
    void Run() override {
        if (mWaitFirst) {
            mMachine.Wait();
        }
        // After an abort mPlanned stays 0, so a cycle released from its wait reads 0 phases.
        if (!mAbort) {
            std::lock_guard<std::mutex> hold(mLock);
            mPlanned = static_cast<uint32_t>(mPhases);
        }
        // Released on the aborted way too, and only after mPlanned is written, so a waiting cycle
        // neither hangs nor reads an old count.
        mPhaseCount->Release();
        for (int i = 0; i < mPhases && !mAbort && !IsStopRequested(); ++i) {
            {
                // The lock must end with this block. If it were held during the machine wait,
                // FindPhaseToolPath would block, the cycle would never reach ContinuePhase, and
                // both threads would stand still.
                std::lock_guard<std::mutex> hold(mLock);
                mFinished.push_back(
                    std::make_unique<NPhaseToolPath>(std::vector<NToolPathPoint>(2), 1, 0.0, false,
                                                     false, true, false, "Roughing", 3, 0.0, 1, i));
            }
            mCalcComplete.Release();
            // Waits after the last phase as well, so three phases need three continues before Run
            // ends. A continue that arrives between publishing and this wait is kept by the
            // semaphore.
            mMachine.Wait();
        }
        mCalcComplete.Release();
        *ended = true;
    }
    // A thread blocked on mMachine tests IsStopRequested only after the wait returns, so a stop
    // has to release it.
    void Wake() override { mMachine.Release(); }

private:
    int mPhases;
    bool mWaitFirst;
    std::atomic<bool> mAbort{false};
    NSemaphore* mPhaseCount = nullptr;
    // released by the machine side (continue, probe data) and by the stop request
    NSemaphore mMachine{"machine", 0, 1};
    // Counts up, unlike mMachine with its limit of 1: there is one release per phase, one at the
    // end of Run and one from each Abort, whether or not somebody is waiting.
    NSemaphore mCalcComplete{"mCalcCompleteSemaphore", 0, 0x7fff};
    // guards mPlanned and mFinished
    mutable std::mutex mLock;
    uint32_t mPlanned = 0;
    std::vector<std::shared_ptr<NPhaseToolPath>> mFinished;
};

TEST(NToolPathConcurrency, AbortReleasesACycleWaitingForThePhaseCount) {
    auto planner = std::make_unique<ThreadPlanner>(3, true);
    NToolPath toolPath(std::move(planner), nullptr, nullptr, nullptr, 1);
    toolPath.Start();
    // -2 differs from both -1 (no plan) and 0 (no phases), so finding it unchanged proves that the
    // call has not returned.
    std::atomic<int32_t> count{-2};
    std::thread cycle([&] { count = toolPath.WaitForPhaseCount(true); });
    NThread::Sleep(20);
    EXPECT_EQ(count.load(), -2) << "still waiting for the plan";
    // Abort itself releases the count. The planning thread is still in its first machine wait and
    // is freed only when toolPath is destroyed.
    toolPath.Abort();
    cycle.join();
    EXPECT_EQ(count.load(), 0) << "released by the abort, no phases planned";
}

TEST(NToolPathConcurrency, CycleTakesEachPhaseWhileTheNextIsPlanned) {
    auto planner = std::make_unique<ThreadPlanner>(3);
    ThreadPlanner& p = *planner;
    NToolPath toolPath(std::move(planner), nullptr, nullptr, nullptr, 1);
    toolPath.Start();
    // Written by the cycle thread alone and read after join, so it needs no lock.
    std::vector<int32_t> taken;
    std::thread cycle([&] {
        const int32_t count = toolPath.WaitForPhaseCount(true);
        for (int32_t i = 0; i < count; ++i) {
            std::shared_ptr<const NPhaseToolPath> path;
            // Limited to 2000 polls with a 1 ms sleep each, so a phase that never appears is
            // recorded as -1 instead of hanging the test.
            for (int polls = 0; path == nullptr && polls < 2000; ++polls) {
                path = toolPath.FindPhaseToolPath(i);
                if (path == nullptr) {
                    NThread::Sleep(1);
                }
            }
            taken.push_back(path != nullptr ? path->GetIndex() : -1);
            toolPath.ContinuePhase();
        }
    });
    cycle.join();
    EXPECT_EQ(taken, (std::vector<int32_t>{0, 1, 2}));
    // The last continue only wakes the planner; Run sets the flag a moment later on its own
    // thread, so the test polls for it.
    for (int k = 0; k < 2000 && !*p.ended; ++k) {
        NThread::Sleep(1);
    }
    EXPECT_TRUE(p.ended->load());
}

TEST(NToolPathConcurrency, DestroyingTheQueueEndsAPlannerWaitingForTheMachine) {
    auto planner = std::make_unique<ThreadPlanner>(5);
    // Copied before the planner is moved away, because it is read after the planner has been
    // deleted.
    const auto ended = planner->ended;
    {
        NToolPath toolPath(std::move(planner), nullptr, nullptr, nullptr, 1);
        toolPath.Start();
        ASSERT_EQ(toolPath.WaitForPhaseCount(true), 5);
        // Once phase 0 can be found, the planner is in its machine wait or about to enter it, and
        // nobody continues it. That is the state the destructor has to resolve.
        for (int k = 0; k < 2000 && toolPath.FindPhaseToolPath(0) == nullptr; ++k) {
            NThread::Sleep(1);
        }
        EXPECT_FALSE(ended->load()) << "the planner waits for the machine after phase 0";
        // Destroyed here, with the planner in its machine wait.
    }
    EXPECT_TRUE(ended->load()) << "the destructor returns only after the planning thread ended";
}

}  // namespace
