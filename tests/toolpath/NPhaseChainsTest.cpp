// The chains of every phase kind but roughing, end to end on an analytic lens, against golden
// files (set TARVO_UPDATE_GOLDEN to rewrite them after an intended change).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/GoldenPaths.h"
#include "support/PhaseChains.h"
#include "support/TempDir.h"

namespace {

using testsupport::PhaseKind;

// Holds no state: each case builds its own chain, so the kinds cannot influence one another.
class NPhaseChains : public testing::TestWithParam<PhaseKind> {};

// Relies on the order of the enumerators: kDrillHole and whatever comes after it count as
// drilling, so a new kind of another sort has to stand before it.
bool IsDrilling(PhaseKind kind) {
    return kind >= PhaseKind::kDrillHole;
}

TEST_P(NPhaseChains, CutAsRecorded) {
    const PhaseKind kind = GetParam();
    const std::string name = testsupport::PhaseKindName(kind);
    const auto chain = testsupport::BuildPhaseChain(kind, 400);
    // The points and counters read below are results of this run, so it must come first and
    // complete.
    const NPhaseCalculationSystem::NResult result = chain->system->Run();
    ASSERT_TRUE(result.IsComplete()) << name << ": " << result.text;
    const std::vector<NToolPathPoint>& points = chain->points;
    // Drilling needs just a few points, so it has a far lower limit than the kinds that follow an
    // outline.
    ASSERT_GT(points.size(), IsDrilling(kind) ? 3u : 300u) << name;
    for (const NToolPathPoint& p : points) {
        // These assertions end the test ahead of the rewriting below, so an update cannot record a
        // path with one of these values not finite or with a negative time.
        ASSERT_TRUE(std::isfinite(p.GetX()) && std::isfinite(p.GetZ()) && std::isfinite(p.GetB()) &&
                    std::isfinite(p.GetSegmentTime()))
            << name << ": every axis and time is a number";
        ASSERT_GE(p.GetSegmentTime(), 0.0) << name;
    }

    // Keeps the recording short: 1200 points give a stride of 10. Below 120 points the division
    // gives 0, which the maximum lifts to 1.
    const size_t stride = std::max<size_t>(1, points.size() / 120);
    std::string described = chain->Results();
    // The number of questions put to the collision model is recorded too, so a change there shows
    // even if the path stays the same.
    described += NUtils::FormatC("collision checks,%lld,clearances,%lld\n",
                                 static_cast<long long>(chain->checker.checks),
                                 static_cast<long long>(chain->checker.clearances));
    described += testsupport::DescribePath(points, stride, IsDrilling(kind));
    const std::string golden = std::string(TARVO_FIXTURES_DIR) + "/toolpath/" + name + "_chain.csv";
    // The comparison below still runs after an update and reads back what was just written.
    if (std::getenv("TARVO_UPDATE_GOLDEN") != nullptr) {
        testsupport::WriteFile(golden, described);
    }
    EXPECT_EQ(described, testsupport::ReadFile(golden)) << "the path differs from " << golden;
}

// The name made here for each case must be unique and hold just letters, digits and underscores,
// as GoogleTest requires; the same name picks the golden file.
INSTANTIATE_TEST_SUITE_P(EveryKind, NPhaseChains, testing::ValuesIn(testsupport::AllPhaseKinds()),
                         [](const testing::TestParamInfo<PhaseKind>& kind) {
                             return std::string(testsupport::PhaseKindName(kind.param));
                         });

// What each kind's chain must show beyond its recording.
TEST(NPhaseChains, ReportWhatThePhasesReadAfterTheirRun) {
    const auto finishing = testsupport::BuildPhaseChain(PhaseKind::kFinishingTwoPhase, 200);
    ASSERT_TRUE(finishing->system->Run().IsComplete());
    EXPECT_EQ(finishing->check->GetStatus(), 17) << "the holder needed the tilt reduced";
    EXPECT_GT(finishing->check->GetTiltReduction(), 0.0);
    EXPECT_GT(finishing->checker.checks, 200) << "every converted point was checked";

    const auto shelving = testsupport::BuildPhaseChain(PhaseKind::kShelving, 200);
    ASSERT_TRUE(shelving->system->Run().IsComplete());
    EXPECT_EQ(shelving->shelfZ->GetTiltStatus(), 19);
    EXPECT_GT(shelving->shelfZ->GetCollisionTiltReduction(), 0.0);
    // Fewer than three clearance questions for each final point, so 1000 points allow at most
    // 2999.
    EXPECT_LT(shelving->checker.clearances, static_cast<int64_t>(shelving->points.size()) * 3)
        << "the collision model is asked about final points, not about every point again";

    const auto segmented = testsupport::BuildPhaseChain(PhaseKind::kSegmentedShelving, 200);
    ASSERT_TRUE(segmented->system->Run().IsComplete());
    EXPECT_EQ(segmented->shelfZ->GetTiltStatus(), 20);

    const auto drill = testsupport::BuildPhaseChain(PhaseKind::kDrillHole, 0);
    ASSERT_TRUE(drill->system->Run().IsComplete());
    // Here the tilt is reduced although the status stays 0, so the status alone does not tell
    // whether a reduction took place.
    EXPECT_GT(drill->check->GetTiltReduction(), 0.0) << "the drill's own reduction";
    EXPECT_EQ(drill->check->GetStatus(), 0) << "drilling asks no question";
}

}  // namespace
