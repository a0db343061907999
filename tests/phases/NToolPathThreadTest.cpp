/*
 * Runs the planner on its real thread and checks what its consumers see. A job is set up
 * completely, then a run starts the planning; the list of phases is known first, and their paths
 * are calculated and published one after another. A consumer either pops tools and paths from a
 * queue or looks paths up by index. A pause holds the later phases back until it is answered, and
 * a probing phase waits for the machine's data. Abort has to end either wait, and failures reach
 * the consumer as an error code.
 */
#include "src/phases/NToolPathThread.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "phases/PlanRunner.h"
#include "src/utils/core/NThread.h"
#include "support/ProgramWait.h"

using phasetest::PlanJob;
using phasetest::PlanRun;

namespace {

// One row of the plan table: the settings that shape the plan, and the phase types expected from
// them in order. The name becomes part of the test's name, so it must be unique and hold only
// letters, digits or underscores.
struct PlanCase {
    const char* name;
    int32_t probeFirst;
    bool recut;
    bool pattern;
    double blankRadius;
    std::vector<int32_t> types;
};

// Comparing text makes a failure print both plans in full, and a difference in order or number
// shows as well: {29, 3} becomes "29 3 ".
std::string Describe(const std::vector<int32_t>& types) {
    std::string text;
    for (int32_t t : types) {
        text += std::to_string(t) + " ";
    }
    return text;
}

}  // namespace

class NToolPathThreadPlan : public ::testing::TestWithParam<PlanCase> {};

// The plan's shape follows "ProbeFirst", a recut and a pattern material. Each case is stopped as
// soon as its plan is known.
TEST_P(NToolPathThreadPlan, PlansThePhasesTheJobNeeds) {
    const PlanCase& c = GetParam();
    PlanJob job;
    job.cycle.SetProbeFirst(c.probeFirst);
    job.cycle.SetPatternMaterial(c.pattern);
    job.eye->SetRecut(c.recut);
    phasetest::FillOutline(*job.eye->GetBlankLens()->GetEdge(),
                           testsupport::Circle(c.blankRadius, 200));
    // The planner reads the job from its own thread, so every setting is made before the run is
    // created.
    PlanRun run(job);
    const std::vector<int32_t> types = run.PlannedTypes();
    // Most of these plans hold probing phases, which would go on waiting for data that no machine
    // sends here.
    run.toolPath->Abort();
    EXPECT_EQ(Describe(types), Describe(c.types));
    // Being stopped by the owner does not count as an error.
    EXPECT_EQ(run.toolPath->GetErrorCode(), 0);
    // Type 3 is the roughing, which uses tool 1. Without it the first change is the one to tool 2,
    // ahead of the last phase.
    const bool roughs = std::find(c.types.begin(), c.types.end(), 3) != c.types.end();
    EXPECT_EQ(run.toolPath->GetFirstTool(), roughs ? 1 : 2) << "the first tool change";
}

// Type 29 is a tool change and stands directly before the phase that needs the new tool; 8 is a
// probing and 11 the pause. With ProbeFirst 2 the pair of probings is repeated after the roughing
// of a 35 mm blank, but not for a 21 mm one, whose plan equals that of ProbeFirst 1. A recut has
// 12 in place of 11 and 13, and a pattern material has no probing at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, NToolPathThreadPlan,
    ::testing::Values(
        PlanCase{"ProbeFirst0", 0, false, false, 35.0, {2, 2, 29, 3, 8, 8, 4, 11, 13, 29, 19}},
        PlanCase{"ProbeFirst1", 1, false, false, 35.0, {8, 8, 4, 29, 3, 11, 13, 29, 19}},
        PlanCase{"ProbeFirst2RoughingNeeded",
                 2,
                 false,
                 false,
                 35.0,
                 {8, 8, 4, 29, 3, 8, 8, 11, 13, 29, 19}},
        PlanCase{
            "ProbeFirst2NothingToRough", 2, false, false, 21.0, {8, 8, 4, 29, 3, 11, 13, 29, 19}},
        PlanCase{
            "RecutWithoutSizeChange", 0, true, false, 35.0, {2, 2, 29, 3, 8, 8, 4, 12, 29, 19}},
        PlanCase{"RecutAlreadyRoughed", 1, true, false, 21.0, {8, 8, 4, 12, 29, 19}},
        PlanCase{"Pattern", 0, false, true, 35.0, {29, 3, 11, 13, 29, 19}}),
    [](const ::testing::TestParamInfo<PlanCase>& param) { return std::string(param.param.name); });

