#pragma once
// A tool-path planning whose results the caller sets: the plan's phase count, each finished phase
// and a planning error, published whenever the caller likes. For the G-code generator's tests and
// benchmark, behind the tool-path queue (NToolPath).

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/toolpath/NPhaseToolPath.h"
#include "src/toolpath/NToolPathPlanner.h"
#include "src/utils/core/NSemaphore.h"

namespace cyclestest {

// A planning whose results the test sets. Guarded: the generator's thread reads while the test
// publishes.
class ScriptedPlanner : public NToolPathPlanner {
public:
    // Makes the plan known: count phases.
    void PublishCount(uint32_t count) {
        {
            const std::lock_guard<std::mutex> hold(mLock);
            mCount = count;
        }
        mCountSemaphore->Release();
    }
    void Publish(std::shared_ptr<const NPhaseToolPath> phase) {
        NSemaphore* published = nullptr;
        {
            const std::lock_guard<std::mutex> hold(mLock);
            if (mHeld != nullptr && mHeld->GetIndex() == phase->GetIndex()) {
                mHeld.reset();
            }
            mPhases[phase->GetIndex()] = std::move(phase);
            published = mPublished;
        }
        if (published != nullptr) {
            published->Release();
        }
    }
    // Holds the phase back as at a pause awaiting the operator: FindHeldPhaseToolPath gives it
    // until it is published.
    void Hold(std::shared_ptr<const NPhaseToolPath> phase) {
        NSemaphore* published = nullptr;
        {
            const std::lock_guard<std::mutex> hold(mLock);
            mHeld = std::move(phase);
            published = mPublished;
        }
        if (published != nullptr) {
            published->Release();
        }
    }
    void Fail(int32_t code) {
        NSemaphore* published = nullptr;
        {
            const std::lock_guard<std::mutex> hold(mLock);
            mError = code;
            published = mPublished;
        }
        if (published != nullptr) {
            published->Release();
        }
    }

    // How often a phase was asked for.
    int64_t GetFinds() const { return mFinds.load(); }

    // Whether the planning was started, and the parameters it was handed.
    bool IsStarted() const { return mStarted.load(); }
    const NCycleParams* GetCycleParams() const { return mCycleParams.load(); }

    void SetJob(NEye*, NListOfTools*, NCycleParams* params) override { mCycleParams.store(params); }
    void SetPhaseCountSemaphore(NSemaphore* semaphore) override { mCountSemaphore = semaphore; }
    void SetPublishSemaphore(NSemaphore* semaphore) override {
        const std::lock_guard<std::mutex> hold(mLock);
        mPublished = semaphore;
    }
    void SetCollisionChecker(NToolPathCollisionChecker*) override {}
    void SetDataFile(const std::string&, int32_t) override {}
    void SetProgressCallback(NProgressCallback) override {}
    void SetDebugDump(const NDebugDump&) override {}
    void RestrictToProcessors(uint64_t) override {}
    void StartThread() override { mStarted.store(true); }
    uint32_t GetPhaseCount() const override {
        const std::lock_guard<std::mutex> hold(mLock);
        return mCount;
    }
    int32_t GetFirstTool() const override { return -1; }
    std::shared_ptr<const NPhaseToolPath> FindPhaseToolPath(int32_t index) override {
        mFinds.fetch_add(1);
        const std::lock_guard<std::mutex> hold(mLock);
        const auto found = mPhases.find(index);
        return found != mPhases.end() ? found->second : nullptr;
    }
    std::shared_ptr<const NPhaseToolPath> FindHeldPhaseToolPath(int32_t index) override {
        const std::lock_guard<std::mutex> hold(mLock);
        return mHeld != nullptr && mHeld->GetIndex() == index ? mHeld : nullptr;
    }
    int32_t PopPhaseTool() override { return -1; }
    std::unique_ptr<NPhaseToolPath> PopPhaseToolPath() override { return nullptr; }
    bool IsCalculating() override { return false; }
    bool WaitForExecutablePhase() override { return false; }
    void SetProbeData(const std::vector<NProbePathPoint>*, const std::vector<NProbePathPoint>*,
                      bool, bool, bool, double) override {}
    void ContinuePhase() override {}
    void ResetFollowingPhases() override {}
    double GetCollisionTiltReduction() const override { return 0.0; }
    double GetLimitTiltReduction() const override { return 0.0; }
    double GetMaxEdgeThinning() const override { return 0.0; }
    int32_t GetErrorCode() const override {
        const std::lock_guard<std::mutex> hold(mLock);
        return mError;
    }
    bool HasError() const override { return GetErrorCode() >= 32; }
    void Abort() override {}
    void RequestEnd() override {}
    bool WaitForThreadEnd(uint32_t) override { return true; }

private:
    // guards mCount, mPhases, mHeld, mError, mPublished
    mutable std::mutex mLock;
    NSemaphore* mCountSemaphore = nullptr;
    NSemaphore* mPublished = nullptr;
    uint32_t mCount = 0;
    std::map<int32_t, std::shared_ptr<const NPhaseToolPath>> mPhases;
    std::shared_ptr<const NPhaseToolPath> mHeld;
    int32_t mError = 0;
    std::atomic<int64_t> mFinds{0};
    std::atomic<bool> mStarted{false};
    std::atomic<const NCycleParams*> mCycleParams{nullptr};
};

}  // namespace cyclestest
