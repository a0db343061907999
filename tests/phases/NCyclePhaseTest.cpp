/*
 * Checks how a cycle's phases compute their values and pass them along. TestPhase exposes single
 * phases, which are tested alone and in chains: cut offsets run from the last phase back to the
 * first, while linked values and tilts come from the phase before. The remaining tests cover
 * collision checks with a fake checker, and the spiral parameters worked out from a planned job's
 * eye, tool and material record.
 */
#include "src/phases/NCyclePhase.h"

#include <gtest/gtest.h>

#include <cmath>

#include "phases/PlanFixture.h"
#include "phases/TestPhase.h"
#include "src/phases/NSpiralParametersBuilder.h"
#include "src/utils/geometry/NAngle.h"

using phasetest::TestPhase;

TEST(NCyclePhase, NamesFollowTheType) {
    struct Case {
        int32_t type;
        const char* display;
        const char* key;
        int32_t base;
    };
    // Numbered repeats fold into one base type, so 9 and 10 both give 8; every other type is its
    // own base. The last rows probe the edges: 0, 1, 30 and -1 have no name and must give
    // "Unknown" without reading outside a table.
    const Case cases[] = {{2, "Initial probing", "InitialProbing", 2},
                          {9, "Exec. probing #1", "ExecProbing1", 8},
                          {10, "Exec. probing #2", "ExecProbing2", 8},
                          {18, "Segmented Shelving", "SegmentedShelving", 18},
                          {29, "Tool change", "ToolChange", 29},
                          {0, "Unknown", "Unknown", 0},
                          {1, "Unknown", "Unknown", 1},
                          {30, "Unknown", "Unknown", 30},
                          {-1, "Unknown", "Unknown", -1}};
    for (const Case& c : cases) {
        TestPhase phase(c.type);
        EXPECT_STREQ(phase.GetDisplayName(), c.display) << c.type;
        EXPECT_STREQ(phase.GetKeyName(), c.key) << c.type;
        EXPECT_EQ(phase.GetBaseType(), c.base) << c.type;
    }
}

TEST(NCyclePhase, CutOffsetsAddUpFromTheLastPhaseBackwards) {
    TestPhase roughing(NPhaseType::kRoughing);
    TestPhase finishing(NPhaseType::kFinishing);
    TestPhase polishing(NPhaseType::kWetPolishing);
    roughing.SetOwnCutOffset(0.0);
    finishing.SetOwnCutOffset(0.5);
    polishing.SetOwnCutOffset(0.1);
    // SetCutOffset stores the sum of the offsets of all later phases and returns it with the
    // phase's own added. Polishing gets 0.0 and returns 0.1, finishing gets 0.1 and returns 0.6,
    // roughing gets 0.6. Called in another order, the phases would leave the wrong amount of
    // material.
    double running = 0.0;
    running = polishing.SetCutOffset(running);
    running = finishing.SetCutOffset(running);
    running = roughing.SetCutOffset(running);
    EXPECT_DOUBLE_EQ(roughing.GetCutOffset(), 0.6);
    EXPECT_DOUBLE_EQ(finishing.GetCutOffset(), 0.1);
    EXPECT_DOUBLE_EQ(polishing.GetCutOffset(), 0.0);
    EXPECT_DOUBLE_EQ(running, 0.6);

    phasetest::PlanJob job;
    job.eye->GetFinishedLens()->GetEdge()->SetGrooveDepthOr(0.6, 0.6);
    TestPhase grooving(NPhaseType::kGrooving);
    grooving.SetEye(job.eye.get());
    grooving.SetOwnCutOffset(0.2);
    // Two results differ here: the phase keeps 0.0 - 0.6 = -0.6, but returns 0.0 + 0.2, so the
    // groove's depth does not shift the phases before it.
    EXPECT_DOUBLE_EQ(grooving.SetCutOffset(0.0), 0.2);
    EXPECT_DOUBLE_EQ(grooving.GetCutOffset(), -0.6) << "the groove is cut deeper by its depth";
}