TEST(NToolPathThreadPlan, ConsecutivePhasesWithOneToolShareOneToolChange) {
    PlanJob job;
    // A simulated lens is planned without probings, so no phase waits for the machine.
    job.cycle.SetLensSimulation(true);
    // The last phase now uses the tool already in place, so the second 29 of the usual simulation
    // plan disappears. The pause in between does not bring it back.
    job.eye->SetPolishingTool(1);
    PlanRun run(job);
    const std::vector<int32_t> types = run.PlannedTypes();
    run.toolPath->Abort();
    EXPECT_EQ(Describe(types), Describe({29, 3, 11, 13, 19}));
}

TEST(NToolPathThreadPlan, WithoutACollisionCheckerThePlanStops) {
    PlanJob job;
    job.cycle.SetLensSimulation(true);
    // The tool path is put together by hand instead of through PlanRun, so that no collision
    // checker is handed over.
    auto planner = std::make_unique<NToolPathThread>();
    NToolPath toolPath(std::move(planner), job.eye.get(), job.tools.get(), &job.cycle, 1);
    toolPath.SetDebugDump(NDebugDump(false, "temp"));
    toolPath.Start();
    toolPath.WaitForPhaseCount(true);
    // False also ends a plan that ran to completion; the error code is what tells the two apart.
    EXPECT_FALSE(toolPath.WaitForExecutablePhase());
    EXPECT_EQ(toolPath.GetErrorCode(), 6199);
    EXPECT_TRUE(toolPath.HasError());
}

// A plan that cannot be made at all is an error to the consumers, whichever style they use.
TEST(NToolPathThreadPlan, APlanThatCannotBeMadeIsAnError) {
    PlanJob job;
    auto planner = std::make_unique<NToolPathThread>();
    NToolPath noEye(std::move(planner), nullptr, job.tools.get(), &job.cycle, 1);
    noEye.Start();
    // The wait has to return with 0 rather than block for a count that will never come.
    EXPECT_EQ(noEye.WaitForPhaseCount(true), 0);
    EXPECT_FALSE(noEye.WaitForExecutablePhase());
    EXPECT_EQ(noEye.GetErrorCode(), NToolPathThread::kNoPlan);
    EXPECT_TRUE(noEye.HasError());

    // Each tool path takes ownership of its planner, so the second one needs a new thread object.
    NToolPath noParams(std::make_unique<NToolPathThread>(), job.eye.get(), job.tools.get(), nullptr,
                       1);
    noParams.Start();
    EXPECT_EQ(noParams.WaitForPhaseCount(true), 0);
    EXPECT_FALSE(noParams.WaitForExecutablePhase());
    EXPECT_EQ(noParams.GetErrorCode(), NToolPathThread::kNoCycleParams);
    // The calls that do not wait must also cope with a plan that never existed: -1 for the tool,
    // null for a path.
    EXPECT_EQ(noParams.PopPhaseTool(), -1);
    EXPECT_EQ(noParams.PopPhaseToolPath(), nullptr);
    EXPECT_EQ(noParams.FindPhaseToolPath(0), nullptr);
}

// The queue style: the consumer waits for each executable phase, takes its tool and path, and
// answers the pause. A path that leaves the queue leaves the index list too.
TEST(NToolPathThreadConsumers, QueueStyleTakesEveryPhaseInOrder) {
    PlanJob job;
    job.cycle.SetLensSimulation(true);
    PlanRun run(job);
    NToolPath& toolPath = *run.toolPath;
    std::vector<int32_t> taken;
    std::vector<int32_t> tools;
    while (toolPath.WaitForExecutablePhase()) {
        tools.push_back(toolPath.PopPhaseTool());
        std::unique_ptr<NPhaseToolPath> path = toolPath.PopPhaseToolPath();
        ASSERT_NE(path, nullptr);
        taken.push_back(path->GetPhaseType());
        EXPECT_EQ(toolPath.FindPhaseToolPath(path->GetIndex()), nullptr)
            << "a popped path leaves the index list";
        if (path->GetPhaseType() == NPhaseType::kPausing) {
            // Without an answer the finishing would never be published, and the next wait of this
            // loop would not return.
            toolPath.ContinuePhase();
        }
        // Cutting phases must bring a real path; tool changes and pauses are not held to a number
        // of points.
        if (path->GetPhaseType() == NPhaseType::kRoughing ||
            path->GetPhaseType() == NPhaseType::kFinishing) {
            EXPECT_GT(path->GetPointCount(), 100u) << path->GetName();
        }
    }
    EXPECT_EQ(toolPath.GetErrorCode(), 0);
    EXPECT_EQ(Describe(taken), Describe({29, 3, 11, 13, 29, 19}));
    // One tool per phase, in step with the types above: the pause reports -3, and each tool change
    // reports the tool it changes to.
    EXPECT_EQ(Describe(tools), Describe({1, 1, -3, 1, 2, 2}));
}

