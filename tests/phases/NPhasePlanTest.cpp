// The plan of an eye as one call, without the planning thread: the thread makes the same plan,
// and the full-rim rule comes from the job the eye belongs to.

#include "src/phases/NPhasePlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phases/PlanRunner.h"
#include "src/materials/NTool.h"
#include "src/phases/NSimplePhases.h"

using phasetest::PlanJob;
using phasetest::PlanRun;

namespace {

NPlanInput InputOf(PlanJob& job) {
    NPlanInput input;
    input.eye = job.eye.get();
    input.tools = job.tools.get();
    input.cycleParams = &job.cycle;
    input.collisionChecker = &job.checker;
    input.debugDump = NDebugDump(false, "temp");
    return input;
}

std::vector<int32_t> TypesOf(const NPhasePlan& plan) {
    std::vector<int32_t> types;
    for (const auto& phase : plan.phases) {
        types.push_back(phase->GetType());
    }
    return types;
}

const NCyclePhase* FirstOfType(const NPhasePlan& plan, int32_t type) {
    for (const auto& phase : plan.phases) {
        if (phase->GetType() == type) {
            return phase.get();
        }
    }
    return nullptr;
}

}  // namespace

// One call makes the whole plan on the caller's thread: the phases the thread plans, linked in
// order after the blank, numbered, with the first tool change's tool.
TEST(NPhasePlan, IsMadeWithoutAThreadAsTheThreadMakesIt) {
    PlanJob threaded;
    PlanRun run(threaded);
    const std::vector<int32_t> expected = run.PlannedTypes();
    run.toolPath->Abort();

    PlanJob job;
    const std::unique_ptr<NPhasePlan> plan = MakePhasePlan(InputOf(job));
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->errorCode, 0);
    EXPECT_EQ(TypesOf(*plan), expected);
    EXPECT_EQ(plan->firstTool, run.toolPath->GetFirstTool());
    ASSERT_FALSE(plan->phases.empty());
    const NCyclePhase* before = plan->blankPhase.get();
    for (size_t i = 0; i < plan->phases.size(); ++i) {
        EXPECT_EQ(plan->phases[i]->GetPreviousPhase(), before) << "phase " << i << " links on";
        EXPECT_EQ(plan->phases[i]->GetSequenceIndex(), static_cast<int32_t>(i));
        before = plan->phases[i].get();
    }
    EXPECT_FALSE(plan->finalShape.empty());
}

TEST(NPhasePlan, WithoutAnEyeOrCycleParametersThereIsNoPlan) {
    PlanJob job;
    NPlanInput noEye = InputOf(job);
    noEye.eye = nullptr;
    NPlanInput noParams = InputOf(job);
    noParams.cycleParams = nullptr;
    for (const NPlanInput& input : {noEye, noParams}) {
        const std::unique_ptr<NPhasePlan> plan = MakePhasePlan(input);
        EXPECT_EQ(plan->errorCode, NPhasePlan::kNoPlan);
        EXPECT_TRUE(plan->phases.empty());
    }
}

// A full-rim frame (plastic or metal) probes and roughs with the finishing cutter; the rule is
// the job's frame type, and an eye on its own cuts as rimless.
TEST(NPhasePlan, TheFullRimRuleIsTheJobsFrameType) {
    struct Case {
        const char* name;
        bool inJob;
        int32_t frameType;
        int32_t tool;
    };
    const Case cases[] = {{"eye on its own", false, NJob::kMetal, 1},
                          {"rimless job", true, NJob::kRimless, 1},
                          {"grooved job", true, NJob::kGroove, 1},
                          {"plastic job", true, NJob::kPlastic, 5},
                          {"metal job", true, NJob::kMetal, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanJob job;
        job.eye->SetFinishingCutter(5);
        if (c.inJob) {
            job.eye->SetJob(&job.frameJob);
            job.frameJob.SetFrameType(c.frameType);
        }
        const std::unique_ptr<NPhasePlan> plan = MakePhasePlan(InputOf(job));
        const NCyclePhase* probing = FirstOfType(*plan, NPhaseType::kInitialProbing);
        const NCyclePhase* roughing = FirstOfType(*plan, NPhaseType::kRoughing);
        ASSERT_NE(probing, nullptr);
        ASSERT_NE(roughing, nullptr);
        ASSERT_NE(probing->GetTool(), nullptr);
        ASSERT_NE(roughing->GetTool(), nullptr);
        EXPECT_EQ(probing->GetTool()->GetPosition(), c.tool);
        EXPECT_EQ(roughing->GetTool()->GetPosition(), c.tool);
        EXPECT_EQ(plan->firstTool, c.tool) << "the roughing tool is the first changed to";
    }
}
