#pragma once
// An edging cycle over a scripted plan on the in-process fake of the machine (FakeCycleRig): the
// cycle's frame, its waits, its refusals and its error mapping without plcsim. The planning is
// the scripted one of EdgingRig.h; the G-code generator writes its programs into the test's NC
// folder, and the fake's motion board records the ones the cycle runs.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "cycles/EdgingRig.h"
#include "cycles/FakeCycleRig.h"
#include "src/cycles/edging/NEdgingCycle.h"
#include "src/job/NEye.h"
#include "src/materials/NCycleParams.h"
#include "src/toolpath/NPhaseToolPath.h"
#include "support/ToolPathShapes.h"

namespace testsupport {

class FakeEdgingRig : public FakeCycleRig {
protected:
    void SetUp() override {
        FakeCycleRig::SetUp();
        mEye = MakeEye(4.0);
    }

    // A cycle over the scripted plan; the planner stays reachable through mPlanner.
    std::unique_ptr<NEdgingCycle> MakeCycle(std::vector<std::shared_ptr<NPhaseToolPath>> phases,
                                            int32_t errorCode = 0, int32_t mode = 0,
                                            int32_t firstTool = 1) {
        return MakeCycleOf<NEdgingCycle>(std::move(phases), errorCode, mode, firstTool);
    }

    // The same for a kind of the edging cycle built on the cycle's machine interface.
    template <typename Kind>
    std::unique_ptr<Kind> MakeCycleOf(std::vector<std::shared_ptr<NPhaseToolPath>> phases,
                                      int32_t errorCode = 0, int32_t mode = 0,
                                      int32_t firstTool = 1) {
        auto planner = std::make_unique<ScriptedPlanner>(std::move(phases), errorCode, firstTool);
        mPlanner = planner.get();
        return std::make_unique<Kind>(static_cast<NCycleMachine*>(mMachine.get()), mEye.get(),
                                      mParams, mode, std::move(planner));
    }

    // After a run that skipped the ending or ended at the automation home: the clamp outside
    // the chuck with the lens lowered, the probe raised, the front door open and the axes home.
    void RestoreMachine() {
        mMachine->clamp.overChuck = false;
        mMachine->clamp.lowered = true;
        mMachine->probes.raised = true;
        mMachine->door.closed = false;
        mMachine->PlaceAxes(mMachine->GetCoordinateSystem()->GetPresetAxisPosition(0));
    }

    std::unique_ptr<NEye> mEye;
    NCycleParams mParams;
    ScriptedPlanner* mPlanner = nullptr;
};

}  // namespace testsupport