// The index style: the consumer polls for each index and keeps the paths it found, which stay
// valid after the planner has gone.
TEST(NToolPathThreadConsumers, IndexStyleFindsEveryPhaseAndKeepsWhatItFound) {
    PlanJob job;
    job.cycle.SetLensSimulation(true);
    // Declared outside the block, so the paths found outlive the run, its tool path and its
    // thread.
    std::vector<std::shared_ptr<const NPhaseToolPath>> found;
    {
        PlanRun run(job);
        NToolPath& toolPath = *run.toolPath;
        const int32_t count = toolPath.WaitForPhaseCount(true);
        ASSERT_EQ(count, 6);
        for (int32_t i = 0; i < count; ++i) {
            std::shared_ptr<const NPhaseToolPath> path;
            // An error ends the polling too, so a failed calculation fails the test instead of
            // hanging it.
            while (path == nullptr && !toolPath.HasError()) {
                path = toolPath.FindPhaseToolPath(i);
                if (path == nullptr) {
                    NThread::Sleep(1);
                }
            }
            ASSERT_NE(path, nullptr) << i;
            EXPECT_EQ(path->GetIndex(), i);
            if (path->GetPhaseType() == NPhaseType::kPausing) {
                // Index 3 is not published before this answer, and the loop would poll for it
                // without end.
                toolPath.ContinuePhase();
            }
            found.push_back(path);
        }
    }
    ASSERT_EQ(found.size(), 6u);
    EXPECT_EQ(found[1]->GetName(), "Roughing");
    EXPECT_GT(found[1]->GetPointCount(), 100u);
}

// The phase after a pause is calculated while the pause awaits the operator, held back from the
// consumers until the pause is answered, and then published as it was held.
TEST(NToolPathThreadConsumers, ThePhaseAfterAPauseIsHeldUntilThePauseIsAnswered) {
    PlanJob job;
    job.cycle.SetLensSimulation(true);
    PlanRun run(job);
    NToolPath& toolPath = *run.toolPath;
    ASSERT_EQ(toolPath.WaitForPhaseCount(true), 6);
    // The simulation plan is 29, 3, 11, 13, 29, 19, so the pause has index 2 and the finishing
    // index 3.
    constexpr int32_t kPause = 2;
    std::shared_ptr<const NPhaseToolPath> pause;
    ASSERT_TRUE(testsupport::EventuallyWithin(
        [&] { return (pause = toolPath.FindPhaseToolPath(kPause)) != nullptr; }, 60000));
    ASSERT_EQ(pause->GetPhaseType(), NPhaseType::kPausing);

    std::shared_ptr<const NPhaseToolPath> held;
    ASSERT_TRUE(testsupport::EventuallyWithin(
        [&] { return (held = toolPath.FindHeldPhaseToolPath(kPause + 1)) != nullptr; }, 60000))
        << "the phase after the pause is calculated while the operator is awaited";
    EXPECT_EQ(held->GetPhaseType(), NPhaseType::kFinishing);
    EXPECT_GT(held->GetPointCount(), 100u);
    EXPECT_EQ(toolPath.FindPhaseToolPath(kPause + 1), nullptr)
        << "nothing after a pause is published before the pause is answered";
    // Indices 0 to 3 make four calculated phases. The fifth must not be started while the pause is
    // open.
    EXPECT_EQ(run.thread->GetCalculatedCount(), static_cast<uint32_t>(kPause + 2))
        << "only the one phase after the pause is calculated ahead";

    toolPath.ContinuePhase();
    std::shared_ptr<const NPhaseToolPath> published;
    ASSERT_TRUE(testsupport::EventuallyWithin(
        [&] { return (published = toolPath.FindPhaseToolPath(kPause + 1)) != nullptr; }, 60000));
    // The same object, not merely an equal one: the finishing is not calculated again after the
    // answer.
    EXPECT_EQ(published, held) << "the held path is the one published";
    EXPECT_EQ(toolPath.FindHeldPhaseToolPath(kPause + 1), nullptr);
    ASSERT_TRUE(testsupport::EventuallyWithin(
        [&] { return toolPath.FindPhaseToolPath(5) != nullptr || toolPath.HasError(); }, 60000));
    EXPECT_EQ(toolPath.GetErrorCode(), 0);
    // Six calculations for six phases; calculating the held one twice would give seven.
    EXPECT_EQ(run.thread->GetCalculatedCount(), 6u);
}

