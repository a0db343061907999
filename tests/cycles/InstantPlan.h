#pragma once
// A tool-path plan known at once, of one phase without machine work: edging cycles over it do
// everything around the cutting (clamping, door, loader hand-over) but cut nothing. And the tray
// automation cycle whose edging cycles run over it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/cycles/edging/NEdgingCycle.h"
#include "src/cycles/loaders/NAutomationCycle.h"
#include "src/toolpath/NPhaseToolPath.h"
#include "src/toolpath/NToolPathPlanner.h"
#include "src/utils/core/NSemaphore.h"

namespace testsupport {

// A plan known at once: one phase without machine work, first tool 1.
class InstantPlan : public NToolPathPlanner {
public:
    InstantPlan() {
        mPhase = std::make_shared<NPhaseToolPath>(std::vector<NToolPathPoint>{}, 1, 5.0, false,
                                                  false, false, false, "phase 0", 4, 0.0, 1, 0);
    }
    void SetJob(NEye*, NListOfTools*, NCycleParams*) override {}
    void SetPhaseCountSemaphore(NSemaphore* semaphore) override { mCount = semaphore; }
    void SetCollisionChecker(NToolPathCollisionChecker*) override {}
    void SetDataFile(const std::string&, int32_t) override {}
    void SetProgressCallback(NProgressCallback) override {}
    void SetDebugDump(const NDebugDump&) override {}
    void RestrictToProcessors(uint64_t) override {}
    void StartThread() override { mCount->Release(); }
    uint32_t GetPhaseCount() const override { return 1; }
    int32_t GetFirstTool() const override { return 1; }
    std::shared_ptr<const NPhaseToolPath> FindPhaseToolPath(int32_t index) override {
        return index == 0 ? mPhase : nullptr;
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
    int32_t GetErrorCode() const override { return 0; }
    bool HasError() const override { return false; }
    void Abort() override { mCount->Release(); }
    void RequestEnd() override {}
    bool WaitForThreadEnd(uint32_t) override { return true; }

private:
    std::shared_ptr<NPhaseToolPath> mPhase;
    NSemaphore* mCount = nullptr;
};

// The tray automation cycle with its edging cycles over the instant plan.
class InstantTrayCycle : public NAutomationCycle {
public:
    using NAutomationCycle::NAutomationCycle;
    ~InstantTrayCycle() override { WaitForEnd(); }

protected:
    std::unique_ptr<NEdgingCycle> MakeEdgingCycle(NEye* eye, NCycleParams* params) override {
        return std::make_unique<NEdgingCycle>(GetParts(), eye, *params, NEdgingCycle::kByAutomation,
                                              std::make_unique<InstantPlan>());
    }
};

}  // namespace testsupport
