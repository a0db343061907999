/*
 * Building a PlanRun hands a job's eye, tools, cycle and checker to a tool path and starts it at
 * once; PlannedTypes then waits for the planner and lists its phase types in order. The PlanJob
 * must outlive the run, which works on plain pointers into it.
 */
#pragma once
// Runs the planning thread of a PlanJob through the tool-path queue, as a machine cycle does.

#include <memory>
#include <vector>

#include "phases/PlanFixture.h"
#include "src/phases/NToolPathThread.h"
#include "src/toolpath/NToolPath.h"

namespace phasetest {

struct PlanRun {
    NToolPathThread* thread = nullptr;
    std::unique_ptr<NToolPath> toolPath;

    PlanRun(PlanJob& job, const std::string& dataFile = std::string()) {
        auto planner = std::make_unique<NToolPathThread>();
        // The move below empties planner, so its address is taken first.
        thread = planner.get();
        toolPath = std::make_unique<NToolPath>(std::move(planner), job.eye.get(), job.tools.get(),
                                               &job.cycle, 1);
        toolPath->SetCollisionChecker(&job.checker);
        toolPath->SetDebugDump(NDebugDump(false, "temp"));
        if (!dataFile.empty()) {
            toolPath->SetDataFile(dataFile, 'R');
        }
        // Started last, once the checker and data file are set.
        toolPath->Start();
    }

    std::vector<int32_t> PlannedTypes() {
        toolPath->WaitForPhaseCount(true);
        std::vector<int32_t> types;
        for (const auto& phase : thread->GetPhases()) {
            types.push_back(phase->GetType());
        }
        return types;
    }
};

}  // namespace phasetest
