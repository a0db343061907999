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

#include "cycles/ScriptedPlanner.h"
#include "machine/model/MachineRig.h"
#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/nc/NToolPathGCodeGenerator.h"
#include "src/materials/NListOfTools.h"
#include "src/toolpath/NPhaseToolPath.h"
#include "src/toolpath/NToolPath.h"
#include "src/toolpath/NToolPathPlanner.h"
#include "support/TempDir.h"

namespace cyclestest {

// What a phase of a test plan is.
struct PhaseSpec {
    int32_t type;
    int32_t mode;
    int32_t tool;
    double rate;
    std::vector<NToolPathPoint> points;
    bool hasWork = true;
};

// An ordinary path: n points about radius x from the lens axis, rising from height z, C turning
// 5 degrees a point from startDegrees (small turns keep the collision checks of the moves short).
inline std::vector<NToolPathPoint> Ring(int n, double x, double z, double startDegrees = 0.0) {
    std::vector<NToolPathPoint> points(n);
    for (int i = 0; i < n; ++i) {
        NToolPathPoint& p = points[i];
        p.SetX(x + 0.25 * std::sin(i * 0.7));
        p.SetZ(z + 0.1 * i);
        p.SetB(0.01 * i);
        p.SetC((startDegrees + 5.0 * i) * M_PI / 180.0);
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
