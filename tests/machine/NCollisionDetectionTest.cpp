/*
 * Checks the collision model's answers for given positions and machine configurations, from single
 * queries and scanned moves to drawing and use from several threads. Where a test needs the
 * contact height, it searches for it with the model itself, so that later steps can be placed a
 * known distance from the surface. StepOutOfCollision and MoveCollides write into the position
 * passed by reference: the freed position or the first colliding one. The configuration goes with
 * each query, so one model can serve different machines in turn, which the thread tests rely on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "src/machine/NCollisionDetection.h"

using CDS::NCollisionConfig;
using CDS::NCollisionDetection;
using CDS::NCollisionPosition;

namespace {

// The spindle over the chuck, standard machine, clamp closed: the spindle's bottom box meets the
// clamp's pad (top edge 87.17 to 90.62 mm) somewhere below z 89.
double ClampContactHeight(NCollisionDetection& model, const NCollisionConfig& config) {
    // Bisection: low is taken to collide and high to be free, and each test moves one of them to
    // the middle, starting at 87.5. Forty halvings shrink the 15 mm range to about 1.4e-11 mm. The
    // upper end is returned, the side on which the model answered free.
    double low = 80.0;
    double high = 95.0;
    for (int i = 0; i < 40; ++i) {
        const double mid = (low + high) / 2.0;
        (model.Collides({0, 0, mid, 0, 0}, config) ? low : high) = mid;
    }
    return high;
}

// A standard machine with the lens clamp swung away, an oval chuck (semi-axes 11 and 8) and a
// thin square tool hanging beside the chuck at x = 11: the tool touches the chuck where its long
// axis points along X (C near 0 and 180) and clears it where the short one does (C near 90).
NCollisionConfig OvalChuckBesideTool() {
    // At x = 11 the tool stands at the tip of the long semi-axis and 3 mm outside the short one,
    // so with the clamp out of the way C alone decides between touching and clear.
    NCollisionConfig config;
    config.mLensClampOpen = true;
    config.mChuckType = 5;
    config.mToolShape = std::make_shared<ozcollide::NCdsTool>(3, 92.0, 2.0);
    return config;
}

}  // namespace

TEST(NCollisionDetection, TheDefaultMachineCollidesOnlyWhereItsSolidsMeet) {
    NCollisionDetection model;
    const NCollisionConfig config;
    EXPECT_FALSE(config.mToolShape) << "by default no tool: only the spindle body and probes";
    EXPECT_TRUE(model.Collides({0, 0, 0, 0, 0}, config)) << "the spindle down on the chuck";
    EXPECT_FALSE(model.Collides({0, 0, 150, 0, 0}, config)) << "well above it";
    EXPECT_FALSE(model.Collides({300, 0, 0, 0, 0}, config)) << "far beside it";
    const double contact = ClampContactHeight(model, config);
    EXPECT_GT(contact, 87.17);
    EXPECT_LT(contact, 90.62);
    EXPECT_TRUE(model.Collides({0, 0, 100, 15, 0}, config)) << "B swings the clamp into it";
    EXPECT_FALSE(model.Collides({0, 0, 100, -40, 0}, config));
}

TEST(NCollisionDetection, TheProbesStandHighUnlessLowered) {
    NCollisionDetection model;
    NCollisionConfig config;
    EXPECT_FALSE(model.Collides({100, 0, 150, 0, 0}, config)) << "raised by 175 mm";
    config.mProbeLowered = true;
    EXPECT_TRUE(model.Collides({100, 0, 150, 0, 0}, config))
        << "lowered, the probing system reaches down beside the spindle";
}

TEST(NCollisionDetection, ADisabledModelAnswersNoCollisionAndTouchesNothing) {
    NCollisionDetection model;
    model.SetEnabled(false);
    const NCollisionConfig config;
    NCollisionPosition position{0, 0, 0, 0, 0};
    // This position collides while the model is enabled, so the answer comes from the switch
    // alone.
    EXPECT_FALSE(model.Collides(position, config));
    EXPECT_FALSE(model.StepOutOfCollision(position, config, CDS::NStepDirection::kZUp));
    NCollisionPosition target{0, 0, 10, 0, 0};
    EXPECT_FALSE(model.MoveCollides(position, target, 1.0, config));
    EXPECT_DOUBLE_EQ(position.z, 0.0);
    EXPECT_DOUBLE_EQ(target.z, 10.0);
}

TEST(NCollisionDetection, SteppingOutMovesHalfMillimetresUntilFree) {
    NCollisionDetection model;
    const NCollisionConfig config;
    const double contact = ClampContactHeight(model, config);
    // Colliding for three tests, free at the fourth: Z raised by 1.5.
    NCollisionPosition position{0, 0, contact - 1.25, 0, 0};
    // False means the position ended free. Tests run at 1.25, 0.75 and 0.25 mm below contact and
    // then 0.25 mm above it; the quarter keeps them clear of rounding at the surface.
    EXPECT_FALSE(model.StepOutOfCollision(position, config, CDS::NStepDirection::kZUp));
    EXPECT_NEAR(position.z, contact - 1.25 + 1.5, 1e-9);

    NCollisionPosition stuck{0, 0, 0, 0, 0};
    EXPECT_TRUE(model.StepOutOfCollision(stuck, config, 6))
        << "an unknown direction tests the same position 1000 times";
    EXPECT_DOUBLE_EQ(stuck.z, 0.0);

    NCollisionPosition tilted{0, 0, 100, 15, 0};
    EXPECT_FALSE(model.StepOutOfCollision(tilted, config, CDS::NStepDirection::kBDown));
    EXPECT_LT(tilted.b, 15.0);
    EXPECT_FALSE(model.Collides(tilted, config));
}

TEST(NCollisionDetection, AStraightMoveFindsItsFirstCollision) {
    NCollisionDetection model;
    const NCollisionConfig config;
    NCollisionPosition target{0, 0, 0, 0, 0};
    EXPECT_TRUE(model.MoveCollides({0, 0, 150, 0, 0}, target, 1.0, config));
    // The target now holds the hit instead of z 0. Contact lies between 87.17 and 90.62, and the
    // bounds 85 and 91 leave room for the scan's step of 1.
    EXPECT_GT(target.z, 85.0) << "the first colliding position on the way down";
    EXPECT_LT(target.z, 91.0);
    NCollisionPosition clear{300, 0, 150, 0, 0};
    EXPECT_FALSE(model.MoveCollides({0, 0, 150, 0, 0}, clear, 1.0, config));
}

TEST(NCollisionDetection, TurnsOfCAndTheEndPositionAreScanned) {
    NCollisionDetection model;
    const NCollisionConfig config = OvalChuckBesideTool();
    ASSERT_FALSE(model.Collides({11, 0, 92, 0, 90}, config));
    ASSERT_FALSE(model.Collides({11, 0, 92, 0, 270}, config));
    ASSERT_TRUE(model.Collides({11, 0, 92, 0, 180}, config));
    // A pure C turn from 90 to 270 passes 180.
    NCollisionPosition target{11, 0, 92, 0, 270};
    // X, Y, Z and B are equal at both ends, and both ends are free, so a scan that counted its
    // steps from the linear travel alone would miss the hit.
    EXPECT_TRUE(model.MoveCollides({11, 0, 92, 0, 90}, target, 1.0, config))
        << "C turns during the scan";
    EXPECT_GT(target.c, 90.0);
    EXPECT_LT(target.c, 180.0);
    // A move shorter than one step whose end collides.
    NCollisionPosition end{11, 0, 92, 0, 60};
    EXPECT_TRUE(model.MoveCollides({11, 0, 92, 0, 59.5}, end, 1.0, config))
        << "the end position is tested, also for a move shorter than a step";
    // Just as short but with a free end, so the hit above comes from the end position and not from
    // the shortness of the move.
    NCollisionPosition short90{11, 0, 92, 0, 90.5};
    EXPECT_FALSE(model.MoveCollides({11, 0, 92, 0, 90}, short90, 1.0, config));
}

TEST(NCollisionDetection, APureBTurnIsScannedStepByStep) {
    NCollisionDetection model;
    const NCollisionConfig config;
    // From -40 (free) to +40 (free at the end? no: B 15 and up collide) the scan stops at the
    // first colliding tilt.
    NCollisionPosition target{0, 0, 100, 40, 0};
    EXPECT_TRUE(model.MoveCollides({0, 0, 100, -40, 0}, target, 1.0, config));
    EXPECT_GT(target.b, 10.0);
    EXPECT_LE(target.b, 15.0);
}

TEST(NCollisionDetection, TheBAxisShapeIsRebuiltOnlyWhenItsBuildValuesChange) {
    NCollisionDetection model;
    NCollisionConfig config;
    model.Collides({0, 0, 150, 0, 0}, config);
    ozcollide::NCdsBaxis* first = &model.GetBaxis();
    config.mProbesOpen = true;
    model.Collides({0, 0, 150, 0, 0}, config);
    EXPECT_EQ(&model.GetBaxis(), first) << "a part state changes vertices in place";
    config.mBAxisType = 1;
    model.Collides({0, 0, 150, 0, 0}, config);
    // The type is read instead of the address, because a rebuilt object may land where the old one
    // stood.
    EXPECT_EQ(model.GetBaxis().GetBAxisType(), 1);
    EXPECT_EQ(model.GetCollisionData({0, 0, 0, 0, 0}, config).Count(), 0u);
}

TEST(NCollisionDetection, ADrawingSeesTheModelPlacedForItsOwnPosition) {
    NCollisionDetection model;
    model.SetEnabled(false);
    const NCollisionConfig config;
    const auto spindleBottom = [&model, &config](double z) {
        float bottom = 0.0f;
        // The bottom is read as soon as Draw returns, so the callback has to run within the call.
        // The ASSERT returns only from the callback; the test itself would go on with bottom still
        // 0.
        model.Draw({0, 0, z, 0, 0}, config,
                   [&bottom](const NCollisionDetection::NPlacedModel& placed) {
                       ozcollide::Box box;
                       ASSERT_TRUE(placed.spindle.GetBoundingBox(box));
                       bottom = box.Low().z;
                   });
        return bottom;
    };
    // Placed also while checking is off, and for the drawing's position, not the last query's.
    const float low = spindleBottom(100.0);
    model.SetEnabled(true);
    EXPECT_FALSE(model.Collides({0, 0, 300, 0, 0}, config));
    EXPECT_FLOAT_EQ(spindleBottom(100.0), low);
    EXPECT_FLOAT_EQ(spindleBottom(150.0), low + 50.0f);
}

TEST(NCollisionDetectionThreads, ADrawingNeverSeesAPartAnotherQueryRebuilds) {
    NCollisionDetection model;
    NCollisionConfig industrial;
    industrial.mBAxisType = 1;
    const NCollisionConfig standard;
    const auto triangles = [&model, &standard] {
        size_t count = 0;
        model.Draw({0, 0, 120, 10, 0}, standard,
                   [&count](const NCollisionDetection::NPlacedModel& placed) {
                       for (size_t g = 0; g < placed.baxis.GroupCount(); ++g) {
                           count += placed.baxis.GetGroup(g)->PolygonCount();
                       }
                   });
        return count;
    };
    // Taken before the second thread starts, so this is the undisturbed count for the standard B
    // axis. A part replaced during a later drawing shows up when it changes this sum.
    const size_t expected = triangles();
    constexpr int kQueries = 200;
    std::atomic<int> queries{0};
    std::thread other([&] {
        for (int i = 0; i < kQueries; ++i) {
            // Alternating the B axis type makes each query ask for another build than the one
            // before it, which forces rebuilds while drawings run.
            model.Collides({0, 0, 100, 5, 0}, i % 2 == 0 ? industrial : standard);
            queries.fetch_add(1);
        }
    });
    int wrong = 0;
    int drawings = 0;
    // Goes on until both sides have done 200, so drawings cover the whole run of the queries.
    // Failures are only counted here, since leaving the test before join would destroy a joinable
    // thread and terminate the program.
    while (queries.load() < kQueries || drawings < kQueries) {
        wrong += triangles() != expected ? 1 : 0;
        ++drawings;
    }
    other.join();
    EXPECT_EQ(wrong, 0) << "of " << drawings << " drawings";
}

TEST(NCollisionDetectionThreads, ConcurrentQueriesGiveTheAnswersOfSerialOnes) {
    NCollisionDetection model;
    const NCollisionConfig plain;
    const NCollisionConfig oval = OvalChuckBesideTool();
    const struct {
        NCollisionPosition position;
        const NCollisionConfig* config;
    } cases[] = {{{0, 0, 0, 0, 0}, &plain},    {{0, 0, 150, 0, 0}, &plain},
                 {{0, 0, 100, 15, 0}, &plain}, {{11, 0, 92, 0, 90}, &oval},
                 {{11, 0, 92, 0, 180}, &oval}, {{100, 0, 150, 0, 0}, &plain}};
    std::vector<bool> expected;
    for (const auto& c : cases) {
        expected.push_back(model.Collides(c.position, *c.config));
    }
    std::vector<std::thread> threads;
    // One int per thread, written only by that thread and read after join. A vector<bool> would
    // not do, as its elements can share memory.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop changes it while the thread runs.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                for (size_t i = 0; i < std::size(cases); ++i) {
                    // Each thread starts at another case, so that different positions and
                    // configurations are likely to meet in the model. Thread 3 begins with case 3
                    // and at i = 5 reaches (5 + 3) % 6 = 2.
                    const size_t k = (i + static_cast<size_t>(t)) % std::size(cases);
                    if (model.Collides(cases[k].position, *cases[k].config) != expected[k]) {
                        ++wrong[static_cast<size_t>(t)];
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(wrong[static_cast<size_t>(t)], 0) << "thread " << t;
    }
}