TEST(NCyclePhase, ChuckPressureIsStoredTimesTenWithinItsRange) {
    // Each pair is the value set and the value read. 25.0 would be 250 and is held at 200, -1.0 is
    // raised to 0, and 3.5 becomes 35.
    const double cases[][2] = {{25.0, 200.0}, {-1.0, 0.0}, {3.5, 35.0}};
    for (const auto& c : cases) {
        TestPhase phase(NPhaseType::kRoughing);
        phase.SetChuckPressure(c[0]);
        EXPECT_DOUBLE_EQ(phase.GetChuckPressure(), c[1]) << c[0];
    }
}

TEST(NCyclePhase, LinkedValueComesFromThePhaseBeforeOrTheOwnQuestion) {
    TestPhase verify(NPhaseType::kVerifyBevel);
    verify.SetValueForNext(14);
    TestPhase next(NPhaseType::kRoughing);
    // The holder carries the latest phase along the chain: LinkAfter takes it as the previous
    // phase and then puts itself there. The calls must therefore follow the cycle's order,
    // starting with a null holder.
    NCyclePhase* holder = nullptr;
    verify.LinkAfter(holder);
    next.LinkAfter(holder);
    EXPECT_EQ(next.GetPreviousPhase(), &verify);
    EXPECT_TRUE(next.TakeLinkedValue());
    EXPECT_EQ(next.GetLinkedValue(), 14);

    TestPhase alone(NPhaseType::kRoughing);
    // Without a previous phase or an own value there is nothing to take, so the call returns false
    // and the linked value stays 0.
    EXPECT_FALSE(alone.TakeLinkedValue());
    EXPECT_EQ(alone.GetLinkedValue(), 0);
    alone.SetOwnLinkedValue(17);
    EXPECT_TRUE(alone.TakeLinkedValue());
    EXPECT_EQ(alone.GetLinkedValue(), 17);
}

TEST(NCyclePhase, EveryPublishedPathIsACopyOfItsOwn) {
    TestPhase phase(NPhaseType::kRoughing);
    // The own value is not taken by hand here; the published path still carries it as its
    // sub-index and asks for confirmation.
    phase.SetOwnLinkedValue(17);
    phase.SetToolPath(std::vector<NToolPathPoint>(3));
    phase.SetSequenceIndex(4);
    auto first = phase.CreatePhaseToolPath();
    auto second = phase.CreatePhaseToolPath();
    ASSERT_NE(first.get(), second.get());
    EXPECT_EQ(first->GetPointCount(), 3u);
    EXPECT_EQ(second->GetPointCount(), 3u);
    EXPECT_EQ(first->GetIndex(), 4);
    EXPECT_TRUE(first->NeedsConfirmation());
    EXPECT_EQ(first->GetSubIndex(), 17);
    EXPECT_EQ(first->GetName(), "Roughing");
}

TEST(NCyclePhase, ShelvingTakesTheTiltOfThePhaseBefore) {
    TestPhase finishing(NPhaseType::kFinishing);
    NShape working;
    for (int k = 0; k < 8; ++k) {
        NPoint p;
        p.SetPolar(20.0, k * kPi / 4.0);
        // The tilt grows by 0.1 for each step of 45 degrees. Halfway through the first step, at pi
        // / 8, interpolation gives 0.05.
        p.SetTilt(0.1 * k);
        working.push_back(p);
    }
    finishing.SetWorkingShape(working);
    TestPhase shelving(NPhaseType::kShelving);
    NCyclePhase* holder = nullptr;
    finishing.LinkAfter(holder);
    shelving.LinkAfter(holder);
    EXPECT_NEAR(finishing.GetTiltAtAngle(kPi / 8.0), 0.05, 1e-9);
    // Shelving has no working shape set and still answers 0.05, from the finishing phase it is
    // linked to. Unlinked, it answers 0.
    EXPECT_NEAR(shelving.GetTiltAtAngle(kPi / 8.0), 0.05, 1e-9);
    EXPECT_EQ(TestPhase(NPhaseType::kShelving).GetTiltAtAngle(1.0), 0.0);
}

