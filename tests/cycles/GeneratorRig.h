#pragma once
// The G-code generator over an offline machine (its coordinate system, axis limits, collision
// model and tool catalogue) and a scripted planning: the test publishes the plan's phase count
// and each finished phase when it likes. Programs go to the test's own NC and temp folders and
// are numbered from G000000.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "machine/model/MachineRig.h"
#include "src/cycles/NToolPathGCodeGenerator.h"
#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/NMachineFolders.h"
#include "src/materials/NListOfTools.h"
#include "src/toolpath/NPhaseToolPath.h"
#include "src/toolpath/NToolPath.h"
#include "src/toolpath/NToolPathPlanner.h"
#include "src/utils/core/NSemaphore.h"
#include "support/TempDir.h"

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
        const std::lock_guard<std::mutex> hold(mLock);
        mPhases[phase->GetIndex()] = std::move(phase);
    }
    void Fail(int32_t code) {
        const std::lock_guard<std::mutex> hold(mLock);
        mError = code;
    }

    void SetJob(NEye*, NListOfTools*, NCycleParams*) override {}
    void SetPhaseCountSemaphore(NSemaphore* semaphore) override { mCountSemaphore = semaphore; }
    void SetCollisionChecker(NToolPathCollisionChecker*) override {}
    void SetDataFile(const std::string&, int32_t) override {}
    void SetProgressCallback(NProgressCallback) override {}
    void SetDebugDump(const NDebugDump&) override {}
    void RestrictToProcessors(uint64_t) override {}
    void StartThread() override {}
    uint32_t GetPhaseCount() const override {
        const std::lock_guard<std::mutex> hold(mLock);
        return mCount;
    }
    int32_t GetFirstTool() const override { return -1; }
    std::shared_ptr<const NPhaseToolPath> FindPhaseToolPath(int32_t index) override {
        const std::lock_guard<std::mutex> hold(mLock);
        const auto found = mPhases.find(index);
        return found != mPhases.end() ? found->second : nullptr;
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
    // guards mCount, mPhases, mError
    mutable std::mutex mLock;
    NSemaphore* mCountSemaphore = nullptr;
    uint32_t mCount = 0;
    std::map<int32_t, std::shared_ptr<const NPhaseToolPath>> mPhases;
    int32_t mError = 0;
};

// What a phase of a test plan is.
struct PhaseSpec {
    int32_t type;
    int32_t mode;
    int32_t tool;
    double rate;
    std::vector<NToolPathPoint> points;
    bool hasWork = true;
};

// An ordinary path: n points on a circle of radius x around the lens axis at height z, a
// tenth of a second apart, turning C from startDegrees.
inline std::vector<NToolPathPoint> Ring(int n, double x, double z, double startDegrees = 0.0) {
    std::vector<NToolPathPoint> points(n);
    for (int i = 0; i < n; ++i) {
        NToolPathPoint& p = points[i];
        p.SetX(x + 0.25 * std::sin(i * 0.7));
        p.SetZ(z + 0.1 * i);
        p.SetB(0.01 * i);
        p.SetC((startDegrees + 360.0 * i / n) * M_PI / 180.0);
        p.SetRotations(0.5, -0.25);
        p.ComputeSegment(i > 0 ? &points[i - 1] : nullptr, 1.0, true);
    }
    return points;
}

// A drilling path: plunges at one place in the lens, the spindle speed (thousands of rpm) of
// each point from the list.
inline std::vector<NToolPathPoint> Plunge(const std::vector<double>& speeds, double x = 22.0) {
    std::vector<NToolPathPoint> points(speeds.size());
    for (size_t i = 0; i < speeds.size(); ++i) {
        NToolPathPoint& p = points[i];
        p.SetX(x);
        p.SetY(4.0);
        p.SetZ(3.0 - 0.75 * static_cast<double>(i));
        p.SetC(0.5);
        p.SetValue2(speeds[i]);
        p.ComputeSegment(i > 0 ? &points[i - 1] : nullptr, 0.5, true);
    }
    return points;
}

class GeneratorRig : public testsupport::MachineRig {
protected:
    // Holder places of the tools the plans use.
    static constexpr int32_t kCutterPlace = 1;
    static constexpr int32_t kDrillPlace = 2;
    static constexpr int32_t kPolishPlace = 3;

    void SetUp() override {
        MachineRig::SetUp();
        BuildOffline();
        NMachineFolders::SetNcFolder(mDir.Path() + "/mnt/");
        NMachineFolders::SetTempFolder(mDir.Path() + "/temp/");
        BnrGCodeGenerator::SetProgramCounter(0);
        NListOfTools* tools = mMachine->GetToolStore()->GetTools();
        tools->GetTool(4)->mPosition.SetValue(kDrillPlace);
        tools->GetTool(8)->mPosition.SetValue(kPolishPlace);
        auto planner = std::make_unique<ScriptedPlanner>();
        mPlanner = planner.get();
        mToolPath = std::make_unique<NToolPath>(std::move(planner), nullptr, nullptr, nullptr, 1);
        mGenerator =
            std::make_unique<NToolPathGCodeGenerator>(mMachine.get(), mToolPath.get(), 0.0);
    }

    void TearDown() override {
        mGenerator.reset();
        mToolPath.reset();
        MachineRig::TearDown();
    }

    // Publishes the plan: its count, then every phase.
    void Plan(const std::vector<PhaseSpec>& phases) {
        mPlanner->PublishCount(static_cast<uint32_t>(phases.size()));
        for (size_t i = 0; i < phases.size(); ++i) {
            const PhaseSpec& s = phases[i];
            mPlanner->Publish(std::make_shared<NPhaseToolPath>(
                s.points, s.tool, s.rate, false, false, s.hasWork, false,
                "Phase " + std::to_string(i), s.type, 0.0, s.mode, static_cast<int32_t>(i)));
        }
    }

    // Starts the generator and waits (program time) until it has finished.
    bool RunToEnd() {
        mGenerator->Start();
        return Eventually([this] { return mGenerator->IsFinished(); }, 60000);
    }

    std::string ProgramText(int32_t phase) const {
        const BnrGCodeGenerator* program = mGenerator->GetProgram(phase);
        return program != nullptr ? testsupport::ReadFile(program->GetFilePath()) : std::string();
    }

    testsupport::TempDir mDir;
    ScriptedPlanner* mPlanner = nullptr;
    std::unique_ptr<NToolPath> mToolPath;
    std::unique_ptr<NToolPathGCodeGenerator> mGenerator;
};

}  // namespace cyclestest