// The owner's stop while a probing phase waits for the machine ends the thread.
TEST(NToolPathThreadStop, AbortReleasesAPhaseWaitingForTheMachine) {
    PlanJob job;
    // With ProbeFirst 1 the plan opens with a probing. Its path is published before the phase
    // starts to wait, since the machine needs the path in order to measure.
    job.cycle.SetProbeFirst(1);
    PlanRun run(job);
    ASSERT_TRUE(run.toolPath->WaitForExecutablePhase());
    std::unique_ptr<NPhaseToolPath> probing = run.toolPath->PopPhaseToolPath();
    ASSERT_NE(probing, nullptr);
    EXPECT_EQ(probing->GetPhaseType(), NPhaseType::kProbing);
    EXPECT_TRUE(run.thread->IsRunning()) << "the probing phase waits for the probe data";
    run.toolPath->Abort();
    EXPECT_TRUE(run.thread->WaitForThreadEnd(60000));
}

TEST(NToolPathThreadStop, AStopBeforeTheWaitIsNotLost) {
    PlanJob job;
    job.cycle.SetProbeFirst(1);
    PlanRun run(job);
    // Only the plan is awaited here, so the stop may arrive before the thread has reached its wait
    // for the machine. It has to be remembered, not just wake a thread that is already waiting.
    run.toolPath->WaitForPhaseCount(true);
    run.toolPath->Abort();
    EXPECT_TRUE(run.thread->WaitForThreadEnd(60000));
}

// Probe data from the machine end the probing phase's wait; the measured data go into the lens.
TEST(NToolPathThreadStop, ProbeDataEndTheWaitOfAProbingPhase) {
    PlanJob job;
    job.cycle.SetProbeFirst(1);
    PlanRun run(job);
    ASSERT_TRUE(run.toolPath->WaitForExecutablePhase());
    std::unique_ptr<NPhaseToolPath> probing = run.toolPath->PopPhaseToolPath();
    // The tool is taken along with the path, so that both queues move on to the next phase
    // together.
    run.toolPath->PopPhaseTool();
    ASSERT_NE(probing, nullptr);
    std::vector<NProbePathPoint> front;
    std::vector<NProbePathPoint> back;
    for (uint32_t i = 0; i < probing->GetPointCount(); ++i) {
        const NToolPathPoint& p = probing->GetPoint(i);
        if (p.GetFlag() != 1) {
            continue;  // the machine answers at the probe points only
        }
        // The path gives its angle in radians, while the probe point takes degrees. Front and back
        // values of 1.0 and 3.0 keep the two surfaces 2 apart all round, so the probes never meet.
        front.emplace_back(p.GetX(), 0.0, 0.0, 0.0, 0.0, p.GetC() * 180.0 / 3.141592653589793, 1.0);
        back.emplace_back(p.GetX(), 0.0, 0.0, 0.0, 0.0, p.GetC() * 180.0 / 3.141592653589793, 3.0);
    }
    // Both vectors live until the end of the test, after the thread has ended.
    run.toolPath->SendProbeData(&front, &back, false, false, false, 0.0);
    ASSERT_TRUE(run.toolPath->WaitForExecutablePhase()) << "the plan goes on";
    EXPECT_NE(run.toolPath->PopPhaseToolPath(), nullptr);
    run.toolPath->Abort();
    EXPECT_TRUE(run.thread->WaitForThreadEnd(60000));
    // Read only once the thread has ended, so the planner is no longer writing to the lens.
    EXPECT_GT(job.eye->GetFinishedLens()->GetFrontProbeData()->GetCount(), 30);
}