// The tilt reduction walk stops at a point that no reduction frees; the path is then tested
// again, and a collision that remains is reported instead of passing for cleared.
TEST(NCyclePhase, TiltWalkReportsACollisionThatNoReductionClears) {
    phasetest::FakeChecker checker;
    // Points beyond 30 mm collide at any tilt; the others while tilted above 5 degrees.
    checker.collides = [](int32_t, const NToolPathPoint& p) {
        return p.GetX() > 30.0 || p.GetB() > 5.0 * kPi / 180.0;
    };
    TestPhase phase(NPhaseType::kFinishing);
    phase.SetCollisionChecker(&checker);
    std::vector<NToolPathPoint> path(3);
    // The outer points are tilted by 10 degrees and come free at 5. The middle one lies at 35 mm
    // and collides at any tilt, so it is where the walk stops.
    path[0].SetAll(25, 0, 0, 0, 10.0 * kPi / 180.0, 0, 25, 0);
    path[1].SetAll(35, 0, 0, 0, 2.0 * kPi / 180.0, 0, 35, 0);
    path[2].SetAll(25, 0, 0, 0, 10.0 * kPi / 180.0, 0, 25, 0);
    bool still = false;
    // The return value says that the path collided as given; the output flag says whether a
    // collision remains after the reduction. Both are needed to decide whether the path can be
    // used.
    EXPECT_TRUE(phase.CheckPathCollisions(path, true, &still));
    EXPECT_TRUE(still) << "the point beyond 30 mm collides whatever the tilt";
    EXPECT_GE(phase.GetTiltReductionDegrees(), 5.0) << "the reduction reached is kept";

    // 10 degrees is 0.175 rad, above the 0.1 allowed here, so the path collides at first and a
    // smaller tilt clears it: the result is still true, but the flag turns false.
    checker.collides = [](int32_t, const NToolPathPoint& p) { return p.GetB() > 0.1; };
    TestPhase cleared(NPhaseType::kFinishing);
    cleared.SetCollisionChecker(&checker);
    EXPECT_TRUE(cleared.CheckPathCollisions(path, true, &still));
    EXPECT_FALSE(still);

    // Without a checker both calls return false. False then means that nothing was tested, not
    // that the path is free.
    TestPhase unchecked(NPhaseType::kFinishing);
    EXPECT_FALSE(unchecked.CheckPathCollisions(path, true, &still));
    EXPECT_FALSE(unchecked.CheckToolCollision(path));
}

TEST(NSpiralParametersBuilder, PassesAndSpiralTypesFollowThePhaseType) {
    phasetest::PlanJob job;
    NTool* cutter = job.tools->GetToolAtPosition(1);
    auto finishing = CreateSpiralParameters(NPhaseType::kFinishing, job.eye.get(), cutter,
                                            job.cycle.GetMaterialParams(1), &job.cycle);
    EXPECT_EQ(finishing->GetPassCount(), 2) << "0.5 / 0.25 exactly";
    // The count is the depth over the step, rounded up: 6.0 / 3.0 needs 2 passes and 6.01 / 3.0 a
    // third. A step of 0 gives 0 passes instead of a division by zero.
    EXPECT_EQ(PassCount(6.0, 3.0), 2);
    EXPECT_EQ(PassCount(6.01, 3.0), 3);
    EXPECT_EQ(PassCount(1.0, 0.0), 0);
    auto roughing = CreateSpiralParameters(NPhaseType::kRoughing, job.eye.get(), cutter,
                                           job.cycle.GetMaterialParams(1), &job.cycle);
    // Roughing answers -1 instead of a count, so the result must be checked before it is used as a
    // number of passes.
    EXPECT_EQ(roughing->GetPassCount(), -1);
    EXPECT_DOUBLE_EQ(roughing->GetToolOffset(), cutter->GetBackBevelZ() + 1.0);
    EXPECT_DOUBLE_EQ(roughing->GetStartSpeed(), roughing->GetSpeed()) << "start speed 0 resolved";
    auto drilling = CreateSpiralParameters(NPhaseType::kDrilling, job.eye.get(),
                                           job.tools->GetToolAtPosition(4),
                                           job.cycle.GetMaterialParams(4), &job.cycle);
    // The drill's speed is its setting scaled by 0.06, so 100 becomes 6.0.
    EXPECT_DOUBLE_EQ(drilling->GetSpeed(), 100.0 * 0.06);
}
